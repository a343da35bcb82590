#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "timing/timers.h"

class AlarmHistory;
class QLabel;
class QPushButton;
class QTableWidget;
class TableStatistics;
class TimeZone;

/// The "Statistics" window: a non-modal window beside the main window with the statistics of
/// the log (the whole-log series per function and unit, then the runs), the alarm history with
/// start and end times, and "Copy", which puts the table on the clipboard as TAB text. It
/// follows the log live but repaints at most 10 times a second: a timer of the window's timers
/// looks for changes every kRefreshMs while the window shows. GUI thread only.
class StatisticsWindow : public QWidget {
public:
    static constexpr int kRefreshMs = 100;

    /// statistics, history, zone and timers: not owned, must outlive the window.
    StatisticsWindow(const TableStatistics& statistics, const AlarmHistory& history,
                     const TimeZone& zone, Timers& timers, QWidget* owner);
    ~StatisticsWindow() override;

    /// Repaints now if anything changed since the last time.
    void refresh();
    /// The table as TAB text, as Copy puts it on the clipboard.
    QString tabText() const;
    void copyTable() const;

    QTableWidget* table() const { return m_table; }
    QTableWidget* alarms() const { return m_alarms; }
    QPushButton* copyButton() const { return m_copy; }
    bool refreshRunning() const { return m_refresh->isActive(); }
    /// How often the tables were filled (each fill is one repaint of new content).
    std::uint64_t fillCount() const { return m_fills; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillStatistics();
    void fillAlarms();

    const TableStatistics& m_statistics;
    const AlarmHistory& m_history;
    const TimeZone& m_zone;
    std::unique_ptr<Timer> m_refresh;
    QTableWidget* m_table;
    QTableWidget* m_alarms;
    QLabel* m_rows;
    QPushButton* m_copy;
    std::uint64_t m_shownStatistics = ~std::uint64_t{0};
    std::uint64_t m_shownHistory = ~std::uint64_t{0};
    std::uint64_t m_fills = 0;
};
