// The font programs embedded in the report's PDF: the glyphs a file uses keep their outlines
// (with the parts of composite glyphs) at their own indexes, every other glyph is empty, and
// tables that do not hold together give no program rather than a read past their end.
#include "report/truetype_subset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Writes the low 16 bits of value big-endian, the way TrueType stores numbers.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// Reads a big-endian 16-bit number. `at + 1` must lie inside data.
std::uint32_t read16(const std::string& data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 8 |
           static_cast<unsigned char>(data[at + 1]);
}

std::uint32_t read32(const std::string& data, std::size_t at) {
    return read16(data, at) << 16 | read16(data, at + 2);
}

// A simple glyph: one contour, then `fill` as its points.
std::string simpleGlyph(char fill, std::size_t length) {
    // The glyph takes 10 + length bytes: a contour count of 1, 8 bytes of bounds, then the fill.
    std::string glyph;
    put16(glyph, 1);
    glyph.append(8, '\0');  // bounds
    glyph.append(length, fill);
    return glyph;
}

// A composite glyph of `part`, byte offsets, no scale.
std::string compositeGlyph(std::uint32_t part, std::uint32_t flags = 0) {
    // The glyph takes 16 bytes: a 10-byte header, flags at bytes 10–11, the part index at 12–13,
    // then two one-byte offsets, since flags of 0 leave ARG_1_AND_2_ARE_WORDS unset. The broken
    // cases below write into these places.
    std::string glyph;
    put16(glyph, 0xFFFF);  // numberOfContours -1
    glyph.append(8, '\0');
    put16(glyph, flags);
    put16(glyph, part);
    glyph.append(2, '\0');  // the two offsets as bytes
    return glyph;
}

// Five glyphs with short loca offsets: 0 .notdef, 1 unused, 2 composite of 3, 3 a part, 4
// unused.
struct Font {
    std::map<std::string, std::string> tables;
    // The glyphs are 16, 20, 16, 12 and 14 bytes long. All are even, because short loca offsets
    // store offset / 2.
    std::vector<std::string> glyphs{simpleGlyph('n', 6), simpleGlyph('a', 10), compositeGlyph(3),
                                    simpleGlyph('p', 2), simpleGlyph('u', 4)};

    Font() {
        std::string head(54, '\0');
        head[18] = 0x08;  // unitsPerEm 2048
        tables["head"] = head;
        std::string maxp;
        put16(maxp, 0);
        // maxp version 0x00005000, followed by numGlyphs.
        put16(maxp, 0x5000);
        put16(maxp, static_cast<std::uint32_t>(glyphs.size()));
        tables["maxp"] = maxp;
        tables["hhea"] = std::string(36, '\0');
        tables["hmtx"] = std::string(4 * glyphs.size(), '\x01');
        std::string glyf;
        std::string loca;
        for (const std::string& glyph : glyphs) {
            // Short loca holds half of each byte offset: 0, 8, 18, 26 and 32, then 39 for the end
            // at byte 78.
            put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
            glyf += glyph;
        }
        // The extra entry marks where the last glyph ends, giving glyphs.size() + 1 entries.
        put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
        tables["glyf"] = glyf;
        tables["loca"] = loca;
    }

    TrueTypeTables reader() const {
        // Turns the tag's four bytes, high byte first, into the table's name. A table the font
        // lacks reads as an empty string.
        return [this](std::uint32_t tag) {
            const std::string name{static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                                   static_cast<char>(tag >> 8), static_cast<char>(tag)};
            const auto found = tables.find(name);
            return found == tables.end() ? std::string() : found->second;
        };
    }
};

// A table of a font program by its name; empty when it has none.
std::string tableOf(const std::string& font, const char* name) {
    // Reads the table directory: the table count at byte 4, then 16-byte records from byte 12
    // holding tag, checksum, offset and length.
    const std::uint32_t count = read16(font, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + i * 16;
        if (font.compare(entry, 4, name) == 0)
            return font.substr(read32(font, entry + 8), read32(font, entry + 12));
    }
    return {};
}

