#pragma once

#include <string_view>

/// `text` without the codes 0 to 32 (NUL, the controls and the blank) at either end, as every
/// reader of texts here trims them.
constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}
