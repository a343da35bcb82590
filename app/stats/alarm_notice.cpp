/*
 * A tool window that lists the active alarm texts, one per line in a single label, and hides
 * itself when the list is empty.
 */
#include "app/stats/alarm_notice.h"

#include <QLabel>
#include <QVBoxLayout>

AlarmNotice::AlarmNotice(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("alarmNotice"));
    setWindowTitle(QStringLiteral("Alarm"));
    // Showing the notice does not take activation away from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("alarmText"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

void AlarmNotice::showAlarms(const QStringList& texts) {
    // The label is updated even when the notice is about to hide, so text() returns "" after an
    // empty list.
    m_label->setText(texts.join(QLatin1Char('\n')));
    if (texts.isEmpty()) {
        hide();
        return;
    }
    adjustSize();
    if (!isVisible()) show();
}

QString AlarmNotice::text() const {
    return m_label->text();
}
