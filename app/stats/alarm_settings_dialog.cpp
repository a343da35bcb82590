/*
 * A dialog that edits AlarmSettings, with one check box per alarm and spin boxes in seconds that
 * are enabled only while their box is checked. The constructor converts the stored milliseconds to
 * seconds, and settings() converts them back, leaving an alarm's fields unset when its box is
 * unchecked.
 */
#include "app/stats/alarm_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The upper bound of every seconds box, one day.
constexpr double kMaxSeconds = 86400.0;

// One decimal place gives steps of 0.1 s. setValue comes after setRange, so the value is clamped
// into range; 100000 s, for example, shows as 86400.
QDoubleSpinBox* secondsBox(QWidget* parent, const char* name, double minimum, double seconds) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setRange(minimum, kMaxSeconds);
    box->setSuffix(QStringLiteral(" s"));
    box->setValue(seconds);
    return box;
}

// Rounds to the nearest millisecond instead of truncating. For example, 2.3 s may come out as
// 2299.99… ms as a double, and llround makes it 2300.
std::int64_t milliseconds(const QDoubleSpinBox* box) {
    return static_cast<std::int64_t>(std::llround(box->value() * 1000.0));
}

}  // namespace

AlarmSettingsDialog::AlarmSettingsDialog(const AlarmSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("alarmSettings"));
    setWindowTitle(QStringLiteral("Alarms"));
    m_limit = new QCheckBox(QStringLiteral("Limit alarm"), this);
    m_limit->setObjectName(QStringLiteral("limitAlarm"));
    m_limit->setChecked(settings.failMs.has_value());
    m_failSeconds =
        secondsBox(this, "failSeconds", 0.0, settings.failMs ? *settings.failMs / 1000.0 : 10.0);
    m_clearSeconds = secondsBox(this, "clearSeconds", 0.0, settings.clearMs / 1000.0);
    m_noData = new QCheckBox(QStringLiteral("No-data alarm"), this);
    m_noData->setObjectName(QStringLiteral("noDataAlarm"));
    m_noData->setChecked(settings.noDataMs.has_value());
    // The minimum of 0.1 s means noDataMs is at least 100 ms, while both limit boxes may go down
    // to 0.
    m_noDataSeconds = secondsBox(this, "noDataSeconds", 0.1,
                                 settings.noDataMs ? *settings.noDataMs / 1000.0 : 10.0);

    auto* form = new QFormLayout;
    form->addRow(m_limit);
    form->addRow(QStringLiteral("Fail for at least"), m_failSeconds);
    form->addRow(QStringLiteral("Cleared after pass for"), m_clearSeconds);
    form->addRow(m_noData);
    form->addRow(QStringLiteral("No packet while connected for"), m_noDataSeconds);
    // Sets each widget's enabled state now and keeps it matched to the box through toggled. The
    // connection's context is the widget, so it ends when that widget is destroyed.
    const auto follow = [](QCheckBox* box, std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            w->setEnabled(box->isChecked());
            QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
        }
    };
    follow(m_limit, {m_failSeconds, m_clearSeconds});
    follow(m_noData, {m_noDataSeconds});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// With the limit box unchecked, clearMs keeps the value a default-constructed AlarmSettings has,
// not the value shown in the box.
AlarmSettings AlarmSettingsDialog::settings() const {
    AlarmSettings settings;
    if (m_limit->isChecked()) {
        settings.failMs = milliseconds(m_failSeconds);
        settings.clearMs = milliseconds(m_clearSeconds);
    }
    if (m_noData->isChecked()) settings.noDataMs = milliseconds(m_noDataSeconds);
    return settings;
}
