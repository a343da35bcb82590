#pragma once

#include <QDialog>

#include "stats/alarm_monitor.h"

class QCheckBox;
class QDoubleSpinBox;

/// The small dialog "Alarms": the limit alarm (Fail for at least N s, cleared after M s of
/// pass) and the no-data alarm (no packet for N s while connected), each with its check box.
/// GUI thread only.
class AlarmSettingsDialog : public QDialog {
public:
    AlarmSettingsDialog(const AlarmSettings& settings, QWidget* parent);

    /// What the dialog shows now.
    AlarmSettings settings() const;

    QCheckBox* limitBox() const { return m_limit; }
    QDoubleSpinBox* failSeconds() const { return m_failSeconds; }
    QDoubleSpinBox* clearSeconds() const { return m_clearSeconds; }
    QCheckBox* noDataBox() const { return m_noData; }
    QDoubleSpinBox* noDataSeconds() const { return m_noDataSeconds; }

private:
    QCheckBox* m_limit;
    QDoubleSpinBox* m_failSeconds;
    QDoubleSpinBox* m_clearSeconds;
    QCheckBox* m_noData;
    QDoubleSpinBox* m_noDataSeconds;
};
