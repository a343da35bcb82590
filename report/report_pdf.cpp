#include "report/report_pdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <optional>

#include "report/data_report.h"
#include "report/report_page_setup.h"
#include "report/summary_pages.h"

namespace {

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
        if ((reportPages > 0 || page > 0) && !device.newPage()) return false;
        if (!summary.drawPage(painter, frame, page)) return false;
    }
    return painter.end();
}

}  // namespace

ReportPdfResult writeReportPdf(const LogTable& table, const QString& fileName,
                               const LogStatistics* summary) {
    ReportPdfResult result;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    const DataReport1 report{ReportRows(table)};
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("VXM-90"));
        writer.setTitle(QString::fromLatin1(kTitleText));
        // No margins on the device: the report draws its own from the paper's corner.
        QPageLayout page = reportPageLayout();
        page.setMinimumMargins(QMarginsF());
        page.setMargins(QMarginsF());
        writer.setPageLayout(page);
        const std::optional<SummaryPages> summaryPages =
            summary ? std::optional<SummaryPages>(*summary) : std::nullopt;
        if (!(summaryPages ? printWithSummary(report, *summaryPages, writer)
                           : printReport(report, writer))) {
            result.error = QStringLiteral("the report could not be drawn");
            file.cancelWriting();
            return result;
        }
        const PageFrame frame = pageFrame(writer.pageLayout());
        result.pages = report.paginate(frame).pageCount();
        if (summaryPages) result.pages += summaryPages->pageCount(frame);
    }
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}
