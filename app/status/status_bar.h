#pragma once

#include <QStatusBar>

#include "app/status/status_texts.h"

class QLabel;

/// The window's status bar: the link and its traffic, the log's fill and limit, the unsaved
/// marker, the full log's notice and the statistics' short form (red while an alarm lasts).
/// The window calls showTexts() from its regular tick, never per packet; a label is only touched
/// when its text changes, so an unchanged refresh costs a few string compares.
class LogStatusBar : public QStatusBar {
public:
    explicit LogStatusBar(QWidget* parent = nullptr);

    void showTexts(const StatusTexts& texts, const QString& statistics, bool alarm);

    const StatusTexts& shown() const { return m_shown; }
    QString statisticsText() const;
    bool alarmShown() const { return m_alarm; }

private:
    StatusTexts m_shown;
    bool m_alarm = false;
    bool m_first = true;
    QLabel* m_link;
    QLabel* m_traffic;
    QLabel* m_log;
    QLabel* m_unsaved;
    QLabel* m_full;
    QLabel* m_statistics;
};
