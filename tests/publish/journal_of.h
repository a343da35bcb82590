#pragma once

#include <string>

#include "journal/journal_format.h"
#include "log/log_table.h"

// A journal as the window keeps it: rows with their date-times, several within a millisecond.
inline std::string journalOf(int rows) {
    LogTable table;
    for (int i = 0; i < rows; ++i) {
        LogRecord record;
        record.No = i + 1;
        record.Time = "10:15:30";
        record.DcAc = "DC";
        record.Value = std::to_string(1000 + i % 900).insert(1, ".");
        record.Unit = "V";
        record.Auto = i % 7 == 0 ? "Fail" : "pass";
        record.dateTimeUtcMs = 1'796'916'276'250 + i / 3;
        table.append(record, RowOrigin::Reading);
    }
    std::string bytes(kJournalHeader);
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        appendJournalLine(table, row, bytes);
    return bytes;
}
