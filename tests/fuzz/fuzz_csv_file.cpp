// The CSV export of rows made from arbitrary bytes (any texts, NULs and code-page bytes among
// them, any date-time, any time zone offset). Properties: the output is UTF-8 without NUL, and
// read back by the rules of RFC 4180 it is the header and one record of ten fields per row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/code_page.h"
#include "files/csv_file.h"
#include "fuzz_check.h"
#include "log/clock.h"
#include "log/log_table.h"

namespace {

class Input {
public:
    explicit Input(std::string_view bytes) : m_bytes(bytes) {}
    bool empty() const { return m_bytes.empty(); }
    std::uint8_t byte() {
        if (m_bytes.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return b;
    }
    std::int64_t integer() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | byte();
        return static_cast<std::int64_t>(value);
    }
    std::optional<std::string> text() {
        const std::uint8_t length = byte();
        if (length == 0xFF) return std::nullopt;
        const std::string_view taken = m_bytes.substr(0, length % 32);
        m_bytes.remove_prefix(taken.size());
        return std::string(taken);
    }

private:
    std::string_view m_bytes;
};

// The records of an RFC 4180 text (CR LF line ends, quoted fields with doubled quotes), each as
// its number of fields; std::nullopt when the text breaks the rules.
std::optional<std::vector<std::size_t>> recordFieldCounts(std::string_view csv) {
    std::vector<std::size_t> records;
    std::size_t fields = 1;
    std::size_t i = 0;
    bool fieldStart = true;
    while (i < csv.size()) {
        const char c = csv[i];
        if (fieldStart && c == '"') {
            for (++i;; ++i) {
                if (i >= csv.size()) return std::nullopt;
                if (csv[i] != '"') continue;
                if (i + 1 < csv.size() && csv[i + 1] == '"') {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
            fieldStart = false;
            if (i < csv.size() && csv[i] != ',' && csv[i] != '\r') return std::nullopt;
            continue;
        }
        if (c == ',') {
            ++fields;
            fieldStart = true;
        } else if (c == '\r') {
            if (i + 1 >= csv.size() || csv[i + 1] != '\n') return std::nullopt;
            records.push_back(fields);
            fields = 1;
            fieldStart = true;
            ++i;
        } else if (c == '"' || c == '\n') {
            return std::nullopt;
        } else {
            fieldStart = false;
        }
        ++i;
    }
    if (!fieldStart || fields != 1) return std::nullopt;  // the last line ends in CR LF
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const FixedOffsetTimeZone zone(static_cast<int>(input.byte() % 29) * 60 - 720);
    LogTable table;
    while (!input.empty() && table.rowCount() < 64) {
        const std::uint8_t present = input.byte();
        LogRecord r;
        if (present & 1) r.No = static_cast<std::int32_t>(input.integer());
        if (present & 2) r.dateTimeUtcMs = input.integer();
        for (const LogField field :
             {LogField::Time, LogField::DcAc, LogField::Value, LogField::Unit, LogField::Auto})
            r.text(field) = input.text();
        r.rangeMode = input.text();
        table.append(r, present & 4 ? RowOrigin::Reading : RowOrigin::File);
    }
    CsvRowFormat format(zone);
    OutputBuffer out;
    format.writeHeader(out);
    format.writeRows(table, 0, table.rowCount(), out);
    const std::string& csv = out.bytes();
    FUZZ_CHECK(csv.find('\0') == std::string::npos);
    FUZZ_CHECK(isValidUtf8(csv));
    const auto records = recordFieldCounts(csv);
    FUZZ_CHECK(records.has_value());
    FUZZ_CHECK(records->size() == table.rowCount() + 1);
    for (const std::size_t fields : *records)
        FUZZ_CHECK(fields == 10);
    return 0;
}
