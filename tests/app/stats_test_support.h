/*
 * Helpers shared by the statistics tests: a clock driven by the manual timers, so a timer callback
 * sees the time at which it fires, and builders for a log record and a meter reading that set only
 * the function, value, unit and judge fields statistics and alarms read.
 */
#pragma once

#include <cstdint>
#include <string>

#include "decode/meter_reading.h"
#include "log/clock.h"
#include "log/log_table.h"
#include "tests/support/manual_timers.h"

/// A clock that moves with the test's timers, so that a timer's callback reads the moment at
/// which it fires.
class TimersClock : public Clock {
public:
    static constexpr std::int64_t kStartUtcMs = 1'797'135'007'000;  // 2026-12-13 04:10:07 UTC
    explicit TimersClock(const ManualTimers& timers) : m_timers(timers) {}
    ClockReading read() const override {
        // Milliseconds since the start plus the timers' elapsed time; the time of day comes from
        // whole seconds modulo 86400, so 5000 ms elapsed adds exactly 5 s.
        const std::int64_t ms = kStartUtcMs + m_timers.now();
        const std::int64_t second = (ms / 1000) % 86400;
        return ClockReading{
            TimeOfDay{static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                      static_cast<int>(second % 60)},
            ms};
    }

private:
    // Only a reference is kept, so the timers must outlive the clock, as they do when declared
    // before it.
    const ManualTimers& m_timers;
};

inline LogRecord statsRecord(const char* function, const char* value, const char* unit,
                             const char* judge) {
    LogRecord r;
    r.DcAc = function;
    r.Value = value;
    r.Unit = unit;
    r.Auto = judge;
    return r;
}

inline TMeterReading meterReading(const char* value, const char* unit, const char* judge) {
    // Readings built here are always DC in AUTO range.
    TMeterReading r;
    r.ValueText = value;
    r.FunctionText = "DC";
    r.UnitText = unit;
    r.RangeModeText = "AUTO";
    r.JudgeText = judge;
    return r;
}
