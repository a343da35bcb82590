/*
 * Shows the report's pages in a window with zoom, page navigation, printer setup and print
 * commands, and runs print jobs from it. layOut takes the page frame from the ReportPrinter,
 * paginates the report, and hands the page count and paper size to the PageView, whose callbacks
 * draw pages and refresh the state. showState recomputes every label and every action's enabled
 * and checked state from the page count, current page, zoom mode and running job, so each command
 * calls it after changing any of these. Once the rows are found not intact, m_rowsGone hides all
 * pages.
 */
#include "report/report_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "report/page_view.h"
#include "report/print_job.h"
#include "report/report_dialogs.h"
#include "report/report_printer.h"
#include "ui/window_icons.h"

namespace {

const QString kNoRecordsText = QStringLiteral("The log holds no records: the report has no pages.");
const QString kRowsGoneText = QStringLiteral(
    "The log was cleared or replaced after these pages were prepared: close the preview and "
    "print again.");

// Singular only for exactly 1; 0 gives "0 pages".
QString pages(std::size_t n) {
    return n == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(n);
}

QString destinationOf(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
}

}  // namespace

ReportPreview::ReportPreview(ReportRows rows, ReportPrinter& printer, ReportDialogs& dialogs,
                             Timers& timers, ErrorReporter reportError, QWidget* owner)
    : QWidget(owner, Qt::Window),
      m_report(rows),
      m_printer(printer),
      m_dialogs(dialogs),
      m_timers(timers),
      m_reportError(std::move(reportError)) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // The program ends with its main window, whether or not a preview is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The view draws through the report with the current m_frame, so a changed layout reaches it
    // only once layOut updates the frame.
    m_view =
        new PageView([this](QPainter& painter,
                            std::size_t page) { return m_report.drawPage(painter, m_frame, page); },
                     this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setOnCurrentPageChanged([this] { showState(); });
    // A page the view cannot draw may mean the rows went away, and checkRows decides.
    m_view->setOnPageUnavailable([this] { checkRows(); });
    buildToolBar();

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_preparation = new QLabel(status);
    m_preparation->setObjectName(QStringLiteral("preparation"));
    m_messageLabel = new QLabel(status);
    m_messageLabel->setObjectName(QStringLiteral("message"));
    m_page = new QLabel(status);
    m_page->setObjectName(QStringLiteral("pageNumber"));
    status->addWidget(m_preparation);
    status->addWidget(m_messageLabel, 1);
    status->addPermanentWidget(m_page);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolBar);
    column->addWidget(m_view, 1);
    column->addWidget(status);

    // Starts at 760x980 but no larger than the primary screen's free area minus 40x60. A 1280x800
    // area gives 760x740.
    QSize size(760, 980);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    }
    resize(size);

    // layOut must run after the view and the toolbar exist, because showState touches both.
    layOut();
    zoomToFit();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("previewToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action gets an object name so that action() can find it later; showState relies on
    // these names.
    const auto add = [this](const char* name, const QString& text, const QString& tip,
                            void (ReportPreview::*command)()) {
        QAction* action = m_toolBar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    // The exclusive group keeps one zoom checked, and showState re-checks it from the view's
    // actual mode.
    auto* zooms = new QActionGroup(this);
    for (QAction* zoom : {add("zoomFit", QStringLiteral("Fit"), QStringLiteral("Zoom to fit"),
                              &ReportPreview::zoomToFit),
                          add("zoom100", QStringLiteral("100%"), QStringLiteral("Zoom to 100%"),
                              &ReportPreview::zoomTo100),
                          add("zoomWidth", QStringLiteral("Width"), QStringLiteral("Zoom to width"),
                              &ReportPreview::zoomToWidth)}) {
        zoom->setCheckable(true);
        zooms->addAction(zoom);
    }
    m_toolBar->addSeparator();
    add("firstPage", QStringLiteral("|<"), QStringLiteral("First page"), &ReportPreview::firstPage);
    add("previousPage", QStringLiteral("<"), QStringLiteral("Previous page"),
        &ReportPreview::previousPage);
    add("nextPage", QStringLiteral(">"), QStringLiteral("Next page"), &ReportPreview::nextPage);
    add("lastPage", QStringLiteral(">|"), QStringLiteral("Last page"), &ReportPreview::lastPage);
    m_toolBar->addSeparator();
    add("printerSetup", QStringLiteral("Printer setup"),
        QStringLiteral("Choose the printer, orientation, copies and pages"),
        &ReportPreview::printerSetup);
    QAction* print =
        add("print", QStringLiteral("Print"), QStringLiteral("Print"), &ReportPreview::print);
    print->setIcon(window_icons::print());
    print->setShortcut(QKeySequence::Print);
    m_toolBar->addSeparator();
    QAction* close = m_toolBar->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("close"));
    close->setShortcut(Qt::Key_Escape);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

QAction* ReportPreview::action(const char* name) const {
    return m_toolBar->findChild<QAction*>(QString::fromLatin1(name));
}

void ReportPreview::setOnClosed(std::function<void()> callback) {
    m_onClosed = std::move(callback);
}

void ReportPreview::layOut() {
    m_frame = m_printer.pageFrame();
    m_pageCount = m_report.paginate(m_frame).pageCount();
    // The frame's paper sizes are divided by 100 for the view, so 21000 becomes 210.
    m_view->setPaper(QSizeF(m_frame.paperWidth / 100.0, m_frame.paperHeight / 100.0));
    // Once the rows are gone, the count stays 0 even after a new layout.
    m_view->setPageCount(m_rowsGone ? 0 : m_pageCount);
    m_view->setMessage(m_rowsGone ? kRowsGoneText
                                  : (m_pageCount == 0 ? kNoRecordsText : QString()));
    showState();
}

void ReportPreview::checkRows() {
    // Acts at most once, because m_rowsGone short-circuits every later call.
    if (m_rowsGone || m_report.rows().intact()) return;
    // A print run finds out itself before its next sheet.
    m_rowsGone = true;
    m_view->setPageCount(0);
    m_view->setMessage(kRowsGoneText);
    m_message = QStringLiteral("The log was cleared or replaced.");
    showState();
}

void ReportPreview::showState() {
    const std::size_t pages = m_rowsGone ? 0 : m_pageCount;
    const std::size_t current = m_view->currentPage();
    // The figure is fixed at 100%, since layOut paginates before anything is shown.
    m_preparation->setText(QStringLiteral("Preparing pages: 100%"));
    m_page->setText(pages == 0 ? QStringLiteral("No pages")
                               : QStringLiteral("Page %1 of %2").arg(current + 1).arg(pages));
    m_messageLabel->setText(m_message);
    const bool busy = printing();
    action("firstPage")->setEnabled(pages > 0 && current > 0);
    action("previousPage")->setEnabled(pages > 0 && current > 0);
    // Next and last need current + 1 < pages. With 3 pages, current 1 enables them and current 2
    // does not.
    action("nextPage")->setEnabled(current + 1 < pages);
    action("lastPage")->setEnabled(current + 1 < pages);
    // Setup and print stay off while a job runs, because the job uses the same QPrinter.
    action("printerSetup")->setEnabled(!busy);
    action("print")->setEnabled(!busy && pages > 0);
    action("zoomFit")->setChecked(m_view->zoomMode() == ZoomMode::Fit);
    action("zoom100")->setChecked(m_view->zoomMode() == ZoomMode::Actual);
    action("zoomWidth")->setChecked(m_view->zoomMode() == ZoomMode::Width);
}

void ReportPreview::zoomToFit() {
    m_view->setZoomMode(ZoomMode::Fit);
    showState();
}

void ReportPreview::zoomTo100() {
    m_view->setZoomMode(ZoomMode::Actual);
    showState();
}

void ReportPreview::zoomToWidth() {
    m_view->setZoomMode(ZoomMode::Width);
    showState();
}

void ReportPreview::firstPage() {
    m_view->setCurrentPage(0);
}

void ReportPreview::previousPage() {
    if (m_view->currentPage() > 0) m_view->setCurrentPage(m_view->currentPage() - 1);
}

void ReportPreview::nextPage() {
    // The bound is not checked here; showState disables this action on the last page.
    m_view->setCurrentPage(m_view->currentPage() + 1);
}

void ReportPreview::lastPage() {
    // Guarded so that an empty view is never asked for page count minus one.
    if (m_view->pageCount() > 0) m_view->setCurrentPage(m_view->pageCount() - 1);
}

void ReportPreview::printerSetup() {
    askPrinterSetup(QStringLiteral("OK"));
}

void ReportPreview::askPrinterSetup(const QString& acceptText) {
    if (printing()) return;
    // The dialog needs an int of at least 1: 0 pages becomes 1, and counts above INT_MAX are
    // capped.
    const int pages = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(m_pageCount, 1),
                                                             std::numeric_limits<int>::max()));
    if (!m_dialogs.printSetup(this, m_printer.printer(), pages, acceptText)) return;
    // Only an accepted dialog changes anything. keepReportPage runs first, then layOut repaginates
    // with the printer's new frame.
    m_printer.keepReportPage();
    layOut();
}

