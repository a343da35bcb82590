#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/stats/alarm_watch.h"
#include "stats/table_statistics.h"

class AlarmNotice;
class Clock;
class LogTable;
class QAction;
class QMenuBar;
class QWidget;
class StatisticsWindow;
class TimeZone;
class Timers;
struct TMeterReading;

/// Statistics and alarms as the main window has them: the statistics that follow the log, the
/// alarm watch, the menu "Statistics" with "Statistics" (Ctrl+T, the Statistics window) and
/// "Alarms..." (the alarm settings), the notice and the beep at an alarm's start. The window
/// makes one, hands it each reading and the link's state, and asks it for the status bar's
/// text. GUI thread only.
class StatisticsFeature : public QObject {
public:
    /// Asks for new alarm settings (the dialog); std::nullopt when cancelled.
    using AskSettings =
        std::function<std::optional<AlarmSettings>(QWidget* owner, const AlarmSettings& now)>;

    struct Environment {
        LogTable& table;
        const Clock& clock;
        Timers& timers;
        const TimeZone& zone;
        /// The beep at an alarm's start; QApplication::beep when empty.
        std::function<void()> beep = {};
        /// The settings dialog; AlarmSettingsDialog when empty.
        AskSettings askSettings = {};
    };

    /// owner: the main window, parent of the windows this opens; menuBar: where the menu goes
    /// (nullptr: none). Everything in `environment` must outlive this.
    StatisticsFeature(Environment environment, QWidget* owner, QMenuBar* menuBar);
    ~StatisticsFeature() override;

    void reading(const TMeterReading& reading);
    void setLinkOpen(bool open);

    /// Shows the Statistics window (made at the first call) and raises it.
    void showStatistics();
    /// Asks for alarm settings and applies them.
    void editAlarms();
    void setAlarmSettings(const AlarmSettings& settings);

    /// The status bar's text: the short form of the current function's statistics, then the
    /// alarms that last.
    QString statusText() const;
    /// An alarm lasts.
    bool alarmActive() const;

    const TableStatistics& statistics() const { return m_statistics; }
    const AlarmWatch& alarms() const { return m_watch; }
    /// The Statistics window and the alarm notice once made (nullptr before, or once closed).
    StatisticsWindow* statisticsWindow() const;
    AlarmNotice* notice() const;
    QAction* statisticsAction() const { return m_statisticsAction; }
    QAction* alarmsAction() const { return m_alarmsAction; }

private:
    void alarmChanged(const AlarmEvent& event);
    QStringList activeAlarmTexts() const;

    Environment m_env;
    QWidget* m_owner;
    TableStatistics m_statistics;
    AlarmWatch m_watch;
    QPointer<StatisticsWindow> m_window;
    QPointer<AlarmNotice> m_notice;
    QAction* m_statisticsAction = nullptr;
    QAction* m_alarmsAction = nullptr;
};
