#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "decode/integer_text.h"
#include "decode/trimmed_text.h"
#include "files/load_split.h"
#include "files/piece_loaders.h"
#include "files/text_file.h"

namespace {

// The fields of a written line: No and the five texts (NVal is not written).
constexpr std::size_t kWrittenFields = 6;

// Byte 0 is a control byte like the others: it separates tokens and is trimmed off.
bool isSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// One token of a line, viewed in place (a load makes no copy of a line or of its tokens). A
// quoted token views its content between the quotes, doubled quotes still doubled.
struct Token {
    std::string_view raw;
    bool quoted = false;
    bool present = false;  // false: an empty TAB piece, a field without value

    // The text a text field stores: the content, doubled quotes as one, cut to the field width.
    // Most tokens are that text already; the others are written into `room`.
    std::string_view text(std::array<char, kLogTextWidth>& room) const {
        if (!quoted || raw.find('"') == std::string_view::npos) return raw.substr(0, kLogTextWidth);
        std::size_t length = 0;
        for (std::size_t i = 0; i < raw.size() && length < kLogTextWidth; ++i) {
            room[length++] = raw[i];
            if (raw[i] == '"') ++i;  // the second quote of a pair
        }
        return {room.data(), length};
    }
};

// A quoted token starting at text[0] == '"': it runs to the next double quote that is not
// doubled, and `used` is set past that quote. Without a closing quote the token is the rest of
// the text minus its last character (a doubled quote counts as one).
Token unquote(std::string_view text, std::size_t& used) {
    std::size_t i = 1;
    while (i < text.size()) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                i += 2;
                continue;
            }
            used = i + 1;
            return {text.substr(1, i - 1), true, true};
        }
        ++i;
    }
    used = text.size();
    std::string_view rest = text.substr(std::min<std::size_t>(1, text.size()));
    // Every quote left in the rest is one of a pair, so a quote at its end closes a pair.
    if (!rest.empty()) rest.remove_suffix(rest.back() == '"' ? 2 : 1);
    return {rest, true, true};
}

// The tokens of a line: at most one per field. A line with more fails at the first token
// beyond them, so that its length costs no memory.
class LineTokens {
public:
    // False when the line holds more tokens than a record has fields.
    bool split(std::string_view line) {
        m_count = 0;
        return line.find('\t') != std::string_view::npos ? splitTabs(line) : splitBlanks(line);
    }
    std::size_t count() const { return m_count; }
    const Token& operator[](std::size_t i) const { return m_tokens[i]; }

private:
    // Blank-separated tokens: runs of codes 1 to 32 separate; a leading double quote quotes, and
    // characters right after the closing quote start a new token.
    bool splitBlanks(std::string_view line) {
        std::size_t i = 0;
        while (i < line.size()) {
            if (isSeparator(line[i])) {
                ++i;
                continue;
            }
            if (m_count == kLogFieldCount) return false;
            if (line[i] == '"') {
                std::size_t used = 0;
                m_tokens[m_count++] = unquote(line.substr(i), used);
                i += used;
                continue;
            }
            const std::size_t start = i;
            while (i < line.size() && !isSeparator(line[i]))
                ++i;
            m_tokens[m_count++] = {line.substr(start, i - start), false, true};
        }
        return true;
    }

