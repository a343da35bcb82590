#pragma once

#include <string>
#include <string_view>

/// Appends UTF-8 text as a JSON string, quotes included: quote, backslash, control characters
/// and DEL are escaped, everything else is copied.
void appendJsonText(std::string_view utf8, std::string& out);
