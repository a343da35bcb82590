#include "files/text_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "decode/integer_text.h"
#include "decode/trimmed_text.h"

namespace {

constexpr std::array<LogField, 5> kWrittenTexts = {LogField::Time, LogField::DcAc, LogField::Value,
                                                   LogField::Unit, LogField::Auto};

// The bytes each distinct pooled text contributes to a line: a TAB and the text trimmed, or
// "NULL" when nothing is left. Prepared once per text, so rows only copy bytes; texts pooled
// after the last call are prepared by the next one.
class PreparedTexts {
public:
    PreparedTexts() { reset(); }
    void reset() {
        m_bytes.clear();
        m_offset.clear();
        appendField({});  // a field without value, at offset 0
        m_nullEnd = static_cast<std::uint32_t>(m_bytes.size());
        m_offset.push_back(m_nullEnd);
    }
    void extend(const LogTable& table) {
        for (std::size_t id = m_offset.size() - 1; id < table.pooledTextCount(); ++id) {
            appendField(table.pooledText(static_cast<std::uint32_t>(id)));
            m_offset.push_back(static_cast<std::uint32_t>(m_bytes.size()));
        }
    }
    std::string_view field(std::optional<std::uint32_t> id) const {
        if (!id) return std::string_view(m_bytes).substr(0, m_nullEnd);
        return std::string_view(m_bytes).substr(m_offset[*id], m_offset[*id + 1] - m_offset[*id]);
    }

private:
    // The format has no escapes, so TAB, CR, LF and NUL inside a text become blanks, which is
    // how the line's reader sees them anyway. A text that begins with a double quote would be
    // read as a quoted token, so it is written as one.
    void appendField(std::string_view text) {
        m_bytes.push_back('\t');
        text = trimmed(text);
        if (text.empty()) {
            m_bytes.append("NULL");
            return;
        }
        const bool quoted = text.front() == '"';
        if (quoted) m_bytes.push_back('"');
        for (const char c : text) {
            if (c == '\t' || c == '\r' || c == '\n' || c == '\0') {
                m_bytes.push_back(' ');
            } else {
                m_bytes.push_back(c);
                if (quoted && c == '"') m_bytes.push_back('"');
            }
        }
        if (quoted) m_bytes.push_back('"');
    }
    std::string m_bytes;
    // m_offset[id] is where pooled text id begins, m_offset[id + 1] where it ends.
    std::vector<std::uint32_t> m_offset;
    std::uint32_t m_nullEnd = 0;
};

}  // namespace

struct TextRowFormat::Prepared {
    PreparedTexts texts;
    std::uint64_t generation = 0;
    bool used = false;
};

TextRowFormat::TextRowFormat() : m_prepared(std::make_unique<Prepared>()) {}
TextRowFormat::~TextRowFormat() = default;

void TextRowFormat::writeHeader(OutputBuffer& out) {
    out.append("No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n");
}

void TextRowFormat::writeRows(const LogTable& table, std::size_t first, std::size_t last,
                              OutputBuffer& out) {
    Prepared& prepared = *m_prepared;
    if (prepared.used && prepared.generation != table.generation()) prepared.texts.reset();
    prepared.used = true;
    prepared.generation = table.generation();
    prepared.texts.extend(table);
    // Lines are built straight into a block that goes out whole. One line is at most an integer,
    // five texts of up to 20 bytes (quoted: doubled quotes and two more) with their TABs, CR LF.
    constexpr std::size_t kMaxLine = 16 + 5 * (1 + 2 * kLogTextWidth + 2) + 2;
    LineBlock block(out, kMaxLine);
    char* at = block.begin();
    for (std::size_t row = first; row < last; ++row) {
        at = block.room(at);
        if (const auto no = table.No(row)) at = std::to_chars(at, at + 16, *no).ptr;
        for (const LogField field : kWrittenTexts) {
            const std::string_view bytes = prepared.texts.field(table.textId(row, field));
            std::memcpy(at, bytes.data(), bytes.size());
            at += bytes.size();
        }
        *at++ = '\r';
        *at++ = '\n';
    }
    block.flush(at);
}

void writeTextTable(const LogTable& table, OutputBuffer& out) {
    TextRowFormat format;
    format.writeHeader(out);
    format.writeRows(table, 0, table.rowCount(), out);
}

FileResult TableToTextFile(const LogTable& table, const std::string& fileName) {
    const auto failure = writeFileReplacing(fileName, [&table](OutputBuffer& out) {
        writeTextTable(table, out);
        return true;
    });
    if (!failure) return saveSucceeded(fileName);
    return textSaveFailed(fileName, *failure);
}
