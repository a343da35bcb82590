/*
 * Builds a TrueType font program that keeps only chosen glyphs, for embedding in a PDF, and reads
 * the PostScript name and the bounding numbers a PDF font descriptor needs. All three functions
 * get their tables through the TrueTypeTables callback and read them with the big-endian helpers
 * here. subsetTrueType finds outlines in glyf through loca and follows composite glyphs to their
 * parts. It then rewrites glyf and loca with long offsets and rebuilds the table directory. A
 * table that is too short or does not agree with the others gives an empty result or false.
 */
#include "report/truetype_subset.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

std::uint32_t read16(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 8 |
           static_cast<unsigned char>(data[at + 1]);
}

std::uint32_t read32(std::string_view data, std::size_t at) {
    return read16(data, at) << 16 | read16(data, at + 2);
}

void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// The table checksum is the sum of big-endian 32-bit words, wrapping modulo 2^32. A short last
// word is padded with zero bytes, so the sum equals that of the padded table written into the
// font.
std::uint32_t checksum(const std::string& table) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t k = at + i;
            word = word << 8 | (k < table.size() ? static_cast<unsigned char>(table[k]) : 0u);
        }
        sum += word;
    }
    return sum;
}

// Where each glyph's outline lies in glyf, from loca (short or long offsets).
std::vector<std::uint32_t> glyphOffsets(const std::string& loca, bool longOffsets,
                                        std::size_t glyphs, std::size_t glyfSize) {
    const std::size_t entry = longOffsets ? 4 : 2;
    // loca holds one entry more than there are glyphs. A shorter table, an offset past the end of
    // glyf or a falling offset yields an empty vector, which the caller treats as a broken font.
    if (loca.size() < (glyphs + 1) * entry) return {};
    std::vector<std::uint32_t> offsets(glyphs + 1);
    for (std::size_t g = 0; g <= glyphs; ++g) {
        // Short entries are stored halved. Example: short entries 0, 10, 10 give offsets 0, 20,
        // 20, and glyph 1 then has no outline.
        offsets[g] = longOffsets ? read32(loca, g * 4) : read16(loca, g * 2) * 2;
        if (offsets[g] > glyfSize || (g > 0 && offsets[g] < offsets[g - 1])) return {};
    }
    return offsets;
}

// Marks the parts of the composite glyph `outline` as used.
bool markComponents(const std::string& outline, std::vector<bool>& keep,
                    std::vector<std::size_t>& pending) {
    constexpr std::uint32_t kWords = 0x1, kScale = 0x8, kMore = 0x20, kXyScale = 0x40,
                            kTwoByTwo = 0x80;
    // Component records begin after the 10-byte glyph header. Each holds flags and a glyph index,
    // then two arguments of 2 bytes each when kWords is set or 1 byte each otherwise, then at most
    // one transform of 2, 4 or 8 bytes.
    std::size_t at = 10;
    for (;;) {
        // A record that runs past the outline, or a part index at or beyond the glyph count,
        // returns false, and the caller then gives up the whole subset.
        if (at + 4 > outline.size()) return false;
        const std::uint32_t flags = read16(outline, at);
        const std::size_t part = read16(outline, at + 2);
        if (part >= keep.size()) return false;
        // A part is queued only the first time it is marked. Nested composites are therefore
        // followed once each, and a cycle cannot loop forever.
        if (!keep[part]) {
            keep[part] = true;
            pending.push_back(part);
        }
        at += 4 + ((flags & kWords) ? 4 : 2);
        if (flags & kScale)
            at += 2;
        else if (flags & kXyScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
        if (!(flags & kMore)) return true;
    }
}

}  // namespace

