#pragma once

#include <functional>
#include <memory>

#include "stats/alarm_history.h"
#include "stats/alarm_monitor.h"
#include "timing/timers.h"

class Clock;
struct TMeterReading;

/// Drives the core's alarm monitor in the window: the session's readings, the link's open
/// state and a tick every kTickMs (a timer of the window's timers, running while an alarm is
/// switched on), each with the clock's time. Keeps the run's alarm history and tells the
/// window of each change. GUI thread only.
class AlarmWatch {
public:
    static constexpr int kTickMs = 250;
    /// Called after the history took in an event; `record` is the alarm's entry.
    using Listener = std::function<void(const AlarmEvent& event, const AlarmRecord& record)>;

    /// clock and timers: not owned, must outlive the watch.
    AlarmWatch(const Clock& clock, Timers& timers, Listener listener);

    /// Every alarm is off until settings switch it on.
    void setSettings(const AlarmSettings& settings);
    const AlarmSettings& settings() const { return m_monitor.settings(); }

    /// A decoded packet (its verdict and reading).
    void packet(const TMeterReading& reading);
    /// The link's state, as often as wanted; only a change counts.
    void setLinkOpen(bool open);

    const AlarmHistory& history() const { return m_history; }
    bool tickRunning() const { return m_tick->isActive(); }

private:
    void take(const std::vector<AlarmEvent>& events);

    const Clock& m_clock;
    Listener m_listener;
    AlarmMonitor m_monitor;
    AlarmHistory m_history;
    std::unique_ptr<Timer> m_tick;
    bool m_linkOpen = false;
};