    // One token per TAB-separated piece, so that texts holding blanks ("3:15:30 PM") stay whole.
    // A piece empty after trimming is a field without value; trailing ones do not count.
    bool splitTabs(std::string_view line) {
        std::size_t start = 0;
        for (std::size_t index = 0;; ++index) {
            const std::size_t tab = line.find('\t', start);
            const std::string_view piece = trimmed(line.substr(
                start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (!piece.empty()) {
                if (index >= kLogFieldCount) return false;
                std::size_t used = 0;
                m_tokens[index] =
                    piece.front() == '"' ? unquote(piece, used) : Token{piece, false, true};
                m_count = index + 1;
            } else if (index < kLogFieldCount) {
                m_tokens[index] = Token{};
            }
            if (tab == std::string_view::npos) return true;
            start = tab + 1;
        }
    }

    std::array<Token, kLogFieldCount> m_tokens{};
    std::size_t m_count = 0;
};

// The integer of a token; a quoted token whose content holds a quote cannot be one.
std::optional<std::int32_t> tokenInteger(const Token& token, const NumberFormat& numbers) {
    if (token.quoted && token.raw.find('"') != std::string_view::npos) return std::nullopt;
    return parseTableInteger(token.raw, numbers);
}

// Where the line starting at `pos` ends: at its CR or LF, or at the end of the bytes.
std::size_t lineEnd(std::string_view bytes, std::size_t pos) {
    const char* const data = bytes.data();
    for (; pos < bytes.size(); ++pos) {
        // TAB and the blank are the common bytes at or below CR; one test skips the others.
        if (static_cast<unsigned char>(data[pos]) <= '\r' &&
            (data[pos] == '\r' || data[pos] == '\n'))
            return pos;
    }
    return bytes.size();
}

// How one piece of the file's lines loaded.
struct PartOutcome {
    std::size_t lines = 0;       // lines read, the failing one included
    std::size_t failedLine = 0;  // the failing line within the piece, from 1; 0: none
    std::string reason;
    std::size_t tornLine = 0;  // the torn last line within the piece; 0: none
    std::string warning;
};

// A piece that has not yet failed looks every so many lines whether an earlier one has: its own
// rows would then be dropped anyway.
constexpr std::size_t kFailureCheckLines = 4096;

// Lowers `earliest` to `part` unless an earlier piece is there already.
void noteFailure(std::atomic<std::size_t>& earliest, std::size_t part) {
    std::size_t seen = earliest.load(std::memory_order_relaxed);
    while (part < seen && !earliest.compare_exchange_weak(seen, part, std::memory_order_relaxed)) {
    }
}

// Appends the records of the lines in `bytes` (whole lines, no header) to `table`. Stops at the
// first failing line; also, without result, once a piece before this one (`part`) has failed.
// Never throws: running out of memory fails the line being stored.
PartOutcome loadLines(std::string_view bytes, LogTable& table, const NumberFormat& numbers,
                      std::size_t part, std::atomic<std::size_t>& earliestFailure) noexcept {
    PartOutcome outcome;
    std::size_t& lineNumber = outcome.lines;
    const auto fail = [&](std::string reason) {
        outcome.failedLine = lineNumber;
        outcome.reason = std::move(reason);
        noteFailure(earliestFailure, part);
    };
    LineTokens tokens;
    std::array<std::array<char, kLogTextWidth>, kLogFieldCount> unquoted{};
    MemoryReserve reserve;
    std::size_t pos = 0;
    try {
        while (pos < bytes.size()) {
            const std::size_t end = lineEnd(bytes, pos);
            const std::string_view line = bytes.substr(pos, end - pos);
            if (end == bytes.size()) {
                pos = end;
            } else {
                const bool crLf =
                    bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
                pos = end + (crLf ? 2 : 1);
            }
            ++lineNumber;
            if (lineNumber % kFailureCheckLines == 0 &&
                earliestFailure.load(std::memory_order_relaxed) < part) {
                return outcome;
            }

            if (!tokens.split(line)) {
                fail("more than seven fields");
                return outcome;
            }
            if (tokens.count() == 0) continue;
            // What a killed writer or a full disk leaves: the start of a line, which would load
            // as a reading the meter never gave ("12.3" of "12.34 V pass"). A whole record
            // without its line end (another program's file) loads.
            if (end == bytes.size() && tokens.count() < kWrittenFields) {
                outcome.tornLine = lineNumber;
                outcome.warning = "the last line has no line end and only " +
                                  std::to_string(tokens.count()) + " of the " +
                                  std::to_string(kWrittenFields) +
                                  " fields of a record: torn, not loaded";
                break;
            }
            LogRecordView record;
            for (std::size_t i = 0; i < tokens.count(); ++i) {
                const Token& token = tokens[i];
                if (!token.present) continue;
                const LogField field = kLogFields[i];
                if (isIntegerField(field)) {
                    const auto value = tokenInteger(token, numbers);
                    if (!value) {
                        fail(quotedExcerpt(token.raw) + " is not a valid integer for " +
                             std::string(logFieldName(field)));
                        return outcome;
                    }
                    (field == LogField::No ? record.No : record.NVal) = *value;
                } else {
                    record.texts[i - 1] = token.text(unquoted[i]);
                }
            }
            table.append(record);
        }
    } catch (const std::bad_alloc&) {
        reserve.release();
        fail(kOutOfMemory);
    }
    return outcome;
}

}  // namespace

std::optional<std::int32_t> parseTableInteger(std::string_view text, const NumberFormat& numbers) {
    return parseInt32(text, IntegerSyntax{.plusSign = true,
                                          .minusSign = true,
                                          .groupSeparator = numbers.thousandSeparator});
}

FileResult loadTextTable(std::string_view bytes, LogTable& table, const NumberFormat& numbers,
                         const LoadSplit& split) {
    if (bytes.empty()) return loadFailed(0, "the file holds no line");

    const LogTableUpdate update(table);
    // The first line is the header, whatever it holds.
    std::size_t bodyStart = lineEnd(bytes, 0);
    if (bodyStart < bytes.size()) {
        const bool crLf = bytes[bodyStart] == '\r' && bodyStart + 1 < bytes.size() &&
                          bytes[bodyStart + 1] == '\n';
        bodyStart += crLf ? 2 : 1;
    }
    const std::string_view body = bytes.substr(bodyStart);
    MemoryReserve reserve;
    try {
        const std::vector<std::size_t> ends = splitAfterLineEnds(body, split);
        const auto piece = [&](std::size_t k) {
            const std::size_t start = k == 0 ? 0 : ends[k - 1];
            return body.substr(start, ends[k] - start);
        };
        std::atomic<std::size_t> earliestFailure{ends.size()};
        std::vector<PartOutcome> outcomes(ends.size());
        PieceLoaders helpers(
            ends.size() - 1, [&](std::size_t k, LogTable& into, const std::stop_token&) {
                outcomes[k + 1] = loadLines(piece(k + 1), into, numbers, k + 1, earliestFailure);
            });
        outcomes[0] = loadLines(piece(0), table, numbers, 0, earliestFailure);
        // The pieces join in order up to the first that failed; the lines before the body's
        // are the header's one.
        std::size_t linesBefore = 1;
        FileResult result;
        result.ok = true;
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (k > 0 && !helpers.moveInto(k - 1, table)) {
                reserve.release();
                return loadFailed(linesBefore + 1, kOutOfMemory);
            }
            PartOutcome& outcome = outcomes[k];
            if (outcome.failedLine != 0) {
                return loadFailed(linesBefore + outcome.failedLine, std::move(outcome.reason));
            }
            if (outcome.tornLine != 0) {
                result.line = linesBefore + outcome.tornLine;
                result.warning = std::move(outcome.warning);
            }
            linesBefore += outcome.lines;
        }
        return result;
    } catch (const std::bad_alloc&) {
        // Before any piece began: nothing was loaded.
        reserve.release();
        return loadFailed(2, kOutOfMemory);
    }
}
