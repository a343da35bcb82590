#include "cli/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "files/code_page.h"

namespace {

char* writeUnicodeEscape(std::uint16_t codeUnit, char* out) {
    constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = kHex[(codeUnit >> shift) & 0xF];
    return out;
}

// Integers below 100000 print the same in fixed and in shortest form: their scientific form
// ("1e+05" and longer) is never shorter, and a tie goes to the fixed one.
constexpr double kPlainIntegerBound = 100000.0;

}  // namespace

char* writeJsonEscape(char c, char* out) {
    char shortForm = 0;
    switch (c) {
        case '"':
            shortForm = '"';
            break;
        case '\\':
            shortForm = '\\';
            break;
        case '\n':
            shortForm = 'n';
            break;
        case '\r':
            shortForm = 'r';
            break;
        case '\t':
            shortForm = 't';
            break;
        default:
            return writeUnicodeEscape(cp1252ToCodePoint(static_cast<unsigned char>(c)), out);
    }
    *out++ = '\\';
    *out++ = shortForm;
    return out;
}

char* writeJsonNumber(double value, char* out) {
    constexpr std::string_view kNull = "null";
    if (!std::isfinite(value)) return std::copy(kNull.begin(), kNull.end(), out);
    char* const limit = out + kJsonNumberBound;
    if (value != 0.0 && std::fabs(value) < kPlainIntegerBound && value == std::trunc(value)) {
        // The decoder's counts, points and axis ends are mostly whole; the integer form is
        // much cheaper than the shortest-double search and gives the same text.
        return std::to_chars(out, limit, static_cast<int>(value)).ptr;
    }
    const auto [end, ec] = std::to_chars(out, limit, value);
    if (ec != std::errc{}) return std::copy(kNull.begin(), kNull.end(), out);
    return end;
}

void appendJsonString(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + jsonStringBound(text.size()));
    char* const end = writeJsonString(text, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void appendJsonNumber(double value, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + kJsonNumberBound);
    char* const end = writeJsonNumber(value, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}
