/*
 * Collects the fonts and glyphs used while pages are drawn and, once pages are done, embeds each
 * font as a TrueType subset. fontOf registers a font by family, style name, weight and style. use
 * records each glyph's width, and setText records the text a glyph stands for. write subsets each
 * font to its used glyphs and emits a Type0 font, its CIDFontType2 descendant, a descriptor, the
 * compressed program and a ToUnicode map, returning the /F entries for the page resources.
 */
#include "report/pdf_fonts.h"

#include <QByteArray>

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include "report/pdf_output.h"
#include "report/truetype_subset.h"

namespace {

// Three decimals with trailing zeros and a bare point removed: 12.500 gives "12.5", 3.000 gives
// "3", and -0.0004 prints "-0.000", which trims to "-0" and becomes "0".
std::string number(double value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.3f", value);
    std::string s(text, static_cast<std::size_t>(n));
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string hex4(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

TrueTypeTables tablesOf(const QRawFont& font) {
    // The lambda holds a copy of the font and turns the big-endian tag into the four-character
    // name fontTable takes.
    return [font](std::uint32_t tag) {
        const char name[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16 & 0xFF),
                              static_cast<char>(tag >> 8 & 0xFF), static_cast<char>(tag & 0xFF),
                              '\0'};
        const QByteArray table = font.fontTable(name);
        return std::string(table.constData(), static_cast<std::size_t>(table.size()));
    };
}

std::string deflated(const std::string& data, bool& ok) {
    // compressBound sizes the buffer for the worst case; compress2 sets size to the real length,
    // which the resize keeps. A failure only clears ok.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        ok = false;
    out.resize(size);
    return out;
}

std::string toUnicodeMap(const std::map<std::uint32_t, QString>& texts) {
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A block holds at most 100 entries.
    auto it = texts.begin();
    // Each entry maps a hex glyph id to the UTF-16 units of its text; 230 glyphs make blocks of
    // 100, 100 and 30.
    while (it != texts.end()) {
        std::string block;
        int count = 0;
        for (; it != texts.end() && count < 100; ++it, ++count) {
            block += '<' + hex4(it->first) + "> <";
            for (const QChar c : it->second)
                block += hex4(c.unicode());
            block += ">\n";
        }
        map += std::to_string(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

}  // namespace

std::string PdfFonts::key(const QRawFont& font) {
    // The newline separators keep family "A" with style "BC" apart from family "AB" with style
    // "C".
    return (font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
            QString::number(font.weight()) + QLatin1Char('\n') + QString::number(font.style()))
        .toStdString();
}

int PdfFonts::fontOf(const QRawFont& font) {
    const std::string wanted = key(font);
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].key == wanted) return static_cast<int>(i);
    // Fonts without glyf or loca tables return -1 and are not stored, so every later call for them
    // checks again.
    if (font.fontTable("glyf").isEmpty() || font.fontTable("loca").isEmpty()) return -1;
    m_fonts.push_back({font, wanted, {}, {}});
    return static_cast<int>(m_fonts.size() - 1);
}

double PdfFonts::use(int font, std::uint32_t glyph, double advance, double pixelSize) {
    auto& widths = m_fonts[static_cast<std::size_t>(font)].widths;
    const auto found = widths.find(glyph);
    if (found != widths.end()) return found->second;
    // The design advance in whole thousandths, as Qt's PDF writer gives it, so that readers
    // measure words alike; the pages place glyphs exactly all the same.
    const double width = std::round(advance * 1000.0 / pixelSize);
    widths.emplace(glyph, width);
    return width;
}

void PdfFonts::setText(int font, std::uint32_t glyph, const QString& text) {
    m_fonts[static_cast<std::size_t>(font)].texts.emplace(glyph, text);
}

std::string PdfFonts::write(PdfOutput& output, bool& ok) const {
    std::string resources;
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        const Font& font = m_fonts[i];
        const TrueTypeTables tables = tablesOf(font.raw);
        std::vector<bool> used;
        for (const auto& [glyph, width] : font.widths) {
            // used is indexed by glyph id and grown to the highest one seen: a font whose only
            // glyph is 40 gets 41 flags with just the last set.
            if (glyph >= used.size()) used.resize(glyph + 1, false);
            used[glyph] = true;
        }
        const std::string program = subsetTrueType(tables, used);
        TrueTypeBounds bounds;
        // A font that cannot be subset or measured clears ok and is skipped, so its /F entry is
        // never added.
        if (program.empty() || !trueTypeBounds(tables, bounds)) {
            ok = false;
            continue;
        }
        std::string name = trueTypePostScriptName(tables);
        if (name.empty()) name = "Font" + std::to_string(i);
        // A subset's name carries a tag of six capitals of its own.
        name = std::string("VXMAA") + static_cast<char>('A' + i % 26) + '+' + name;
        // Font-unit bounds scale to the thousandths of the widths: with 2048 units per em, a yMax
        // of 1854 becomes 905.273.
        const double perUnit = 1000.0 / bounds.unitsPerEm;

        const int type0 = output.reserve();
        const int cidFont = output.reserve();
        const int descriptor = output.reserve();
        const int file = output.reserve();
        const int toUnicode = output.reserve();
        // The resource name /F<i> uses the font's index, the same number fontOf returned for it.
        resources += "/F" + std::to_string(i) + ' ' + std::to_string(type0) + " 0 R\n";

        output.beginObject(type0);
        output.write("<< /Type /Font\n/Subtype /Type0\n/BaseFont /" + name +
                     "\n/Encoding /Identity-H\n/DescendantFonts [" + std::to_string(cidFont) +
                     " 0 R]\n/ToUnicode " + std::to_string(toUnicode) + " 0 R\n>>\n");
        output.endObject();

        std::string widths;
        for (const auto& [glyph, width] : font.widths)
            widths += std::to_string(glyph) + " [" + number(width) + "]\n";
        output.beginObject(cidFont);
        output.write("<< /Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + name +
                     "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                     ">>\n/FontDescriptor " +
                     std::to_string(descriptor) + " 0 R\n/CIDToGIDMap /Identity\n/W [\n" + widths +
                     "]\n>>\n");
        output.endObject();

        output.beginObject(descriptor);
        output.write("<< /Type /FontDescriptor\n/FontName /" + name + "\n/Flags 4\n/FontBBox [" +
                     number(bounds.xMin * perUnit) + ' ' + number(bounds.yMin * perUnit) + ' ' +
                     number(bounds.xMax * perUnit) + ' ' + number(bounds.yMax * perUnit) +
                     "]\n/ItalicAngle 0\n/Ascent " + number(bounds.ascender * perUnit) +
                     "\n/Descent " + number(bounds.descender * perUnit) + "\n/CapHeight " +
                     number(bounds.ascender * perUnit) + "\n/StemV 80\n/FontFile2 " +
                     std::to_string(file) + " 0 R\n>>\n");
        output.endObject();

        output.writeStreamObject(
            file, "/Length1 " + std::to_string(program.size()) + "\n/Filter /FlateDecode\n",
            deflated(program, ok));
        output.writeStreamObject(toUnicode, {}, toUnicodeMap(font.texts));
    }
    return resources;
}
