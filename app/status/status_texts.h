#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

/// What the status bar tells, gathered by the window at each refresh.
struct StatusFacts {
    enum class Link : std::uint8_t { None, Serial, Usb };
    Link link = Link::None;
    /// 1 to 4 for the serial link.
    int comPort = 1;
    /// The system's name of the open device, e.g. "/dev/ttyUSB0".
    QString device;
    /// Packets that passed the frame check, and frames thrown away (failed check or overlong).
    std::uint64_t packets = 0;
    std::uint64_t dropped = 0;
    std::size_t logged = 0;
    std::int32_t limit = 0;
    /// The limit is the log's own maximum ("limitless").
    bool limitless = false;
    std::size_t unsaved = 0;
    bool full = false;
};

/// The status bar's sections as shown; an empty text hides its section.
struct StatusTexts {
    QString link;     ///< "COM 1 /dev/ttyUSB0", "USB /dev/hidraw3" or "Not connected"
    QString traffic;  ///< "1234 packets, 2 dropped"
    QString log;      ///< "48 of 10000 readings" or "48 readings, limitless"
    QString unsaved;  ///< "19 unsaved" or ""
    QString full;     ///< "logging stopped: log full" or ""

    bool operator==(const StatusTexts&) const = default;
};

StatusTexts statusTexts(const StatusFacts& facts);
