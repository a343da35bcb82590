#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/clock.h"
#include "stats/alarm_monitor.h"

/// One alarm as the history lists it.
struct AlarmRecord {
    AlarmKind kind = AlarmKind::Limit;
    std::int64_t startUtcMs = 0;
    std::optional<std::int64_t> endUtcMs;  ///< std::nullopt while the alarm lasts
    std::string reading;                   ///< the reading at its start, UTF-8

    bool operator==(const AlarmRecord&) const = default;
};

/// The alarms of a run, oldest first: a start adds an entry, an end closes the open entry of
/// its kind. Single-threaded.
class AlarmHistory {
public:
    void apply(const AlarmEvent& event);
    const std::vector<AlarmRecord>& records() const { return m_records; }
    /// Moves on at every change.
    std::uint64_t revision() const { return m_revision; }
    /// True while an alarm of any kind lasts.
    bool anyActive() const;

private:
    std::vector<AlarmRecord> m_records;
    std::uint64_t m_revision = 0;
};

/// A moment as the window shows it: the local "2026-12-13 04:10:07".
std::string alarmTimeText(std::int64_t utcMs, const TimeZone& zone);

/// What the notice says of an alarm: "Limit alarm: readings judged Fail since 04:10:07
/// (5.21 V)" or "No-data alarm: no packet from the meter since 04:10:07 (last 5.21 V)".
std::string alarmNoticeText(const AlarmRecord& record, const TimeZone& zone);
