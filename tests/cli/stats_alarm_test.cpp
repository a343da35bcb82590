/*
 * Runs the CLI's stats and log commands as shell pipelines and checks their output, exit status
 * and side effects. StatsCommand pipes the simulator into the logger before each test to build a
 * 40-packet log file. It then compares the table and JSON output with the library's own loadInput,
 * computeStatistics and statisticsJson results. A hand-written journal with real timestamps checks
 * the per-minute slope, and table-driven cases check exit status 2 with a usage message for
 * misused options and status 1 for files that cannot be loaded. The alarm tests watch the
 * --on-alarm command's arguments, environment and signal masks, and the no-data alarm on a source
 * that falls silent while its pipe stays open.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/load_input.h"
#include "cli_process.h"
#include "log/log_table.h"
#include "stats/log_statistics.h"
#include "stats/statistics_text.h"

extern char** environ;

namespace {

class StatsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulated meter's first steps: DC volts with overloads, then AC volts.
        const ProcessResult logged =
            runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 40 | " +
                     shellQuote(kCliPath) + " log --out " + shellQuote(m_file));
        ASSERT_EQ(logged.status, 0) << logged.err;
    }
    // Loads the fixture's file through loadInput under the command name "stats", so a test can set
    // the CLI's output beside the library's result for the same rows; messages written to err are
    // dropped.
    bool load(LogTable& table) const {
        std::ostringstream err;
        return loadInput(m_file, table, "stats", err);
    }
    TempFolder m_folder;
    // Initialised from m_folder, so it must stay declared after m_folder: members are constructed
    // in declaration order.
    const std::string m_file = m_folder.file("sim.txt");
};

TEST_F(StatsCommand, TableOfAFileMadeBySim) {
    const ProcessResult r = runShell(shellQuote(kCliPath) + " stats " + shellQuote(m_file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    // Runs of spaces collapse to one, so the header is compared whatever the column widths are.
    EXPECT_EQ(std::regex_replace(lines[0], std::regex(" +"), " "),
              " function unit rows n min max mean sd first last slope/min overloads pass Fail "
              "yield %");
    // The first packet of seed 1 is DC 5.123 V; the TAB text keeps no date-times: no slope.
    const std::regex run1(
        R"(run 1 +DC +V +(\d+) +(\d+) +\S+ +\S+ +\S+ +\S+ +5\.123 +\S+ +(\d+) +(\d+) +(\d+) +[0-9.]+)");
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("run 1 "); });
    ASSERT_NE(line, lines.end()) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*line, m, run1)) << *line;
    // The captures are, in order, rows, n, overloads, pass and Fail.
    const int rows = std::stoi(m[1]), n = std::stoi(m[2]), overloads = std::stoi(m[3]);
    // Rows must split exactly into n readings and overloads. Requiring more than zero overloads
    // makes sure the first run's overload rows take part in that split.
    EXPECT_EQ(rows, n + overloads);
    EXPECT_GT(overloads, 0);
    EXPECT_EQ(std::stoi(m[4]) + std::stoi(m[5]), rows);

    // The whole-log lines cover every record of the file once.
    LogTable table;
    ASSERT_TRUE(load(table));
    std::size_t covered = 0;
    for (const std::string& l : lines) {
        if (!l.starts_with("all ")) continue;
        std::smatch cells;
        // The unit column may be empty (\S* followed by optional spaces), so the first number
        // after the function and unit is that line's row count.
        ASSERT_TRUE(std::regex_search(l, cells, std::regex(R"(^all +\S+ +\S* *(\d+) +\d+)"))) << l;
        covered += std::stoul(cells[1]);
    }
    // Summing the row counts of the all-lines and comparing the total with the loaded table
    // catches a record that was counted twice or missed.
    EXPECT_EQ(covered, table.rowCount());
}

TEST_F(StatsCommand, JsonOfAFileMadeBySim) {
    const ProcessResult r = runShell(shellQuote(kCliPath) + " stats --json " + shellQuote(m_file));
    ASSERT_EQ(r.status, 0) << r.err;
    LogTable table;
    ASSERT_TRUE(load(table));
    LogStatistics statistics;
    computeStatistics(table, statistics);
    // The CLI's JSON must equal the library's serialisation of the same table plus exactly one
    // trailing newline.
    EXPECT_EQ(r.out, statisticsJson(statistics) + "\n");
    // The row count of 40 matches --count 40 in SetUp.
    EXPECT_TRUE(r.out.starts_with("{\"rows\":40,\"totals\":[{\"function\":\"DC\",\"unit\":\"V\","))
        << r.out;
    EXPECT_NE(r.out.find("\"first\":5.123,"), std::string::npos) << r.out;
}

// A journal keeps the rows' date-times: the slope comes from them.
TEST(StatsCommandJournal, SlopeFromAKeptJournal) {
    TempFolder folder;
    const std::string in = folder.file("readings-2026-12-10_10-15-30.journal");
    // Three readings whose stamps lie 30000 ms apart.
    writeFile(in,
              "VXM90 journal 1\n"
              "R\t1796897730000\t4\t1\t=10:15:30\t=DC\t=1.000\t=V\t=pass\t\t=AUTO\n"
              "R\t1796897760000\t4\t2\t=10:16:00\t=DC\t=1.500\t=V\t=pass\t\t=AUTO\n"
              "R\t1796897790000\t4\t3\t=10:16:30\t=DC\t=2.000\t=V\t=Fail\t\t=AUTO\n");
    const ProcessResult r = runShell(shellQuote(kCliPath) + " stats --json " + shellQuote(in));
    ASSERT_EQ(r.status, 0) << r.err;
    // Worked numbers: the values 1, 1.5 and 2 give a mean of 1.5. Their squared deviations sum to
    // 0.5, and divided by n-1 = 2 that gives 0.25, so sd is 0.5 (a population sd would be about
    // 0.408). The value rises 0.5 every 30 s, so the slope is 1 per minute.
    EXPECT_NE(
        r.out.find("\"n\":3,\"min\":1,\"max\":2,\"mean\":1.5,\"sd\":0.5,\"first\":1,"
                   "\"last\":2,\"slope_per_minute\":1,\"overloads\":0,\"pass\":2,\"fail\":1,"),
        std::string::npos)
        << r.out;
}

// One misuse: a label for failure messages, the text appended to the command line, the expected
// exit status and a substring that standard error must contain.
struct UsageCase {
    const char* name;
    std::string arguments;
    int status;
    const char* message;
};

TEST(StatsCommandUsage, FaultsAreSaid) {
    TempFolder folder;
    writeFile(folder.file("bad.xml"), "<not a packet");
    // Usage faults exit with 2, while missing or unreadable files exit with 1; in every case
    // nothing may reach standard output.
    const UsageCase cases[] = {
        {"NoOperand", "", 2, "needs the operand FILE"},
        {"TwoOperands", "a b", 2, "needs the operand FILE"},
        {"UnknownOption", "--csv a", 2, "--csv"},
        {"Missing", shellQuote(folder.file("missing.txt")), 1, "Failed to Load File!"},
        {"Broken", shellQuote(folder.file("bad.xml")), 1, "Failed to Load File!"},
    };
    for (const UsageCase& c : cases) {
        const ProcessResult r = runShell(shellQuote(kCliPath) + " stats " + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST(LogAlarmOptions, MisusesAreUsageErrors) {
    TempFolder folder;
    // Every case gets a valid --out, so only the alarm option under test is at fault.
    const std::string out = " --out " + shellQuote(folder.file("x.txt"));
    const UsageCase cases[] = {
        {"NegativeSeconds", "--alarm-fail -1", 2, "--alarm-fail takes seconds"},
        {"TooShortSilence", "--alarm-no-data 0.01", 2, "--alarm-no-data takes seconds"},
        {"ClearAlone", "--alarm-clear 2", 2, "--alarm-clear goes with --alarm-fail"},
        {"CommandAlone", "--on-alarm /bin/true", 2, "--on-alarm goes with"},
        {"BlankCommand", "--alarm-fail 1 --on-alarm ' '", 2, "--on-alarm takes a command"},
    };
    for (const UsageCase& c : cases) {
        // Standard input is /dev/null, so the logger gets empty input rather than waiting on the
        // terminal if an option were accepted.
        const ProcessResult r =
            runShell(shellQuote(kCliPath) + " log " + c.arguments + out + " </dev/null");
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST(LogAlarms, OnAlarmCommandReceivesItsVariables) {
    TempFolder folder;
    // For each run, the script appends one line to this file: its first argument and the alarm's
    // name, state, reading and time (in two forms), taken from the environment. Its SigBlk and
    // SigIgn lines go to the same path plus .signals.
    const std::string record = folder.file("alarms.txt");
    // The command is a fixed script; the reading reaches it only through the environment, so a
    // reading text with shell characters could do nothing.
    writeFile(folder.file("record.sh"),
              "printf '%s|%s|%s|%s|%s|%s\\n' \"$1\" \"$VXM90_ALARM\" \"$VXM90_ALARM_STATE\" "
              "\"$VXM90_ALARM_READING\" \"$VXM90_ALARM_TIME\" \"$VXM90_ALARM_TIME_MS\" >> \"$2\"\n"
              "grep -E '^Sig(Blk|Ign):' /proc/self/status >> \"$2.signals\"\n");
    // Limits of -1 to 1: the first reading (5.123 V) is Fail, the alarm starts at once.
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 4 | " +
                 shellQuote(kCliPath) + " log --out " + shellQuote(folder.file("log.txt")) +
                 " --high 1 --low -1 --alarm-fail 0 --on-alarm " +
                 shellQuote("/bin/sh " + folder.file("record.sh") + " first-arg " + record));
    // The whole --on-alarm value is quoted as one shell word, so the logger receives the script,
    // first-arg and the record path as a single command text.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.err,
        std::regex(
            R"(^vxm90-cli log: limit alarm started at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d, reading 5\.123 V\n)")))
        << r.err;
    const std::vector<std::string> lines = splitLines(readFile(record));
    ASSERT_FALSE(lines.empty());
    // A start line as the script writes it: first-arg, the alarm name limit, the state start, the
    // reading, the ISO time with milliseconds and offset, and a 13-digit millisecond count.
    const std::regex started(
        R"(first-arg\|limit\|start\|5\.123 V\|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\|\d{13})");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return std::regex_match(l, started);
    })) << readFile(record);
    // The logger blocks SIGINT and SIGTERM for itself; the command has neither blocked nor
    // ignored (grep reads its own status: the mask it inherited from the script).
    constexpr unsigned long long kIntAndTerm = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
    for (const std::string& line : splitLines(readFile(record + ".signals"))) {
        // Parses the hex digits after the colon; stoull skips the tab before them.
        const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        EXPECT_EQ(mask & kIntAndTerm, 0u) << line;
    }
    // An empty signals file would let the loop above pass without checking anything, so the file
    // must have content.
    EXPECT_FALSE(readFile(record + ".signals").empty());
    // Every event the logger said ran the command once.
    std::size_t said = 0;
    // Counts each occurrence of " alarm " in standard error, one per start or end message the
    // logger printed; ++at steps past the match so the same one is not found again.
    for (std::size_t at = 0; (at = r.err.find(" alarm ", at)) != std::string::npos; ++at)
        ++said;
    EXPECT_EQ(lines.size(), said) << r.err;
}

TEST(LogAlarms, SilentSourceRaisesTheNoDataAlarm) {
    TempFolder folder;
    // The three packets' bytes are captured first so they can be written into a pipe whose write
    // end the test controls.
    const ProcessResult packets =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 3");
    ASSERT_EQ(packets.status, 0);
    // The logger reads a pipe this test keeps open and silent after three packets; its own
    // --seconds ends it.
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is the pipe's read end, and both original ends are closed in the
    // child, so the only write end left is the test's in[1].
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::string shell = "/bin/sh", dashC = "-c";
    std::string command = shellQuote(kCliPath) + " log --out " + shellQuote(folder.file("l.txt")) +
                          " --seconds 1.5 --alarm-no-data 0.3 >/dev/null 2>" +
                          shellQuote(folder.file("err.txt"));
    char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Holding in[1] open keeps the logger from seeing end of file. After the three packets its
    // input is silent rather than closed, and only --seconds 1.5 ends it; the 0.3 s no-data limit
    // passes well before that.
    close(in[0]);
    // A short write counts as a failure, so the three packets must go through in one call.
    ASSERT_EQ(write(in[1], packets.out.data(), packets.out.size()),
              static_cast<ssize_t>(packets.out.size()));
    int status = 0;
    // Retries waitpid when a signal interrupts it, so status is read only after the child has
    // really been reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end is closed only after the child exits; closing it earlier would give the logger
    // end of file instead of silence.
    close(in[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string err = readFile(folder.file("err.txt"));
    const std::vector<std::string> lines = splitLines(err);
    // Exactly two lines: the no-data alarm's start and its end, and nothing else.
    ASSERT_EQ(lines.size(), 2u) << err;
    EXPECT_TRUE(lines[0].starts_with("vxm90-cli log: no-data alarm started at ")) << err;
    // The alarm names the last reading: the last row logged.
    const std::vector<std::string> rows = splitLines(readFile(folder.file("l.txt")));
    // The log file holds four lines, and its last is the row of the last reading.
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> fields;
    std::istringstream last(rows.back());
    for (std::string field; std::getline(last, field, '\t');)
        fields.push_back(field);
    ASSERT_EQ(fields.size(), 6u) << rows.back();
    // Fields 3 and 4 are the value and the unit. Everything from a carriage return on is cut from
    // the unit, so a CR LF line end does not spoil the comparison.
    EXPECT_TRUE(lines[0].ends_with(", reading " + fields[3] + " " +
                                   fields[4].substr(0, fields[4].find('\r'))))
        << err;
    EXPECT_TRUE(lines[1].starts_with("vxm90-cli log: no-data alarm ended at ")) << err;
}

}  // namespace
