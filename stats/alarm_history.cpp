/*
 * Keeps the run's list of alarms and turns its times and records into text. apply adds a record
 * for each start and closes the newest open record of the same kind for each end; anyActive looks
 * for any record still open. Both text functions convert UTC milliseconds to local time through
 * the given TimeZone before printing.
 */
#include "stats/alarm_history.h"

#include <algorithm>
#include <cstdio>

void AlarmHistory::apply(const AlarmEvent& event) {
    // The revision moves on for every event, including an end that finds no open record and so
    // changes nothing.
    ++m_revision;
    if (event.start) {
        m_records.push_back(AlarmRecord{event.kind, event.utcMs, std::nullopt, event.reading});
        return;
    }
    // The search runs from the newest record, so an end closes the latest open record of its kind;
    // an end with no open record of its kind is dropped.
    const auto open = std::find_if(m_records.rbegin(), m_records.rend(), [&](const AlarmRecord& r) {
        return r.kind == event.kind && !r.endUtcMs;
    });
    if (open != m_records.rend()) open->endUtcMs = event.utcMs;
}

bool AlarmHistory::anyActive() const {
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const AlarmRecord& r) { return !r.endUtcMs; });
}

std::string alarmTimeText(std::int64_t utcMs, const TimeZone& zone) {
    const LocalDateTime t = zone.local(utcMs);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string alarmNoticeText(const AlarmRecord& record, const TimeZone& zone) {
    const LocalDateTime t = zone.local(record.startUtcMs);
    char since[16];
    std::snprintf(since, sizeof since, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::string text = record.kind == AlarmKind::Limit
                           ? std::string("Limit alarm: readings judged Fail since ") + since
                           : std::string("No-data alarm: no packet from the meter since ") + since;
    if (!record.reading.empty()) {
        text += record.kind == AlarmKind::Limit ? " (" : " (last ";
        text += record.reading + ")";
    }
    return text;
}
