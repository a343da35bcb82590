/*
 * Turns the report's drawing calls into one page's PDF content stream. setFace() picks or makes a
 * face with its own shaper, and drawText() asks that shaper for glyph runs. Before each run it
 * writes only the state that changed: colour, font operator, and a relative move. beginPage() and
 * takePage() bracket a page and reset the written state, while faces and font operators persist
 * across pages. Positions are integers in 1/64 pixel, so moves between texts add up exactly.
 */
#include "report/pdf_page_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// A length in 1/64 pixel, written exactly.
void appendFixed(std::string& out, std::int64_t value) {
    static constexpr const char* kFractions[64] = {
        "",     ".015625", ".03125", ".046875", ".0625", ".078125", ".09375", ".109375",
        ".125", ".140625", ".15625", ".171875", ".1875", ".203125", ".21875", ".234375",
        ".25",  ".265625", ".28125", ".296875", ".3125", ".328125", ".34375", ".359375",
        ".375", ".390625", ".40625", ".421875", ".4375", ".453125", ".46875", ".484375",
        ".5",   ".515625", ".53125", ".546875", ".5625", ".578125", ".59375", ".609375",
        ".625", ".640625", ".65625", ".671875", ".6875", ".703125", ".71875", ".734375",
        ".75",  ".765625", ".78125", ".796875", ".8125", ".828125", ".84375", ".859375",
        ".875", ".890625", ".90625", ".921875", ".9375", ".953125", ".96875", ".984375"};
    // Example: -100 writes '-', then 100 / 64 = 1, then the table's entry for the remaining 36/64.
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value / 64).ptr;
    out.append(text, end);
    out.append(kFractions[value % 64]);
}

void appendNumber(std::string& out, double value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.6g", value);
    out.append(text, static_cast<std::size_t>(n));
}

// Example: 10.3 pixels become llround(659.2) = 659 sixty-fourths.
std::int64_t toFixed(double pixels) {
    return std::llround(pixels * 64.0);
}

}  // namespace

PdfPageCanvas::PdfPageCanvas(const QPaintDevice& device, PdfFonts& fonts, int pageHeight)
    : m_device(device), m_fonts(fonts), m_pageHeight(pageHeight) {}

void PdfPageCanvas::beginPage() {
    m_content.clear();
    // Device pixels from the paper's top-left corner, as Qt's PDF writer places them; text
    // space turned upright again.
    appendNumber(m_content, 72.0 / dpiX());
    m_content += " 0 0 ";
    appendNumber(m_content, -72.0 / dpiY());
    // At 1200 dpi the matrix is 0.06 0 0 -0.06 0 pageHeight, so y grows down the paper from its
    // top. Resetting the written state below makes the first text of each page set colour and font
    // again.
    m_content += " 0 " + std::to_string(m_pageHeight) + " cm\nBT\n1 0 0 -1 0 0 Tm\n";
    m_font = -1;
    m_size = 0;
    m_colourSet = false;
    m_lineX = 0;
    m_lineY = 0;
}

std::string PdfPageCanvas::takePage() {
    m_content += "ET\n";
    std::string page;
    // The empty string with the old capacity stays behind in m_content, so the next page grows
    // without reallocating.
    page.reserve(m_content.capacity());
    page.swap(m_content);
    return page;
}

int PdfPageCanvas::dpiX() const {
    return m_device.logicalDpiX();
}

int PdfPageCanvas::dpiY() const {
    return m_device.logicalDpiY();
}

void PdfPageCanvas::setFace(const QFont& font, const QColor& colour) {
    m_colour = colour;
    // Faces are found by QFont equality, so a face met again reuses its shaper and the texts it
    // has already shaped.
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        if (m_faces[i].font == font) {
            m_face = i;
            return;
        }
    }
    m_faces.push_back({font, QFontMetricsF(font, &m_device).ascent(),
                       std::make_unique<PdfTextShaper>(font, m_device, m_fonts)});
    m_face = m_faces.size() - 1;
}

double PdfPageCanvas::ascent() const {
    return m_faces.at(m_face).ascent;
}

double PdfPageCanvas::advance(const QString& text) const {
    return QFontMetricsF(m_faces.at(m_face).font, &m_device).horizontalAdvance(text);
}

void PdfPageCanvas::drawText(const QRectF& box, int flags, const QString& text) {
    // Where QPainter would put the line: the top-left of the text's rectangle.
    const QRectF placed =
        QFontMetricsF(m_faces.at(m_face).font, &m_device).boundingRect(box, flags, text);
    drawText(QPointF(placed.left(), placed.top() + ascent()), text);
}

void PdfPageCanvas::drawText(const QPointF& origin, const QString& text) {
    const std::vector<PdfTextRun>& runs = m_faces.at(m_face).shaper->runs(text);
    // Colour is written only when it differs from the last colour written on this page.
    if (!m_colourSet || m_contentColour != m_colour) {
        appendNumber(m_content, m_colour.redF());
        m_content.push_back(' ');
        appendNumber(m_content, m_colour.greenF());
        m_content.push_back(' ');
        appendNumber(m_content, m_colour.blueF());
        m_content += " rg\n";
        m_contentColour = m_colour;
        m_colourSet = true;
    }
    // Qt's PDF writer places a text's origin to its 1/64 pixel and its glyphs from there.
    const std::int64_t x = toFixed(origin.x());
    const std::int64_t y = toFixed(origin.y());
    for (const PdfTextRun& run : runs) {
        // A run whose font cannot be embedded is skipped and marks the canvas not ok; the other
        // runs still draw.
        if (run.font < 0) {
            m_ok = false;
            continue;
        }
        select(run.font, run.size);
        // Moves are relative to the last text's start; text space is upside down.
        appendFixed(m_content, x + run.x - m_lineX);
        m_content.push_back(' ');
        appendFixed(m_content, m_lineY - (y + run.y));
        m_content += " Td ";
        m_content += run.glyphs;
        // The run's absolute start is kept so that the next Td is relative to it. Example: after y
        // 640, a run at 1280 writes -10 (-640/64) as its vertical move.
        m_lineX = x + run.x;
        m_lineY = y + run.y;
    }
}

void PdfPageCanvas::select(int font, double size) {
    // Both font and size must match. Operators built on earlier pages are reused, since
    // beginPage() does not clear m_fontOperators.
    if (font == m_font && size == m_size) return;
    m_font = font;
    m_size = size;
    // A page switches between a few fonts many times: their operators are made once.
    for (const FontOperator& known : m_fontOperators) {
        if (known.font == font && known.size == size) {
            m_content += known.text;
            return;
        }
    }
    // /F followed by the number fontOf() gave, the same names as the /Font entries that
    // PdfFonts::write returns.
    std::string text = "/F" + std::to_string(font) + ' ';
    appendNumber(text, size);
    text += " Tf\n";
    m_content += text;
    m_fontOperators.push_back({font, size, std::move(text)});
}
