#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "log/log_table.h"

/// The recovery journal's lines. A journal is a header line, then one line per row of the log:
///   R TAB date-time TAB row state TAB No TAB Time TAB DC/AC TAB Value TAB Unit TAB Auto TAB NVal
///   LF
/// Integers are decimal, a field without value is empty, a text is "=" followed by its bytes
/// with backslash, TAB, CR, LF and NUL escaped (\\ \t \r \n \0), so every row comes back
/// exactly as it was. A line without its LF at the end was torn by the crash and is dropped;
/// any other line that cannot be read is passed over, so one damaged line costs one row.
inline constexpr std::string_view kJournalHeader = "VXM90 journal 1\n";

/// Appends the journal line of `row` of `table` to `out`.
void appendJournalLine(const LogTable& table, std::size_t row, std::string& out);

/// What a journal holds, found without building its rows.
struct JournalSummary {
    std::size_t rows = 0;                   ///< the intact rows
    std::optional<std::int64_t> firstTime;  ///< the earliest and latest date-time among them
    std::optional<std::int64_t> lastTime;
    /// Lines that cannot be read (a damaged header included; a torn last line is not counted):
    /// each is passed over, and the rows around it still come back.
    std::size_t skippedLines = 0;
    std::size_t firstSkippedLine = 0;  ///< counted from 1 (the header is line 1); 0: none
};

JournalSummary summarizeJournal(std::string_view bytes);

/// Calls `row` with each intact record of the journal, in order, passing over damaged lines.
/// A header that is not the journal's own counts as one damaged line; the rows after it are
/// still read. Returns the summary of what was read.
JournalSummary readJournal(std::string_view bytes,
                           const std::function<void(const LogRecord&)>& row);

/// The damaged lines of a summary for a message: "1 damaged line (line 22)" or "3 damaged
/// lines (the first is line 2)"; empty when there are none.
std::string skippedLinesText(const JournalSummary& summary);
