/*
 * Scans an XML-like text into tags by moving a single offset, m_pos, through it. next() skips
 * comments, processing instructions and declarations, then readTag reads a name and its attributes
 * as views into the text. Every fault leaves m_pos at the place to report, which lineAndColumn
 * turns into a line and column. decodeXmlValue expands entities in an attribute's raw value,
 * optionally from UTF-8 into the code page, and can stop early at a byte limit.
 */
#include "files/xml_tags.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "files/code_page.h"

bool isXmlBlank(char c) {
    // The NUL byte is excluded, so it is never a separator and stays inside names.
    return c != '\0' && static_cast<unsigned char>(c) <= 32;
}

bool XmlTagScanner::next(XmlTag& tag, std::string& error) {
    while (true) {
        const std::size_t lt = m_text.find('<', m_pos);
        if (lt == std::string_view::npos) return false;
        m_pos = lt;
        const std::string_view rest = m_text.substr(m_pos);
        // The comment check must come before the "<!" check, because a "-->" comment can contain
        // '>' characters that would otherwise end it too early.
        if (rest.substr(0, 4) == "<!--") {
            if (!skipPast("-->", error)) return false;
            continue;
        }
        if (rest.substr(0, 2) == "<?") {
            if (!skipPast("?>", error)) return false;
            continue;
        }
        if (rest.substr(0, 2) == "<!") {
            if (!skipPast(">", error)) return false;
            continue;
        }
        // Text between tags is never examined; find jumps straight to the next '<'.
        return readTag(tag, error);
    }
}

std::vector<XmlAttribute> XmlTagScanner::declarationAttributes(std::string_view declaration) {
    XmlTagScanner scanner(declaration);
    // Starts past "<?" and reads the declaration's own name before its attributes. Errors are
    // discarded, so the attributes read before any fault are returned.
    scanner.m_pos = 2;
    scanner.readName();
    std::vector<XmlAttribute> attributes;
    std::string error;
    scanner.readAttributes(attributes, error);
    return attributes;
}

bool XmlTagScanner::skipPast(std::string_view marker, std::string& error) {
    const std::size_t end = m_text.find(marker, m_pos);
    // The fault of unterminated markup is where the markup begins (m_pos stays there).
    if (end == std::string_view::npos) {
        error = "unterminated markup";
        return false;
    }
    m_pos = end + marker.size();
    return true;
}

void XmlTagScanner::skipBlanks() {
    while (m_pos < m_text.size() && isXmlBlank(m_text[m_pos]))
        ++m_pos;
}

namespace {

// The bytes that may end a name: blanks, '>', '=', '?' and '/' (which ends one only before '>').
constexpr std::array<bool, 256> kMayEndName = [] {
    std::array<bool, 256> table{};
    for (int c = 1; c <= 32; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const unsigned char c : std::string_view(">=?/"))
        table[c] = true;
    return table;
}();

}  // namespace

std::string_view XmlTagScanner::readName() {
    const std::size_t start = m_pos;
    const std::size_t size = m_text.size();
    for (; m_pos < size; ++m_pos) {
        const char c = m_text[m_pos];
        if (!kMayEndName[static_cast<unsigned char>(c)]) continue;
        // A '/' not followed by '>' is kept in the name; for example, "DC/AC=" reads the name
        // "DC/AC".
        if (c != '/' || (m_pos + 1 < size && m_text[m_pos + 1] == '>')) break;
    }
    return m_text.substr(start, m_pos - start);
}

bool XmlTagScanner::readAttributes(std::vector<XmlAttribute>& attributes, std::string& error) {
    while (true) {
        skipBlanks();
        if (m_pos >= m_text.size()) {
            error = "unterminated tag";
            return false;
        }
        const char c = m_text[m_pos];
        // Stops on a bare '?' as well, so readTag can reject it in ordinary tags while
        // declarationAttributes accepts it before "?>".
        if (c == '>' || c == '?' ||
            (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '>')) {
            return true;
        }
        XmlAttribute attribute;
        attribute.name = readName();
        skipBlanks();
        // A value is required: an attribute with no '=' (such as a bare "checked") is malformed,
        // as is an empty name from a stray '='.
        if (attribute.name.empty() || m_pos >= m_text.size() || m_text[m_pos] != '=') {
            error = "malformed attribute";
            return false;
        }
        ++m_pos;
        skipBlanks();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\'')) {
            error = "attribute value without quotes";
            return false;
        }
        const char quote = m_text[m_pos++];
        const std::size_t end = m_text.find(quote, m_pos);
        if (end == std::string_view::npos) {
            error = "unterminated attribute value";
            return false;
        }
        attribute.rawValue = m_text.substr(m_pos, end - m_pos);
        // The limit is checked only after the value has been found, so an attribute that is
        // malformed before that point reports its own error first.
        if (attributes.size() == kMaxXmlAttributes) {
            // Moves back to the extra attribute's name so that the reported position is that
            // attribute.
            m_pos = static_cast<std::size_t>(attribute.name.data() - m_text.data());
            error = "more than " + std::to_string(kMaxXmlAttributes) + " attributes in a tag";
            return false;
        }
        m_pos = end + 1;
        attributes.push_back(attribute);
    }
}

