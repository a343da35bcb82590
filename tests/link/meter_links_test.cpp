// Each link driven through the one link interface over scripted platforms: connect, bytes to
// rows in the session's log, the device going away, the USB watchdog.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decode/frame_assembler.h"
#include "decode/locale_info.h"
#include "fake_hid_platform.h"
#include "hid_test_app.h"
#include "link/hid/usb_texts.h"
#include "link/meter_links.h"
#include "log/clock.h"
#include "log/log_table.h"
#include "log/memory_chart_surface.h"
#include "session/meter_session.h"
#include "sim/sim_scenario.h"
#include "tests/support/fake_serial_platform.h"
#include "tests/support/manual_timers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Same layout as the USB connection tests: report ID 0, 0xF0 | payload count, up to seven payload
// bytes, zeros.
Bytes cableReport(const Bytes& payload) {
    Bytes report(9, 0);
    report[1] = static_cast<std::uint8_t>(0xF0 | payload.size());
    std::copy(payload.begin(), payload.end(), report.begin() + 2);
    return report;
}

class MeterLinksTest : public ::testing::Test {
protected:
    MeterLinksTest() { hidTestApp(); }

    // The cable is added before MeterLinks is built, so the USB link lists it from the start;
    // make(false) gives a platform with no devices.
    void make(bool withCable = true) {
        if (withCable) {
            FakeHidDevice& cable = hid->add("sys/hidraw3", "/dev/hidraw3");
            cable.product = u"USB to Serial";
            cable.system.product = "USB to Serial";
        }
        // The serial platform shares the FakeSerialState held in serial, so the test can script
        // opens and arrivals after construction.
        links = std::make_unique<MeterLinks>(
            session,
            LinkPlatforms{.serial = std::make_unique<FakeSerialPlatform>(serial),
                          .comPorts =
                              [](TComPortNumber port) {
                                  // Only COM 1 maps to a node; every other port maps to an empty
                                  // string.
                                  return port == TComPortNumber::pnCOM1
                                             ? QStringLiteral("/dev/ttyUSB0")
                                             : QString();
                              },
                          .hid = std::move(hidOwned),
                          .hidMonitor = std::move(monitorOwned)},
            timers);
        for (MeterLink* link :
             {static_cast<MeterLink*>(links->serial()), static_cast<MeterLink*>(links->usb())}) {
            // Both links report into the same events vector, in the order they happen.
            link->setEventHandler([this](const LinkEvent& e) { events.push_back(e); });
        }
    }
    std::vector<LinkEventKind> kinds() const {
        std::vector<LinkEventKind> k;
        for (const LinkEvent& e : events)
            k.push_back(e.kind);
        return k;
    }
    void sendPacket(const MeterPacket& packet) {
        hid->pushReport("/dev/hidraw3", cableReport(Bytes(packet.begin(), packet.begin() + 7)));
        hid->pushReport("/dev/hidraw3", cableReport(Bytes(packet.begin() + 7, packet.end())));
        // The empty report ends the packet, as with the cable.
        hid->pushReport("/dev/hidraw3", cableReport({}));
    }

    MemoryChartSurface chart;
    FixedClock clock;
    FixedLocale locale;
    MeterSession session{chart, clock, locale};
    ManualTimers timers;
    std::shared_ptr<FakeSerialState> serial = std::make_shared<FakeSerialState>();
    std::unique_ptr<FakeHidPlatform> hidOwned = std::make_unique<FakeHidPlatform>();
    // Taken in the member initialiser, before make() moves hidOwned away.
    FakeHidPlatform* hid = hidOwned.get();
    std::unique_ptr<FakeHidMonitor> monitorOwned = std::make_unique<FakeHidMonitor>();
    // Taken in the member initialiser, before make() moves monitorOwned away.
    FakeHidMonitor* monitor = monitorOwned.get();
    std::unique_ptr<MeterLinks> links;
    std::vector<LinkEvent> events;
};

TEST_F(MeterLinksTest, SerialLinkOpensAtTheModelsSpeedAndItsBytesBecomeRows) {
    make();
    MeterLink& link = *links->serial();
    link.connect();
    ASSERT_TRUE(link.connected());
    EXPECT_EQ(link.deviceName(), "/dev/ttyUSB0");
    // One configure call, at the default model's 2400 bit/s.
    ASSERT_EQ(serial->configured.size(), 1U);
    EXPECT_EQ(serial->configured.back().bitRate, 2400);
    EXPECT_EQ(links->connectedLink(), &link);

    MeterSimulator meter(3);
    const SimPacket first = meter.next();
    const SimPacket second = meter.next();
    // A leading newline, then two whole packets back to back, delivered as a single arrival.
    QByteArray bytes("\n");
    for (const SimPacket* p : {&first, &second})
        bytes.append(reinterpret_cast<const char*>(p->bytes.data()),
                     static_cast<qsizetype>(p->bytes.size()));
    serial->arrivals.push_back(bytes);
    // One poll period reads the whole arrival, and both packets become rows.
    timers.advance(SerialLink::kPollDelayMs);
    EXPECT_EQ(session.cds1().rowCount(), 2U);

    link.disconnect();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(kinds(), (std::vector{LinkEventKind::Connected, LinkEventKind::Closed}));
    // A second disconnect on a closed link sends no further event.
    link.disconnect();  // closed already: nothing more is told
    EXPECT_EQ(events.size(), 2U);
}

