#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "stats/series_statistics.h"

class LogTable;

/// The statistics of one log table: one series per run of consecutive rows with the same
/// function and SI unit, and one per function and unit over the whole log (in the order they
/// first appear). Rows are added in table order; adding one takes constant time (the texts a row
/// shares with earlier rows are worked out once). Single-threaded.
class LogStatistics {
public:
    LogStatistics();
    ~LogStatistics();
    LogStatistics(const LogStatistics&) = delete;
    LogStatistics& operator=(const LogStatistics&) = delete;

    /// Adds rows [first, last) of `table`, which must be the table every earlier row came
    /// from since the last clear() (the texts are known by the table's pool ids).
    void addRows(const LogTable& table, std::size_t first, std::size_t last);
    /// Forgets every row.
    void clear();

    /// The runs kept: the last kMaxRuns of them, so that a log whose function changes on every
    /// row cannot fill the memory with runs. The first kept one is run firstRunNumber().
    const std::deque<SeriesStatistics>& runs() const { return m_runs; }
    std::size_t firstRunNumber() const { return m_droppedRuns + 1; }
    static constexpr std::size_t kMaxRuns = 10000;
    const std::vector<SeriesStatistics>& totals() const { return m_totals; }
    /// Rows added since the last clear().
    std::size_t rowCount() const { return m_rowCount; }
    /// The whole-log series of the last row's function and unit, or nullptr while empty.
    const SeriesStatistics* currentTotal() const;

private:
    struct TextInfo;
    struct Key {
        std::uint32_t function;  // pool id + 1; 0 for a row without function
        std::int8_t unit;        // index of the SI unit; -1 none or unknown
        bool operator==(const Key&) const = default;
        std::uint64_t packed() const {
            return (std::uint64_t{function} << 8) | static_cast<std::uint8_t>(unit);
        }
    };
    TextInfo& info(const LogTable& table, std::uint32_t id);
    std::size_t totalFor(const LogTable& table, Key key, std::uint32_t functionId);

    std::vector<TextInfo> m_texts;  // by pool id
    std::deque<SeriesStatistics> m_runs;
    std::size_t m_droppedRuns = 0;
    std::vector<SeriesStatistics> m_totals;
    std::unordered_map<std::uint64_t, std::size_t> m_totalIndex;  // by Key::packed()
    Key m_runKey{};
    std::size_t m_runTotal = 0;  // m_totals index of the current run
    std::size_t m_rowCount = 0;
};

/// The statistics of a whole table, in one pass.
void computeStatistics(const LogTable& table, LogStatistics& statistics);
