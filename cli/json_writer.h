#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

/// Appends text as a JSON string (quotes included). The text is taken as code page 1252 bytes,
/// as the program's texts are: quote, backslash and control characters are escaped, and every
/// byte from 0x80 up becomes a \uXXXX escape of its Unicode character, so the output is plain
/// ASCII and valid JSON whatever the bytes.
void appendJsonString(std::string_view text, std::string& out);

/// Appends a number in its shortest exact form; "null" for infinities and NaN, which JSON
/// cannot carry.
void appendJsonNumber(double value, std::string& out);

/// The most bytes writeJsonString writes for a text of `size` bytes.
constexpr std::size_t jsonStringBound(std::size_t size) {
    return 2 + 6 * size;
}
/// The most bytes writeJsonNumber writes.
inline constexpr std::size_t kJsonNumberBound = 32;

/// Writes the escape of one byte that needs one (quote, backslash, control, 0x80 up).
char* writeJsonEscape(char c, char* out);

/// Whether a byte goes into a JSON string as it is, by byte value.
inline constexpr auto kJsonPlainByte = [] {
    std::array<bool, 256> plain{};
    for (std::size_t byte = 0x20; byte < 0x80; ++byte)
        plain[byte] = byte != '"' && byte != '\\';
    return plain;
}();

/// As appendJsonString and appendJsonNumber, into room the caller has made (see the bounds
/// above); they return the end of what they wrote. For writers that put out many values a
/// line and size the line once.
inline char* writeJsonString(std::string_view text, char* out) {
    *out++ = '"';
    // Inline, as the texts are short and mostly plain: the call would cost more than the bytes.
    for (const char c : text) {
        if (kJsonPlainByte[static_cast<unsigned char>(c)]) [[likely]] {
            *out++ = c;
        } else {
            out = writeJsonEscape(c, out);
        }
    }
    *out++ = '"';
    return out;
}
char* writeJsonNumber(double value, char* out);
