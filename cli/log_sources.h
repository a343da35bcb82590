#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/log_publishers.h"
#include "cli/stop_signals.h"
#include "link/hid/simulated_cable.h"

class LocaleInfo;
class MeterSession;

/// One source of a capture from several meters.
struct LogSourceChoice {
    bool usb = false;  ///< a cable (name: its ID) or a serial device (name: the device)
    std::string name;
    /// The source's device id: the CSV device column, the file name suffix, the published id.
    const std::string& id() const { return name; }
};

/// What a capture from several sources needs besides the sources.
struct LogSourcesSetup {
    std::vector<LogSourceChoice> sources;
    std::string outFile;
    std::optional<std::size_t> count;  ///< per source
    StopSignals::Deadline deadline;
    bool simulatedCable = false;
    SimulatedCableOptions cable;
    const LocaleInfo* locale = nullptr;  ///< of every session; must outlive the capture
    /// Sets a fresh session up as the options say; an error is a usage error.
    std::function<std::optional<std::string>(MeterSession&)> configure;
    /// The publishing of the source with this device id.
    std::function<PublishSettings(const std::string& device)> publishing;
};

/// The file of one source of a TAB text, XML or line-protocol log: FILE-ID, the id before the
/// extension ("log.txt", "pts_3" -> "log-pts_3.txt").
std::string sourceFileName(const std::string& target, const std::string& id);
/// A device id as a part of a file name: without a leading "/dev/", every character other
/// than letters, digits, ".", "_" and "-" made "_".
std::string fileNamePart(const std::string& id);

/// Captures from several meters at once in one Qt event loop: each source has its own session
/// (decode chain, log rules, limits), links and publishers. A CSV target gets one file with a
/// `device` column; TAB text, XML and line protocol one file per source (sourceFileName()). A
/// source that cannot be opened or goes away is reported and the others go on; the capture
/// ends once every source has ended or logged its count, after the deadline or on a stop
/// signal. Returns the exit status of `vxm90-cli log`.
int logSources(const LogSourcesSetup& setup, StopSignals& stop, std::ostream& out,
               std::ostream& err);
