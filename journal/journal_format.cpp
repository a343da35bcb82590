/*
 * Writes and reads the journal's tab-separated row lines. appendJournalLine turns one table row
 * into a line through appendInteger and appendText; readJournal checks the header, cuts the bytes
 * at each LF and hands every complete line to parseLine, which undoes the same encoding through
 * parseInteger and parseText into a LogRecord. kTextFields fixes the order of the five text
 * columns for both directions, so writer and reader agree column by column. summarizeJournal is
 * readJournal with no row callback.
 */
#include "journal/journal_format.h"

#include <array>
#include <charconv>

namespace {

// Columns 4 to 8 of a line, in this order both when writing and when parsing.
constexpr std::array<LogField, 5> kTextFields = {LogField::Time, LogField::DcAc, LogField::Value,
                                                 LogField::Unit, LogField::Auto};
// "R", date-time, row state, No, the five texts, NVal and the range mode: 11 fields, so 10 tabs
// per line.
constexpr std::size_t kFieldsPerLine = 11;

template <typename Int>
void appendInteger(std::optional<Int> value, std::string& out) {
    if (!value) return;
    // 24 chars hold any 64-bit integer with its sign, so to_chars cannot run out of room here.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, *value).ptr;
    out.append(buf, end);
}

// The "=" prefix tells an empty text ("=") from no text (an empty field); escaping TAB and LF
// keeps the text inside its field and its line.
void appendText(std::optional<std::string_view> text, std::string& out) {
    if (!text) return;
    out.push_back('=');
    for (const char c : *text) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\0':
                out.append("\\0");
                break;
            default:
                out.push_back(c);
        }
    }
}

template <typename Int>
bool parseInteger(std::string_view field, std::optional<Int>& value) {
    // An empty field is "no value", the mirror of appendInteger writing nothing for std::nullopt.
    if (field.empty()) {
        value.reset();
        return true;
    }
    Int parsed{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed);
    // A value out of range for Int, or trailing bytes such as "12x", make the line damaged.
    if (error != std::errc() || end != field.data() + field.size()) return false;
    value = parsed;
    return true;
}

bool parseText(std::string_view field, std::optional<std::string>& text) {
    if (field.empty()) {
        text.reset();
        return true;
    }
    // Every non-empty text field starts with the '=' written by appendText.
    if (field.front() != '=') return false;
    std::string result;
    result.reserve(field.size() - 1);
    for (std::size_t i = 1; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            result.push_back(c);
            continue;
        }
        // A backslash as the field's last byte is an escape cut short.
        if (++i == field.size()) return false;
        switch (field[i]) {
            case '\\':
                result.push_back('\\');
                break;
            case 't':
                result.push_back('\t');
                break;
            case 'r':
                result.push_back('\r');
                break;
            case 'n':
                result.push_back('\n');
                break;
            case '0':
                result.push_back('\0');
                break;
            // appendText writes no other escape, so anything else means damage.
            default:
                return false;
        }
    }
    text = std::move(result);
    return true;
}

bool parseLine(std::string_view line, LogRecord& record) {
    std::array<std::string_view, kFieldsPerLine> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // Checked before storing: an 11th tab would make a 12th field, and the line is rejected
        // instead of overflowing the array.
        if (count == kFieldsPerLine) return false;
        fields[count++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count != kFieldsPerLine || fields[0] != "R") return false;
    std::optional<std::int32_t> state;
    // The row state must be present and within 0..255, since it is narrowed to a uint8_t below.
    if (!parseInteger(fields[1], record.dateTimeUtcMs) || !parseInteger(fields[2], state) ||
        !state || *state < 0 || *state > 255 || !parseInteger(fields[3], record.No) ||
        !parseInteger(fields[9], record.NVal)) {
        return false;
    }
    record.RowState = static_cast<std::uint8_t>(*state);
    for (std::size_t i = 0; i < kTextFields.size(); ++i) {
        if (!parseText(fields[4 + i], record.text(kTextFields[i]))) return false;
    }
    return parseText(fields[10], record.rangeMode);
}

}  // namespace

void appendJournalLine(const LogTable& table, std::size_t row, std::string& out) {
    out.append("R\t");
    appendInteger(table.dateTimeUtcMs(row), out);
    out.push_back('\t');
    // The row state is always written, never left empty, which parseLine requires.
    appendInteger(std::optional<int>(table.rowState(row)), out);
    out.push_back('\t');
    appendInteger(table.No(row), out);
    for (const LogField field : kTextFields) {
        out.push_back('\t');
        appendText(table.text(row, field), out);
    }
    out.push_back('\t');
    appendInteger(table.integer(row, LogField::NVal), out);
    out.push_back('\t');
    appendText(table.rangeMode(row), out);
    out.push_back('\n');
}

JournalSummary readJournal(std::string_view bytes,
                           const std::function<void(const LogRecord&)>& row) {
    JournalSummary summary;
    // Counts every damaged line but remembers only the number of the first.
    const auto skip = [&summary](std::size_t lineNumber) {
        if (summary.skippedLines++ == 0) summary.firstSkippedLine = lineNumber;
    };
    std::size_t pos = 0;
    if (bytes.starts_with(kJournalHeader)) {
        pos = kJournalHeader.size();
    } else {
        // A header torn by a crash right after the journal was made holds no row yet.
        if (kJournalHeader.starts_with(bytes)) return summary;
        // A damaged header costs only itself: the rows after it are read as usual.
        const std::size_t end = bytes.find('\n');
        // A damaged header with no LF at all: the whole input is that one line.
        if (end == std::string_view::npos) {
            skip(1);
            return summary;
        }
        skip(1);
        pos = end + 1;
    }
    std::size_t lineNumber = 1;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) break;  // torn by the crash
        ++lineNumber;
        LogRecord record;
        const bool intact = parseLine(bytes.substr(pos, end - pos), record);
        pos = end + 1;
        if (!intact) {
            skip(lineNumber);
            continue;
        }
        ++summary.rows;
        // Minimum and maximum rather than first and last, so rows out of time order still give the
        // true span.
        if (const auto time = record.dateTimeUtcMs) {
            if (!summary.firstTime || *time < *summary.firstTime) summary.firstTime = time;
            if (!summary.lastTime || *time > *summary.lastTime) summary.lastTime = time;
        }
        // `row` is empty when called from summarizeJournal.
        if (row) row(record);
    }
    return summary;
}

std::string skippedLinesText(const JournalSummary& summary) {
    if (summary.skippedLines == 0) return {};
    const std::string first = std::to_string(summary.firstSkippedLine);
    if (summary.skippedLines == 1) return "1 damaged line (line " + first + ")";
    return std::to_string(summary.skippedLines) + " damaged lines (the first is line " + first +
           ")";
}

JournalSummary summarizeJournal(std::string_view bytes) {
    return readJournal(bytes, {});
}
