#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A tolerant scanner of XML markup, the ground the data packet's reader stands on. It is not a
/// strict XML parser: attribute names run to '=' or a blank, so "DC/AC" is one name.

/// True for the codes 1 to 32, which separate names and attributes.
bool isXmlBlank(char c);

struct XmlAttribute {
    std::string_view name;
    std::string_view rawValue;  ///< still escaped
};

struct XmlTag {
    enum Kind { Open, Close, Empty } kind = Open;
    std::string_view name;
    std::vector<XmlAttribute> attributes;
    std::size_t offset = 0;  ///< of its '<' in the scanned text
};

/// The attributes one tag may hold, so that no file makes the scanner's bookkeeping grow with it.
inline constexpr std::size_t kMaxXmlAttributes = 256;

/// Splits a text into tags. Text between tags, comments, processing instructions and
/// declarations are skipped. The views point into the text, which must outlive them.
class XmlTagScanner {
public:
    explicit XmlTagScanner(std::string_view text) : m_text(text) {}

    /// Where scanning stands: after a failed next(), the place of the fault.
    std::size_t position() const { return m_pos; }
    /// Goes on scanning from `position` (an offset into the text).
    void seek(std::size_t position) { m_pos = position; }

    /// The next tag; false at the end of the text, with `error` set when the text is malformed.
    bool next(XmlTag& tag, std::string& error);

    /// The attributes of a "<?...?>" declaration.
    static std::vector<XmlAttribute> declarationAttributes(std::string_view declaration);

private:
    bool skipPast(std::string_view marker, std::string& error);
    void skipBlanks();
    std::string_view readName();
    /// Reads attributes up to (not including) '>', "/>" or "?>".
    bool readAttributes(std::vector<XmlAttribute>& attributes, std::string& error);
    bool readTag(XmlTag& tag, std::string& error);

    std::string_view m_text;
    std::size_t m_pos = 0;
};

/// Decodes entities and character references; in UTF-8 packets (`utf8`) the text is also
/// turned into code page 1252. Unknown entities stay as written. At most `limit` bytes are
/// decoded, so a huge value costs no memory when only its start is kept; `cut` tells that
/// there was more.
std::string decodeXmlValue(std::string_view raw, bool utf8, std::size_t limit, bool& cut);
/// A whole value decoded.
std::string decodeXmlValue(std::string_view raw, bool utf8);

/// Line and column (both from 1, the column in bytes) of an offset. CR LF, a lone CR and a lone
/// LF each end a line.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);
