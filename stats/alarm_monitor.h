#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AlarmKind : std::uint8_t {
    Limit,   ///< readings judged Fail for a while
    NoData,  ///< connected, but no packet for a while
};

/// "limit" or "no-data".
std::string_view alarmKindName(AlarmKind kind);

/// Which alarms watch, and their times in milliseconds. Every alarm is off by default.
struct AlarmSettings {
    /// The limit alarm starts once readings have been judged Fail for this long...
    std::optional<std::int64_t> failMs;
    /// ...and ends once they have been judged pass for this long (0: at the first pass).
    std::int64_t clearMs = 0;
    /// The no-data alarm starts once no packet came for this long while connected.
    std::optional<std::int64_t> noDataMs;

    bool operator==(const AlarmSettings&) const = default;
};

/// An alarm started or ended.
struct AlarmEvent {
    AlarmKind kind = AlarmKind::Limit;
    bool start = true;       ///< false: the alarm ended
    std::int64_t utcMs = 0;  ///< when, in milliseconds since 1970-01-01 UTC
    std::string reading;     ///< the last reading before it, UTF-8 ("5.21 V"), or ""

    bool operator==(const AlarmEvent&) const = default;
};

/// The reading as an alarm names it: the Value text and the unit as the LCD shows it, UTF-8
/// ("0.L M\u03A9", "4.98 V"). Texts are the log's code-page bytes.
std::string alarmReadingText(std::string_view valueText, std::string_view unitText);

/// The limit and no-data alarms. It knows no clock: every call brings the time, so the caller
/// decides what drives it (a timer and the wall clock, or a test's fake clock), and tick()
/// must come regularly (a few times a second) for the alarms to start and end on time. Each
/// call returns the events it caused, in order. Single-threaded.
class AlarmMonitor {
public:
    explicit AlarmMonitor(AlarmSettings settings = {}) : m_settings(settings) {}

    /// New settings; an alarm that is switched off ends now.
    std::vector<AlarmEvent> setSettings(const AlarmSettings& settings, std::int64_t nowMs);
    const AlarmSettings& settings() const { return m_settings; }

    /// A decoded packet at nowMs: judge is "pass", "Fail" or anything else (no verdict);
    /// reading as alarmReadingText gives it.
    std::vector<AlarmEvent> packet(std::int64_t nowMs, std::string_view judge, std::string reading);
    /// The link was opened (true) or closed (false); the no-data alarm watches while open and
    /// ends when the link closes.
    std::vector<AlarmEvent> connected(std::int64_t nowMs, bool isConnected);
    /// The time moved on to nowMs.
    std::vector<AlarmEvent> tick(std::int64_t nowMs);

    bool active(AlarmKind kind) const {
        return kind == AlarmKind::Limit ? m_limitActive : m_noDataActive;
    }

private:
    void evaluate(std::int64_t nowMs, std::vector<AlarmEvent>& events);
    void raise(AlarmKind kind, bool start, std::int64_t nowMs, std::vector<AlarmEvent>& events);

    AlarmSettings m_settings;
    std::string m_reading;
    std::optional<std::int64_t> m_failSince;
    std::optional<std::int64_t> m_passSince;
    bool m_limitActive = false;
    bool m_connected = false;
    std::int64_t m_lastPacketMs = 0;
    bool m_noDataActive = false;
};
