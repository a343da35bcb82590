#pragma once

#include <QRawFont>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PdfOutput;

/// The fonts a PDF file written without a painter embeds: TrueType outlines of the glyphs its
/// pages use (CIDFontType2, glyph index as character code, Identity-H), each glyph's width as
/// the pages place it and the text it stands for, so that readers extract the words.
class PdfFonts {
public:
    /// The number of `font` among the file's fonts (sizes share one); -1 when it has no
    /// TrueType outlines to embed.
    int fontOf(const QRawFont& font);

    /// Glyph `glyph` of font `font` drawn at `pixelSize` with its design `advance` (device
    /// pixels): the width the file gives it, in thousandths of the size.
    double use(int font, std::uint32_t glyph, double advance, double pixelSize);
    /// Glyph `glyph` of font `font` stands for `text` when a reader extracts it.
    void setText(int font, std::uint32_t glyph, const QString& text);

    /// Writes every font's objects; returns the resource dictionary's /Font entries
    /// ("/F0 12 0 R" and so on). False through `ok` when a font program could not be made.
    std::string write(PdfOutput& output, bool& ok) const;

private:
    struct Font {
        QRawFont raw;
        std::string key;
        std::map<std::uint32_t, double> widths;  // the used glyphs, in index order
        std::map<std::uint32_t, QString> texts;
    };
    static std::string key(const QRawFont& font);

    std::vector<Font> m_fonts;
};
