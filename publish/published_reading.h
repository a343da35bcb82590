#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_table.h"

/// One logged row as the lab's systems receive it. Texts are UTF-8 views into the
/// PublishedRows that made the reading, valid until its next call.
struct PublishedReading {
    /// When the reading was logged (ms since 1970-01-01 UTC); none for a row loaded from a
    /// data file, which keeps only its time of day (timeText).
    std::optional<std::int64_t> utcMs;
    /// The same moment in nanoseconds, for InfluxDB, where a point replaces an earlier one with
    /// the same tags and time: a row logged within the millisecond of the row before it gets
    /// that row's time plus 1 ns, so that readings that came fast (a file published at once,
    /// a source read in bursts) are all kept. Rows met in order get the same times every time.
    std::optional<std::int64_t> utcNs;
    std::string_view timeText;
    std::optional<std::int32_t> no;
    std::optional<std::string_view> function;
    /// The reading in the base unit as the CSV export gives it: the shortest exact decimal with
    /// "." ("4700" for 4.700 kΩ); none for an overload or a value or unit a reading cannot have.
    std::optional<std::string_view> value;
    std::string_view unit;                    ///< V, A, Ω, F, Hz, °C, °F, % or empty
    std::optional<std::string_view> display;  ///< the Value text as the LCD showed it
    std::string_view displayUnit;             ///< "mV", "kΩ", "µF"
    std::optional<std::string_view> judge;    ///< "pass" or "Fail"
    bool overload = false;
};

/// Turns rows of a log table into PublishedReadings, preparing each distinct text of the
/// table once (its UTF-8 form, its unit meaning, its SI value) rather than once per row.
/// Follows the table across clear(). Single-threaded, like the table.
class PublishedRows {
public:
    PublishedReading reading(const LogTable& table, std::size_t row);

private:
    struct Text {
        std::string utf8;
        bool isUnit = false;
        std::string_view baseUnit;
        std::string_view displayUnit;
        int exponent = 0;
    };
    struct Value {
        std::optional<std::uint32_t> unitId;
        bool known = false;
        bool overload = false;
        std::optional<std::string> si;
    };
    void extend(const LogTable& table);
    std::optional<std::string_view> text(std::optional<std::uint32_t> id) const;
    const Value& value(const LogTable& table, std::optional<std::uint32_t> valueId,
                       std::optional<std::uint32_t> unitId);

    std::vector<Text> m_texts;
    std::vector<Value> m_values;  // by the Value text's pool id, for the unit it came with last
    Value m_withoutValue;
    std::uint64_t m_generation = 0;
    bool m_used = false;
    std::optional<std::size_t> m_lastRow;
    std::int64_t m_lastMs = 0;
    std::int64_t m_sameMs = 0;  // rows before the last one within its millisecond
};

/// "2026-12-10T15:24:36.250Z": the moment in UTC, ISO 8601 with milliseconds.
void appendUtcTime(std::int64_t utcMs, std::string& out);
