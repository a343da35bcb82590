// The recovery journal's reader on arbitrary bytes. Properties: the summary counts what was
// handed over, the rows and the damaged lines never outnumber the lines, and the rows read,
// written as a journal again, come back exactly and without damage.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "journal/journal_format.h"
#include "log/log_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<LogRecord> records;
    const JournalSummary read =
        readJournal(bytes, [&records](const LogRecord& record) { records.push_back(record); });
    FUZZ_CHECK(read.rows == records.size());
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    FUZZ_CHECK(read.rows + read.skippedLines <= lines + 1);
    FUZZ_CHECK((read.skippedLines == 0) == (read.firstSkippedLine == 0));
    const JournalSummary summary = summarizeJournal(bytes);
    FUZZ_CHECK(summary.rows == read.rows && summary.skippedLines == read.skippedLines &&
               summary.firstSkippedLine == read.firstSkippedLine);

    LogTable table;
    for (const LogRecord& record : records)
        table.append(record);
    std::string written(kJournalHeader);
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        appendJournalLine(table, row, written);
    std::vector<LogRecord> again;
    const JournalSummary back =
        readJournal(written, [&again](const LogRecord& record) { again.push_back(record); });
    FUZZ_CHECK(back.skippedLines == 0);
    FUZZ_CHECK(again.size() == table.rowCount());
    for (std::size_t row = 0; row < again.size(); ++row)
        FUZZ_CHECK(again[row] == table.record(row));
    return 0;
}
