/*
 * Decides when the limit and no-data alarms start and end. Each entry point (setSettings, packet,
 * connected, tick) first updates the state it owns and ends any alarm its change rules out at
 * once. It then runs evaluate, which applies the timed rules. raise sets the alarm's flag and
 * appends the event with the latest reading, so each call's events come back in the order they
 * arose.
 */
#include "stats/alarm_monitor.h"

#include <utility>

#include "files/code_page.h"
#include "files/si_value.h"

std::string_view alarmKindName(AlarmKind kind) {
    return kind == AlarmKind::Limit ? "limit" : "no-data";
}

// The unit is shown as unitMeaning's display unit when that function knows the text, otherwise as
// the raw text converted from cp1252. A space is added only when both value and unit have text.
std::string alarmReadingText(std::string_view valueText, std::string_view unitText) {
    std::string text = cp1252ToUtf8(valueText);
    const auto meaning = unitMeaning(unitText);
    const std::string unit = meaning ? std::string(meaning->displayUnit) : cp1252ToUtf8(unitText);
    if (!unit.empty()) {
        if (!text.empty()) text.push_back(' ');
        text += unit;
    }
    return text;
}

std::vector<AlarmEvent> AlarmMonitor::setSettings(const AlarmSettings& settings,
                                                  std::int64_t nowMs) {
    std::vector<AlarmEvent> events;
    m_settings = settings;
    // A switched-off alarm must end here, because evaluate skips an alarm whose time is unset and
    // would never end it.
    if (!m_settings.failMs && m_limitActive) raise(AlarmKind::Limit, false, nowMs, events);
    if (!m_settings.noDataMs && m_noDataActive) raise(AlarmKind::NoData, false, nowMs, events);
    evaluate(nowMs, events);
    return events;
}

std::vector<AlarmEvent> AlarmMonitor::packet(std::int64_t nowMs, std::string_view judge,
                                             std::string reading) {
    std::vector<AlarmEvent> events;
    m_reading = std::move(reading);
    m_lastPacketMs = nowMs;
    // Any packet ends a no-data alarm, whatever its verdict.
    if (m_noDataActive) raise(AlarmKind::NoData, false, nowMs, events);
    // Fail and pass each reset the other's streak and keep their own start if it is already set;
    // any other judge leaves both streaks alone. For example, with failMs 5000, Fail at 1000, 3000
    // and 6000 keeps m_failSince at 1000, so the limit alarm starts at 6000.
    if (judge == "Fail") {
        m_passSince.reset();
        if (!m_failSince) m_failSince = nowMs;
    } else if (judge == "pass") {
        m_failSince.reset();
        if (!m_passSince) m_passSince = nowMs;
    }
    evaluate(nowMs, events);
    return events;
}

std::vector<AlarmEvent> AlarmMonitor::connected(std::int64_t nowMs, bool isConnected) {
    std::vector<AlarmEvent> events;
    // Opening the link restarts the no-data clock, so time spent disconnected does not count as
    // silence.
    if (isConnected && !m_connected) m_lastPacketMs = nowMs;
    m_connected = isConnected;
    if (!m_connected && m_noDataActive) raise(AlarmKind::NoData, false, nowMs, events);
    evaluate(nowMs, events);
    return events;
}

std::vector<AlarmEvent> AlarmMonitor::tick(std::int64_t nowMs) {
    std::vector<AlarmEvent> events;
    evaluate(nowMs, events);
    return events;
}

void AlarmMonitor::evaluate(std::int64_t nowMs, std::vector<AlarmEvent>& events) {
    if (m_settings.failMs) {
        if (!m_limitActive && m_failSince && nowMs - *m_failSince >= *m_settings.failMs) {
            raise(AlarmKind::Limit, true, nowMs, events);
        } else if (m_limitActive && m_passSince && nowMs - *m_passSince >= m_settings.clearMs) {
            raise(AlarmKind::Limit, false, nowMs, events);
        }
    }
    // The no-data alarm watches only while connected and not already active, so it is raised once
    // rather than on every tick.
    if (m_settings.noDataMs && m_connected && !m_noDataActive &&
        nowMs - m_lastPacketMs >= *m_settings.noDataMs) {
        raise(AlarmKind::NoData, true, nowMs, events);
    }
}

void AlarmMonitor::raise(AlarmKind kind, bool start, std::int64_t nowMs,
                         std::vector<AlarmEvent>& events) {
    (kind == AlarmKind::Limit ? m_limitActive : m_noDataActive) = start;
    // The event carries m_reading as it is now, so a no-data end raised from packet() already
    // holds that packet's reading.
    events.push_back(AlarmEvent{kind, start, nowMs, m_reading});
}
