// How `vxm90-cli log` ends when its source fails or brings nothing, and what convert and report
// make of inputs that are damaged, torn or no files at all.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli_process.h"

namespace {

const std::string kEarlierPacket = "<?xml the user's earlier packet of 300 rows?>";

struct FailingSource {
    const char* name;
    const char* redirect;  // standard input of the logger
};

void PrintTo(const FailingSource& c, std::ostream* os) {
    *os << c.name;
}

class LogSourceFailsAtOnce : public testing::TestWithParam<FailingSource> {};

// A source that fails before the first row leaves the target as it was and says so: no empty
// packet over the user's file, no "Scuss!", and the exit status of a failure.
TEST_P(LogSourceFailsAtOnce, LeavesTheTargetUntouched) {
    TempFolder folder;
    const std::string target = folder.file("keep.xml");
    writeFile(target, kEarlierPacket);
    const ProcessResult r = runShell(shellQuote(kCliPath) + " log --out " + shellQuote(target) +
                                     " " + GetParam().redirect);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find("Scuss!"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot read input"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(target + " is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(target), kEarlierPacket);
    EXPECT_FALSE(fileExists(target + ".partial.txt"));
}

INSTANTIATE_TEST_SUITE_P(Stdin, LogSourceFailsAtOnce,
                         testing::Values(FailingSource{"AFolder", "< ."},
                                         FailingSource{"Closed", "<&-"}),
                         [](const testing::TestParamInfo<FailingSource>& p) {
                             return std::string(p.param.name);
                         });

// An input that ends at once beside the journal of an earlier killed run saves an empty packet;
// the earlier journal is not this run's concern and stays.
TEST(LogEmptyInput, BesideAnEarlierJournalSavesTheEmptyPacket) {
    TempFolder folder;
    const std::string target = folder.file("run.xml");
    const std::string earlier = target + ".partial.txt";
    writeFile(earlier, "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " log --out " + shellQuote(target) + " < /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(readFile(target).find("<ROWDATA></ROWDATA>"), std::string::npos);
    EXPECT_EQ(readFile(earlier), "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n");
}

// A journal with one damaged line among 48 rows converts whole but that line, and says which.
TEST(ConvertDamaged, AJournalKeepsEveryIntactRowAndNamesTheSkippedLine) {
    TempFolder folder;
    std::string journal = "VXM90 journal 1\n";
    for (int no = 1; no <= 48; ++no) {
        if (no == 21) journal += "R\tdamaged\n";
        journal += "R\t\t4\t" + std::to_string(no) + "\t=10:15:30\t=DC\t=05.99\t=V\t=pass\t\t\n";
    }
    const std::string in = folder.file("readings-2026-12-10_10-15-30.journal");
    writeFile(in, journal);
    const std::string out = folder.file("out.txt");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " convert " + shellQuote(in) + " " + shellQuote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(readFile(out)).size(), 1u + 48u);
    EXPECT_EQ(r.err, "vxm90-cli convert: " + in + ": 1 damaged line (line 22) skipped\n");
}

// The last line of a killed capture's TAB text, torn in its value, is no reading: dropped, and
// named on the way.
TEST(ConvertDamaged, ATornLastLineIsDroppedAndNamed) {
    TempFolder folder;
    const std::string in = folder.file("live.xml.partial.txt");
    writeFile(in,
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\t10:00:00\tDC\t12.34\tV\tpass\r\n"
              "2\t10:00:01\tDC\t12.3");
    const std::string out = folder.file("out.txt");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " convert " + shellQuote(in) + " " + shellQuote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out),
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\t10:00:00\tDC\t12.34\tV\tpass\r\n");
    EXPECT_NE(r.err.find("vxm90-cli convert: " + in + ": line 3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("torn"), std::string::npos) << r.err;
}

// Input that is no file is refused at once with its reason: a FIFO would block forever, a device
// of zeros would fill the memory.
TEST(ConvertInput, OnlyARegularFileIsRead) {
    TempFolder folder;
    const std::string fifo = folder.file("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& command : {std::string("convert"), std::string("report")}) {
        for (const auto& [in, reason] : {std::pair<std::string, std::string>{fifo, "a FIFO"},
                                         {"/dev/zero", "a character device"}}) {
            const ProcessResult r =
                runShell("timeout 20 " + shellQuote(kCliPath) + " " + command + " " +
                         shellQuote(in) + " " + shellQuote(folder.file("out.pdf")));
            EXPECT_EQ(r.status, 1) << command << " " << in << ": " << r.err;
            EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
            EXPECT_FALSE(fileExists(folder.file("out.pdf")));
        }
    }
}

}  // namespace
