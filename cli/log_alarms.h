#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "decode/decoder_sink.h"
#include "log/clock.h"
#include "stats/alarm_monitor.h"

/// The alarm options of `vxm90-cli log`: what to watch and what to run.
struct LogAlarmOptions {
    AlarmSettings settings;
    /// --on-alarm: the program and its arguments (the command split at blanks, no shell).
    std::vector<std::string> command;
};

/// Help text of the alarm options, for the command's help.
extern const char* const kLogAlarmHelp;
/// The option names that take a value.
inline constexpr const char* kLogAlarmOptionNames[] = {"alarm-fail", "alarm-clear", "alarm-no-data",
                                                       "on-alarm"};

/// The alarm options of `parsed`: std::nullopt when none is given; error set on a misuse.
std::optional<LogAlarmOptions> logAlarmOptions(const ParsedArgs& parsed, std::string& error);

/// The environment an --on-alarm command gets besides the logger's own: VXM90_ALARM ("limit"
/// or "no-data"), VXM90_ALARM_STATE ("start" or "end"), VXM90_ALARM_TIME (local ISO 8601 with
/// milliseconds and offset), VXM90_ALARM_TIME_MS (milliseconds since 1970 UTC) and
/// VXM90_ALARM_READING (the last reading, UTF-8, e.g. "5.21 V").
std::vector<std::string> alarmEnvironment(const AlarmEvent& event, const TimeZone& zone);

/// The local ISO 8601 text of a moment: "2026-12-13T04:10:00.250+01:00".
std::string isoLocalTime(std::int64_t utcMs, const TimeZone& zone);

/// Watches the readings of a capture: the session hands it every decoded packet (it is the
/// session's display), the capture's wake-ups call tick(). Each alarm start and end is said on
/// err and runs the --on-alarm command, which is not waited for; finish() reaps what is left.
/// Single-threaded: the capture's thread.
class LogAlarms : public DecoderSink {
public:
    /// clock, zone and err: not owned, must outlive this.
    LogAlarms(LogAlarmOptions options, const Clock& clock, const TimeZone& zone, std::ostream& err);
    ~LogAlarms() override;
    LogAlarms(const LogAlarms&) = delete;
    LogAlarms& operator=(const LogAlarms&) = delete;

    /// The source is open (true) or gone (false).
    void connected(bool isConnected);
    void tick();
    /// Waits up to `waitMs` for the commands still running.
    void finish(int waitMs = 10000);

    void restartSeries() override {}
    void setLeftAxisRange(double, double) override {}
    void ReadingDecoded(const TMeterReading& reading, double leftAxisMaximum) override;

private:
    void handle(const std::vector<AlarmEvent>& events);
    void run(const AlarmEvent& event);
    void reap();

    LogAlarmOptions m_options;
    const Clock& m_clock;
    const TimeZone& m_zone;
    std::ostream& m_err;
    AlarmMonitor m_monitor;
    std::vector<pid_t> m_children;
};
