/*
 * Writes the report, optionally followed by the summary, to a PDF file through QSaveFile, so the
 * target changes only on commit. It first tries the report's own PDF writer, driving a
 * ReportCanvas drawing callback. If that writer meets a font it cannot embed, the partial file is
 * cancelled and the same pages are painted again through QPdfWriter and a QPainter. Both paths use
 * a paper layout without margins, since the report draws its margins itself.
 */
#include "report/report_pdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <optional>

#include "report/data_report.h"
#include "report/pdf_document.h"
#include "report/report_page_setup.h"
#include "report/summary_pages.h"

namespace {

// The report's paper without margins on the device: the report draws its own from the
// paper's corner.
QPageLayout paperLayout() {
    QPageLayout page = reportPageLayout();
    // Minimum margins are lowered first, so the zero margins set next fall within the allowed
    // range.
    page.setMinimumMargins(QMarginsF());
    page.setMargins(QMarginsF());
    return page;
}

// The report's pages, then the summary's, all on one painter.
bool printWithSummary(const DataReport1& report, const SummaryPages& summary,
                      QPagedPaintDevice& device) {
    const PageFrame frame = pageFrame(device.pageLayout());
    const std::size_t reportPages = report.paginate(frame).pageCount();
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (std::size_t page = 0; page < reportPages; ++page) {
        if (page > 0 && !device.newPage()) return false;
        if (!report.drawPage(painter, frame, page)) return false;
    }
    for (std::size_t page = 0; page < summary.pageCount(frame); ++page) {
        // The first summary page needs a new page only after report pages; with none, it lands on
        // the painter's first page.
        if ((reportPages > 0 || page > 0) && !device.newPage()) return false;
        if (!summary.drawPage(painter, frame, page)) return false;
    }
    return painter.end();
}

// The same pages through Qt's PDF writer, for fonts the file's own writer cannot embed.
bool paintPdf(const DataReport1& report, const std::optional<SummaryPages>& summary,
              QSaveFile& file) {
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("VXM-90"));
    writer.setTitle(QString::fromLatin1(kTitleText));
    writer.setPageLayout(paperLayout());
    return summary ? printWithSummary(report, *summary, writer) : printReport(report, writer);
}

}  // namespace

ReportPdfResult writeReportPdf(const LogTable& table, const QString& fileName,
                               const LogStatistics* summary) {
    ReportPdfResult result;
    const DataReport1 report{ReportRows(table)};
    const std::optional<SummaryPages> summaryPages =
        summary ? std::optional<SummaryPages>(*summary) : std::nullopt;
    const QPageLayout layout = paperLayout();
    const PageFrame frame = pageFrame(layout);
    const std::size_t reportPages = report.paginate(frame).pageCount();
    const std::size_t pages = reportPages + (summaryPages ? summaryPages->pageCount(frame) : 0);
    // Pages are numbered through the report first and then the summary. With 3 report pages, page
    // 4 asks the summary for its page 1.
    const auto draw = [&](ReportCanvas& canvas, std::size_t page) {
        return page < reportPages ? report.drawPage(canvas, frame, page)
                                  : summaryPages->drawPage(canvas, frame, page - reportPages);
    };

    // At most two passes: the own writer first, and Qt's writer only after FontNotEmbeddable. Each
    // pass opens a fresh QSaveFile on the same name.
    for (const bool ownWriter : {true, false}) {
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            result.error = file.errorString();
            return result;
        }
        PdfDocumentOutcome outcome = PdfDocumentOutcome::Written;
        if (ownWriter) {
            outcome = writePdfDocument(file, layout, pages, draw, QString::fromLatin1(kTitleText),
                                       QStringLiteral("VXM-90"));
            if (outcome == PdfDocumentOutcome::FontNotEmbeddable) {
                // Drops the partial temporary file, so the second pass starts with the target
                // untouched.
                file.cancelWriting();
                continue;
            }
        } else if (!paintPdf(report, summaryPages, file)) {
            outcome = PdfDocumentOutcome::NotDrawn;
        }
        if (outcome == PdfDocumentOutcome::NotDrawn) {
            result.error = QStringLiteral("the report could not be drawn");
            file.cancelWriting();
            return result;
        }
        // A write error and a failed commit both report the file's error string.
        if (outcome == PdfDocumentOutcome::NotWritten || !file.commit()) {
            result.error = file.errorString();
            file.cancelWriting();
            return result;
        }
        // Leaves after the first committed pass, so Qt's writer runs only when the own writer gave
        // way.
        break;
    }
    result.pages = pages;
    result.ok = true;
    return result;
}
