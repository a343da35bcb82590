// The window's statistics and alarms as the window wires them: its readings, its link.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>

#include "app/stats/statistics_feature.h"
#include "app/stats/statistics_window.h"
#include "app/links/connection_bar.h"
#include "link/serial/serial_port_driver.h"
#include "window_test_support.h"

namespace {

// Derives from WindowFixture itself, so its tests reach clock, timers, window and feed without a
// member prefix.
class WindowStatistics : public testing::Test, public WindowFixture {
protected:
    TFCOMM& w() { return *window; }
    StatisticsFeature& feature() { return w().statistics(); }
    /// Moves the window's clock and its timers on together, 50 ms at a time.
    void pass(std::int64_t ms) {
        // Steps of 50 ms round the total up: pass(120) makes three steps and moves both by 150 ms.
        for (std::int64_t step = 0; step < ms; step += 50) {
            clock.utcMs += 50;
            timers.advance(50);
        }
    }
};

TEST_F(WindowStatistics, LoggedReadingsReachTheStatistics) {
    feed(dcVolts("0500"));
    feed(dcVolts("0510"));
    EXPECT_EQ(feature().statistics().statistics().rowCount(), 2u);
    // Only the first 33 characters are compared, the count, min, mean and max part of the text.
    EXPECT_EQ(feature().statusText().left(33), "n 2  min 5  mean 5.05  max 5.1 V ");
    w().statistics().statisticsAction()->trigger();
    ASSERT_NE(feature().statisticsWindow(), nullptr);
    EXPECT_TRUE(feature().statisticsWindow()->isVisible());
}

TEST_F(WindowStatistics, NoDataAlarmWatchesOnlyWhileTheLinkIsOpen) {
    clock.utcMs = 1'797'135'007'000;
    feature().setAlarmSettings({std::nullopt, 0, 1000});
    pass(5000);
    EXPECT_TRUE(feature().alarms().history().records().empty()) << "no link, no alarm";

    QTest::mouseClick(w().connectionBar().COMCon(), Qt::LeftButton);
    ASSERT_TRUE(w().COMM2().IsOpen());
    feed(dcVolts("0500"));
    // The alarm settings carry 1000 ms: 900 ms after the reading no alarm is raised, 1300 ms after
    // it exactly one NoData alarm is, showing the last reading.
    pass(900);
    EXPECT_TRUE(feature().alarms().history().records().empty());
    pass(400);
    ASSERT_EQ(feature().alarms().history().records().size(), 1u);
    EXPECT_EQ(feature().alarms().history().records()[0].kind, AlarmKind::NoData);
    EXPECT_EQ(feature().alarms().history().records()[0].reading, "05.00 V");

    // A new reading ends the open alarm by giving it an end time.
    feed(dcVolts("0501"));
    EXPECT_TRUE(feature().alarms().history().records()[0].endUtcMs.has_value());
}

}  // namespace
