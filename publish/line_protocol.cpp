/*
 * Formats readings as InfluxDB line protocol. Each line has the measurement "vxm90", the tags
 * device, function and unit, the fields value, judge and overload, and an optional nanosecond
 * timestamp. appendTag and appendStringField apply the escaping for tags and quoted strings
 * respectively. LineProtocolRowFormat turns each row of a LogTable into a PublishedReading through
 * m_rows and appends its line to the output.
 */
#include "publish/line_protocol.h"

#include <charconv>

namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

void appendTag(std::string_view key, std::optional<std::string_view> value, std::string& out) {
    if (!value || value->empty()) return;
    out.push_back(',');
    out += key;
    out.push_back('=');
    for (char c : *value) {
        if (isControl(c)) c = ' ';
        if (c == '\\') c = '/';
        if (c == ',' || c == '=' || c == ' ') out.push_back('\\');
        out.push_back(c);
    }
}

// Wraps the text in double quotes, escaping quotes and backslashes. Control characters become
// spaces, so a point always stays on one line.
void appendStringField(std::string_view text, std::string& out) {
    out.push_back('"');
    for (char c : text) {
        if (isControl(c)) c = ' ';
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

void appendLineProtocol(const PublishedReading& reading, std::string_view device,
                        std::string& out) {
    out += "vxm90";
    appendTag("device", device, out);
    appendTag("function", reading.function, out);
    appendTag("unit", reading.unit, out);
    char separator = ' ';
    if (reading.value) {
        // The value text is copied as is, without escaping.
        out += " value=";
        out += *reading.value;
        separator = ',';
    }
    if (reading.judge) {
        out.push_back(separator);
        out += "judge=";
        appendStringField(*reading.judge, out);
        separator = ',';
    }
    // overload is always written, so a line always has at least one field, even with no value or
    // judge.
    out.push_back(separator);
    out += reading.overload ? "overload=true" : "overload=false";
    if (reading.utcNs) {
        out.push_back(' ');
        char digits[24];
        // The timestamp is written as a plain decimal number. Without it, the line has no
        // timestamp.
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *reading.utcNs).ptr);
    }
    out.push_back('\n');
}

// Only the text after the last dot counts, and ".lp" is matched case-sensitively.
bool hasLineProtocolExtension(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    return fileName.substr(dot) == ".lp";
}

LineProtocolRowFormat::LineProtocolRowFormat(std::string device) : m_device(std::move(device)) {}

// Line protocol has no header line.
void LineProtocolRowFormat::writeHeader(OutputBuffer&) {}

void LineProtocolRowFormat::writeRows(const LogTable& table, std::size_t first, std::size_t last,
                                      OutputBuffer& out) {
    for (std::size_t row = first; row < last; ++row) {
        m_line.clear();
        // m_line is cleared and refilled for each row, then appended to the output.
        appendLineProtocol(m_rows.reading(table, row), m_device, m_line);
        out.append(m_line);
    }
}
