/*
 * Starts the CLI's log command as a child process fed simulated packets, then ends it with SIGKILL
 * or with a catchable signal, and checks what it left on disk. RunningLogger owns the child and
 * the write end of its input pipe. feed pushes the sim output, and waitForLines polls the file the
 * rows stream to. Only after that is the child killed or signalled, so the checks see rows written
 * while it ran. Two further tests run sim piped into log to completion and check the XML journal's
 * handling and the CSV export.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"

// environ is passed to posix_spawn so the logger inherits this process's environment.
extern char** environ;

namespace {

// Packets sent per run; the tests wait for and expect 1 + kPackets lines, a header plus one row
// per packet, which is 31.
constexpr std::size_t kPackets = 30;

// A running `vxm90-cli log --out FILE` fed through a pipe this test holds open, so that the
// input never ends: only what the logger writes while it runs can reach the disk.
class RunningLogger {
public:
    // When pipe2 fails the constructor returns with m_pid and m_input both -1, so started() is
    // false. Both pipe ends are close-on-exec, and adddup2 puts a copy of the read end on
    // descriptor 0; dup2 clears the flag on that copy. The child therefore holds no write end, and
    // its input can only end when this object closes m_input.
    explicit RunningLogger(const std::string& out) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        // The logger starts with every signal at its default, whatever this process ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        sigset_t none;
        sigemptyset(&none);
        // An empty mask unblocks every signal in the child, so a signal sent by signalAndWait is
        // delivered at once rather than held behind a mask inherited from the test runner.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // argv points into the strings of words, so words must outlive the posix_spawn call, which
        // it does within this scope.
        const std::vector<std::string> words = {kCliPath, "log", "--out", out};
        std::vector<char*> argv;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        // On failure m_pid goes back to -1, but the write end is still stored below, so the
        // destructor closes it and skips killNow.
        if (posix_spawn(&m_pid, kCliPath.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the read end is closed so that only the child reads the pipe.
        close(fds[0]);
        m_input = fds[1];
    }
    // A running child is SIGKILLed and reaped before the pipe closes. A test that stops midway
    // therefore leaves no logger behind, and the logger never sees end of input and saves
    // normally.
    ~RunningLogger() {
        if (m_pid > 0) killNow();
        if (m_input >= 0) close(m_input);
    }
    bool started() const { return m_pid > 0 && m_input >= 0; }
    // One write call; true only when every byte went in at once, false on a short or failed write.
    bool feed(const std::string& bytes) const {
        return write(m_input, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    /// Sends `signal` and waits (bounded) for the logger to end; its wait status, or -1 when
    /// it did not end within ten seconds (it is killed then).
    int signalAndWait(int signal) {
        // Polls with WNOHANG every 20 ms instead of blocking, so a logger that does not end cannot
        // hang the test; about 500 polls fit in the ten seconds.
        kill(m_pid, signal);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Clearing m_pid marks the child as reaped, so the destructor does not signal a
                // pid that may since have been reused.
                m_pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        killNow();
        return -1;
    }
    /// SIGKILL: no handler runs, nothing is saved at an end.
    int killNow() {
        // waitpid blocks until the child is reaped, and the returned status lets the caller
        // confirm it died by SIGKILL.
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// Counts '\n' bytes, so a last row without a trailing newline is not counted; "a\r\nb\r\n" gives
// 2.
std::size_t lineCount(const std::string& file) {
    std::size_t lines = 0;
    for (const char c : readFile(file))
        lines += c == '\n' ? 1 : 0;
    return lines;
}

// Waits for the effect, the rows on disk, within a bound; false when they never come.
bool waitForLines(const std::string& file, std::size_t lines) {
    // Same ten-second bound and 20 ms poll as signalAndWait; the file may not exist yet if the
    // logger has not opened it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (fileExists(file) && lineCount(file) >= lines) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// rowsIn differs from target for XML output: while the logger runs, rows stream to target plus
// ".partial.txt", and the XML file itself is written only when it ends.
struct KillCase {
    const char* name;
    const char* target;
    const char* rowsIn;  // the file that must hold the rows after the kill
};

class LogCommandKilled : public testing::TestWithParam<KillCase> {};

// The target is seeded with an earlier file first. For TabText the rows replace it and are counted
// there. For Xml the journal gets the rows, and the old XML must survive the kill unchanged.
// convert reads the rows back as 31 lines, the first row numbered 1 and the last 30, so the last
// check compares the three characters "30\t".
TEST_P(LogCommandKilled, KeepsEveryRowLoggedBeforeTheKill) {
    const ProcessResult sim =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count " +
                 std::to_string(kPackets));
    ASSERT_EQ(sim.status, 0) << sim.err;
    TempFolder folder;
    const std::string target = folder.file(GetParam().target);
    const std::string rowsIn = folder.file(GetParam().rowsIn);
    writeFile(target, "an earlier file\r\n");

    RunningLogger logger(target);
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(logger.feed(sim.out));
    // Waiting for all 31 lines before the SIGKILL makes the check about rows already written, not
    // about timing.
    ASSERT_TRUE(waitForLines(rowsIn, 1 + kPackets)) << "the rows never reached " << rowsIn;
    const int status = logger.killNow();
    // The child must die from the SIGKILL itself, not exit on its own before it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The window's Open command and convert load the rows back.
    const std::string loaded = folder.file("loaded.txt");
    const ProcessResult convert = runShell(shellQuote(kCliPath) + " convert " + shellQuote(rowsIn) +
                                           " " + shellQuote(loaded));
    ASSERT_EQ(convert.status, 0) << convert.err;
    const std::vector<std::string> lines = splitLines(readFile(loaded));
    ASSERT_EQ(lines.size(), 1 + kPackets);
    EXPECT_EQ(lines[1].substr(0, 2), "1\t");
    EXPECT_EQ(lines.back().substr(0, 3), std::to_string(kPackets) + "\t");
    if (rowsIn != target) {
        EXPECT_EQ(readFile(target), "an earlier file\r\n")
            << "an XML file is only replaced by a complete packet";
    }
}

// The third argument names each instance by KillCase::name, giving test names ending in /TabText
// and /Xml.
INSTANTIATE_TEST_SUITE_P(Outputs, LogCommandKilled,
                         testing::Values(KillCase{"TabText", "live.txt", "live.txt"},
                                         KillCase{"Xml", "live.xml", "live.xml.partial.txt"}),
                         [](const testing::TestParamInfo<KillCase>& p) {
                             return std::string(p.param.name);
                         });

struct StopCase {
    const char* name;
    int signal;
};

// gtest calls this overload to print a StopCase parameter, so failure messages show its name
// instead of raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LogCommandSignalled : public testing::TestWithParam<StopCase> {};

// However the capture is told to end (Ctrl+C, kill, the terminal closing, a broken pipe, a user
// signal), the XML packet is saved whole and its journal removed.
TEST_P(LogCommandSignalled, SavesTheXmlPacket) {
    const ProcessResult sim =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count " +
                 std::to_string(kPackets));
    ASSERT_EQ(sim.status, 0) << sim.err;
    TempFolder folder;
    const std::string target = folder.file("live.xml");
    RunningLogger logger(target);
    ASSERT_TRUE(logger.started());
    ASSERT_TRUE(logger.feed(sim.out));
    ASSERT_TRUE(waitForLines(target + ".partial.txt", 1 + kPackets));
    // Unlike SIGKILL, each of these signals must lead to a normal exit with status 0 within ten
    // seconds; the -1 of a timeout fails the expectation.
    const int status = logger.signalAndWait(GetParam().signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    const std::string packet = readFile(target);
    std::size_t rows = 0;
    // Counts occurrences of "<ROW ", restarting one past each hit; 30 are expected, one per
    // packet.
    for (std::size_t at = packet.find("<ROW "); at != std::string::npos;
         at = packet.find("<ROW ", at + 1))
        ++rows;
    EXPECT_EQ(rows, kPackets);
    EXPECT_NE(packet.find("</DATAPACKET>"), std::string::npos);
    EXPECT_FALSE(fileExists(target + ".partial.txt"));
}

INSTANTIATE_TEST_SUITE_P(Signals, LogCommandSignalled,
                         testing::Values(StopCase{"Interrupt", SIGINT},
                                         StopCase{"Terminate", SIGTERM}, StopCase{"HangUp", SIGHUP},
                                         StopCase{"BrokenPipe", SIGPIPE},
                                         StopCase{"User1", SIGUSR1}, StopCase{"User2", SIGUSR2}),
                         [](const testing::TestParamInfo<StopCase>& p) {
                             return std::string(p.param.name);
                         });

// A journal from an earlier killed run already sits at run.xml.partial.txt. This run must journal
// under another name (.partial-2.txt is checked below), leave the earlier journal at its two
// lines, and remove its own journal after the save.
TEST(LogCommandJournal, IsRemovedOnceTheXmlSaveSucceedsAndAnEarlierOneIsKept) {
    TempFolder folder;
    const std::string target = folder.file("run.xml");
    const std::string earlier = target + ".partial.txt";
    writeFile(earlier, "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\t10:00:00\tDC\t1.000\tV\tpass\r\n");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 5 | " +
                 shellQuote(kCliPath) + " log --out " + shellQuote(target));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(target).find("<ROWDATA><ROW"), std::string::npos);
    EXPECT_EQ(lineCount(earlier), 2u) << "the journal of a killed run is never overwritten";
    EXPECT_FALSE(fileExists(target + ".partial-2.txt")) << "this run's journal is removed";
}

// 40 packets give a header and 40 rows. The expected header ends in '\r', so splitLines leaves the
// CRLF line ends' '\r' in place.
TEST(LogCommandCsv, WritesTheExportWithBaseUnitValues) {
    TempFolder folder;
    const std::string target = folder.file("run.csv");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 40 | " +
                 shellQuote(kCliPath) + " log --out " + shellQuote(target));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = splitLines(readFile(target));
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "time,no,function,value,unit,display,display_unit,range,judge,overload\r");
    bool kiloohms = false;
    for (const std::string& line : lines) {
        // value holds the base unit (4700 Ω) while display and display_unit keep the meter's 4.700
        // kΩ, with range AUTO.
        if (line.find(",OHM,4700,\u03A9,4.700,k\u03A9,AUTO,") != std::string::npos) kiloohms = true;
    }
    EXPECT_TRUE(kiloohms) << "the simulated meter's 4.700 kOhm as 4700 Ohm";
}

}  // namespace