std::string subsetTrueType(const TrueTypeTables& tables, const std::vector<bool>& used) {
    std::string head = tables(trueTypeTag("head"));
    const std::string maxp = tables(trueTypeTag("maxp"));
    const std::string glyf = tables(trueTypeTag("glyf"));
    const std::string loca = tables(trueTypeTag("loca"));
    if (head.size() < 54 || maxp.size() < 6 || glyf.empty() || loca.empty()) return {};
    const std::size_t glyphs = read16(maxp, 4);
    const bool longOffsets = read16(head, 50) != 0;
    const std::vector<std::uint32_t> offsets = glyphOffsets(loca, longOffsets, glyphs, glyf.size());
    if (offsets.empty() || glyphs == 0) return {};

    std::vector<bool> keep(glyphs, false);
    std::vector<std::size_t> pending{0};
    // Glyph 0 is kept whatever `used` says. Entries of `used` past the glyph count are ignored,
    // and glyphs beyond the end of `used` count as unused.
    keep[0] = true;
    for (std::size_t g = 0; g < used.size() && g < glyphs; ++g) {
        if (used[g] && !keep[g]) {
            keep[g] = true;
            pending.push_back(g);
        }
    }
    while (!pending.empty()) {
        const std::size_t g = pending.back();
        pending.pop_back();
        const std::string outline = glyf.substr(offsets[g], offsets[g + 1] - offsets[g]);
        // A set top bit in the contour count marks a composite outline. Outlines shorter than the
        // 10-byte header, empty ones included, are copied as they are.
        if (outline.size() >= 10 && (read16(outline, 0) & 0x8000) &&
            !markComponents(outline, keep, pending))
            return {};
    }

    // The kept outlines at their own indexes, each on a four-byte boundary; long offsets.
    std::string newGlyf;
    std::string newLoca;
    for (std::size_t g = 0; g < glyphs; ++g) {
        // Every glyph gets a loca entry, dropped ones too. A dropped glyph's entry equals the next
        // one, so its outline is empty and all glyph indexes stay put.
        put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (!keep[g]) continue;
        newGlyf.append(glyf, offsets[g], offsets[g + 1] - offsets[g]);
        newGlyf.resize((newGlyf.size() + 3) / 4 * 4, '\0');
    }
    put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    // loca is written with 32-bit entries, so head's offset format is set to long to match.
    head[50] = 0;
    head[51] = 1;
    for (std::size_t i = 8; i < 12; ++i)
        head[i] = 0;  // checkSumAdjustment: readers of embedded fonts do not check it

    std::vector<std::pair<std::uint32_t, std::string>> kept;
    // The names are in ascending tag order, the order the table directory is written in. Tables
    // the font lacks come back empty and are left out.
    for (const std::string_view name :
         {"OS/2", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"}) {
        const std::uint32_t tag = read32(name, 0);
        std::string table = tag == trueTypeTag("glyf")   ? std::move(newGlyf)
                            : tag == trueTypeTag("loca") ? std::move(newLoca)
                            : tag == trueTypeTag("head") ? head
                                                         : tables(tag);
        if (!table.empty()) kept.emplace_back(tag, std::move(table));
    }

    std::string font;
    const auto count = static_cast<std::uint32_t>(kept.size());
    // searchRange, entrySelector and rangeShift follow from the largest power of two not above the
    // table count. With 8 tables, power is 8, giving 128, 3 and 0. With 7 tables, power is 4,
    // giving 64, 2 and 48.
    std::uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    put32(font, 0x00010000);
    put16(font, count);
    put16(font, power * 16);
    put16(font, log2);
    put16(font, count * 16 - power * 16);
    // The first table starts after the 12-byte offset table and 16 bytes per directory entry. Each
    // later table starts after the one before it, padded to four bytes, which matches the padding
    // appended below.
    std::uint32_t offset = 12 + count * 16;
    for (const auto& [tag, table] : kept) {
        put32(font, tag);
        put32(font, checksum(table));
        put32(font, offset);
        put32(font, static_cast<std::uint32_t>(table.size()));
        offset += static_cast<std::uint32_t>((table.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, table] : kept) {
        font += table;
        font.resize((font.size() + 3) / 4 * 4, '\0');
    }
    return font;
}

std::string trueTypePostScriptName(const TrueTypeTables& tables) {
    const std::string name = tables(trueTypeTag("name"));
    if (name.size() < 6) return {};
    const std::size_t count = read16(name, 2);
    const std::size_t strings = read16(name, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 12;
        if (at + 12 > name.size()) return {};
        const std::uint32_t platform = read16(name, at);
        // Only name ID 6 on platform 1 or 3 is taken, and the first such record decides the
        // result, even when its text is empty.
        if (read16(name, at + 6) != 6 || (platform != 1 && platform != 3)) continue;
        const std::size_t length = read16(name, at + 8);
        const std::size_t offset = strings + read16(name, at + 10);
        if (offset + length > name.size()) return {};
        // Mac names are single bytes; Windows names UTF-16BE.
        const std::size_t step = platform == 3 ? 2 : 1;
        std::string text;
        for (std::size_t k = 0; k + step <= length; k += step) {
            const std::uint32_t c =
                step == 2 ? read16(name, offset + k) : static_cast<unsigned char>(name[offset + k]);
            // Any character outside printable ASCII, or any delimiter of PostScript and PDF
            // syntax, rejects the whole name. An empty string is returned rather than a shortened
            // name.
            if (c <= 32 || c >= 127 || c == '/' || c == '(' || c == ')' || c == '[' || c == ']' ||
                c == '<' || c == '>' || c == '{' || c == '}' || c == '%')
                return {};
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    return {};
}

bool trueTypeBounds(const TrueTypeTables& tables, TrueTypeBounds& bounds) {
    const std::string head = tables(trueTypeTag("head"));
    const std::string hhea = tables(trueTypeTag("hhea"));
    if (head.size() < 54 || hhea.size() < 36) return false;
    const auto signed16 = [](const std::string& t, std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(read16(t, at)));
    };
    bounds.unitsPerEm = static_cast<int>(read16(head, 18));
    bounds.xMin = signed16(head, 36);
    bounds.yMin = signed16(head, 38);
    bounds.xMax = signed16(head, 40);
    bounds.yMax = signed16(head, 42);
    bounds.ascender = signed16(hhea, 4);
    bounds.descender = signed16(hhea, 6);
    // A zero unitsPerEm makes the result false, even though the other fields have already been
    // filled in.
    return bounds.unitsPerEm > 0;
}
