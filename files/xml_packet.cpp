/*
 * Turns a LogTable into a one-line XML data packet. A fixed head holds the field list, PARAMS
 * carries the change log as blank-separated numbers, and one ROW element follows per row. Each ROW
 * is built in a stack buffer sized for the longest possible row and appended in one step. Texts
 * pass through the kNeedsEscape lookup, and only flagged bytes go to escapeOf. saveXmlPacket
 * passes writeXmlPacket to writeFileReplacing and turns a failure into a GeneralError result with
 * its own message.
 */
#include "files/xml_packet.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "files/file_result.h"
#include "files/safe_file.h"

namespace {

// ---- writing ---------------------------------------------------------------------------------

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"No\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Time\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"DC/AC\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Value\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Unit\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Auto\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"NVal\" fieldtype=\"i4\"/>"
    "</FIELDS>";

// Returns the entity for each byte that kNeedsEscape flags and an empty view otherwise. The two
// must list the same bytes, since a flagged byte without a case here would be written as nothing.
// The longest entity, such as "&#013;", is 6 bytes, which sizes the row buffer.
std::string_view escapeOf(char c) {
    switch (c) {
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '"':
            return "&quot;";
        case '\r':
            return "&#013;";
        case '\n':
            return "&#010;";
        case '\t':
            return "&#009;";
        case '\\':
            return "&#092;";
        default:
            return {};
    }
}

// Bytes that need an escape are all below 128; a lookup keeps the common case to one test.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    // The view stops before the literal's terminating NUL, so byte 0 is not flagged and is copied
    // as it is.
    for (const unsigned char c : std::string_view("<>&'\"\r\n\t\\"))
        table[c] = true;
    return table;
}();

// Copies `text` escaped to `at` (room for 6 bytes per input byte) and returns the end.
char* putEscaped(char* at, std::string_view text) {
    for (const char c : text) {
        // The cast to unsigned char makes bytes from 128 up index entries 128 to 255 rather than
        // negative positions.
        if (!kNeedsEscape[static_cast<unsigned char>(c)]) {
            *at++ = c;
            continue;
        }
        const std::string_view escaped = escapeOf(c);
        at = std::copy(escaped.begin(), escaped.end(), at);
    }
    return at;
}

char* put(char* at, std::string_view text) {
    return std::copy(text.begin(), text.end(), at);
}

template <typename Int>
void appendNumber(OutputBuffer& out, Int value) {
    // 24 bytes are enough for any 64-bit integer with its sign.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace

void writeXmlPacket(const LogTable& table, OutputBuffer& out) {
    out.append(kHead);
    const std::size_t changes = table.changeCount();
    if (changes == 0) {
        out.append("<PARAMS/>");
    } else {
        out.append("<PARAMS CHANGE_LOG=\"");
        // All triples share one attribute, and each number except the very first is preceded by a
        // single blank. For example, (1,2,3) and (4,5,6) become "1 2 3 4 5 6".
        for (std::size_t i = 0; i < changes; ++i) {
            const ChangeTriple triple = table.change(i);
            for (std::size_t k = 0; k < triple.size(); ++k) {
                if (i != 0 || k != 0) out.push(' ');
                appendNumber(out, triple[k]);
            }
        }
        out.append("\"/>");
    }
    out.append("</METADATA><ROWDATA>");
    // The longest ROW: its state, two integers and five texts of 20 bytes escaped to 6 each.
    char line[64 + 2 * 32 + 5 * (16 + 6 * kLogTextWidth)];
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        char* at = put(line, "<ROW");
        // RowState is written only when it is non-zero; 4 bytes of room hold any value up to 255.
        if (const std::uint8_t state = table.rowState(row); state != 0) {
            at = put(at, " RowState=\"");
            at = std::to_chars(at, at + 4, static_cast<unsigned>(state)).ptr;
            *at++ = '"';
        }
        for (const LogField field : kLogFields) {
            if (isIntegerField(field)) {
                const auto value = table.integer(row, field);
                // A field without value is left out entirely. An empty text still has a value, so
                // it is written as an empty attribute.
                if (!value) continue;
                *at++ = ' ';
                at = put(at, logFieldName(field));
                at = put(at, "=\"");
                at = std::to_chars(at, at + 12, *value).ptr;
                *at++ = '"';
            } else {
                const auto value = table.text(row, field);
                if (!value) continue;
                *at++ = ' ';
                at = put(at, logFieldName(field));
                at = put(at, "=\"");
                at = putEscaped(at, *value);
                *at++ = '"';
            }
        }
        at = put(at, "/>");
        // The finished row goes to the output in a single append.
        out.append(std::string_view(line, static_cast<std::size_t>(at - line)));
    }
    out.append("</ROWDATA></DATAPACKET>");
}

FileResult saveXmlPacket(const LogTable& table, const std::string& fileName) {
    const auto failure = writeFileReplacing(fileName, [&table](OutputBuffer& out) {
        writeXmlPacket(table, out);
        return true;
    });
    if (!failure) return saveSucceeded(fileName);
    // Unlike the text save, the message is built here. The failure text is also kept separately as
    // the reason.
    FileResult result;
    result.kind = FileMessageKind::GeneralError;
    result.message = "Cannot create file \"" + fileName + "\". " + *failure;
    result.reason = *failure;
    return result;
}
