/*
 * Tests the statistics window: its table of per-function series and runs, the throttled refresh
 * while shown, copying as tab text, the alarm history list, and the short status text. The fixture
 * builds TableStatistics over a LogTable and the window over it with manual timers and a fixed
 * zone, so repaints can be counted per timer tick and alarm times shown in that zone. Most tests
 * append records, call refresh, and read cells back.
 */
#include "app/stats/statistics_window.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "app/stats/status_text.h"
#include "stats/alarm_history.h"
#include "stats/table_statistics.h"
#include "stats_test_support.h"
#include "widgets_test_app.h"

namespace {

class StatisticsWindowTest : public ::testing::Test {
protected:
    StatisticsWindowTest() : zone(60) {}
    ManualTimers timers;
    LogTable table;
    TableStatistics statistics{table};
    AlarmHistory history;
    FixedOffsetTimeZone zone;
    StatisticsWindow window{statistics, history, zone, timers, nullptr};

    // A cell with no item reads as an empty string, so blank cells compare to "".
    QString cell(QTableWidget* t, int row, int column) const {
        const QTableWidgetItem* item = t->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(StatisticsWindowTest, ShowsWholeLogSeriesThenRuns) {
    table.append(statsRecord("DC", "4.980", "V", "pass"));
    table.append(statsRecord("DC", "5.040", "V", "Fail"));
    table.append(statsRecord("OHM", "4.700", "k*", "pass"));
    window.refresh();
    QTableWidget* t = window.table();
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(t->columnCount(), 16);
    EXPECT_EQ(t->horizontalHeaderItem(15)->text(), "yield %");
    // Row 0 is the whole DC volt series: 2 rows, n 2, min 4.98, max 5.04, mean (4.98 + 5.04) / 2 =
    // 5.01; one Fail of two gives 50.0 % yield.
    const QStringList first = {"all", "DC", "V", "2", "2", "4.98", "5.04", "5.01"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(cell(t, 0, c), first[c]) << c;
    EXPECT_EQ(cell(t, 0, 15), "50.0");
    // The resistance series shows its unit as Ω and 4.700 k as 4700.
    EXPECT_EQ(cell(t, 1, 2), "\u03A9");
    EXPECT_EQ(cell(t, 1, 5), "4700");
    EXPECT_EQ(cell(t, 2, 0), "run 1");
    EXPECT_EQ(cell(t, 3, 0), "run 2");
    EXPECT_EQ(window.findChild<QLabel*>("rowCount")->text(), "3 records");
}

TEST_F(StatisticsWindowTest, RepaintsAtMostTenTimesASecondWhileShown) {
    // Showing the window starts its refresh timer and hiding stops it.
    window.show();
    const auto fills = window.fillCount();
    EXPECT_TRUE(window.refreshRunning());
    // A burst of rows between two ticks makes one repaint, at the tick.
    for (int i = 0; i < 50; ++i)
        table.append(statsRecord("DC", "5.000", "V", "pass"), RowOrigin::Reading);
    // Fifty rows added between ticks leave the table untouched until kRefreshMs passes, then cause
    // exactly one fill.
    EXPECT_EQ(window.table()->rowCount(), 0);
    timers.advance(StatisticsWindow::kRefreshMs);
    EXPECT_EQ(window.fillCount(), fills + 1);
    EXPECT_EQ(cell(window.table(), 0, 3), "50");
    // Nothing new: no repaint over a second of ticks.
    timers.advance(1000);
    EXPECT_EQ(window.fillCount(), fills + 1);
    // One row on every packet at 20 a second: ten repaints a second, not twenty.
    for (int i = 0; i < 20; ++i) {
        table.append(statsRecord("DC", "5.000", "V", "pass"), RowOrigin::Reading);
        // Twenty steps of 50 ms cover one second of packets.
        timers.advance(50);
    }
    EXPECT_EQ(window.fillCount(), fills + 1 + 10);
    window.hide();
    EXPECT_FALSE(window.refreshRunning());
}

TEST_F(StatisticsWindowTest, ClearedLogEmptiesTheTable) {
    table.append(statsRecord("DC", "5.000", "V", "pass"));
    window.refresh();
    // One record fills two table rows.
    EXPECT_EQ(window.table()->rowCount(), 2);
    table.clear();
    window.refresh();
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_EQ(window.findChild<QLabel*>("rowCount")->text(), "0 records");
}

TEST_F(StatisticsWindowTest, CopyPutsTheTableOnTheClipboardAsTabText) {
    table.append(statsRecord("DC", "5.000", "V", "pass"));
    window.refresh();
    window.copyButton()->click();
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text, window.tabText());
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // Empty lines are dropped, so one record gives a header and two rows; the header starts with a
    // tab for the empty first column, and values lose their trailing zeros.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("\tfunction\tunit\trows\tn\tmin")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("all\tDC\tV\t1\t1\t5\t5\t5\t")) << lines[1].toStdString();
}

TEST_F(StatisticsWindowTest, AlarmHistoryWithStartAndEndTimes) {
    constexpr std::int64_t kStart = TimersClock::kStartUtcMs;  // 04:10:07 UTC, 05:10:07 here
    // Three events: a limit alarm rises, a no-data alarm rises, and the limit alarm clears 61 s
    // after it rose.
    history.apply({AlarmKind::Limit, true, kStart, "5.30 V"});
    history.apply({AlarmKind::NoData, true, kStart + 2000, "5.30 V"});
    history.apply({AlarmKind::Limit, false, kStart + 61000, "4.90 V"});
    window.refresh();
    QTableWidget* a = window.alarms();
    // One row per alarm, earliest first, times in the window's zone: 05:10:07 plus 61 s ends at
    // 05:11:08.
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(cell(a, 0, 0), "limit");
    EXPECT_EQ(cell(a, 0, 1), "2026-12-13 05:10:07");
    EXPECT_EQ(cell(a, 0, 2), "2026-12-13 05:11:08");
    EXPECT_EQ(cell(a, 0, 3), "5.30 V");
    EXPECT_EQ(cell(a, 1, 0), "no data");
    EXPECT_EQ(cell(a, 1, 2), "") << "still lasting";
}

TEST(StatisticsStatusText, ShortFormOfTheCurrentFunction) {
    LogTable table;
    const TableStatistics statistics(table);
    EXPECT_EQ(statisticsStatusText(statistics.statistics()), "");
    table.append(statsRecord("AC", "1.000", "V", "pass"));
    table.append(statsRecord("DC", "4.980", "V", "pass"));
    table.append(statsRecord("DC", "5.210", "V", "pass"));
    table.append(statsRecord("DC", "4.840", "V", "Fail"));
    // Only the DC rows count, the AC one before them is left out: mean (4.98 + 5.21 + 4.84) / 3 =
    // 5.01, and 2 passes of 3 give 66.7 %.
    EXPECT_EQ(statisticsStatusText(statistics.statistics()),
              "n 3  min 4.84  mean 5.01  max 5.21 V  yield 66.7 %");
}

}  // namespace
