/*
 * Tests the statistics feature a main window hosts: its menu actions, its alarm settings and the
 * alarms they raise, and the status text that follows the log table. The fixture hands the feature
 * manual timers, a clock that moves with them, a zone with zero offset, a beep counter and a
 * dialog callback that returns answer. Time moves only through timers.advance, so each alarm's
 * start, end and beep can be checked to the millisecond. The feature's alarm history and notice
 * are then read back to see what a reading or a tick did.
 */
#include "app/stats/statistics_feature.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include "app/stats/alarm_notice.h"
#include "app/stats/statistics_window.h"
#include "stats_test_support.h"
#include "widgets_test_app.h"

namespace {

class StatisticsFeatureTest : public ::testing::Test {
protected:
    StatisticsFeatureTest() {
        // Members are built in declaration order, so every reference passed here is alive; owner
        // is destroyed before table and timers, taking its child feature with it while they still
        // exist.
        feature = new StatisticsFeature({table, clock, timers, zone, [this] { ++beeps; },
                                         [this](QWidget*, const AlarmSettings&) { return answer; }},
                                        &owner, owner.menuBar());
    }
    ManualTimers timers;
    TimersClock clock{timers};
    FixedOffsetTimeZone zone{0};
    LogTable table;
    QMainWindow owner;
    int beeps = 0;
    // Empty means the alarms dialog was cancelled; a value is what the dialog returns.
    std::optional<AlarmSettings> answer;
    StatisticsFeature* feature = nullptr;  // a child of owner
};

TEST_F(StatisticsFeatureTest, MenuOpensTheStatisticsWindowWithCtrlT) {
    ASSERT_NE(feature->statisticsAction(), nullptr);
    EXPECT_EQ(feature->statisticsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(feature->alarmsAction()->text(), "Alarms...");
    EXPECT_EQ(feature->statisticsWindow(), nullptr);
    feature->statisticsAction()->trigger();
    StatisticsWindow* window = feature->statisticsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Statistics");
    // A second trigger raises the same window.
    feature->statisticsAction()->trigger();
    EXPECT_EQ(feature->statisticsWindow(), window);
}

TEST_F(StatisticsFeatureTest, AlarmsAreOffUntilSet) {
    // With no alarm settings, even a Fail reading and an hour of silence leave no record, no tick
    // and no beep.
    feature->setLinkOpen(true);
    feature->reading(meterReading("0.L", "M*", "Fail"));
    timers.advance(3'600'000);
    EXPECT_TRUE(feature->alarms().history().records().empty());
    EXPECT_FALSE(feature->alarms().tickRunning());
    EXPECT_EQ(beeps, 0);
}

TEST_F(StatisticsFeatureTest, SilentMeterRaisesTheNoDataAlarmOnceAndItClearsByItself) {
    answer = AlarmSettings{std::nullopt, 0, 5000};
    feature->alarmsAction()->trigger();  // the dialog answers `answer`
    EXPECT_TRUE(feature->alarms().tickRunning());
    feature->setLinkOpen(true);
    feature->reading(meterReading("5.012", "V", "pass"));
    timers.advance(4999);
    EXPECT_EQ(beeps, 0);
    // At 4999 ms nothing is due; the next tick is the first to see 5000 ms of silence, and it
    // beeps once.
    timers.advance(AlarmWatch::kTickMs);
    EXPECT_EQ(beeps, 1);
    ASSERT_NE(feature->notice(), nullptr);
    EXPECT_TRUE(feature->notice()->isVisible());
    // 04:10:12 is the clock 5000 ms after its start, when the silence reached the limit.
    EXPECT_EQ(feature->notice()->text(),
              "No-data alarm: no packet from the meter since 04:10:12 (last 5.012 V)");
    EXPECT_TRUE(feature->statusText().endsWith(
        "No-data alarm: no packet from the meter since 04:10:12 (last 5.012 V)"));
    timers.advance(60'000);
    EXPECT_EQ(beeps, 1) << "one beep per alarm";

    feature->reading(meterReading("5.013", "V", "pass"));
    EXPECT_FALSE(feature->notice()->isVisible());
    const auto& records = feature->alarms().history().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, AlarmKind::NoData);
    // The start is the moment silence passed 5000 ms, not the later tick that found it; the end is
    // when the next packet came, 4999 + kTickMs + 60'000 ms in.
    EXPECT_EQ(records[0].startUtcMs, TimersClock::kStartUtcMs + 5000);
    EXPECT_EQ(records[0].endUtcMs, TimersClock::kStartUtcMs + 4999 + AlarmWatch::kTickMs + 60'000);
}

TEST_F(StatisticsFeatureTest, LimitAlarmFromFailedReadings) {
    feature->setAlarmSettings({2000, 1000, std::nullopt});
    feature->reading(meterReading("7.000", "V", "Fail"));
    timers.advance(1000);
    feature->reading(meterReading("7.100", "V", "Fail"));
    timers.advance(1000);
    // Two Fail readings over 2000 ms raise the limit alarm once; the time shown is the clock at
    // 2000 ms, when it rose.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(feature->notice()->isVisible());
    EXPECT_EQ(feature->notice()->text(),
              "Limit alarm: readings judged Fail since 04:10:09 (7.100 V)");
    feature->reading(meterReading("5.000", "V", "pass"));
    // After a pass reading the notice stays for 999 ms and goes at the next tick, and the record
    // gets its end time.
    timers.advance(999);
    EXPECT_TRUE(feature->notice()->isVisible());
    timers.advance(AlarmWatch::kTickMs);
    EXPECT_FALSE(feature->notice()->isVisible());
    EXPECT_TRUE(feature->alarms().history().records().at(0).endUtcMs.has_value());
}

TEST_F(StatisticsFeatureTest, CancelledDialogKeepsTheSettings) {
    feature->setAlarmSettings({1000, 0, std::nullopt});
    answer.reset();
    feature->editAlarms();
    // A cancelled dialog keeps the settings as they were; AlarmSettings{} then switches every
    // alarm off and the tick stops.
    EXPECT_EQ(feature->alarms().settings(), (AlarmSettings{1000, 0, std::nullopt}));
    // Switching the alarms off stops the tick.
    answer = AlarmSettings{};
    feature->editAlarms();
    EXPECT_FALSE(feature->alarms().tickRunning());
}

TEST_F(StatisticsFeatureTest, StatisticsFollowTheLogAndItsClear) {
    table.append(statsRecord("DC", "5.000", "V", "pass"), RowOrigin::Reading);
    // One passing reading gives n 1 with min, mean and max all 5 and full yield; clearing the
    // table empties the text.
    EXPECT_EQ(feature->statusText(), "n 1  min 5  mean 5  max 5 V  yield 100.0 %");
    table.clear();
    EXPECT_EQ(feature->statusText(), "");
}

}  // namespace
