/*
 * Turns log statistics into a table of text laid out over as many printed pages as its lines need.
 * The constructor converts the headings and rows to QString once. pageCount and drawPage both take
 * their split from linesPerPage of the frame they are given, so both must get the same frame for
 * the pages to agree. The QPainter overload wraps the painter in a PainterCanvas and draws through
 * the canvas overload.
 */
#include "report/summary_pages.h"

#include <QFont>

#include <algorithm>

#include "report/painter_canvas.h"
#include "stats/statistics_text.h"

namespace {

constexpr Hmm kTitleBand = 1500;
constexpr Hmm kLineHeight = 450;
constexpr double kPointSize = 6.5;
constexpr Hmm kColumnGap = 150;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SummaryPages::SummaryPages(const LogStatistics& statistics) {
    for (const std::string& heading : statisticsHeadings())
        m_headings.push_back(utf8(heading));
    for (const auto& cells : statisticsRows(statistics)) {
        std::vector<QString> row;
        for (const std::string& cell : cells)
            row.push_back(utf8(cell));
        m_rows.push_back(std::move(row));
    }
}

std::size_t SummaryPages::linesPerPage(const PageFrame& frame) {
    // One line height is held back for the headings. Example: a printable height of 27000 leaves
    // 25050, room for 55 lines. A frame too short for any line still gives 1, so pageCount never
    // divides by zero.
    const Hmm room = frame.printableHeight() - kTitleBand - kLineHeight;
    return static_cast<std::size_t>(std::max<Hmm>(room / kLineHeight, 1));
}

std::size_t SummaryPages::pageCount(const PageFrame& frame) const {
    const std::size_t perPage = linesPerPage(frame);
    // Rounds up, so 120 rows at 55 per page give 3 pages. With no rows there is still one page,
    // carrying the title and headings.
    return std::max<std::size_t>(1, (m_rows.size() + perPage - 1) / perPage);
}

bool SummaryPages::drawPage(QPainter& painter, const PageFrame& frame, std::size_t page) const {
    PainterCanvas canvas(painter);
    return drawPage(canvas, frame, page);
}

bool SummaryPages::drawPage(ReportCanvas& canvas, const PageFrame& frame, std::size_t page) const {
    if (page >= pageCount(frame)) return false;
    // Dividing the dpi by 2540 turns frame units into device dots on each axis.
    const double perHmmX = canvas.dpiX() / 2540.0;
    const double perHmmY = canvas.dpiY() / 2540.0;
    QFont title(QStringLiteral("Arial"));
    title.setPointSizeF(12.0);
    title.setBold(true);
    canvas.setFace(title, Qt::black);
    const double left = frame.margin * perHmmX;
    canvas.drawText(QPointF(left, (frame.margin + 800) * perHmmY), QStringLiteral("Statistics"));

    QFont face(QStringLiteral("Arial"));
    face.setPointSizeF(kPointSize);
    canvas.setFace(face, Qt::black);
    const double ascent = canvas.ascent();
    // Column widths from every line, so that the columns stand alike on every page.
    std::vector<double> widths(m_headings.size(), 0.0);
    // Cells beyond the number of headings get no width and are not drawn.
    const auto widen = [&](const std::vector<QString>& cells) {
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], canvas.advance(cells[c]));
    };
    widen(m_headings);
    for (const auto& row : m_rows)
        widen(row);
    const double gap = kColumnGap * perHmmX;
    const auto drawLine = [&](const std::vector<QString>& cells, Hmm top) {
        double x = left;
        // top counts from the top margin; adding the ascent turns the line's top into the baseline
        // that drawText expects.
        const double baseline = (frame.margin + top) * perHmmY + ascent;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            // Texts (what, function, unit) to the left, numbers to the right.
            const double at = c < 3 ? x : x + widths[c] - canvas.advance(cells[c]);
            canvas.drawText(QPointF(at, baseline), cells[c]);
            x += widths[c] + gap;
        }
    };
    drawLine(m_headings, kTitleBand);
    const std::size_t perPage = linesPerPage(frame);
    const std::size_t first = page * perPage;
    const std::size_t last = std::min(m_rows.size(), first + perPage);
    for (std::size_t i = first; i < last; ++i)
        drawLine(m_rows[i], kTitleBand + static_cast<Hmm>(i - first + 1) * kLineHeight);
    return true;
}
