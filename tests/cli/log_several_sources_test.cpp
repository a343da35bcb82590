/*
 * Runs the log command with two sources at once and checks how their rows are stored: a simulated
 * USB cable named by a node path, and the simulated meter serving a pseudo-terminal. CSV output
 * gets one file with a leading device column. Text and XML output get one file per source, named
 * after the given file plus the source id. Further tests check that an unopenable or vanished
 * source is reported while the other goes on, that an output file is left untouched when no source
 * opens, and that repeated or id-less sources are refused with status 2.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_process.h"

namespace {

const std::string kCli = shellQuote(kCliPath);
// The cable source's id as given on the command line. It appears verbatim in the CSV device column
// and in stderr, and in file names with ':' and '/' turned to '_'.
const std::string kCable = "simulated:/dev/usb-cable";

/// Runs `log` with the simulated cable (by its node) and the simulated meter on a
/// pseudo-terminal (`sim --pty`) as two sources; `rest` follows. The shell prints the
/// terminal's path as its first output line.
ProcessResult logTwoMeters(const TempFolder& folder, const std::string& rest) {
    const std::string path = shellQuote(folder.file("pty"));
    // The shell starts sim in the background and spins until its output file is non-empty. It
    // reads the pty path from the first line and echoes it, so r.out's first line is that path,
    // then runs log. It keeps log's status, kills sim and exits with that status.
    return runShell(kCli + " sim --scenario coverage --pty --rate 12 --seed 4 >" + path +
                    " & sim=$!; " + "while [ ! -s " + path + " ]; do :; done; pty=$(head -n 1 " +
                    path + "); echo \"$pty\"; " + kCli + " log --usb " + shellQuote(kCable) +
                    " --simulated-cable --scenario coverage --rate 12 --port \"$pty\" " + rest +
                    "; status=$?; kill $sim; exit $status");
}

// Splits on separator, dropping every '\r'. Starting with one empty field means "a,,b" gives three
// fields and an empty line gives one empty field.
std::vector<std::string> fields(const std::string& line, char separator) {
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == '\r') continue;
        if (c == separator) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

/// The row numbers ("no") of a CSV with a device column, per device.
std::map<std::string, std::vector<std::string>> numbersByDevice(const std::string& csv) {
    std::map<std::string, std::vector<std::string>> byDevice;
    const std::vector<std::string> lines = splitLines(csv);
    // Starts at 1 to skip the header. Column 0 is the device and column 2 the row number, per the
    // header device,time,no; at() throws on a row with fewer fields.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = fields(lines[i], ',');
        byDevice[f.at(0)].push_back(f.at(2));
    }
    return byDevice;
}

TEST(LogSeveralSources, OneCsvHoldsTheRowsOfBothWithTheirDeviceIds) {
    TempFolder folder;
    const std::string file = folder.file("lab.csv");
    const ProcessResult r = logTwoMeters(folder, "--count 6 --out " + shellQuote(file));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pty = splitLines(r.out).at(0);
    // rfind at position 0 is a prefix test: the path must start with /dev/pts/.
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0U) << r.out;
    const std::string csv = readFile(file);
    EXPECT_EQ(csv.rfind("device,time,no,function,value,unit,", 0), 0U) << csv;
    const auto byDevice = numbersByDevice(csv);
    const std::vector<std::string> sixRows = {"1", "2", "3", "4", "5", "6"};
    ASSERT_EQ(byDevice.size(), 2U) << csv;
    // Each source numbers its own rows from 1, so both devices hold 1 to 6.
    EXPECT_EQ(byDevice.at(kCable), sixRows) << csv;
    EXPECT_EQ(byDevice.at(pty), sixRows) << csv;
    EXPECT_NE(r.err.find("logging from " + kCable), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("logging from " + pty), std::string::npos) << r.err;
}

// The file given with --out is never created. With pty /dev/pts/3, substr(5) gives "pts/3" and
// replacing index 3 gives "pts_3", so the files are lab-simulated__dev_usb-cable.txt and
// lab-pts_3.txt.
TEST(LogSeveralSources, TextAndXmlGetAFilePerSourceNamedAfterIt) {
    for (const std::string extension : {".txt", ".xml"}) {
        TempFolder folder;
        const std::string file = folder.file("lab" + extension);
        const ProcessResult r = logTwoMeters(folder, "--count 4 --out " + shellQuote(file));
        ASSERT_EQ(r.status, 0) << extension << ": " << r.err;
        const std::string pty = splitLines(r.out).at(0);
        EXPECT_FALSE(fileExists(file)) << extension;
        const std::string cableFile = folder.file("lab-simulated__dev_usb-cable" + extension);
        const std::string ptyFile =
            folder.file("lab-" + pty.substr(5).replace(3, 1, "_") + extension);
        for (const std::string& name : {cableFile, ptyFile}) {
            ASSERT_TRUE(fileExists(name)) << name << "\n" << r.out;
            EXPECT_NE(r.out.find("Save table to specified file: " + name + " Scuss!"),
                      std::string::npos)
                << r.out;
            if (extension == ".txt") {
                // Header plus the 4 rows of --count 4.
                EXPECT_EQ(splitLines(readFile(name)).size(), 5U) << name;
            } else {
                // The per-source XML journal must be gone once that file is saved.
                EXPECT_FALSE(fileExists(name + ".partial.txt")) << name;
                // Read back as the program reads its data files.
                const ProcessResult back =
                    runShell(kCli + " convert " + shellQuote(name) + " " +
                             shellQuote(folder.file("back.txt")) + " && cat " +
                             shellQuote(folder.file("back.txt")));
                ASSERT_EQ(back.status, 0) << back.err;
                EXPECT_EQ(splitLines(back.out).size(), 6U) << back.out;  // message, header, 4
            }
        }
    }
}

TEST(LogSeveralSources, ASourceThatCannotBeOpenedIsReportedAndTheOtherGoesOn) {
    TempFolder folder;
    const std::string file = folder.file("lab.txt");
    const ProcessResult r =
        runShell(kCli + " log --usb " + shellQuote(kCable) +
                 " --simulated-cable --scenario coverage --rate 12 --port /dev/vxm90-no-such-port "
                 "--count 5 --out " +
                 shellQuote(file));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot open /dev/vxm90-no-such-port"), std::string::npos) << r.err;
    // The cable still logs its count, header plus 5 rows, while status 1 reports the failed port.
    EXPECT_EQ(splitLines(readFile(folder.file("lab-simulated__dev_usb-cable.txt"))).size(), 6U);
    EXPECT_FALSE(fileExists(folder.file("lab-vxm90-no-such-port.txt")));
}

TEST(LogSeveralSources, AMeterThatGoesAwayIsReportedAndTheOtherGoesOnToItsCount) {
    TempFolder folder;
    const std::string file = folder.file("lab.txt"), path = shellQuote(folder.file("pty"));
    // The meter on the terminal goes away once it has logged rows; the cable logs its count.
    const ProcessResult r = runShell(
        kCli + " sim --scenario coverage --pty --rate 12 --seed 4 >" + path +
        " & sim=$!; while [ ! -s " + path + " ]; do :; done; pty=$(head -n 1 " + path + "); " +
        kCli + " log --usb " + shellQuote(kCable) +
        " --simulated-cable --scenario coverage --rate 12 --port \"$pty\" --count 40 --out " +
        shellQuote(file) + " & log=$!; part=" + shellQuote(folder.file("lab-pts_")) +
        "${pty#/dev/pts/}.txt; tries=0; while [ \"$(cat \"$part\" 2>/dev/null | wc -l)\" -lt 4 ] "
        "&& [ $tries -lt 2000000 ]; do tries=$((tries+1)); done; kill $sim; wait $log");
    // The shell loop waits until the pty's file holds at least 4 lines, or until 2,000,000
    // iterations pass, before killing sim. wait returns log's status, and the cable file must
    // still reach 41 lines, header plus 40.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(" was lost: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the other sources go on"), std::string::npos) << r.err;
    EXPECT_EQ(splitLines(readFile(folder.file("lab-simulated__dev_usb-cable.txt"))).size(), 41U);
}

// Neither port exists, so the earlier contents must stay byte for byte; the error for the second
// port shows both were tried.
TEST(LogSeveralSources, NoSourceOpenedLeavesTheFileAlone) {
    TempFolder folder;
    const std::string file = folder.file("lab.csv");
    writeFile(file, "earlier\n");
    const ProcessResult r = runShell(kCli +
                                     " log --port /dev/vxm90-none-1 --port "
                                     "/dev/vxm90-none-2 --out " +
                                     shellQuote(file));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open /dev/vxm90-none-2"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(file), "earlier\n");
}

// Each option set gives a source flag without its value, an empty value, the same source twice, or
// --device alongside two sources. Each must fail with status 2 before any file is created.
TEST(LogSeveralSources, RefusesSourcesWithoutAStableIdOrTwice) {
    TempFolder folder;
    const std::string out = " --out " + shellQuote(folder.file("x.csv"));
    for (const char* options :
         {"--usb --usb /dev/hidraw1", "--port /dev/ttyS0 --usb",
          "--usb /dev/hidraw1 --usb "
          "/dev/hidraw1",
          "--port /dev/ttyS0 --port /dev/ttyS0", "--usb ''",
          "--port /dev/ttyS0 --port /dev/ttyS1 --device bench", "--port /dev/ttyS0 --port"}) {
        const ProcessResult r = runShell(kCli + " log " + options + out, "");
        EXPECT_EQ(r.status, 2) << options << ": " << r.err;
        EXPECT_FALSE(fileExists(folder.file("x.csv"))) << options;
    }
}

}  // namespace
