/*
 * Prints a report one sheet per timer tick. start chooses the path (a PdfPrintFile when the
 * printer writes PDF to a named file, otherwise a QPainter on the printer) and starts a
 * zero-interval timer whose callback is printNextSheet. Each tick checks the cancel flag and the
 * rows before drawing the plan's next sheet, then counts the sheet and reports progress. finish
 * ends a run: it stops the timer, settles the file or the painter, and calls the finished handler.
 */
#include "report/print_job.h"

#include <QPrinter>

#include "report/pdf_print_file.h"
#include "timing/timers.h"

namespace {

// A PDF format with no file name falls to the painter path, like any real printer.
bool printsToFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

}  // namespace

PrintJob::PrintJob(const DataReport1& report, QPrinter& printer, const PageFrame& frame,
                   const PrintPlan& plan, Timers& timers, Events events)
    : m_report(report),
      m_printer(printer),
      m_frame(frame),
      m_plan(plan),
      m_events(std::move(events)),
      m_timer(timers.create([this] { printNextSheet(); })) {
    m_timer->setInterval(0);
}

PrintJob::~PrintJob() {
    // A job still running when its window goes keeps what it printed.
    if (m_running) {
        m_timer->stop();
        // Commits only when at least one sheet went in, so a run stopped before its first sheet
        // leaves no file.
        if (m_file && m_done > 0) m_file->commit();
        m_file.reset();
        if (m_painter.isActive()) m_painter.end();
    }
}

bool PrintJob::start() {
    if (m_running) return false;
    if (printsToFile(m_printer)) {
        auto file = std::make_unique<PdfPrintFile>(
            m_printer.outputFileName(), m_printer.pageLayout(), m_printer.docName(),
            m_printer.creator().isEmpty() ? QStringLiteral("VXM-90") : m_printer.creator(),
            [this](ReportCanvas& canvas, std::size_t page) {
                return m_report.drawPage(canvas, m_frame, page);
            });
        if (!file->open()) return false;
        m_file = std::move(file);
    } else {
        m_file.reset();
        if (!m_painter.begin(&m_printer)) return false;
    }
    m_running = true;
    m_cancelled = false;
    m_done = 0;
    m_timer->start();
    return true;
}

void PrintJob::cancel() {
    // Only sets a flag, and only while running. The next tick acts on it, so a cancel before start
    // or after the end has no effect.
    m_cancelled = m_running;
}

void PrintJob::printNextSheet() {
    if (!m_running) return;
    if (m_cancelled) {
        finish(PrintOutcome::Cancelled);
        return;
    }
    if (!m_report.rows().intact()) {
        // Only the painter path aborts the printer; finish discards a file instead.
        if (!m_file) m_printer.abort();
        finish(PrintOutcome::RowsGone);
        return;
    }
    // m_done doubles as the sheet index, and the plan maps each sheet to a report page.
    if (!printSheet(m_plan.pageOfSheet(m_done))) {
        finish(PrintOutcome::Failed);
        return;
    }
    ++m_done;
    if (m_events.progress) m_events.progress(m_done, m_plan.sheetCount());
    if (m_done == m_plan.sheetCount()) finish(PrintOutcome::Printed);
}

bool PrintJob::printSheet(std::size_t page) {
    if (m_file) return m_file->addSheet(page);
    // Every sheet after the first needs a new page, because begin() already opened the first one.
    if (m_done > 0 && !m_printer.newPage()) return false;
    return m_report.drawPage(m_painter, m_frame, page);
}

void PrintJob::finish(PrintOutcome outcome) {
    m_running = false;
    m_timer->stop();
    if (m_file) {
        // Only a whole run makes the file; any other end leaves nothing at its name.
        if (outcome == PrintOutcome::Printed && !m_file->commit()) outcome = PrintOutcome::Failed;
        m_file->discard();
    } else {
        if (m_painter.isActive()) m_painter.end();
        // A run that drew every sheet still counts as failed if the printer reports an error after
        // end().
        if (outcome == PrintOutcome::Printed && m_printer.printerState() == QPrinter::Error) {
            outcome = PrintOutcome::Failed;
        }
    }
    // A copy: the owner may drop its handlers from inside.
    const auto finished = m_events.finished;
    if (finished) finished(outcome);
}
