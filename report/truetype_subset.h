#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A TrueType font's table by its tag ('glyf' as 0x676C7966); empty when the font has none.
using TrueTypeTables = std::function<std::string(std::uint32_t tag)>;

/// The tag of a four-letter table name.
constexpr std::uint32_t trueTypeTag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

/// A font program to embed in a PDF (FontFile2) that draws the glyphs in `used` (by glyph
/// index; glyph 0 and the parts of composite glyphs come along) and leaves every other glyph
/// empty, so glyph indexes stay as they are. Holds the tables a PDF reader needs to draw:
/// head, hhea, maxp, hmtx, loca, glyf, OS/2 and name where present. Empty when the font has no
/// TrueType outlines or its tables do not hold together.
std::string subsetTrueType(const TrueTypeTables& tables, const std::vector<bool>& used);

/// The font's PostScript name (name 6) where it has one in ASCII; empty otherwise.
std::string trueTypePostScriptName(const TrueTypeTables& tables);

/// Numbers of the head and hhea tables a PDF font descriptor gives, in font units.
struct TrueTypeBounds {
    int unitsPerEm = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int ascender = 0, descender = 0;
};
/// False when the tables are too short to hold them.
bool trueTypeBounds(const TrueTypeTables& tables, TrueTypeBounds& bounds);