void ReportPreview::print() {
    // Checking first catches a cleared log before a job starts, not only at the job's first sheet.
    checkRows();
    if (printing() || m_rowsGone || m_pageCount == 0) return;
    if (!m_printer.hasDestination()) {
        askPrinterSetup(QStringLiteral("&Print"));  // printing follows
        // Checked again after the dialog: the user may have cancelled it, and the new layout may
        // leave no pages.
        if (!m_printer.hasDestination() || m_pageCount == 0) return;
    }
    // The plan is built from the page count after any setup, so it matches the current pagination.
    const PrintPlan plan = m_printer.plan(m_pageCount);
    PrintJob::Events events;
    events.progress = [this](std::size_t done, std::size_t total) {
        if (m_progress) m_progress->setProgress(done, total);
        m_message = QStringLiteral("Printing: page %1 of %2").arg(done).arg(total);
        showState();
    };
    events.finished = [this](PrintOutcome outcome) { printFinished(outcome); };
    m_job = std::make_unique<PrintJob>(m_report, m_printer.printer(), m_frame, plan, m_timers,
                                       std::move(events));
    // A job that fails to start never calls finished, so it is dropped here and the error reported
    // at once.
    if (!m_job->start()) {
        m_job.reset();
        m_reportError(QStringLiteral("Printing could not start on %1")
                          .arg(destinationOf(m_printer.printer())));
        return;
    }
    m_message = QStringLiteral("Printing: page 0 of %1").arg(plan.sheetCount());
    // The progress window exists only after a successful start, and its cancel reaches the job
    // only while one exists.
    m_progress = m_dialogs.printProgress(this, [this] {
        if (m_job) m_job->cancel();
    });
    // Shows 0 of the total before the first sheet prints on the next loop turn.
    if (m_progress) m_progress->setProgress(0, plan.sheetCount());
    showState();
}