bool XmlTagScanner::readTag(XmlTag& tag, std::string& error) {
    tag.offset = m_pos;
    ++m_pos;  // '<'
    tag.attributes.clear();
    tag.kind = XmlTag::Open;
    if (m_pos < m_text.size() && m_text[m_pos] == '/') {
        ++m_pos;
        tag.kind = XmlTag::Close;
    }
    tag.name = readName();
    if (tag.name.empty()) {
        m_pos = tag.offset;
        error = "tag without a name";
        return false;
    }
    if (!readAttributes(tag.attributes, error)) return false;
    // After a successful readAttributes, m_pos is at '>', at '?', or at '/' followed by '>', so
    // indexing here stays in range.
    if (m_text[m_pos] == '?') {
        m_pos = tag.offset;
        error = "misplaced '?'";
        return false;
    }
    if (m_text[m_pos] == '/') {
        if (tag.kind == XmlTag::Close) {
            m_pos = tag.offset;
            error = "malformed end tag";
            return false;
        }
        tag.kind = XmlTag::Empty;
        ++m_pos;
    }
    // Skips the '>', leaving m_pos on the first byte after the tag for the next call.
    ++m_pos;  // '>'
    return true;
}

std::string decodeXmlValue(std::string_view raw, bool utf8, std::size_t limit, bool& cut) {
    constexpr std::size_t kAll = std::string::npos;
    std::string out;
    // Reserves at most the limit; with the npos limit the raw size is reserved.
    out.reserve(std::min(raw.size(), limit));
    std::size_t i = 0;
    std::size_t plainStart = 0;
    // Decodes enough of raw[plainStart, end) to pass the limit by one byte, if it can.
    const auto flushPlain = [&](std::size_t end) {
        std::string_view plain = raw.substr(plainStart, end - plainStart);
        if (limit != kAll) {
            // Copies one byte more than still fits, so that cut can tell a value that exactly
            // fills the limit from one that exceeds it. For example, raw "a&amp;b" with limit 2
            // becomes "a&b", then is cut to "a&" with cut true.
            const std::size_t room = limit - out.size() + 1;
            // A code page byte takes at most four bytes of UTF-8.
            plain = plain.substr(0, utf8 ? room * 4 : room);
        }
        if (utf8) {
            out += utf8ToCp1252(plain);
        } else {
            out.append(plain);
        }
    };
    // Plain bytes are only counted here and later copied in one run by flushPlain, so nothing is
    // copied until an entity or the end is reached.
    while (i < raw.size() && out.size() <= limit) {
        if (raw[i] != '&') {
            ++i;
            continue;
        }
        const std::size_t semicolon = raw.find(';', i);
        // A '&' with no ';' after it ends entity handling; everything from plainStart onward is
        // flushed as plain text.
        if (semicolon == std::string_view::npos) break;
        const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
        std::optional<char> decoded;
        if (entity == "lt")
            decoded = '<';
        else if (entity == "gt")
            decoded = '>';
        else if (entity == "amp")
            decoded = '&';
        else if (entity == "apos")
            decoded = '\'';
        else if (entity == "quot")
            decoded = '"';
        else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t codePoint = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                   codePoint, hex ? 16 : 10);
            if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
                // References to 128..159 name the code page's own bytes there, as browsers
                // read them; Unicode has only unused controls at those numbers.
                decoded = (codePoint >= 0x80 && codePoint <= 0x9F) ? static_cast<char>(codePoint)
                                                                   : codePointToCp1252(codePoint);
            }
        }
        // An unknown entity or bad reference stays in the plain run, so its '&' and name are kept
        // as written.
        if (!decoded) {
            ++i;
            continue;
        }
        flushPlain(i);
        // The plain run already passed the limit, so the entity is not added.
        if (out.size() > limit) break;
        out.push_back(*decoded);
        i = semicolon + 1;
        plainStart = i;
    }
    // Flushes the rest of the value unless the limit was already passed.
    if (out.size() <= limit) flushPlain(raw.size());
    cut = out.size() > limit;
    if (cut) out.resize(limit);
    return out;
}

std::string decodeXmlValue(std::string_view raw, bool utf8) {
    bool cut = false;
    return decodeXmlValue(raw, utf8, std::string::npos, cut);
}

std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}
