/*
 * Turns the log command's alarm options into settings and a command line, feeds an AlarmMonitor
 * with packet times, connection changes and ticks, and acts on the events it returns. Each start
 * and end is printed on err, and with --on-alarm it spawns the command through posix_spawnp with a
 * VXM90_ALARM environment. Spawned children are recorded and reaped without blocking on each tick
 * and at destruction. finish() polls them for a bounded time and never kills them.
 */
#include "cli/log_alarms.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

// The process environment, copied into each spawned command's environment by run().
extern char** environ;

const char* const kLogAlarmHelp =
    R"(Alarms (all off unless given; said on standard error when they start and end):
  --alarm-fail S      the limit alarm: starts once readings have been judged Fail for S
                      seconds (0 to 86400; 0: at the first Fail)
  --alarm-clear S     with --alarm-fail: the alarm ends once readings have been judged pass
                      for S seconds (default 0: at the first pass)
  --alarm-no-data S   the no-data alarm: starts once the open source brought no packet for S
                      seconds (0.1 to 86400), as when the meter switches itself off; ends at
                      the next packet or when the source closes
  --on-alarm COMMAND  run COMMAND at each start and end of an alarm, not waited for. COMMAND
                      is split at blanks into a program (looked up in PATH) and its
                      arguments; no shell reads it. It gets VXM90_ALARM (limit, no-data),
                      VXM90_ALARM_STATE (start, end), VXM90_ALARM_TIME (local ISO 8601),
                      VXM90_ALARM_TIME_MS (ms since 1970 UTC) and VXM90_ALARM_READING (the
                      last reading, e.g. "5.21 V") in its environment
)";

namespace {

// Returns the option in milliseconds, rounded to the nearest one (0.25 gives 250), or std::nullopt
// when absent or invalid. given becomes true as soon as the option appears, even when its value is
// then rejected with error set.
std::optional<std::int64_t> secondsOption(const ParsedArgs& parsed, const char* name,
                                          double minimum, std::string& error, bool& given) {
    const auto text = parsed.value(name);
    if (!text) return std::nullopt;
    given = true;
    const auto value = parseReal(*text, minimum, 86400.0);
    if (!value) {
        error = std::string("--") + name + " takes seconds, " + (minimum > 0 ? "0.1" : "0") +
                " to 86400";
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(*value * 1000.0));
}

// Splits only at spaces and tabs, with runs of blanks counting as one and quotes taken literally:
// "beep  -f 440" gives beep, -f, 440.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace

// given tracks only --alarm-fail and --alarm-no-data, the options that make an alarm. With
// neither, the result is std::nullopt with error empty, meaning alarms are off.
std::optional<LogAlarmOptions> logAlarmOptions(const ParsedArgs& parsed, std::string& error) {
    LogAlarmOptions options;
    bool given = false;
    options.settings.failMs = secondsOption(parsed, "alarm-fail", 0.0, error, given);
    if (!error.empty()) return std::nullopt;
    bool clearGiven = false;
    if (const auto clear = secondsOption(parsed, "alarm-clear", 0.0, error, clearGiven))
        options.settings.clearMs = *clear;
    if (!error.empty()) return std::nullopt;
    // A clear time without a fail alarm would never apply, so it is rejected rather than ignored.
    if (clearGiven && !options.settings.failMs) {
        error = "--alarm-clear goes with --alarm-fail";
        return std::nullopt;
    }
    options.settings.noDataMs = secondsOption(parsed, "alarm-no-data", 0.1, error, given);
    if (!error.empty()) return std::nullopt;
    if (const auto command = parsed.value("on-alarm")) {
        options.command = splitAtBlanks(*command);
        if (options.command.empty()) {
            error = "--on-alarm takes a command";
            return std::nullopt;
        }
        // Without an alarm the command could never run, so --on-alarm alone is a misuse.
        if (!given) {
            error = "--on-alarm goes with --alarm-fail or --alarm-no-data";
            return std::nullopt;
        }
    }
    if (!given) return std::nullopt;
    return options;
}

std::string isoLocalTime(std::int64_t utcMs, const TimeZone& zone) {
    const LocalDateTime t = zone.local(utcMs);
    // The sign is printed separately and the offset's absolute value is split into hours and
    // minutes. An offset of -90 gives "-01:30" and one of 330 gives "+05:30".
    const int offset = t.utcOffsetMinutes;
    const int offsetAbs = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year,
                  t.month, t.day, t.hour, t.minute, t.second, t.millisecond, offset < 0 ? '-' : '+',
                  offsetAbs / 60, offsetAbs % 60);
    return text;
}

