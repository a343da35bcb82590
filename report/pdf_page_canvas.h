#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/pdf_text_shaper.h"
#include "report/report_canvas.h"

class PdfFonts;
class QPaintDevice;

/// The report's canvas for a PDF file written without a painter: each page's texts become
/// the page's content operators (one text object; the font set only where it changes; each
/// text a move and one string of glyph indexes). Texts are shaped as Qt's PDF writer shapes
/// them, on a device of its resolution, and every distinct text of a face only once; glyphs
/// stand where Qt's PDF writer puts them, to its 1/64 pixel.
class PdfPageCanvas : public ReportCanvas {
public:
    /// `device`: a PDF writer of the file's resolution, for fonts and metrics only (nothing is
    /// painted on it). `pageHeight`: the page's height in points.
    PdfPageCanvas(const QPaintDevice& device, PdfFonts& fonts, int pageHeight);

    /// Starts a new page's content.
    void beginPage();
    /// The content of the page begun last, complete.
    std::string takePage();
    /// False once a text needed a font that cannot be embedded (its glyphs were left out).
    bool ok() const { return m_ok; }

    int dpiX() const override;
    int dpiY() const override;
    void setFace(const QFont& font, const QColor& colour) override;
    double ascent() const override;
    double advance(const QString& text) const override;
    void drawText(const QPointF& origin, const QString& text) override;
    void drawText(const QRectF& box, int flags, const QString& text) override;

private:
    struct Face {
        QFont font;
        double ascent = 0;
        std::unique_ptr<PdfTextShaper> shaper;
    };

    struct FontOperator {
        int font;
        double size;
        std::string text;
    };

    void select(int font, double size);

    const QPaintDevice& m_device;
    PdfFonts& m_fonts;
    const int m_pageHeight;
    std::vector<Face> m_faces;
    std::size_t m_face = 0;
    QColor m_colour;

    std::vector<FontOperator> m_fontOperators;
    std::string m_content;
    // The text state written into the page so far.
    int m_font = -1;
    double m_size = 0;
    QColor m_contentColour;
    bool m_colourSet = false;
    std::int64_t m_lineX = 0;
    std::int64_t m_lineY = 0;
    bool m_ok = true;
};