TEST_F(MeterLinksTest, SerialLinkThatCannotOpenOrLosesItsDeviceSaysWhyOnce) {
    make();
    MeterLink& link = *links->serial();
    // The next open fails with Busy; the event carries the raw reason separately from the longer
    // text, which starts with port and node.
    serial->nextOpen = {SerialOpenError::Busy, "Device or resource busy"};
    link.connect();
    EXPECT_FALSE(link.connected());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, LinkEventKind::Failed);
    EXPECT_EQ(events[0].message, LinkMessage::Error);
    EXPECT_TRUE(
        events[0].text.startsWith("Cannot open COM 1 (/dev/ttyUSB0): Device or resource busy"))
        << events[0].text.toStdString();
    EXPECT_EQ(events[0].reason, "Device or resource busy");

    // Clears the scripted failure so the next open succeeds.
    serial->nextOpen = {};
    link.connect();
    ASSERT_TRUE(link.connected());
    serial->gone = true;
    serial->errorText = "Input/output error";
    // After two poll periods with the device gone, the link has closed and sent Lost with
    // errorText in its message.
    timers.advance(SerialLink::kPollDelayMs);
    timers.advance(SerialLink::kPollDelayMs);
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(kinds(),
              (std::vector{LinkEventKind::Failed, LinkEventKind::Connected, LinkEventKind::Lost}));
    EXPECT_EQ(events.back().text,
              "COM 1 (/dev/ttyUSB0) was disconnected: Input/output error. "
              "The port has been closed.");
}

TEST_F(MeterLinksTest, UsbLinkSendsTheSpeedAndItsReportsBecomeRowsAndHistory) {
    make();
    UsbLink& link = *links->usb();
    // Connect and disconnect are called through the MeterLink interface, as MeterLinks drives
    // them.
    static_cast<MeterLink&>(link).connect();
    ASSERT_TRUE(link.connected());
    EXPECT_EQ(link.caption(), "USB Disconnect");
    EXPECT_EQ(link.cableCaption(), "USB to Serial");
    EXPECT_EQ(link.deviceName(), "/dev/hidraw3");
    // The same bytes the connection sends as its feature report at 2400 bit/s.
    const auto speed = speedReport(2400);
    EXPECT_EQ(hid->get("/dev/hidraw3", &FakeHidDevice::features),
              (std::vector<Bytes>{Bytes(speed.begin(), speed.end())}));

    MeterSimulator meter(5);
    sendPacket(meter.next().bytes);
    sendPacket(meter.next().bytes);
    ASSERT_TRUE(runUntil([&] { return session.cds1().rowCount() == 2; }));
    // The session's report texts reach the cable's history without passing any window.
    const auto& history = link.connection().HistoryListBox();
    // More than two lines: the session's report texts were added on top of the connection's own
    // line.
    EXPECT_GT(history.size(), 2U);

    static_cast<MeterLink&>(link).disconnect();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(link.caption(), "USB Connection");
    EXPECT_EQ(kinds(), (std::vector{LinkEventKind::Connected, LinkEventKind::Closed}));
}

TEST_F(MeterLinksTest, UsbLinkWithoutACableFailsWithTheConnectionsMessage) {
    make(false);
    links->usb()->connect();
    EXPECT_FALSE(links->usb()->connected());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, LinkEventKind::Failed);
    EXPECT_EQ(events[0].message, LinkMessage::Information);
    // The USB connection's not-connected text reaches the link event unchanged, as Information.
    EXPECT_EQ(events[0].text, QString::fromLatin1(kCableNotConnectedText));
}

TEST_F(MeterLinksTest, UsbCablePulledOutIsLostOnceAndConnectsAgainWhenBack) {
    make();
    UsbLink& link = *links->usb();
    link.connect();
    ASSERT_TRUE(link.connected());
    hid->unplug("/dev/hidraw3");
    monitor->fire();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(kinds(), (std::vector{LinkEventKind::Connected, LinkEventKind::Lost}));
    EXPECT_EQ(events.back().message, LinkMessage::Error);
    EXPECT_EQ(events.back().text, cableRemovedText("USB to Serial"));
    EXPECT_EQ(link.caption(), "USB Connection");

    // The same node comes back; after monitor.fire() it is listed again and connect succeeds,
    // adding a third event.
    hid->with("/dev/hidraw3", [](FakeHidDevice& d) {
        d.present = true;
        d.unplugged = false;
    });
    monitor->fire();
    link.connect();
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(events.size(), 3U);
}

TEST_F(MeterLinksTest, TheTickRunsTheUsbWatchdogOnlyWhenTheIndicatorGoesDark) {
    make();
    UsbLink& link = *links->usb();
    link.connect();
    // Exactly the limit of empty reports, so the watchdog gives up on its first run.
    for (int i = 0; i < UsbConnection::kEmptyReportLimit; ++i)
        hid->pushReport("/dev/hidraw3", cableReport({}));
    ASSERT_TRUE(runUntil(
        [&] { return session.frames().EmptyReportCount() == UsbConnection::kEmptyReportLimit; }));
    // The indicator goes dark on every third tick without a packet; the watchdog waits for it.
    int ticks = 0;
    while (link.connected() && ticks < 10) {
        // Returns whether the indicator went dark on this tick.
        const bool dark = links->tick();
        ++ticks;
        // The link stays connected on every tick that is not dark, and drops on the first dark
        // one.
        EXPECT_EQ(link.connected(), !dark);
    }
    EXPECT_FALSE(link.connected());
    ASSERT_EQ(kinds(), (std::vector{LinkEventKind::Connected, LinkEventKind::Lost}));
    // Lost because of the watchdog carries Information, not Error, with the not-ready text.
    EXPECT_EQ(events.back().message, LinkMessage::Information);
    EXPECT_EQ(events.back().text, QString::fromLatin1(kMeterNotReadyText));
}

}  // namespace
