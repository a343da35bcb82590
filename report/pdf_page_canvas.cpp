#include "report/pdf_page_canvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QTextLayout>

#include <cmath>
#include <cstdio>

#include "report/pdf_fonts.h"

namespace {

// A length in 1/64 pixel, written exactly.
void appendFixed(std::string& out, std::int64_t value) {
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    char text[32];
    int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value / 64));
    out.append(text, static_cast<std::size_t>(n));
    if (const std::int64_t fraction = value % 64) {
        n = std::snprintf(text, sizeof text, "%06lld",
                          static_cast<long long>(fraction * 15625));  // 1/64 = 0.015625
        std::size_t length = static_cast<std::size_t>(n);
        while (text[length - 1] == '0')
            --length;
        out.push_back('.');
        out.append(text, length);
    }
}

void appendNumber(std::string& out, double value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.6g", value);
    out.append(text, static_cast<std::size_t>(n));
}

void appendHex(std::string& out, std::uint32_t glyph) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[glyph >> shift & 0xF]);
}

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
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        if (m_faces[i].font == font) {
            m_face = i;
            return;
        }
    }
    m_faces.push_back({font, QFontMetricsF(font, &m_device).ascent(), {}});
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
    Face& face = m_faces.at(m_face);
    auto found = face.texts.constFind(text);
    if (found == face.texts.constEnd()) found = face.texts.insert(text, shape(face.font, text));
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
    for (const Run& run : *found) {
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
        m_lineX = x + run.x;
        m_lineY = y + run.y;
    }
}

void PdfPageCanvas::select(int font, double size) {
    if (font == m_font && size == m_size) return;
    m_font = font;
    m_size = size;
    m_content += "/F" + std::to_string(font) + ' ';
    appendNumber(m_content, size);
    m_content += " Tf\n";
}

std::vector<PdfPageCanvas::Run> PdfPageCanvas::shape(const QFont& font, const QString& text) {
    QTextLayout layout(text, font, &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<Run> runs;
    if (!line.isValid()) return runs;
    const double baseline = line.y() + line.ascent();
    for (const QGlyphRun& glyphRun : line.glyphRuns()) {
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        const QList<QPointF> positions = glyphRun.positions();
        if (glyphs.isEmpty() || positions.size() != glyphs.size()) continue;
        const QRawFont raw = glyphRun.rawFont();
        Run run;
        run.font = m_fonts.fontOf(raw);
        run.size = raw.pixelSize();
        run.x = toFixed(positions.front().x());
        run.y = toFixed(positions.front().y() - baseline);
        if (run.font >= 0) {
            const QList<QPointF> advances =
                raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            // What each glyph stands for: the characters the font maps to it.
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qsizetype length =
                    text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                const QString character = text.mid(i, length);
                const QList<quint32> own = raw.glyphIndexesForString(character);
                if (own.size() == 1 && own.front() != 0)
                    m_fonts.setText(run.font, own.front(), character);
                i += length - 1;
            }
            run.glyphs = "[<";
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const double width =
                    m_fonts.use(run.font, glyphs[i], advances.value(i).x(), run.size);
                appendHex(run.glyphs, glyphs[i]);
                if (i + 1 == glyphs.size()) break;
                // The next glyph's place as shaped, where the width alone does not give it.
                const double step =
                    static_cast<double>(toFixed(positions[i + 1].x()) - toFixed(positions[i].x())) /
                    64.0;
                const double adjust = width - step * 1000.0 / run.size;
                if (std::abs(adjust) >= 0.0005) {
                    char number[32];
                    const int n = std::snprintf(number, sizeof number, ">%.3f<", adjust);
                    run.glyphs.append(number, static_cast<std::size_t>(n));
                }
            }
            run.glyphs += ">]TJ\n";
        }
        runs.push_back(std::move(run));
    }
    return runs;
}
