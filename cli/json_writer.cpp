#include "cli/json_writer.h"

#include <algorithm>
#include <array>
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

// Readings carry up to three decimals. Such a value from 0.01 up prints in its shortest form
// as its fixed form with the fewest decimals that read back as the value; m / 10^k, both
// exact, rounds as reading the text "m / 10^k" does, so the check is one division.
constexpr double kShortDecimalLow = 0.01;
constexpr int kShortDecimalDigits = 3;
constexpr std::array<double, kShortDecimalDigits + 1> kScale = {1.0, 10.0, 100.0, 1000.0};
constexpr std::array<std::int64_t, kShortDecimalDigits + 1> kScaleInt = {1, 10, 100, 1000};

// Writes a value with at most three decimals; nullptr (nothing written) for any other.
char* writeShortDecimal(double value, char* out) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= kShortDecimalLow && magnitude < kPlainIntegerBound)) return nullptr;
    for (int k = 1; k <= kShortDecimalDigits; ++k) {
        const double scaled = std::round(magnitude * kScale[k]);
        if (scaled / kScale[k] != magnitude) continue;
        const auto units = static_cast<std::int64_t>(scaled);
        if (value < 0) *out++ = '-';
        out = std::to_chars(out, out + kJsonNumberBound, units / kScaleInt[k]).ptr;
        *out++ = '.';
        std::int64_t decimals = units % kScaleInt[k];
        for (int d = k - 1; d >= 0; --d) {
            out[d] = static_cast<char>('0' + decimals % 10);
            decimals /= 10;
        }
        return out + k;
    }
    return nullptr;
}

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
    if (char* const end = writeShortDecimal(value, out)) return end;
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
