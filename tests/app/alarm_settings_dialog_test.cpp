/*
 * Checks that AlarmSettingsDialog shows the AlarmSettings it is given and gives them back. By
 * default both alarms are unchecked and their seconds fields disabled. Checkbox and seconds edits
 * produce settings in milliseconds, and an unchecked alarm's time is std::nullopt.
 */
#include "app/stats/alarm_settings_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

#include "widgets_test_app.h"

namespace {

TEST(AlarmSettingsDialog, EveryAlarmIsOffByDefault) {
    const AlarmSettingsDialog dialog(AlarmSettings{}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Alarms");
    EXPECT_FALSE(dialog.limitBox()->isChecked());
    EXPECT_FALSE(dialog.noDataBox()->isChecked());
    EXPECT_FALSE(dialog.failSeconds()->isEnabled());
    EXPECT_FALSE(dialog.noDataSeconds()->isEnabled());
    EXPECT_EQ(dialog.settings(), AlarmSettings{});
}

struct DialogCase {
    const char* name;
    AlarmSettings shown;
};

TEST(AlarmSettingsDialog, ShowsAndGivesBackTheSettings) {
    // Fields are the limit alarm's time, its clear time and the no-data time, in milliseconds; the
    // cases cover each alarm alone and both together.
    const DialogCase cases[] = {
        {"LimitOnly", {10'000, 2'500, std::nullopt}},
        {"NoDataOnly", {std::nullopt, 0, 30'000}},
        {"Both", {500, 0, 100}},
    };
    for (const DialogCase& c : cases) {
        const AlarmSettingsDialog dialog(c.shown, nullptr);
        EXPECT_EQ(dialog.settings(), c.shown) << c.name;
        EXPECT_EQ(dialog.failSeconds()->isEnabled(), c.shown.failMs.has_value()) << c.name;
    }
}

TEST(AlarmSettingsDialog, ChecksAndSecondsMakeTheSettings) {
    AlarmSettingsDialog dialog(AlarmSettings{}, nullptr);
    dialog.limitBox()->setChecked(true);
    EXPECT_TRUE(dialog.failSeconds()->isEnabled());
    dialog.failSeconds()->setValue(4.5);
    dialog.clearSeconds()->setValue(1.0);
    dialog.noDataBox()->setChecked(true);
    dialog.noDataSeconds()->setValue(0.0);  // held at its least, 0.1 s
    // 4.5 s, 1.0 s and the 0.1 s floor become 4500, 1000 and 100 ms.
    const AlarmSettings expected{4500, 1000, 100};
    EXPECT_EQ(dialog.settings(), expected);
    dialog.limitBox()->setChecked(false);
    // Unchecking the limit alarm drops its time to std::nullopt and its clear time to 0, while the
    // no-data alarm stays.
    EXPECT_EQ(dialog.settings(), (AlarmSettings{std::nullopt, 0, 100}));
}

}  // namespace
