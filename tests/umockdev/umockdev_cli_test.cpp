/*
 * Runs the built command-line program against emulated HID devices in a umockdev testbed and
 * checks what it lists, what it sends to the cable and what it logs. The fixture plugs in
 * EmulatedHidDevice cables, and each test arranges the meter with sendMeterOnSpeedReport(). The
 * program then runs either to completion through runShell() or in the background as a Logger whose
 * standard error is collected. Afterwards the device's counters and the saved log are compared
 * with the simulated scenario's values, and waitFor() with kPatience bounds every wait for the
 * program to catch up.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

#include <string>
#include <vector>

#include "cli_process.h"
#include "decode/locale_info.h"
#include "files/data_files.h"
#include "link/hid/usb_texts.h"
#include "log/log_table.h"
#include "umockdev_fixture.h"

namespace {

/// The Value column of a saved log.
std::vector<std::string> savedValues(const std::string& file) {
    // A load failure is reported, but the test goes on with whatever rows the table holds.
    LogTable table;
    const FileResult loaded = FileToTable(file, table, NumberFormat{});
    EXPECT_TRUE(loaded.ok) << loaded.message << " " << loaded.reason;
    std::vector<std::string> values;
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        values.emplace_back(table.text(row, LogField::Value).value_or(""));
    return values;
}

std::string cli(const std::string& arguments) {
    return shellQuote(kCliPath) + " " + arguments;
}

/// The lines of `usb list` that name the node.
std::vector<std::string> listedFor(const std::string& listing, const std::string& node) {
    std::vector<std::string> lines;
    const std::vector<std::string> all = splitLines(listing);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A tab on both sides keeps /dev/hidraw1 from matching /dev/hidraw10.
        if (all[i].find("\t" + node + "\t") == std::string::npos) continue;
        lines.push_back(all[i]);
        // The advice that follows a line belongs to it.
        for (std::size_t j = i + 1; j < all.size() && all[j].rfind("  ", 0) == 0; ++j)
            lines.push_back(all[j]);
    }
    return lines;
}

class EmulatedUsbCommandLine : public TestbedSuite {
protected:
    // A function-local static makes the QCoreApplication on first use and keeps it for the whole
    // run; argc and argv are static so they outlive it.
    static QCoreApplication& app() {
        static int argc = 1;
        static char name[] = "umockdev_cli_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        return application;
    }

    /// A capture from the cable running in the background until the test ends it.
    struct Logger {
        QProcess process;
        std::string said;  // standard error so far

        /// Waits (bounded) until standard error holds `text`.
        bool waitToSay(const std::string& text) {
            // Collects standard error until the text appears; a 10-second stretch without new
            // output ends the wait with false.
            while (said.find(text) == std::string::npos) {
                if (!process.waitForReadyRead(10000)) return false;
                said += process.readAllStandardError().toStdString();
            }
            return true;
        }
        void finish() {
            // Whatever the process wrote after the last waitToSay() is appended, even when it did
            // not end within 10 seconds.
            process.waitForFinished(10000);
            said += process.readAllStandardError().toStdString();
        }
    };

    // app() runs first, so the QCoreApplication exists before the QProcess starts.
    void startLogger(Logger& logger, const std::string& file, QStringList more = {}) {
        app();
        // With standard error as the read channel, waitForReadyRead() wakes on the logger's
        // messages.
        logger.process.setReadChannel(QProcess::StandardError);
        logger.process.start(
            QString::fromStdString(kCliPath),
            QStringList{"log", "--usb", "--out", QString::fromStdString(file)} + more);
        ASSERT_TRUE(logger.process.waitForStarted(10000));
    }
};

struct ListCase {
    const char* name;
    UsbHidIdentity identity;
    std::string line;  // with the node left out
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

class UsbListOfEmulatedDevices : public EmulatedUsbCommandLine,
                                 public ::testing::WithParamInterface<ListCase> {};

// The expected line holds the placeholder NODE, replaced by the fixture's node; the device must
// produce exactly that one line, with no advice lines after it.
TEST_P(UsbListOfEmulatedDevices, ListsTheDeviceByItsUsbStrings) {
    const ListCase& c = GetParam();
    const EmulatedHidDevice& device = plugIn(c.identity);
    const ProcessResult r = runShell(cli("usb list"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = c.line;
    expected.replace(expected.find("NODE"), 4, device.node());
    EXPECT_EQ(listedFor(r.out, device.node()), std::vector<std::string>{expected}) << r.out;
}

// Covers the default cable, a serial shown in parentheses, another vendor's device, a device not
// on USB named by its product, and a device with no strings, named from its IDs.
INSTANTIATE_TEST_SUITE_P(
    Devices, UsbListOfEmulatedDevices,
    ::testing::Values(ListCase{"Cable", {}, "USB to Serial\tVID=1234 PID=5678\tNODE\tok"},
                      ListCase{"CableWithASerialNumber",
                               {.serial = "A4021"},
                               "USB to Serial (Serial=A4021)\tVID=1234 PID=5678\tNODE\tok"},
                      ListCase{"AnotherHidDevice",
                               {.vendorId = 0x046D,
                                .productId = 0xC077,
                                .manufacturer = "Logitech",
                                .product = "USB Optical Mouse",
                                .serial = ""},
                               "USB Optical Mouse\tVID=046D PID=C077\tNODE\tok"},
                      ListCase{"BluetoothDeviceByTheNameItAnnounces",
                               {.vendorId = 0x046D,
                                .productId = 0xB01A,
                                .manufacturer = "",
                                .product = "MX Anywhere 2S",
                                .serial = "",
                                .onUsb = false},
                               "MX Anywhere 2S\tVID=046D PID=B01A\tNODE\tok"},
                      ListCase{"WithoutAProductString",
                               {.vendorId = 0x0ABC,
                                .productId = 0x0001,
                                .manufacturer = "",
                                .product = "",
                                .serial = ""},
                               "Device VID=0ABC PID=0001\tVID=0ABC PID=0001\tNODE\tok"}),
    [](const ::testing::TestParamInfo<ListCase>& tested) {
        return std::string(tested.param.name);
    });

/// The command line of a user without access to a node whose mode denies it: root may open
/// any node, so root's tests run the command as the unprivileged user "nobody".
std::string asUserWithoutAccess(const std::string& commandLine) {
    // A user who is not root already lacks access, so the command runs unchanged; root runs it as
    // uid and gid 65534 with no supplementary groups.
    if (::geteuid() != 0) return commandLine;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + commandLine;
}

struct AccessCase {
    const char* name;
    unsigned mode;  // of the node
    std::string status;
};

void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

class CableWithoutAccess : public EmulatedUsbCommandLine,
                           public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CableWithoutAccess, ComesWithTheRuleAndTheCommand) {
    EmulatedHidDevice& cable = plugIn();
    cable.chmodNode(GetParam().mode);
    // The user reads the testbed as any user reads /sys, and may reach the emulation's
    // sockets; the node itself keeps its mode.
    const std::string root = testbed().rootDir();
    // The testbed root and umockdev's socket directories are opened to all, so the other user can
    // still list devices and reach the emulation while only the node keeps the restricted mode.
    for (const std::string& path :
         {root, root + "/ioctl/_default", root + "/ioctl/dev", root + "/ioctl" + cable.node()})
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0) << path;
    const ProcessResult r = runShell(asUserWithoutAccess(cli("usb list")));
    ASSERT_EQ(r.status, 0) << r.err;
    // A node without access is followed by two advice lines: the udev rule and the command that
    // installs it.
    EXPECT_EQ(listedFor(r.out, cable.node()),
              (std::vector<std::string>{
                  "USB to Serial\tVID=1234 PID=5678\t" + cable.node() + "\t" + GetParam().status,
                  "  rule: " + std::string(kUdevRule),
                  "  install: " + udevRuleInstallCommand().toStdString()}))
        << r.out << r.err;
}

// Mode 0 makes open() fail outright; 0444 allows read-only opens, which the listing reports as
// usable for queries only.
INSTANTIATE_TEST_SUITE_P(
    Modes, CableWithoutAccess,
    ::testing::Values(AccessCase{"NoAccess", 0, "cannot be opened: Permission denied"},
                      AccessCase{"ReadOnly", 0444, "opens for queries only: Permission denied"}),
    [](const ::testing::TestParamInfo<AccessCase>& tested) {
        return std::string(tested.param.name);
    });

TEST_F(EmulatedUsbCommandLine, ConnectingWritesTheSpeedReportTheCableExpects) {
    EmulatedHidDevice& cable = plugIn();
    // Seed 5 with two packets gives the program its one row; the first feature report the cable
    // received must be the 2400-baud speed report.
    cable.sendMeterOnSpeedReport(5, 2);
    TempFolder folder;
    const ProcessResult r =
        runShell(cli("log --usb --count 1 --out " + shellQuote(folder.file("one.csv"))));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(cable.featureReports().empty());
    EXPECT_EQ(cable.featureReports().front(), kSpeedReport2400);
}

TEST_F(EmulatedUsbCommandLine, InputReportsBecomeTheScenariosRowsInOrder) {
    EmulatedHidDevice& cable = plugIn();
    // More packets are queued than the 12 rows asked for, and the saved rows must be the
    // scenario's first 12 values in order.
    cable.sendMeterOnSpeedReport(7, 14);
    TempFolder folder;
    const std::string file = folder.file("rows.xml");
    const ProcessResult r = runShell(cli("log --usb --count 12 --out " + shellQuote(file)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("logging from USB to Serial at " + cable.node()), std::string::npos)
        << r.err;
    EXPECT_EQ(savedValues(file), scenarioValues(7, 12));
}

/// Every report the cable had to give has been read.
bool allRead(const EmulatedHidDevice& cable) {
    // reportsRead() > 0 rules out the moment before the meter has started, when the queue is also
    // empty.
    return cable.reportsRead() > 0 && cable.reportsWaiting() == 0;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Searching again from at + 1 also counts overlapping matches.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(EmulatedUsbCommandLine, ARemoveUeventEndsTheConnectionOnceAndKeepsTheRows) {
    EmulatedHidDevice& cable = plugIn();
    cable.sendMeterOnSpeedReport(3, 4);
    TempFolder folder;
    const std::string file = folder.file("unplugged.xml");
    Logger logger;
    startLogger(logger, file);
    // The "Ctrl+C" hint on standard error marks the logger as running; then all reports of the
    // four packets must be read before the unplug.
    ASSERT_TRUE(logger.waitToSay("Ctrl+C")) << logger.said;
    ASSERT_TRUE(cable.waitFor([&] { return allRead(cable); }, kPatience));

    cable.unplug();
    logger.finish();
    ASSERT_EQ(logger.process.state(), QProcess::NotRunning) << logger.said;
    // A lost cable ends the logger with exit status 1, and the removal is announced exactly once
    // although several remove uevents arrive.
    EXPECT_EQ(logger.process.exitCode(), 1) << logger.said;
    EXPECT_EQ(occurrences(logger.said, cableRemovedText("USB to Serial").toStdString()), 1U)
        << logger.said;
    EXPECT_EQ(savedValues(file), scenarioValues(3, 4));
}

TEST_F(EmulatedUsbCommandLine, ACablePluggedInAgainIsListedAndConnectsAnew) {
    EmulatedHidDevice& first = plugIn();
    // The first cable is unplugged before any program runs, so the listing must no longer contain
    // its node.
    first.unplug();
    EXPECT_TRUE(listedFor(runShell(cli("usb list")).out, first.node()).empty());

    // A fresh device from the fixture must be listed as ok and give three rows once its speed
    // report arrives.
    EmulatedHidDevice& again = plugIn();
    again.sendMeterOnSpeedReport(4, 5);
    EXPECT_EQ(
        listedFor(runShell(cli("usb list")).out, again.node()),
        std::vector<std::string>{"USB to Serial\tVID=1234 PID=5678\t" + again.node() + "\tok"});
    TempFolder folder;
    const std::string file = folder.file("again.xml");
    const ProcessResult r = runShell(cli("log --usb --count 3 --out " + shellQuote(file)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(savedValues(file), scenarioValues(4, 3));
}

/// Whether `part` is `whole` with some entries left out, the rest in order.
bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    // Each value is searched after the previous match, so order counts: {b, d} is a subsequence of
    // {a, b, c, d}, while {d, b} is not.
    auto at = whole.begin();
    for (const std::string& value : part) {
        at = std::find(at, whole.end(), value);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}

/// A first cable connected and logging with three packets read; the test plugs in a second
/// cable and returns once the logger's device list has asked the newcomer who it is.
class SecondCableWhileConnected : public EmulatedUsbCommandLine {
protected:
    // The second cable's first served request shows that the logger reacted to its add uevent by
    // querying it.
    void connectFirstThenPlugInSecond(std::uint64_t seed) {
        first = &plugIn();
        first->sendMeterOnSpeedReport(seed, 3);
        startLogger(logger, file);
        ASSERT_TRUE(logger.waitToSay("Ctrl+C")) << logger.said;
        ASSERT_TRUE(first->waitFor([&] { return allRead(*first); }, kPatience));
        second = &plugIn();
        ASSERT_TRUE(second->waitFor([&] { return second->requestsServed() > 0; }, kPatience))
            << "the add uevent did not reach the logger";
    }

    TempFolder folder;
    const std::string file = folder.file("two-cables.xml");
    Logger logger;
    EmulatedHidDevice* first = nullptr;
    EmulatedHidDevice* second = nullptr;
};

TEST_F(SecondCableWhileConnected, TheConnectionStaysUpAndGoesOnReading) {
    connectFirstThenPlugInSecond(9);
    first->sendMorePackets(3);
    ASSERT_TRUE(first->waitFor([&] { return allRead(*first); }, kPatience));
    // terminate() sends SIGTERM; exit status 0 shows the logger treated it as an ordinary stop.
    logger.process.terminate();
    logger.finish();
    ASSERT_EQ(logger.process.state(), QProcess::NotRunning) << logger.said;
    EXPECT_EQ(logger.process.exitCode(), 0) << logger.said;  // ended by the signal, not lost
    EXPECT_EQ(logger.said.find(cableRemovedText("USB to Serial").toStdString()), std::string::npos)
        << logger.said;
    // Not connected anew: the first cable got its speed report once.
    EXPECT_EQ(first->featureReports().size(), 1U);
    const std::vector<std::string> values = savedValues(file);
    // Three packets before and three after give six expected values; the first three rows were
    // read before the second cable came and must match exactly.
    const std::vector<std::string> expected = scenarioValues(9, 6);
    ASSERT_GE(values.size(), 4U) << "no rows after the second cable came";
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 3, values.begin()));
    // The rebuild of the device list that the newcomer brings restarts the first cable's
    // reader, and a packet in flight then can be lost; the rows that come are the meter's, in
    // order.
    EXPECT_TRUE(
        isSubsequence({values.begin() + 3, values.end()}, {expected.begin() + 3, expected.end()}))
        << ::testing::PrintToString(values);
}

}  // namespace
