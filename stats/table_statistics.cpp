/*
 * Ties a LogStatistics to a LogTable through the table's observer: appended rows [first, first +
 * count) are added incrementally, the other notification recounts everything, and each bumps
 * m_revision. The destructor unregisters, so the captured this is never called after destruction.
 */
#include "stats/table_statistics.h"

TableStatistics::TableStatistics(LogTable& table) : m_table(table) {
    m_observer = m_table.addObserver({[this](std::size_t first, std::size_t count) {
                                          m_statistics.addRows(m_table, first, first + count);
                                          ++m_revision;
                                      },
                                      [this] {
                                          computeStatistics(m_table, m_statistics);
                                          ++m_revision;
                                      }});
    computeStatistics(m_table, m_statistics);
}

TableStatistics::~TableStatistics() {
    m_table.removeObserver(m_observer);
}
