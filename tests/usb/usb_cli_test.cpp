/*
 * Runs the command-line program's USB commands as separate processes: listing cables, logging from
 * the simulated cable, failing without a cable, and ending a capture by SIGTERM or by a time
 * limit. Saved files are read back into a log table, and their Value column is checked against a
 * seeded meter simulator. One leading packet may be lost, because the real-time cable's reader
 * starts after the speed report.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include <string>
#include <vector>

#include "cli_process.h"
#include "decode/locale_info.h"
#include "files/data_files.h"
#include "link/hid/usb_texts.h"
#include "log/log_table.h"
#include "sim/sim_scenario.h"
#include "window_test_support.h"

namespace {

/// The Value column of a saved log.
std::vector<std::string> savedValues(const std::string& file) {
    LogTable table;
    const FileResult loaded = FileToTable(file, table, NumberFormat{});
    // EXPECT rather than ASSERT, because the helper returns a value; a failed load yields an empty
    // list, which the caller's checks then reject.
    EXPECT_TRUE(loaded.ok) << loaded.message << " " << loaded.reason;
    std::vector<std::string> values;
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        values.emplace_back(table.text(row, LogField::Value).value_or(""));
    return values;
}

/// True when the values are the simulated meter's, in order, from its first or second packet:
/// the real-time cable's reader starts a little after the speed report, and a first packet
/// that began before it is lost, as on the real cable.
::testing::AssertionResult followTheScenario(const std::vector<std::string>& values,
                                             std::uint64_t seed) {
    MeterSimulator meter(seed);
    std::vector<std::string> sent;
    // Generates one more value than was saved, so the comparison from offset 1 stays inside sent.
    // For example, 40 values give 41 sent, and skipping one compares sent[1..40].
    for (std::size_t i = 0; i <= values.size(); ++i)
        sent.push_back(expectationFor(meter.next()).value);
    // Accepts a match from the first packet or from the second; any other offset fails.
    for (std::size_t skipped : {0U, 1U}) {
        if (std::equal(values.begin(), values.end(), sent.begin() + static_cast<long>(skipped))) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "not the scenario's readings in order";
}

bool realCablePluggedIn() {
    const ProcessResult listed = runShell(shellQuote(kCliPath) + " usb list");
    for (const std::string& line : splitLines(listed.out)) {
        // rfind at position 0 is a prefix test: a line that starts with the cable's product name
        // followed by a tab.
        if (line.rfind(std::string(kUsbCableProduct) + "\t", 0) == 0) return true;
    }
    return false;
}

TEST(UsbCommandLine, ListsTheSimulatedCableOnlyWhenAsked) {
    const ProcessResult with = runShell(shellQuote(kCliPath) + " usb list --simulated-cable");
    EXPECT_EQ(with.status, 0) << with.err;
    const std::vector<std::string> lines = splitLines(with.out);
    ASSERT_FALSE(lines.empty());
    // The simulated cable's line gives product, ids, path and status, separated by tabs.
    EXPECT_EQ(lines[0], "USB to Serial\tVID=1209 PID=0001\tsimulated:/dev/usb-cable\tok");

    const ProcessResult without = runShell(shellQuote(kCliPath) + " usb list");
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out.find("simulated:"), std::string::npos) << without.out;
    // A bare usb and an option that list does not take both end with status 2.
    EXPECT_EQ(runShell(shellQuote(kCliPath) + " usb").status, 2);
    EXPECT_EQ(runShell(shellQuote(kCliPath) + " usb list --rate 3").status, 2);
}

TEST(UsbCommandLine, LogsTheSimulatedCablesReadingsInOrderThroughTheConnection) {
    TempFolder folder;
    const std::string file = folder.file("x.xml");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) +
                 " log --usb --scenario coverage --simulated-cable --seed 7 --rate 0 --count 40 "
                 "--out " +
                 shellQuote(file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Save table to specified file: " + file + " Scuss!\n");
    EXPECT_NE(r.err.find("logging from USB to Serial at simulated:/dev/usb-cable"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> values = savedValues(file);
    // --count 40 bounds the rows saved.
    EXPECT_EQ(values.size(), 40U);
    EXPECT_TRUE(followTheScenario(values, 7));
}

TEST(UsbCommandLine, WithoutACableItSaysSoOnStandardErrorAndSavesNothing) {
    // With a real cable plugged in the command would connect, so the test cannot check the
    // no-cable path.
    if (realCablePluggedIn()) GTEST_SKIP() << "a real cable is plugged in";
    TempFolder folder;
    const std::string file = folder.file("none.xml");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " log --usb --count 5 --out " + shellQuote(file));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kCableNotConnectedText) + "\n");
    EXPECT_FALSE(fileExists(file));
}

TEST(UsbCommandLine, SigtermEndsTheCaptureAndSavesWhatWasLogged) {
    // Called before QProcess is used.
    windowTestApp();
    TempFolder folder;
    const std::string file = folder.file("live.txt");
    QProcess logger;
    logger.setReadChannel(QProcess::StandardError);
    logger.start(QString::fromStdString(kCliPath),
                 {"log", "--usb", "--simulated-cable", "--scenario", "coverage", "--rate", "12",
                  "--out", QString::fromStdString(file)});
    ASSERT_TRUE(logger.waitForStarted(10000));
    // Connected once it says so; then rows come in real time until the signal.
    std::string said;
    // Waits for the "Ctrl+C" prompt so that the signal comes after the connection. readAll reads
    // the current channel, which is standard error.
    while (said.find("Ctrl+C") == std::string::npos) {
        ASSERT_TRUE(logger.waitForReadyRead(10000)) << said;
        said += logger.readAll().toStdString();
    }
    // On Unix, terminate sends SIGTERM. The expectations below need the program to end normally
    // with status 0 and to save what it had logged.
    logger.terminate();
    ASSERT_TRUE(logger.waitForFinished(10000));
    EXPECT_EQ(logger.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(logger.exitCode(), 0) << logger.readAllStandardError().toStdString();
    EXPECT_EQ(logger.readAllStandardOutput().toStdString(),
              "Save table to specified file: " + file + " Scuss!\n");
    ASSERT_TRUE(fileExists(file));
    // No --seed is passed here, and the check uses seed 1.
    EXPECT_TRUE(followTheScenario(savedValues(file), 1));
}

TEST(UsbCommandLine, SecondsEndTheCaptureFromTheCable) {
    TempFolder folder;
    const std::string file = folder.file("timed.txt");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) +
                 " log --usb --scenario coverage --simulated-cable --rate 12 --seconds 0.8 " +
                 "--out " + shellQuote(file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(followTheScenario(savedValues(file), 1));
}

}  // namespace
