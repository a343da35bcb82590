/*
 * Ties statistics and alarms into the main window. It owns the table statistics and the alarm
 * watch, adds a Statistics menu, and creates the Statistics window and the alarm notice on first
 * need. Each alarm event beeps when an alarm starts and rebuilds the notice from the history
 * records that have no end time. Both windows are held by QPointer, so a window that was deleted
 * reads as null and is made again on next use.
 */
#include "app/stats/statistics_feature.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/stats/alarm_notice.h"
#include "app/stats/alarm_settings_dialog.h"
#include "app/stats/statistics_window.h"
#include "app/stats/status_text.h"

namespace {

// The default for askSettings: a modal dialog that returns nullopt when cancelled.
std::optional<AlarmSettings> askWithDialog(QWidget* owner, const AlarmSettings& now) {
    AlarmSettingsDialog dialog(now, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.settings();
}

}  // namespace

StatisticsFeature::StatisticsFeature(Environment environment, QWidget* owner, QMenuBar* menuBar)
    : QObject(owner),
      m_env(std::move(environment)),
      m_owner(owner),
      m_statistics(m_env.table),
      m_watch(m_env.clock, m_env.timers,
              [this](const AlarmEvent& event, const AlarmRecord&) { alarmChanged(event); }) {
    // Empty hooks are filled with defaults, so later calls need no empty check.
    if (!m_env.beep) m_env.beep = [] { QApplication::beep(); };
    if (!m_env.askSettings) m_env.askSettings = askWithDialog;
    // Without a menu bar the two actions stay null, but the feature still works through its
    // methods.
    if (menuBar == nullptr) return;
    QMenu* menu = menuBar->addMenu(QStringLiteral("Statistics"));
    menu->setObjectName(QStringLiteral("statisticsMenu"));
    m_statisticsAction = menu->addAction(QStringLiteral("Statistics"));
    m_statisticsAction->setObjectName(QStringLiteral("showStatistics"));
    m_statisticsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // ApplicationShortcut makes Ctrl+T work from any window of the program, including the
    // Statistics window itself.
    m_statisticsAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_statisticsAction, &QAction::triggered, this, [this] { showStatistics(); });
    m_alarmsAction = menu->addAction(QStringLiteral("Alarms..."));
    m_alarmsAction->setObjectName(QStringLiteral("alarmSettings"));
    connect(m_alarmsAction, &QAction::triggered, this, [this] { editAlarms(); });
}

// Deleting through data() does nothing when a window is already gone, because it is then null.
StatisticsFeature::~StatisticsFeature() {
    // The windows refer to the statistics and the history, which end with this.
    delete m_window.data();
    delete m_notice.data();
}

StatisticsWindow* StatisticsFeature::statisticsWindow() const {
    return m_window.data();
}

AlarmNotice* StatisticsFeature::notice() const {
    return m_notice.data();
}

void StatisticsFeature::reading(const TMeterReading& reading) {
    m_watch.packet(reading);
}

void StatisticsFeature::setLinkOpen(bool open) {
    m_watch.setLinkOpen(open);
}

void StatisticsFeature::showStatistics() {
    if (!m_window) {
        m_window = new StatisticsWindow(m_statistics, m_watch.history(), m_env.zone, m_env.timers,
                                        m_owner);
        // Closing the window deletes it, and m_window then reads null.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        if (m_owner != nullptr) {
            const QRect frame = m_owner->frameGeometry();
            // Places the window 8 px to the right of the owner's frame, aligned with its top.
            m_window->move(frame.right() + 8, frame.top());
        }
    }
    m_window->show();
    m_window->raise();
}

void StatisticsFeature::editAlarms() {
    if (const auto settings = m_env.askSettings(m_owner, m_watch.settings()))
        setAlarmSettings(*settings);
}

void StatisticsFeature::setAlarmSettings(const AlarmSettings& settings) {
    m_watch.setSettings(settings);
}

QStringList StatisticsFeature::activeAlarmTexts() const {
    QStringList texts;
    for (const AlarmRecord& record : m_watch.history().records()) {
        if (!record.endUtcMs) texts << QString::fromStdString(alarmNoticeText(record, m_env.zone));
    }
    return texts;
}

void StatisticsFeature::alarmChanged(const AlarmEvent& event) {
    if (event.start) m_env.beep();
    const QStringList texts = activeAlarmTexts();
    // No notice is made until some alarm is active.
    if (!m_notice && texts.isEmpty()) return;
    if (!m_notice) m_notice = new AlarmNotice(m_owner);
    m_notice->showAlarms(texts);
}

bool StatisticsFeature::alarmActive() const {
    for (const AlarmRecord& record : m_watch.history().records()) {
        if (!record.endUtcMs) return true;
    }
    return false;
}

// Alarm texts are joined with "  |  ", with no leading separator when the statistics text is
// empty.
QString StatisticsFeature::statusText() const {
    QString text = statisticsStatusText(m_statistics.statistics());
    const QStringList alarms = activeAlarmTexts();
    for (const QString& alarm : alarms) {
        if (!text.isEmpty()) text += QStringLiteral("  |  ");
        text += alarm;
    }
    return text;
}