void ReportPreview::printFinished(PrintOutcome outcome) {
    // The progress window closes first; the job is kept so sheetsDone and writesFile can still be
    // read.
    m_progress.reset();
    const std::size_t done = m_job ? m_job->sheetsDone() : 0;
    switch (outcome) {
        case PrintOutcome::Printed:
            m_message = QStringLiteral("Printed %1.").arg(pages(done));
            break;
        case PrintOutcome::Cancelled: {
            // A file cut short is no report: the job never puts it in place.
            m_message = m_job && m_job->writesFile()
                            ? QStringLiteral("Printing cancelled after %1; %2 was not written.")
                                  .arg(pages(done), m_printer.printer().outputFileName())
                            : QStringLiteral("Printing cancelled after %1.").arg(pages(done));
            break;
        }
        case PrintOutcome::RowsGone:
            // checkRows marks the preview, so its pages disappear too.
            checkRows();
            m_message = QStringLiteral("Printing stopped: the log was cleared or replaced.");
            break;
        case PrintOutcome::Failed:
            m_message = QStringLiteral("Printing failed.");
            // A failure also goes to the error reporter, naming the printer or the file.
            m_reportError(
                QStringLiteral("Printing failed on %1").arg(destinationOf(m_printer.printer())));
            break;
    }
    showState();
}

bool ReportPreview::printing() const {
    return m_job && m_job->running();
}

std::size_t ReportPreview::pageCount() const {
    return m_rowsGone ? 0 : m_pageCount;
}

std::size_t ReportPreview::currentPage() const {
    return m_view->currentPage();
}

QString ReportPreview::preparationText() const {
    return m_preparation->text();
}

QString ReportPreview::pageText() const {
    return m_page->text();
}

QString ReportPreview::messageText() const {
    return m_messageLabel->text();
}

void ReportPreview::closeEvent(QCloseEvent* event) {
    // A run still going stops here; what it printed stands.
    m_job.reset();
    m_progress.reset();
    QWidget::closeEvent(event);
    // Copied before the call, so the callback may reset m_onClosed.
    const auto closed = m_onClosed;
    if (closed) closed();
}
