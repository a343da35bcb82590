// The report's PDF file against the same pages painted through Qt's own PDF writer: rendered
// by poppler at 150 dpi they differ only where glyph edges are smoothed, and the text a reader
// extracts is the same.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "log/log_table.h"
#include "report/data_report.h"
#include "report/report_page_setup.h"
#include "report/report_pdf.h"
#include "report/summary_pages.h"
#include "report_test_app.h"
#include "stats/log_statistics.h"

namespace {

// The two files embed the same glyphs (Qt's writer as outlines it converted), so their edges
// differ a little where they are smoothed, most in the summary's small face. A text moved by
// a pixel of the PDF writer (an eighth of a pixel here) changes far more pixels than this.
constexpr int kLargestDifference = 128;
constexpr int kSmoothing = 16;            // a difference up to this is no difference
constexpr double kDifferingShare = 0.02;  // of the inked pixels

std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? out : std::string("failed: ") + command;
}

struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// A page rendered by poppler as a binary PGM.
std::optional<Gray> render(const std::string& pdf, int page, const std::string& prefix) {
    const std::string p = std::to_string(page);
    run("pdftoppm -r 150 -gray -singlefile -f " + p + " -l " + p + " '" + pdf + "' '" + prefix +
        "'");
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    Gray image;
    int maximum = 0;
    if (!(in >> magic >> image.width >> image.height >> maximum) || magic != "P5" || maximum != 255)
        return std::nullopt;
    in.get();
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return std::nullopt;
    return image;
}

LogRecord record(std::int32_t no, const char* time, const char* dcAc, const char* value,
                 const char* unit, const char* verdict) {
    LogRecord r;
    r.No = no;
    r.Time = time;
    r.DcAc = dcAc;
    r.Value = value;
    r.Unit = unit;
    r.Auto = verdict;
    return r;
}

class ReportPdfPages : public ::testing::Test {
protected:
    void SetUp() override { reportTestApp(); }

    // The pages as Qt's PDF writer paints them: the report's, then the summary's.
    void paint(const LogTable& table, const LogStatistics* statistics, const QString& file) {
        const DataReport1 report{ReportRows(table)};
        QPdfWriter writer(file);
        QPageLayout layout = reportPageLayout();
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF());
        writer.setPageLayout(layout);
        const PageFrame frame = pageFrame(writer.pageLayout());
        QPainter painter(&writer);
        const std::size_t pages = report.paginate(frame).pageCount();
        for (std::size_t page = 0; page < pages; ++page) {
            if (page > 0) writer.newPage();
            ASSERT_TRUE(report.drawPage(painter, frame, page));
        }
        if (!statistics) return;
        const SummaryPages summary(*statistics);
        for (std::size_t page = 0; page < summary.pageCount(frame); ++page) {
            if (pages > 0 || page > 0) writer.newPage();
            ASSERT_TRUE(summary.drawPage(painter, frame, page));
        }
    }

    void expectSamePages(const LogTable& table, const LogStatistics* statistics,
                         std::size_t pageCount) {
        const std::string written = m_dir.filePath(QStringLiteral("written.pdf")).toStdString();
        const std::string painted = m_dir.filePath(QStringLiteral("painted.pdf")).toStdString();
        const ReportPdfResult result =
            writeReportPdf(table, QString::fromStdString(written), statistics);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        paint(table, statistics, QString::fromStdString(painted));

        for (int page = 1; page <= static_cast<int>(pageCount); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const auto mine = render(written, page, m_dir.filePath("w").toStdString());
            const auto qts = render(painted, page, m_dir.filePath("p").toStdString());
            ASSERT_TRUE(mine && qts) << "poppler could not render the page";
            ASSERT_EQ(mine->width, qts->width);
            ASSERT_EQ(mine->height, qts->height);
            int largest = 0;
            std::size_t inked = 0;
            std::size_t differing = 0;
            for (std::size_t i = 0; i < qts->pixels.size(); ++i) {
                const int difference = std::abs(mine->pixels[i] - qts->pixels[i]);
                largest = std::max(largest, difference);
                differing += difference > kSmoothing;
                inked += qts->pixels[i] < 128;
            }
            EXPECT_GT(inked, 0u) << "the page shows something";
            EXPECT_LE(largest, kLargestDifference);
            EXPECT_LE(static_cast<double>(differing), kDifferingShare * static_cast<double>(inked))
                << differing << " of " << inked << " inked pixels differ";
        }
        EXPECT_EQ(run("pdfinfo '" + written + "' | sed -n 's/^Pages: *//p'"),
                  std::to_string(pageCount) + "\n");
        EXPECT_EQ(run("pdftotext -layout '" + written + "' -"),
                  run("pdftotext -layout '" + painted + "' -"));
    }

    QTemporaryDir m_dir;
};

TEST_F(ReportPdfPages, LookAndReadAsThePaintedOnesOverSeveralPages) {
    // Kerned neighbours (11, AV, Te, Fa), signs, code page letters of composite glyphs, the
    // meter's unit symbols, an empty field and texts of their own faces.
    const char* values[] = {"11.11", "-0.017", "OL", "1.4e-3", "AV", "777.7", "Te", "0"};
    const char* units[] = {"V", "k*", "#", "?", "mA", "M*", "Hz", "\xB5V"};
    const char* modes[] = {"DC", "AC", "Fa", "NULL", "", "\xE9t\xE9", "DC/AC", "\xB1"};
    LogTable table;
    for (std::int32_t no = 1; no <= 80; ++no) {
        const std::size_t k = static_cast<std::size_t>(no) % 8;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", no % 24, no * 7 % 60, no * 13 % 60);
        table.append(record(no * 1111, time, modes[k], values[(k + no / 8) % 8], units[k],
                            no % 5 ? "pass" : "Fail"));
    }
    expectSamePages(table, nullptr, 3);
}

TEST_F(ReportPdfPages, TheSummaryFollowsInItsOwnFacesAsPainted) {
    LogTable table;
    const char* units[] = {"V", "*", "#"};
    for (std::int32_t no = 1; no <= 12; ++no)
        table.append(record(no, "10:15:30", no % 4 ? "DC" : "AC",
                            std::to_string(no * 0.25).substr(0, 5).c_str(), units[no % 3], "pass"));
    LogStatistics statistics;
    computeStatistics(table, statistics);
    expectSamePages(table, &statistics, 2);
}

}  // namespace
