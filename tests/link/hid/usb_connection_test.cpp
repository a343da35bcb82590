/*
 * Drives UsbConnection end to end over a scripted HID platform and device monitor, with
 * SessionHost acting as the window: input reports go into a real MeterSession, while toggle,
 * caption, COM controls and dialogs are kept as plain state for the assertions. Each test adds
 * devices to the platform first and then calls make(), because the device list exists as soon as
 * the connection is built. Devices added later are picked up on monitor.fire(). Reports are read
 * on the connection's reader thread, so tests that push reports wait with runUntil before they
 * check the session or the history.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "decode/locale_info.h"
#include "fake_hid_platform.h"
#include "hid_test_app.h"
#include "link/hid/usb_connection.h"
#include "link/hid/usb_texts.h"
#include "log/clock.h"
#include "log/log_table.h"
#include "log/memory_chart_surface.h"
#include "session/meter_session.h"
#include "sim/sim_scenario.h"
#include "tests/support/fake_dialogs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// The window as the connection sees it: a real decode session behind the report handler,
/// the toggle and the COM controls as plain state.
class SessionHost final : public UsbConnectionHost {
public:
    // Counts each report before the session sees it, so a test can wait for an exact number of
    // reports (three per sendPacket) whether or not they produced a row.
    void receiveUsbReport(std::uint8_t ReportID, const std::uint8_t* Data,
                          std::uint16_t Size) override {
        ++reports;
        session.receiveHidReport(ReportID, Data, Size);
    }
    // Both the count and its reset go to the session's frame assembler, so the watchdog reads and
    // clears the same counter that decoding increments.
    std::int32_t EmptyReportCount() const override { return session.frames().EmptyReportCount(); }
    void resetEmptyReportCount() override { session.frames().resetEmptyReportCount(); }
    // down mirrors the toggle button: click() sets it, and the connection clears it when a connect
    // fails or the link drops, which the tests check.
    bool USBConDown() const override { return down; }
    void setUSBConDown(bool d) override { down = d; }
    void setUSBConCaption(const QString& text) override { caption = text; }
    void hideComControls() override { comShown = false; }
    void showComControls() override { comShown = true; }
    // Only Error and Information reach FakeDialogs; tests compare dialogs.errors and
    // dialogs.informations to tell the two kinds apart.
    void showMessage(LinkMessage kind, const QString& text) override {
        if (kind == LinkMessage::Error) dialogs.error(nullptr, text);
        if (kind == LinkMessage::Information) dialogs.information(nullptr, text);
    }

    MemoryChartSurface chart;
    FixedClock clock;
    FixedLocale locale;
    // Declared after chart, clock and locale because members are built in declaration order and
    // the session is constructed from those three.
    MeterSession session{chart, clock, locale};
    int reports = 0;
    bool down = false;
    // Starts with the disconnected caption, which is the same text the connection restores after a
    // disconnect.
    QString caption = "USB Connection";
    bool comShown = true;
    FakeDialogs dialogs;
};

/// The cable's input reports: report ID 0, then F0 plus the payload count, the payload, zeros.
Bytes cableReport(const Bytes& payload) {
    // Nine bytes: index 0 is the report ID (0), index 1 the marker, and indexes 2 to 8 hold up to
    // seven payload bytes; a longer payload does not fit.
    Bytes report(9, 0);
    // For a 7-byte payload this gives 0xF0 | 7 = 0xF7; for an empty payload it gives 0xF0.
    report[1] = static_cast<std::uint8_t>(0xF0 | payload.size());
    std::copy(payload.begin(), payload.end(), report.begin() + 2);
    return report;
}
// The marker alone with no payload; the session counts such reports in EmptyReportCount, which the
// watchdog test depends on.
const Bytes kEmptyReport = cableReport({});

class UsbConnectionTest : public ::testing::Test {
protected:
    UsbConnectionTest() { hidTestApp(); }

    FakeHidDevice& addDevice(const std::string& name, std::optional<std::u16string> product) {
        // The first argument becomes the device's system path and the second its node; tests
        // address devices by the node, for example "/dev/hidraw3".
        FakeHidDevice& d = platform.add("sys/" + name, "/dev/" + name);
        d.product = std::move(product);
        // A present product string is also copied into system.product as UTF-8; a null product
        // leaves both unset, which gives the VID/PID caption rows.
        if (d.product) d.system.product = QString::fromStdU16String(*d.product).toStdString();
        return d;
    }
    FakeHidDevice& addCable(const std::string& name = "hidraw3") {
        return addDevice(name, u"USB to Serial");
    }
    UsbConnection& make(UsbCableModel model = {}) {
        // Replacing usb destroys any earlier connection first; the connection keeps references to
        // platform, monitor and host.
        usb = std::make_unique<UsbConnection>(platform, monitor, model, host);
        return *usb;
    }
    /// The user's click: the toggle flips, then its handler runs.
    void click() {
        host.down = !host.down;
        usb->USBConClick();
    }
    // Returns an empty string when the history is empty instead of calling back() on an empty
    // container.
    QString lastHistoryLine() const {
        return usb->HistoryListBox().empty() ? QString() : usb->HistoryListBox().back();
    }
    // Searches every line, not just the last, for events such as a read error that can be followed
    // by other lines.
    bool historyHas(const QString& line) const {
        const auto& h = usb->HistoryListBox();
        return std::find(h.begin(), h.end(), line) != h.end();
    }
    /// Sends one meter packet as the cable does: seven and seven payload bytes, then an empty
    /// report that ends it.
    void sendPacket(const std::string& path, const MeterPacket& packet) {
        // MeterPacket is split at byte 7, so the two reports carry seven payload bytes each, with
        // markers 0xF7 and 0xF7.
        platform.pushReport(path, cableReport(Bytes(packet.begin(), packet.begin() + 7)));
        platform.pushReport(path, cableReport(Bytes(packet.begin() + 7, packet.end())));
        platform.pushReport(path, kEmptyReport);
    }

    FakeHidPlatform platform;
    FakeHidMonitor monitor;
    SessionHost host;
    // Alias into host, valid because host is declared and built before it.
    FakeDialogs& dialogs = host.dialogs;
    // Declared last so it is destroyed first, while the platform, monitor and host it refers to
    // still exist.
    std::unique_ptr<UsbConnection> usb;
};

struct CaptionCase {
    const char* name;
    std::optional<std::u16string> product;
    std::optional<std::u16string> serial;
    HidAttributes ids;
    QString caption;
    // Whether the row's line is expected to be preselected, and so whether a click connects.
    bool selected;
};
// Prints only the row name, so gtest shows readable parameter names instead of raw field bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceCaptions : public UsbConnectionTest,
                       public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(DeviceCaptions, NameTheLineAndOnlyTheExactCableNameIsSelected) {
    const CaptionCase& c = GetParam();
    FakeHidDevice& d = addDevice("hidraw0", c.product);
    d.serial = c.serial;
    d.attributes = c.ids;
    make();
    // Each row has exactly one device, so the list holds exactly that device's caption.
    EXPECT_EQ(usb->DevListBox(), QStringList{c.caption});
    // -1 means no line is selected; only the row whose product is exactly "USB to Serial" with no
    // serial number is selected.
    EXPECT_EQ(usb->DevListBoxItemIndex(), c.selected ? 0 : -1);

    click();
    if (c.selected) {
        EXPECT_TRUE(usb->connected());
        EXPECT_TRUE(dialogs.informations.empty());
    } else {
        // With nothing selected, the connect fails: the toggle comes back up and the not-connected
        // information is the only message.
        EXPECT_FALSE(host.down);
        EXPECT_EQ(dialogs.informations,
                  std::vector<QString>{QString::fromLatin1(kCableNotConnectedText)});
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceCaptions,
    ::testing::Values(
        CaptionCase{"Cable", u"USB to Serial", std::nullopt, {0x1A86, 0xE008, 1},
                    "USB to Serial", true},
        CaptionCase{"CableWithSerial", u"USB to Serial", u"A1B2", {0x1A86, 0xE008, 1},
                    "USB to Serial (Serial=A1B2)", false},
        CaptionCase{"NoProductString", std::nullopt, std::nullopt, {0x04D8, 0x000A, 1},
                    "Device VID=04D8 PID=000A", false},
        CaptionCase{"NoProductButSerial", std::nullopt, u"7", {0xABCD, 0x00EF, 1},
                    "Device VID=ABCD PID=00EF (Serial=7)", false},
        CaptionCase{"OtherCase", u"usb to serial", std::nullopt, {1, 2, 1},
                    "usb to serial", false},
        // The caption is 8-bit text in the system code page: what it lacks becomes "?".
        CaptionCase{"OutsideTheCodePage", u"\u03A9 Meter \u00E9", std::nullopt, {1, 2, 1},
                    QString::fromUtf8("? Meter \xC3\xA9"), false}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST_F(UsbConnectionTest, TheLastOfSeveralCablesIsSelected) {
    addCable("hidraw0");
    addDevice("hidraw1", u"Keyboard");
    addCable("hidraw2");
    addDevice("hidraw4", u"Mouse");
    make();
    // Captions keep the device order of hidraw0, hidraw1, hidraw2, hidraw4.
    EXPECT_EQ(usb->DevListBox(),
              (QStringList{"USB to Serial", "Keyboard", "USB to Serial", "Mouse"}));
    EXPECT_EQ(usb->DevListBoxItemIndex(), 2);
    // Every device present is checked out into the list.
    EXPECT_EQ(usb->HidCtl().CheckedOutCount(), 4);
    EXPECT_EQ(usb->DevListBoxDevice(2)->PnPInfo().DevicePath(), "/dev/hidraw2");
}

struct CableIdCase {
    const char* name;
    std::string id;
    // An expected line of 0 is bySerial, 2 is the cable with the full system path, and 3 is
    // hidraw3.
    int line;  ///< the line selected; -1: none
};
void PrintTo(const CableIdCase& c, std::ostream* os) {
    *os << c.name;
}

class CableById : public UsbConnectionTest, public ::testing::WithParamInterface<CableIdCase> {};

// Several cables: by default the last plain "USB to Serial"; by an id, the cable it names,
// also one with a serial number, which the default never takes.
TEST_P(CableById, SelectsTheCableTheIdNames) {
    FakeHidDevice& bySerial = addCable("hidraw0");
    // With a serial number the caption gains "(Serial=A1B2)", so the default choice skips this
    // cable.
    bySerial.serial = u"A1B2";
    addDevice("hidraw1", u"Keyboard");
    // A full system path lets the USB port path "1-2.4" and the interface path "1-2.4:1.0" rows
    // match this cable.
    platform
        .add("/sys/devices/pci0000:00/usb1/1-2/1-2.4/1-2.4:1.0/0003:1A86:E008.0007", "/dev/hidraw2")
        .product = u"USB to Serial";
    addCable("hidraw3");
    make();
    EXPECT_EQ(usb->cableLines(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(usb->DevListBoxItemIndex(), 3);
    // An id can match the node, the serial number, the USB port or interface path, or the whole
    // system path; a non-cable node, a fragment such as "1-2." and an unknown node all give -1.
    usb->setCableId(GetParam().id);
    EXPECT_EQ(usb->DevListBoxItemIndex(), GetParam().line);
    // A rebuild of the list (another device came) keeps to the named cable.
    addDevice("hidraw5", u"Mouse");
    monitor.fire();
    EXPECT_EQ(usb->DevListBoxItemIndex(), GetParam().line);
    click();
    // A click connects only when the id left a line selected; otherwise it fails with the
    // not-connected information.
    EXPECT_EQ(usb->connected(), GetParam().line >= 0);
    if (GetParam().line >= 0) {
        EXPECT_EQ(usb->SelectedDevice(), usb->DevListBoxDevice(GetParam().line));
    } else {
        EXPECT_EQ(dialogs.informations,
                  std::vector<QString>{QString::fromLatin1(kCableNotConnectedText)});
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ids, CableById,
    ::testing::Values(
        CableIdCase{"NoIdIsTheLastPlainCable", "", 3},
        CableIdCase{"Node", "/dev/hidraw0", 0},
        CableIdCase{"SerialNumber", "A1B2", 0},
        CableIdCase{"UsbPortPath", "1-2.4", 2},
        CableIdCase{"UsbInterfacePath", "1-2.4:1.0", 2},
        CableIdCase{"SystemPath",
                    "/sys/devices/pci0000:00/usb1/1-2/1-2.4/1-2.4:1.0/0003:1A86:E008.0007", 2},
        CableIdCase{"ADeviceThatIsNoCable", "/dev/hidraw1", -1},
        CableIdCase{"PartOfAPathPart", "1-2.", -1},
        CableIdCase{"NoSuchCable", "/dev/hidraw9", -1}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

struct SpeedCase {
    const char* name;
    std::uint32_t baud;
    // The full feature report expected on the cable, report ID first.
    Bytes report;
    // The history line is the report without its ID byte, each byte as two upper-case hex digits
    // followed by a space.
    QString historyLine;
};
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeedReport : public UsbConnectionTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedReport, IsSentWhenConnectingAndWhenDisconnecting) {
    addCable();
    // A model with a report handler at the row's speed, so a reader thread is started on connect.
    make({true, GetParam().baud});
    click();
    ASSERT_TRUE(usb->connected());
    // Connecting sends exactly one feature report, the speed report.
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::features),
              std::vector<Bytes>{GetParam().report});
    EXPECT_EQ(lastHistoryLine(), GetParam().historyLine);
    // The history selection follows the newest line.
    EXPECT_EQ(usb->HistoryListBoxItemIndex(), static_cast<int>(usb->HistoryListBox().size()) - 1);
    EXPECT_EQ(host.caption, "USB Disconnect");
    EXPECT_FALSE(host.comShown);
    EXPECT_TRUE(usb->DevListBoxDevice(0)->HasReader());

    click();
    EXPECT_FALSE(usb->connected());
    // Disconnecting sends the same speed report a second time, and writes the same history line.
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::features),
              (std::vector<Bytes>{GetParam().report, GetParam().report}));
    EXPECT_EQ(lastHistoryLine(), GetParam().historyLine);
    EXPECT_EQ(host.caption, "USB Connection");
    EXPECT_TRUE(host.comShown);
    EXPECT_FALSE(usb->DevListBoxDevice(0)->HasReader());
    EXPECT_TRUE(dialogs.informations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SpeedReport,
    ::testing::Values(SpeedCase{"At2400",
                                2400,
                                {0x00, 0x60, 0x09, 0x00, 0x00, 0x03, 0, 0, 0, 0},
                                "60 09 00 00 03 00 00 00 00 00 "},
                      SpeedCase{"At19200",
                                19200,
                                {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03, 0, 0, 0, 0},
                                "00 4B 00 00 03 00 00 00 00 00 "}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(UsbConnectionTest, WithoutACableTheButtonComesBackUpWithTheMessage) {
    addDevice("hidraw0", u"Keyboard");
    make();
    click();
    EXPECT_FALSE(host.down);
    EXPECT_EQ(host.caption, "USB Connection");
    EXPECT_EQ(dialogs.informations,
              std::vector<QString>{QString::fromLatin1(kCableNotConnectedText)});
    // No feature report goes to a device that is not a cable.
    EXPECT_TRUE(platform.get("/dev/hidraw0", &FakeHidDevice::features).empty());
}

TEST_F(UsbConnectionTest, PacketsAndReadErrorsOfTheConnectedCableReachSessionAndHistory) {
    addCable();
    make();
    click();
    MeterSimulator meter(1);
    const SimPacket first = meter.next();
    sendPacket("/dev/hidraw3", first.bytes);
    // The error is queued after the packet's three reports, so it is read only once the packet has
    // been read.
    platform.pushError("/dev/hidraw3", ETIMEDOUT);
    // Three reports are the two payload halves and the empty report that ends the packet.
    ASSERT_TRUE(runUntil(
        [&] { return host.reports == 3 && historyHas("READ ERROR: Connection timed out (6E)"); }));
    // One packet gives one row, and the decoded value matches what the simulator meant to send.
    ASSERT_EQ(host.session.cds1().rowCount(), 1U);
    EXPECT_EQ(host.session.decoder().reading().ValueText, expectationFor(first).value);
}

TEST_F(UsbConnectionTest, ArrivalsAndRemovalsAreWrittenToTheHistory) {
    addDevice("hidraw0", u"Keyboard");
    make();
    // The cable arrives only after make(), so it is listed on the next monitor.fire().
    addCable("hidraw5");
    monitor.fire();
    EXPECT_EQ(lastHistoryLine(), "Arrival of USB to Serial");
    EXPECT_EQ(usb->DevListBoxItemIndex(), 1);
    platform.unplug("/dev/hidraw0");
    monitor.fire();
    EXPECT_EQ(lastHistoryLine(), "Removal of Keyboard");
    EXPECT_EQ(usb->DevListBox(), QStringList{"USB to Serial"});
    EXPECT_EQ(usb->DevListBoxItemIndex(), 0);
    // The controller keeps one device, so the removed keyboard's object was checked in.
    EXPECT_EQ(usb->HidCtl().DeviceList().size(), 1U);
}

TEST_F(UsbConnectionTest, AModelWithoutReportHandlerConnectsButNoReaderRuns) {
    addCable();
    make({false, 2400});
    click();
    EXPECT_TRUE(host.down);
    EXPECT_EQ(host.caption, "USB Disconnect");
    EXPECT_FALSE(host.comShown);
    // Without a report handler the speed report is still sent once, but no reader is started and
    // the node is never opened for reading.
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::features).size(), 1U);
    EXPECT_FALSE(usb->DevListBoxDevice(0)->HasReader());
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::readOpens), 0);
    click();
    EXPECT_EQ(host.caption, "USB Connection");
    EXPECT_TRUE(host.comShown);
}

TEST_F(UsbConnectionTest, TheWatchdogGivesUpAt1900EmptyReportsOnceAndTheNextClickConnects) {
    addCable();
    make();
    click();
    // 1899 empty reports, one short of the limit.
    for (int i = 0; i < UsbConnection::kEmptyReportLimit - 1; ++i)
        platform.pushReport("/dev/hidraw3", kEmptyReport);
    ASSERT_TRUE(runUntil([&] { return host.EmptyReportCount() == 1899; }));
    // Below the limit the watchdog leaves the connection alone and shows no message.
    usb->emptyReportWatchdog();
    EXPECT_TRUE(usb->connected());
    EXPECT_TRUE(dialogs.informations.empty());

    platform.pushReport("/dev/hidraw3", kEmptyReport);
    ASSERT_TRUE(runUntil([&] { return host.EmptyReportCount() == 1900; }));
    // At 1900 the watchdog resets the count to 0, puts the toggle back up, stops the reader and
    // shows the not-ready information.
    usb->emptyReportWatchdog();
    EXPECT_EQ(host.EmptyReportCount(), 0);
    EXPECT_FALSE(host.down);
    EXPECT_FALSE(usb->DevListBoxDevice(0)->HasReader());
    EXPECT_EQ(dialogs.informations, std::vector<QString>{QString::fromLatin1(kMeterNotReadyText)});
    // Caption and COM controls follow the button rather than still saying "connected".
    EXPECT_EQ(host.caption, "USB Connection");
    EXPECT_TRUE(host.comShown);
    // The count is 0 after the reset, so a further watchdog run adds no second message.
    usb->emptyReportWatchdog();
    EXPECT_EQ(dialogs.informations.size(), 1U);

    // The same cable object connects again and gets a new reader.
    click();
    EXPECT_TRUE(usb->connected());
    EXPECT_EQ(host.caption, "USB Disconnect");
    EXPECT_TRUE(usb->DevListBoxDevice(0)->HasReader());
}

TEST_F(UsbConnectionTest, ACablePulledOutWhileConnectedReturnsToDisconnectedAndSaysSoOnce) {
    addCable();
    make();
    click();
    MeterSimulator meter(1);
    // The packet must be decoded into a row before the unplug, so the removal happens while data
    // has been flowing.
    sendPacket("/dev/hidraw3", meter.next().bytes);
    ASSERT_TRUE(runUntil([&] { return host.session.cds1().rowCount() == 1; }));

    platform.unplug("/dev/hidraw3");
    monitor.fire();
    EXPECT_TRUE(historyHas("Removal of USB to Serial"));
    EXPECT_FALSE(usb->connected());
    EXPECT_FALSE(host.down);
    EXPECT_EQ(host.caption, "USB Connection");
    EXPECT_TRUE(host.comShown);
    // A removal while connected is an error naming the cable's caption, shown once.
    EXPECT_EQ(dialogs.errors, std::vector<QString>{cableRemovedText("USB to Serial")});
    // The cable was the only device, so the rebuilt list is empty.
    EXPECT_TRUE(usb->DevListBox().isEmpty());
    EXPECT_EQ(usb->HidCtl().DeviceList().size(), 0U) << "the unplugged object was checked in";

    // Other devices coming and going say nothing more.
    addDevice("hidraw0", u"Keyboard");
    monitor.fire();
    EXPECT_EQ(dialogs.errors.size(), 1U);

    // Plugged in again (a new device to the system), the next click connects.
    addCable("hidraw6");
    monitor.fire();
    EXPECT_EQ(usb->DevListBoxItemIndex(), 1);
    click();
    EXPECT_TRUE(usb->connected());
    EXPECT_EQ(host.caption, "USB Disconnect");
    // Packets from the new node reach the same session, giving row 2, and no further error
    // appears.
    sendPacket("/dev/hidraw6", meter.next().bytes);
    ASSERT_TRUE(runUntil([&] { return host.session.cds1().rowCount() == 2; }));
    EXPECT_EQ(dialogs.errors.size(), 1U);
}

TEST_F(UsbConnectionTest, ARebuildWhileTheCableStaysKeepsTheConnectionRunning) {
    addCable();
    make();
    click();
    // Kept to check that the rebuild reuses this exact object rather than checking out a new one.
    THidDevice* const cable = usb->DevListBoxDevice(0);
    // The reader has taken the first report of a packet off the node and waits for this thread
    // to take it when the list is rebuilt: a stopped reader would withdraw it, and the packet
    // with it.
    MeterSimulator meter(1);
    const SimPacket split = meter.next();
    platform.pushReport("/dev/hidraw3",
                        cableReport(Bytes(split.bytes.begin(), split.bytes.begin() + 7)));
    // Waits, up to a million yields, until the reader has taken the first half off the node's read
    // queue.
    for (int spin = 0;
         spin < 1'000'000 && !platform.get("/dev/hidraw3", &FakeHidDevice::reads).empty(); ++spin)
        std::this_thread::yield();
    ASSERT_TRUE(platform.get("/dev/hidraw3", &FakeHidDevice::reads).empty());
    addDevice("hidraw0", u"Keyboard");
    monitor.fire();
    // The selected line still points at the cable object that was connected before the rebuild.
    EXPECT_EQ(usb->DevListBoxDevice(usb->DevListBoxItemIndex()), cable) << "kept checked out";
    platform.pushReport("/dev/hidraw3",
                        cableReport(Bytes(split.bytes.begin() + 7, split.bytes.end())));
    platform.pushReport("/dev/hidraw3", kEmptyReport);
    // One row means the first half survived the rebuild and joined the second half and the empty
    // report.
    ASSERT_TRUE(runUntil([&] { return host.session.cds1().rowCount() == 1; }));
    EXPECT_EQ(host.session.decoder().reading().ValueText, expectationFor(split).value);
    EXPECT_EQ(lastHistoryLine(), "Arrival of Keyboard");
    EXPECT_TRUE(usb->connected());
    EXPECT_TRUE(host.down);
    EXPECT_EQ(host.caption, "USB Disconnect");
    EXPECT_FALSE(host.comShown);
    ASSERT_EQ(usb->DevListBoxItemIndex(), 0);
    EXPECT_TRUE(usb->DevListBoxDevice(0)->HasReader());

    // Reports after the rebuild still reach the session, and the next click disconnects.
    sendPacket("/dev/hidraw3", meter.next().bytes);
    ASSERT_TRUE(runUntil([&] { return host.session.cds1().rowCount() == 2; }));
    // After the rebuild the toggle still reads as down, so this click disconnects.
    click();
    EXPECT_FALSE(usb->connected());
    EXPECT_FALSE(usb->DevListBoxDevice(0)->HasReader());
    EXPECT_TRUE(dialogs.errors.empty());
}

// A second cable plugged in: the list is rebuilt around the connected one, whose reader never
// stops; the new cable is listed beside it.
TEST_F(UsbConnectionTest, ASecondCableArrivingDoesNotInterruptTheConnectedOne) {
    addCable("hidraw3");
    make();
    click();
    THidDevice* const cable = usb->DevListBoxDevice(0);
    MeterSimulator meter(2);
    std::vector<std::string> sent;
    // Three packets; the second cable arrives right after the second one has been queued, while
    // the reader is still busy with the stream.
    for (int i = 0; i < 3; ++i) {
        const SimPacket packet = meter.next();
        sent.push_back(expectationFor(packet).value);
        sendPacket("/dev/hidraw3", packet.bytes);
        if (i == 1) {
            addCable("hidraw7");
            monitor.fire();
        }
    }
    ASSERT_TRUE(runUntil([&] { return host.session.cds1().rowCount() == 3; }));
    // Rows match the sent values in order, so the rebuild lost and reordered nothing.
    for (std::size_t row = 0; row < sent.size(); ++row)
        EXPECT_EQ(host.session.cds1().text(row, LogField::Value),
                  std::optional<std::string_view>(sent[row]))
            << row;
    EXPECT_TRUE(usb->connected());
    // Both cables are listed.
    ASSERT_EQ(usb->DevListBox().size(), 2);
    // The test accepts either line for the kept cable.
    EXPECT_TRUE(usb->DevListBoxDevice(0) == cable || usb->DevListBoxDevice(1) == cable)
        << "the connected cable stayed checked out";
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(UsbConnectionTest, ACableWithoutPermissionIsAnErrorNamingTheNodeAndTheRule) {
    FakeHidDevice& cable = addCable("hidraw7");
    // Opening fails with EACCES, so the cable is not listed (checked below).
    cable.openError = EACCES;
    FakeHidDevice& other = addDevice("hidraw1", u"Keyboard");
    other.openError = EACCES;
    make();
    EXPECT_TRUE(usb->DevListBox().isEmpty());
    click();
    // Only the cable's permission failure is reported, as one error naming its node, the reason
    // and the udev rule with its install command; the keyboard's EACCES adds nothing.
    EXPECT_FALSE(host.down);
    EXPECT_TRUE(dialogs.informations.empty());
    ASSERT_EQ(dialogs.errors.size(), 1U);
    const QString& text = dialogs.errors[0];
    // Here the third argument is false; the read-only case below passes true and no reason.
    EXPECT_EQ(text, cablePermissionText("/dev/hidraw7", "Permission denied", false));
    EXPECT_TRUE(text.contains("/dev/hidraw7: Permission denied")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(kUdevRule))) << text.toStdString();
    EXPECT_TRUE(text.contains(udevRuleInstallCommand())) << text.toStdString();
}

TEST_F(UsbConnectionTest, OtherDevicesWithoutPermissionLeaveThePlainMessage) {
    addDevice("hidraw1", u"Keyboard").openError = EACCES;
    // EBUSY is not a permission failure, so the cable just goes unlisted and the plain
    // not-connected information is shown.
    addCable("hidraw2").openError = EBUSY;
    make();
    click();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.informations,
              std::vector<QString>{QString::fromLatin1(kCableNotConnectedText)});
}

TEST_F(UsbConnectionTest, ACableOpenedOnlyForQueriesIsAnErrorTooAfterTheSpeedReportIsTried) {
    // Opened without read-write access; it is still listed and selected.
    addCable("hidraw8").readWrite = false;
    make();
    ASSERT_EQ(usb->DevListBoxItemIndex(), 0);
    EXPECT_FALSE(usb->DevListBoxDevice(0)->ReadWriteAccess());
    click();
    EXPECT_FALSE(host.down);
    EXPECT_EQ(host.caption, "USB Connection");
    // The speed report is still tried once before the connect fails with the permission error.
    EXPECT_EQ(platform.get("/dev/hidraw8", &FakeHidDevice::features).size(), 1U);
    EXPECT_EQ(dialogs.errors, std::vector<QString>{cablePermissionText("/dev/hidraw8", {}, true)});
    EXPECT_FALSE(usb->DevListBoxDevice(0)->HasReader());
}

TEST_F(UsbConnectionTest, TheHistoryKeepsItsNewestLines) {
    make();
    // Adds kHistoryLines + 1 lines, "0" to "N" for N = kHistoryLines.
    for (std::size_t i = 0; i <= UsbConnection::kHistoryLines; ++i)
        usb->addHistoryLine(QString::number(i));
    EXPECT_EQ(usb->HistoryListBox().size(), UsbConnection::kHistoryLines);
    // One line too many pushes out the oldest, "0", so lines "1" to "N" remain.
    EXPECT_EQ(usb->HistoryListBox().front(), "1");
    EXPECT_EQ(lastHistoryLine(), QString::number(UsbConnection::kHistoryLines));
    EXPECT_EQ(usb->HistoryListBoxItemIndex(), static_cast<int>(UsbConnection::kHistoryLines) - 1);
}

TEST_F(UsbConnectionTest, ReleasingTheConnectionStopsTheReaderAndChecksEveryDeviceIn) {
    addCable();
    make();
    click();
    // The reader must be blocked in a read before the reset, so destruction has to end a waiting
    // read.
    ASSERT_TRUE(platform.waitUntilReadWaits("/dev/hidraw3"));
    usb.reset();
    // No read handle and no main handle remain open on the node after destruction.
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::readHandlesAlive), 0);
    EXPECT_EQ(platform.get("/dev/hidraw3", &FakeHidDevice::mainHandlesOpen), 0);
}

}  // namespace
