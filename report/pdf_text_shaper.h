#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class PdfFonts;
class QPaintDevice;

/// A stretch of a text in one font: where it starts from the text's origin, in 1/64 device
/// pixel, and its glyphs as the operand of a TJ operator followed by it, ready to write.
struct PdfTextRun {
    int font = -1;  ///< among the file's fonts; -1: a font that cannot be embedded
    double size = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::string glyphs;
};

/// The glyphs and places of texts in one face, as Qt shapes them on the PDF writer's device.
/// A text of plain Latin and common characters is put together from what each character and
/// each pair of neighbours shaped to (their glyph, and the step to the next glyph, kerning
/// included), so that the log's ever new numbers cost no shaping; any other text is shaped
/// whole and kept for its next use.
class PdfTextShaper {
public:
    PdfTextShaper(const QFont& font, const QPaintDevice& device, PdfFonts& fonts);

    /// The runs of `text`; valid until the next call.
    const std::vector<PdfTextRun>& runs(const QString& text);

private:
    // A character that shapes alone to one glyph of the face's own font.
    struct Character {
        std::uint32_t glyph = 0;
        double width = 0;  // as the file gives it, thousandths of the size
    };
    // What a pair of neighbours adds to a TJ operand: the first glyph and, where the second
    // does not follow at the first one's width, the adjustment to its place.
    struct Pair {
        bool composable = false;
        std::string glyphs;
    };

    std::vector<PdfTextRun> shape(const QString& text);
    bool compose(const QString& text);
    const Character* character(char16_t c);
    const Pair& pair(char16_t first, char16_t second);

    const QFont m_font;
    const QPaintDevice& m_device;
    PdfFonts& m_fonts;

    int m_ownFont = -2;  // the font composed texts print in; -2: not known yet
    double m_ownSize = 0;
    std::vector<std::int32_t> m_characterIndex;  // by UTF-16 unit: -1 unknown, -2 not plain
    std::vector<Character> m_characters;
    std::vector<std::int32_t> m_asciiPairs;  // both characters below 128
    std::unordered_map<std::uint32_t, std::int32_t> m_otherPairs;
    std::vector<Pair> m_pairs;

    QHash<QString, std::vector<PdfTextRun>> m_shaped;
    std::vector<PdfTextRun> m_composed;
    std::vector<PdfTextRun> m_uncached;
};