std::vector<std::string> alarmEnvironment(const AlarmEvent& event, const TimeZone& zone) {
    return {"VXM90_ALARM=" + std::string(alarmKindName(event.kind)),
            std::string("VXM90_ALARM_STATE=") + (event.start ? "start" : "end"),
            "VXM90_ALARM_TIME=" + isoLocalTime(event.utcMs, zone),
            "VXM90_ALARM_TIME_MS=" + std::to_string(event.utcMs),
            "VXM90_ALARM_READING=" + event.reading};
}

LogAlarms::LogAlarms(LogAlarmOptions options, const Clock& clock, const TimeZone& zone,
                     std::ostream& err)
    : m_options(std::move(options)),
      m_clock(clock),
      m_zone(zone),
      m_err(err),
      m_monitor(m_options.settings) {}

// Only collects children that have already ended; running ones are not waited for here.
LogAlarms::~LogAlarms() {
    reap();
}

void LogAlarms::connected(bool isConnected) {
    // Every input to the monitor is stamped with the clock's UTC time at the moment of the call.
    handle(m_monitor.connected(m_clock.read().utcMs, isConnected));
}

void LogAlarms::tick() {
    handle(m_monitor.tick(m_clock.read().utcMs));
    // Reaping on each wake-up keeps ended commands from staying as zombies during a long capture.
    reap();
}

void LogAlarms::ReadingDecoded(const TMeterReading& reading, double) {
    // The axis maximum is not needed; only the judgement text and the value with its unit reach
    // the monitor.
    handle(m_monitor.packet(m_clock.read().utcMs, reading.JudgeText,
                            alarmReadingText(reading.ValueText, reading.UnitText)));
}

void LogAlarms::handle(const std::vector<AlarmEvent>& events) {
    for (const AlarmEvent& event : events) {
        m_err << "vxm90-cli log: " << alarmKindName(event.kind) << " alarm "
              << (event.start ? "started" : "ended") << " at " << isoLocalTime(event.utcMs, m_zone);
        if (!event.reading.empty()) m_err << ", reading " << event.reading;
        m_err << '\n';
        // Flushed so that each line appears at once, before any command it starts can write output
        // of its own.
        m_err.flush();
        if (!m_options.command.empty()) run(event);
    }
}

void LogAlarms::run(const AlarmEvent& event) {
    std::vector<std::string> environment = alarmEnvironment(event, m_zone);
    for (char** entry = environ; entry && *entry; ++entry) {
        // The alarm's own variables come first, and inherited entries starting with VXM90_ALARM
        // are dropped so that no stale value is passed twice.
        if (std::strncmp(*entry, "VXM90_ALARM", 11) != 0) environment.emplace_back(*entry);
    }
    // envp and argv point into environment and words, which stay alive until posix_spawnp has
    // returned.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = m_options.command;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The logger blocks SIGINT and SIGTERM for itself; the command starts with no signal blocked
    // and the default actions, so that it can be stopped as any program can.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, which is why error is passed
    // to strerror below.
    const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        m_err << "vxm90-cli log: cannot run " << words[0] << ": " << std::strerror(error) << '\n';
        return;
    }
    m_children.push_back(pid);
}

void LogAlarms::reap() {
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A child whose wait fails with anything but EINTR (such as ECHILD) is dropped too, so the
        // list cannot hold it for ever. After EINTR it is kept for the next try.
        return done == pid || (done < 0 && errno != EINTR);
    });
}

void LogAlarms::finish(int waitMs) {
    // Commands that outlive the wait are left running; they are not the logger's to kill.
    for (int waited = 0; !m_children.empty() && waited < waitMs; waited += 20) {
        reap();
        if (m_children.empty()) break;
        const timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
}
