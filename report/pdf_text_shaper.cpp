/*
 * Turns a text drawn in one face into PDF text runs: glyph strings with kerning adjustments, plus
 * font numbers and offsets, laid out by QTextLayout as QPainter lays them out. runs() first tries
 * to compose the text from cached single characters and character pairs in the face's own font.
 * Otherwise it shapes the whole text and caches the result by text; beyond a limit it shapes
 * afresh each time. Every glyph used is registered with PdfFonts for its width and the text it
 * stands for. A returned reference holds only until the next runs() call, since composed and
 * uncached results reuse one slot.
 */
#include "report/pdf_text_shaper.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <cstdio>

#include "report/pdf_fonts.h"

namespace {

// Texts shaped whole that are kept for their next use; the log's repeat far less often.
constexpr qsizetype kKeptTexts = 1 << 16;

std::int64_t toFixed(double pixels) {
    return std::llround(pixels * 64.0);
}

// Writes four hex digits, highest first: glyph 65 becomes 0041.
void appendHex(std::string& out, std::uint32_t glyph) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[glyph >> shift & 0xF]);
}

// The adjustment that moves the next glyph from `width` (thousandths of the size) after this
// one to `step` (1/64 pixel) after it; nothing where they agree.
void appendAdjustment(std::string& out, double width, std::int64_t step, double size) {
    // Example: size 20, width 500 and a step of 576 (9 pixels) give 500 - 450 = 50. This is
    // written as >50.000<, which closes the hex string, places the number that TJ subtracts from
    // the advance, and reopens the string.
    const double adjust = width - static_cast<double>(step) / 64.0 * 1000.0 / size;
    if (std::abs(adjust) < 0.0005) return;
    char number[32];
    const int n = std::snprintf(number, sizeof number, ">%.3f<", adjust);
    out.append(number, static_cast<std::size_t>(n));
}

// Characters whose shaping depends on nothing but their neighbours' kerning: Latin and the
// common ones (digits, punctuation) outside the surrogates and the controls.
bool plainCharacter(char16_t c) {
    const QChar character(c);
    if (character.isSurrogate() || character.category() == QChar::Other_Control ||
        character.category() == QChar::Other_Format || character.isMark())
        return false;
    return character.script() == QChar::Script_Latin || character.script() == QChar::Script_Common;
}

// The glyph runs of `text` laid out on one line as QPainter::drawText lays it out, with the
// baseline's height in the line.
QList<QGlyphRun> layOut(const QString& text, const QFont& font, const QPaintDevice& device,
                        double& baseline) {
    // NoWrap on a single created line keeps the whole text on one line.
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return {};
    // Glyph positions are relative to the layout, so callers subtract this baseline to get offsets
    // from it.
    baseline = line.y() + line.ascent();
    return line.glyphRuns();
}

}  // namespace

PdfTextShaper::PdfTextShaper(const QFont& font, const QPaintDevice& device, PdfFonts& fonts)
    : m_font(font),
      m_device(device),
      m_fonts(fonts),
      m_characterIndex(1 << 16, -1),
      m_asciiPairs(128 * 128, -1),
      m_composed(1) {}

const std::vector<PdfTextRun>& PdfTextShaper::runs(const QString& text) {
    if (compose(text)) return m_composed;
    const auto found = m_shaped.constFind(text);
    if (found != m_shaped.constEnd()) return *found;
    // QHash::insert returns an iterator to the stored value, so the result refers to the cache
    // entry.
    if (m_shaped.size() < kKeptTexts) return *m_shaped.insert(text, shape(text));
    m_uncached = shape(text);
    return m_uncached;
}

