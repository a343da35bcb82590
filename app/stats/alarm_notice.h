#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

/// The non-modal notice of the alarms that last: a small window beside its owner, one line
/// per alarm; it goes away by itself when the last alarm ends (or when closed). GUI thread only.
class AlarmNotice : public QWidget {
public:
    explicit AlarmNotice(QWidget* owner);

    /// The alarms that last, one text each; an empty list hides the notice.
    void showAlarms(const QStringList& texts);
    QString text() const;

private:
    QLabel* m_label;
};
