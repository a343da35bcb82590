#pragma once

#include <cstdint>

#include "log/log_table.h"
#include "stats/log_statistics.h"

/// Keeps the statistics of a log table up to date: each appended row is added as it comes, a
/// clear empties them and content that replaced the old at once (a load) is counted in one
/// pass. Single-threaded: the table's thread.
class TableStatistics {
public:
    /// Starts with the rows the table already holds. The table must outlive this.
    explicit TableStatistics(LogTable& table);
    ~TableStatistics();
    TableStatistics(const TableStatistics&) = delete;
    TableStatistics& operator=(const TableStatistics&) = delete;

    const LogStatistics& statistics() const { return m_statistics; }
    /// Moves on at every change, so a view repaints only when something changed.
    std::uint64_t revision() const { return m_revision; }

private:
    LogTable& m_table;
    LogStatistics m_statistics;
    LogTable::ObserverId m_observer;
    std::uint64_t m_revision = 0;
};