TEST(TrueTypeSubset, KeepsTheUsedGlyphsAndTheirPartsAtTheirIndexesAndEmptiesTheRest) {
    const Font font;
    std::vector<bool> used(5, false);
    // Only glyph 2 is asked for. Glyph 3 is kept as its part, and glyph 0 is kept as well.
    used[2] = true;
    const std::string program = subsetTrueType(font.reader(), used);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(read32(program, 0), 0x00010000u);
    for (const char* name : {"head", "hhea", "hmtx", "maxp"})
        EXPECT_EQ(tableOf(program, name).size(), font.tables.at(name).size()) << name;
    // head's indexToLocFormat at byte 50 is 1 in the program, so loca holds 32-bit offsets: 6
    // entries of 4 bytes.
    EXPECT_EQ(read16(tableOf(program, "head"), 50), 1u) << "long offsets";

    const std::string loca = tableOf(program, "loca");
    const std::string glyf = tableOf(program, "glyf");
    ASSERT_EQ(loca.size(), 6u * 4);
    for (std::size_t g = 0; g < 5; ++g) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        const std::uint32_t begin = read32(loca, g * 4);
        const std::uint32_t end = read32(loca, g * 4 + 4);
        ASSERT_LE(begin, end);
        ASSERT_LE(end, glyf.size());
        EXPECT_EQ(begin % 4, 0u) << "each outline on a four-byte boundary";
        const bool kept = g == 0 || g == 2 || g == 3;
        if (!kept) {
            EXPECT_EQ(begin, end) << "an unused glyph is empty";
            continue;
        }
        const std::string& outline = font.glyphs[g];
        // An outline may be followed by padding, so only its start must match.
        ASSERT_GE(end - begin, outline.size());
        EXPECT_EQ(glyf.substr(begin, outline.size()), outline);
    }
}

struct Broken {
    const char* name;
    std::function<void(Font&)> breakIt;
};

class TrueTypeSubsetOfBrokenTables : public ::testing::TestWithParam<Broken> {};

TEST_P(TrueTypeSubsetOfBrokenTables, GiveNoProgram) {
    Font font;
    GetParam().breakIt(font);
    // Every glyph is asked for, so each case fails on its own breakage alone.
    std::vector<bool> used(5, true);
    EXPECT_TRUE(subsetTrueType(font.reader(), used).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrueTypeSubsetOfBrokenTables,
    ::testing::Values(Broken{"NoOutlines", [](Font& f) { f.tables.erase("glyf"); }},
                      Broken{"LocaTooShort", [](Font& f) { f.tables["loca"].resize(6); }},
                      Broken{"LocaPastTheOutlines",
                             [](Font& f) {
                                 std::string& loca = f.tables["loca"];
                                 // Sets the high byte of the end entry, which points far past the
                                 // 78 bytes of glyf.
                                 loca[loca.size() - 2] = '\x7F';
                             }},
                      Broken{"LocaGoingBack",
                             [](Font& f) {
                                 std::string& loca = f.tables["loca"];
                                 // Byte 5 is the low byte of glyph 2's entry, so 18 becomes 2, a
                                 // byte offset of 4, while glyph 1 starts at 16.
                                 loca[5] = '\x02';  // glyph 2 starts before glyph 1
                             }},
                      Broken{"PartOutsideTheFont",
                             [](Font& f) {
                                 std::string& glyf = f.tables["glyf"];
                                 // Entry 2 of the short loca, doubled, is the composite's byte
                                 // offset: 18 × 2 = 36.
                                 const std::size_t composite = read16(f.tables["loca"], 4) * 2;
                                 glyf[composite + 12] = '\x00';
                                 // Bytes 12–13 of the composite hold the part index, and 9 names a
                                 // glyph past the five.
                                 glyf[composite + 13] = '\x09';
                             }},
                      Broken{"MorePartsPromisedThanGiven",
                             [](Font& f) {
                                 std::string& glyf = f.tables["glyf"];
                                 const std::size_t composite = read16(f.tables["loca"], 4) * 2;
                                 glyf[composite + 11] = '\x20';  // MORE_COMPONENTS on the only one
                             }},
                      Broken{"HeadTooShort", [](Font& f) { f.tables["head"].resize(20); }}),
    [](const ::testing::TestParamInfo<Broken>& row) { return std::string(row.param.name); });

}  // namespace
