/*
 * A window with a statistics table and an alarm history table, refreshed every kRefreshMs by a
 * timer that runs only while the window is visible. refresh compares each source's revision with
 * the one last shown and refills only the table that changed, counting fills in m_fills. Copy puts
 * the statistics' tab text on the clipboard.
 */
#include "app/stats/statistics_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "stats/alarm_history.h"
#include "stats/statistics_text.h"
#include "stats/table_statistics.h"

namespace {

// Passes the length explicitly, so the conversion does not depend on a terminating zero.
QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A read-only table with whole-row selection, no row numbers, and columns sized to their contents.
QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headings) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

// Columns from index 3 onward are right-aligned. In the alarm table this applies to the fourth
// column, Reading.
void setRow(QTableWidget* table, int row, const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(utf8(cells[c]));
        // Texts (what, function, unit) to the left, numbers to the right.
        if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, static_cast<int>(c), item);
    }
}

}  // namespace

StatisticsWindow::StatisticsWindow(const TableStatistics& statistics, const AlarmHistory& history,
                                   const TimeZone& zone, Timers& timers, QWidget* owner)
    : QWidget(owner, Qt::Window),
      m_statistics(statistics),
      m_history(history),
      m_zone(zone),
      m_refresh(timers.create([this] { refresh(); })) {
    setObjectName(QStringLiteral("statisticsWindow"));
    setWindowTitle(QStringLiteral("Statistics"));
    m_refresh->setInterval(kRefreshMs);

    QStringList headings;
    for (const std::string& heading : statisticsHeadings())
        headings << utf8(heading);
    m_table = makeTable(this, "statisticsTable", headings);
    m_alarms = makeTable(this, "alarmHistory",
                         {QStringLiteral("Alarm"), QStringLiteral("Start"), QStringLiteral("End"),
                          QStringLiteral("Reading")});
    m_rows = new QLabel(this);
    m_rows->setObjectName(QStringLiteral("rowCount"));
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("copyStatistics"));
    connect(m_copy, &QPushButton::clicked, this, [this] { copyTable(); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_rows, 1);
    top->addWidget(m_copy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 3);
    layout->addWidget(new QLabel(QStringLiteral("Alarms"), this));
    layout->addWidget(m_alarms, 1);
    resize(900, 420);
    // Fills the window before it is first shown. The refresh in showEvent then finds the revisions
    // unchanged and does nothing.
    refresh();
}

StatisticsWindow::~StatisticsWindow() = default;

// Refreshes before starting the timer, so the contents are current at once rather than after the
// first interval.
void StatisticsWindow::showEvent(QShowEvent* event) {
    refresh();
    m_refresh->start();
    QWidget::showEvent(event);
}

// A hidden window does no refreshing. Changes made meanwhile are picked up by the revision check
// on the next show.
void StatisticsWindow::hideEvent(QHideEvent* event) {
    m_refresh->stop();
    QWidget::hideEvent(event);
}

void StatisticsWindow::refresh() {
    bool filled = false;
    // For example, if revision 7 is shown and the statistics are at 8, the table is refilled; if
    // they are equal, it is skipped.
    if (m_statistics.revision() != m_shownStatistics) {
        fillStatistics();
        filled = true;
    }
    if (m_history.revision() != m_shownHistory) {
        fillAlarms();
        filled = true;
    }
    if (filled) ++m_fills;
}

void StatisticsWindow::fillStatistics() {
    m_shownStatistics = m_statistics.revision();
    const LogStatistics& statistics = m_statistics.statistics();
    const auto rows = statisticsRows(statistics);
    // Updates are turned off while filling, so the table is not repainted once per cell.
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        setRow(m_table, static_cast<int>(r), rows[r]);
    m_table->setUpdatesEnabled(true);
    m_rows->setText(QStringLiteral("%1 records").arg(statistics.rowCount()));
}

void StatisticsWindow::fillAlarms() {
    m_shownHistory = m_history.revision();
    const auto& records = m_history.records();
    // The whole table is rewritten each time; setRow replaces every item.
    m_alarms->setRowCount(static_cast<int>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
        const AlarmRecord& record = records[r];
        setRow(m_alarms, static_cast<int>(r),
               {record.kind == AlarmKind::Limit ? "limit" : "no data",
                alarmTimeText(record.startUtcMs, m_zone),
                record.endUtcMs ? alarmTimeText(*record.endUtcMs, m_zone) : "", record.reading});
    }
}

QString StatisticsWindow::tabText() const {
    return utf8(statisticsTabText(m_statistics.statistics()));
}

// Copies the statistics as they stand at the time of the call, not the table as it is shown.
void StatisticsWindow::copyTable() const {
    QApplication::clipboard()->setText(tabText());
}
