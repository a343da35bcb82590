// The window's command and event handlers.
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/chart/chart_commands.h"
#include "app/chart/chart_view.h"
#include "app/grid/file_commands.h"
#include "app/grid/log_grid_model.h"
#include "app/grid/log_grid_view.h"
#include "app/grid/log_panel.h"
#include "app/lcd/lcd_panel_widget.h"
#include "app/lcd/link_lamp_widget.h"
#include "app/limits/limits_panel.h"
#include "app/shell/main_window.h"

#include "app/common/dialogs.h"
#include "app/shell/recovery_journal.h"
#include "app/stats/statistics_feature.h"
#include "app/status/status_bar.h"
#include "app/status/status_texts.h"
#include "decode/frame_assembler.h"
#include "decode/meter_decoder.h"
#include "log/chart_pager.h"
#include "report/report_preview.h"
#include "report/report_printer.h"
#include "ui/ansi_text.h"
#include "ui/dimming.h"
#include "ui/error_report.h"

// Asks the journal to offer back readings left by earlier runs; when it restores some, it gives
// the highest reading number among them and the log numbers new readings after it. The status bar
// is refreshed either way, so restored readings show in its counts at once.
void TFCOMM::offerLeftoverJournals() {
    // New readings are numbered after the restored ones, never again from 1.
    if (const auto highestNo = m_recoveryJournal->offerLeftovers())
        m_session->log().continueNumberingAfter(*highestNo);
    refreshStatus();
}

// Meant for the clean end only: when Quit leaves readings unsaved, mayQuit calls keepForQuit
// instead, so the journal stays.
void TFCOMM::finishJournal() {
    m_recoveryJournal->finish();
}

// With nothing unsaved, Quit asks a plain yes/no question. Otherwise mayQuit asks the three-way
// question instead, so the user is never asked twice.
void TFCOMM::BitBtn1Click() {
    const QString question = QStringLiteral("Are you sure that you want to quit this application?");
    if (m_session->cds1().unsavedReadings() == 0) {
        if (m_env.dialogs.confirm(this, QStringLiteral("Information"), question))
            m_env.quitApplication();
        return;
    }
    if (mayQuit()) m_env.quitApplication();
}

// Returns true at once when nothing is unsaved, so closing an empty or saved log asks nothing. For
// example, 12 unsaved readings give the line "12 readings have not been saved." under the
// question.
bool TFCOMM::mayQuit() {
    const std::size_t unsaved = m_session->cds1().unsavedReadings();
    if (unsaved == 0) return true;
    const QString text = QStringLiteral(
                             "Are you sure that you want to quit this application?\n\n"
                             "%1 readings have not been saved.")
                             .arg(unsaved);
    switch (m_env.dialogs.askUnsaved(this, QStringLiteral("Information"), text,
                                     QStringLiteral("&Quit"))) {
        case UnsavedAnswer::Save:
            // The save runs to its end here, and the count is read again afterwards to decide.
            saveasClick();
            // A cancelled or failed save leaves them unsaved: the window stays.
            return m_session->cds1().unsavedReadings() == 0;
        case UnsavedAnswer::Discard:
            // Left behind on purpose, yet not destroyed: the journal stays as a kept file.
            m_recoveryJournal->keepForQuit();
            return true;
        case UnsavedAnswer::Cancel:
            break;
    }
    // Cancel, or any other answer, keeps the window open.
    return false;
}