std::vector<PdfTextRun> PdfTextShaper::shape(const QString& text) {
    double baseline = 0;
    std::vector<PdfTextRun> runs;
    for (const QGlyphRun& glyphRun : layOut(text, m_font, m_device, baseline)) {
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        const QList<QPointF> positions = glyphRun.positions();
        // A run with no glyphs, or whose glyph and position counts differ, is skipped.
        if (glyphs.isEmpty() || positions.size() != glyphs.size()) continue;
        const QRawFont raw = glyphRun.rawFont();
        PdfTextRun run;
        run.font = m_fonts.fontOf(raw);
        run.size = raw.pixelSize();
        run.x = toFixed(positions.front().x());
        run.y = toFixed(positions.front().y() - baseline);
        if (run.font >= 0) {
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
            const QList<QPointF> advances =
                raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            run.glyphs = "[<";
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // use() returns the width the file will give the glyph. The adjustment then moves
                // the next glyph to where the layout placed it, to the 1/64 pixel.
                const double width =
                    m_fonts.use(run.font, glyphs[i], advances.value(i).x(), run.size);
                appendHex(run.glyphs, glyphs[i]);
                if (i + 1 < glyphs.size())
                    appendAdjustment(run.glyphs, width,
                                     toFixed(positions[i + 1].x()) - toFixed(positions[i].x()),
                                     run.size);
            }
            run.glyphs += ">]TJ\n";
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

const PdfTextShaper::Character* PdfTextShaper::character(char16_t c) {
    // The face's own font is the one of its ASCII characters, not a fallback's.
    if (m_ownFont == -2 && c >= 128) return nullptr;
    std::int32_t& index = m_characterIndex[c];
    if (index == -1) {
        // -2 marks a character that was tried and is not composable, so it is not laid out again;
        // -1 means it has not been tried.
        index = -2;
        double baseline = 0;
        const QString text(QChar{c});
        const QList<QGlyphRun> runs =
            plainCharacter(c) ? layOut(text, m_font, m_device, baseline) : QList<QGlyphRun>();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return nullptr;
        const QRawFont raw = runs.front().rawFont();
        const int font = m_fonts.fontOf(raw);
        if (font < 0) return nullptr;
        if (m_ownFont == -2) {
            m_ownFont = font;
            m_ownSize = raw.pixelSize();
        }
        const QPointF at = runs.front().positions().front();
        // A character composes only in the own font and size, drawn at its own origin on the
        // baseline. The first character learnt fixes that font and size.
        if (font != m_ownFont || raw.pixelSize() != m_ownSize || toFixed(at.x()) != 0 ||
            toFixed(at.y() - baseline) != 0)
            return nullptr;
        const std::uint32_t glyph = runs.front().glyphIndexes().front();
        const QList<QPointF> advance =
            raw.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
        m_fonts.setText(font, glyph, text);
        m_characters.push_back({glyph, m_fonts.use(font, glyph, advance.front().x(), m_ownSize)});
        index = static_cast<std::int32_t>(m_characters.size() - 1);
    }
    return index < 0 ? nullptr : &m_characters[static_cast<std::size_t>(index)];
}

const PdfTextShaper::Pair& PdfTextShaper::pair(char16_t first, char16_t second) {
    std::int32_t* index = nullptr;
    // ASCII pairs index a flat 128 by 128 table; other pairs go in a map keyed by both code units.
    if (first < 128 && second < 128) {
        index = &m_asciiPairs[first * 128u + second];
    } else {
        index = &m_otherPairs.try_emplace(std::uint32_t{first} << 16 | second, -1).first->second;
    }
    if (*index >= 0) return m_pairs[static_cast<std::size_t>(*index)];

    Pair made;
    // Both are known before either is looked at: learning one may move the other.
    const bool known = character(first) && character(second);
    // m_characters may reallocate when the second character is learnt, so both are fetched again
    // once cached, which adds nothing new.
    const Character* one = known ? character(first) : nullptr;
    const Character* two = known ? character(second) : nullptr;
    double baseline = 0;
    const QList<QGlyphRun> runs =
        one && two ? layOut(QString(QChar{first}) + QChar{second}, m_font, m_device, baseline)
                   : QList<QGlyphRun>();
    // Composable where the pair shapes to the two glyphs alone, both on the baseline.
    if (runs.size() == 1 && runs.front().glyphIndexes() == QList<quint32>{one->glyph, two->glyph} &&
        m_fonts.fontOf(runs.front().rawFont()) == m_ownFont &&
        runs.front().rawFont().pixelSize() == m_ownSize) {
        const QList<QPointF> at = runs.front().positions();
        if (toFixed(at[0].x()) == 0 && toFixed(at[0].y() - baseline) == 0 &&
            toFixed(at[1].y() - baseline) == 0) {
            made.composable = true;
            appendHex(made.glyphs, one->glyph);
            // Holds the first glyph plus the adjustment from its width to the second glyph's
            // laid-out position. The second glyph is written by the next pair or as the last
            // character.
            appendAdjustment(made.glyphs, one->width, toFixed(at[1].x()), m_ownSize);
        }
    }
    // Pairs that do not compose are stored too, so they are not laid out again.
    m_pairs.push_back(std::move(made));
    *index = static_cast<std::int32_t>(m_pairs.size() - 1);
    return m_pairs.back();
}

bool PdfTextShaper::compose(const QString& text) {
    const qsizetype length = text.size();
    if (length == 0) return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    // Only the glyphs, font and size of the single run in m_composed are set here.
    PdfTextRun& run = m_composed.front();
    run.glyphs.assign("[<");
    // Example: for "abc", the pairs ab and bc give a and b with their kerning, then c is written
    // alone. Any pair that fails sends the text to shape().
    for (qsizetype i = 0; i + 1 < length; ++i) {
        const Pair& next = pair(units[i], units[i + 1]);
        if (!next.composable) return false;
        run.glyphs += next.glyphs;
    }
    const Character* last = character(units[length - 1]);
    if (!last) return false;
    appendHex(run.glyphs, last->glyph);
    run.glyphs += ">]TJ\n";
    run.font = m_ownFont;
    run.size = m_ownSize;
    return true;
}
