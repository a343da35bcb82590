/*
 * Builds the status bar from six plain-text labels, added left to right in construction order, and
 * updates a label only when its text changes. showTexts() compares the new texts and alarm flag
 * with those last shown, so a repeated call with equal inputs leaves labels and style sheets
 * untouched.
 */
#include "app/status/status_bar.h"

#include <QLabel>

namespace {

QLabel* section(QStatusBar* bar, const char* name, bool last) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    if (last) {
        // Takes what room is left and is cut there: the window keeps its width.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
    }
    // Stretch 1 on the last section gives it the leftover width; stretch 0 keeps the others at
    // their size hint.
    bar->addWidget(label, last ? 1 : 0);
    return label;
}

// An equal text returns early, so an unchanged refresh does no label work; an empty text hides its
// section so it takes no room.
void showText(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

LogStatusBar::LogStatusBar(QWidget* parent)
    : QStatusBar(parent),
      m_link(section(this, "statusLink", false)),
      m_traffic(section(this, "statusTraffic", false)),
      m_log(section(this, "statusLog", false)),
      m_unsaved(section(this, "statusUnsaved", false)),
      m_full(section(this, "statusFull", false)),
      m_statistics(section(this, "statusStatistics", true)) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);  // the window has a fixed size
    m_link->setToolTip(QStringLiteral("The connection and its device"));
    m_traffic->setToolTip(
        QStringLiteral("Packets received from the meter, and frames dropped as damaged"));
    m_log->setToolTip(QStringLiteral("Readings in the log, and the record limit"));
    m_unsaved->setToolTip(QStringLiteral("Readings not saved since the last save or load"));
    m_unsaved->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_full->setToolTip(QStringLiteral("Clear the log or choose a larger record limit"));
    m_full->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_statistics->setToolTip(QStringLiteral("Statistics of the current function, and alarms"));
    // These start hidden because their texts start empty, and showText returns early on an equal
    // empty text, so it would never hide them itself.
    for (QLabel* label : {m_unsaved, m_full, m_statistics})
        label->setVisible(false);
}

void LogStatusBar::showTexts(const StatusTexts& texts, const QString& statistics, bool alarm) {
    // m_first lets the first call through even when the texts equal the default-constructed,
    // all-empty m_shown.
    if (m_first || !(texts == m_shown)) {
        showText(m_link, texts.link);
        showText(m_traffic, texts.traffic);
        showText(m_log, texts.log);
        showText(m_unsaved, texts.unsaved);
        showText(m_full, texts.full);
        m_shown = texts;
    }
    // The statistics text is not part of StatusTexts, so it goes through showText's own compare on
    // every call.
    showText(m_statistics, statistics);
    // The style sheet is set only on the first call or when the alarm flag flips.
    if (m_first || alarm != m_alarm) {
        m_statistics->setStyleSheet(alarm ? QStringLiteral("color: #b00000; font-weight: bold")
                                          : QString());
        m_alarm = alarm;
    }
    m_first = false;
}

QString LogStatusBar::statisticsText() const {
    return m_statistics->text();
}