// The close button takes the same path as Quit; an ignored event leaves the window open.
void TFCOMM::closeEvent(QCloseEvent* event) {
    if (mayQuit()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// The log is cleared only after the user confirms. After that the progress bar, chart page and
// Timer3 follow the emptied log, and the status refresh re-arms the full-log notice.
void TFCOMM::RecordNewClick() {
    if (!m_env.dialogs.confirm(
            this, QStringLiteral("Information"),
            QStringLiteral("Are you sure that you want to clear all logged data?"))) {
        return;
    }
    m_session->log().RecordNewClick();
    showLogState();
    refreshStatus();
}

void TFCOMM::saveasClick() {
    m_fileCommands->saveasClick();
}

void TFCOMM::SpeedButton2Click() {
    m_fileCommands->SpeedButton2Click();
}

// m_reportPreview is a QPointer, so it turns null by itself once the preview, deleted on close, is
// destroyed. The printer is made on the first Print and reused, so its choices last for the run.
void TFCOMM::BtPrintClick() {
    // One preview at a time; a further Print while it is open only repaints the window.
    if (m_reportPreview != nullptr) {
        update();
        return;
    }
    // The pages are those of the records logged up to now; the log goes on behind the preview.
    if (!m_reportPrinter) m_reportPrinter = std::make_unique<ReportPrinter>();
    auto* preview = new ReportPreview(
        ReportRows(m_session->cds1()), *m_reportPrinter, m_env.reportDialogs, m_env.timers,
        [this](const QString& message) { reportError(message); }, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setOnClosed([this] { reportPreviewClosed(); });
    // Emptying or reloading the log resets the grid's model: the preview's rows are gone then.
    connect(m_gridModel, &QAbstractItemModel::modelReset, preview, &ReportPreview::checkRows);
    m_reportPreview = preview;
    preview->show();
}

ReportPreview* TFCOMM::reportPreview() const {
    return m_reportPreview.data();
}

// Puts the grid's current row on the last record: with 40 rows it becomes row 39.
void TFCOMM::reportPreviewClosed() {
    m_reportPreview = nullptr;
    // As after preparing the pages by walking the table: the last record is the current one.
    m_DBGrid1->setCurrentRow(m_gridModel->rowCount() - 1);
    update();
}

// The links are ticked first, so the lamp, the statistics' link state and the status bar all see
// the state after the tick.
void TFCOMM::ConTimerTimer() {
    m_links->tick();
    m_linkLamp->setPanelState(m_session->decoder().panel());
    m_statistics->setLinkOpen(m_links->connectedLink() != nullptr);
    refreshStatus();
}

// Does nothing while the status bar does not exist yet.
void TFCOMM::refreshStatus() {
    if (m_statusBar == nullptr) return;
    const ReadingLog& log = m_session->log();
    StatusFacts facts;
    MeterLink* const link = m_links->connectedLink();
    if (link != nullptr && link == m_links->serial()) {
        facts.link = StatusFacts::Link::Serial;
        // The port number is zero-based, so port 0 shows as COM 1.
        facts.comPort = static_cast<int>(m_links->serial()->port()) + 1;
    } else if (link != nullptr) {
        facts.link = StatusFacts::Link::Usb;
    }
    if (link != nullptr) facts.device = link->deviceName();
    const FrameStats& frames = m_session->frames().stats();
    facts.packets = frames.accepted;
    // Dropped counts both rejected frames and overflow resets: 3 failed checks and 2 resets show
    // 5.
    facts.dropped = frames.failedCheck + frames.overflowResets;
    facts.logged = m_session->cds1().rowCount();
    facts.limit = log.RecordLimit();
    facts.limitless = log.checkedLimit() == RecordLimitChoice::limitess;
    facts.unsaved = m_session->cds1().unsavedReadings();
    facts.full = log.full();
    m_statusBar->showTexts(statusTexts(facts), m_statistics->statusText(),
                           m_statistics->alarmActive());
    // Any moment the log is not full re-arms the notice, so a clear or a larger limit lets the
    // next fill be told again.
    if (!facts.full) {
        m_fullTold = false;
    } else if (!m_fullTold) {
        // Told once: an overnight run that ends at the limit must not end in silence.
        m_fullTold = true;
        m_env.dialogs.information(
            this, QStringLiteral("The log is full (%1 readings): logging has stopped.")
                      .arg(log.LoggedCount()));
    }
}

// After the session's timed step, showLogState updates the bar and chart page and re-syncs Timer3
// with whatever the step changed.
void TFCOMM::Timer3Timer() {
    m_session->Timer3Timer();
    showLogState();
}

void TFCOMM::reportError(const QString& message) {
    // The text is punctuated before it goes to the application's error dialog.
    m_env.dialogs.applicationError(punctuateErrorText(message));
}

void TFCOMM::restartSeries() {
    // Does nothing until the chart commands exist.
    if (m_chartCommands != nullptr) m_chartCommands->applyFillChoice();
}

void TFCOMM::setLeftAxisRange(double minimum, double maximum) {
    m_Chtshow->setLeftRange(minimum, maximum);
}

void TFCOMM::linkEvent(const LinkEvent& event) {
    // What stays on show after the link ended is the last reading, not a live one.
    if (event.kind == LinkEventKind::Closed || event.kind == LinkEventKind::Lost)
        showReadingStale(true);
    refreshStatus();
}

void TFCOMM::showReadingStale(bool stale) {
    m_readingStale = stale;
    // The LCD, the measured value, the verdict and the shape are dimmed or restored together.
    for (QWidget* shown :
         {static_cast<QWidget*>(m_Panel1), static_cast<QWidget*>(m_Panel4->T1VALUE()),
          static_cast<QWidget*>(m_Panel4->judge()), static_cast<QWidget*>(m_Panel4->Shape1())})
        setDimmed(shown, stale);
}

void TFCOMM::ReadingDecoded(const TMeterReading& reading, double) {
    // The axis maximum is not used here. The first packet after a link ended makes the display
    // live again.
    if (m_readingStale) showReadingStale(false);  // a packet: live again
    // The session has logged the reading already.
    const LcdPanelState& panel = m_session->decoder().panel();
    m_Panel1->setPanelState(panel);
    m_linkLamp->setPanelState(panel);
    m_Panel4->showReading(reading.ValueText);
    showLogState();
    m_statistics->reading(reading);
}

void TFCOMM::selectRecordLimit(RecordLimitChoice choice) {
    m_session->log().selectRecordLimit(choice);
    for (QAction* action : m_recordLimits->actions()) {
        // The log decides which choice holds: the checked action follows checkedLimit, so a choice
        // the log does not take leaves the earlier one checked.
        action->setChecked(action == recordLimitAction(m_session->log().checkedLimit()));
    }
    refreshStatus();
}

void TFCOMM::RecordSITimeChange() {
    QLineEdit* edit = m_Panel2->RecordSITime();
    const QString shown =
        ansiToQString(m_session->log().RecordSITimeChange(qStringToAnsi(edit->text())));
    if (shown != edit->text()) edit->setText(shown);
    syncTimer3();
}

void TFCOMM::showLogState() {
    const ReadingLog& log = m_session->log();
    // The range and value are set only when they change.
    if (m_PBar2->maximum() != log.PBar2Max()) m_PBar2->setRange(0, log.PBar2Max());
    if (m_PBar2->value() != log.PBar2Position()) m_PBar2->setValue(log.PBar2Position());
    m_chartCommands->showCurrentPage();
    syncTimer3();
}

void TFCOMM::syncTimer3() {
    const ReadingLog& log = m_session->log();
    const int interval = static_cast<int>(log.Timer3Interval());
    // The interval is set before the start below, so a start uses the new interval.
    if (m_Timer3->interval() != interval) m_Timer3->setInterval(interval);  // restarts if running
    if (log.Timer3Enabled() && !m_Timer3->isActive()) m_Timer3->start();
    if (!log.Timer3Enabled() && m_Timer3->isActive()) m_Timer3->stop();
}
