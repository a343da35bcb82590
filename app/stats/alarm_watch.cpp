/*
 * Feeds the alarm monitor with packets, link changes and timer ticks, each stamped with the
 * clock's time. Each event the monitor returns passes through take, which records it in the
 * history and calls the listener with the matching history entry. The tick timer runs only while a
 * limit or no-data alarm is set.
 */
#include "app/stats/alarm_watch.h"

#include "decode/meter_reading.h"
#include "log/clock.h"

AlarmWatch::AlarmWatch(const Clock& clock, Timers& timers, Listener listener)
    : m_clock(clock),
      m_listener(std::move(listener)),
      m_tick(timers.create([this] { take(m_monitor.tick(m_clock.read().utcMs)); })) {
    m_tick->setInterval(kTickMs);
}

void AlarmWatch::setSettings(const AlarmSettings& settings) {
    take(m_monitor.setSettings(settings, m_clock.read().utcMs));
    if (settings.failMs || settings.noDataMs) {
        // Checked first so that a tick already running is left as it is.
        if (!m_tick->isActive()) m_tick->start();
    } else {
        m_tick->stop();
    }
}

void AlarmWatch::packet(const TMeterReading& reading) {
    take(m_monitor.packet(m_clock.read().utcMs, reading.JudgeText,
                          alarmReadingText(reading.ValueText, reading.UnitText)));
}

void AlarmWatch::setLinkOpen(bool open) {
    // A repeated state is ignored, so the monitor only sees changes.
    if (open == m_linkOpen) return;
    m_linkOpen = open;
    take(m_monitor.connected(m_clock.read().utcMs, open));
}

void AlarmWatch::take(const std::vector<AlarmEvent>& events) {
    for (const AlarmEvent& event : events) {
        m_history.apply(event);
        // The entry the event opened or closed: the last one of its kind.
        const auto& records = m_history.records();
        // Searching from the end finds the newest record of the event's kind.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->kind != event.kind) continue;
            if (m_listener) m_listener(event, *it);
            break;
        }
    }
}
