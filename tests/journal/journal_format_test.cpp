/*
 * Tests of the journal's line format. Rows written by appendJournalLine after kJournalHeader must
 * read back through readJournal as the same records. Damaged input must give exactly the intact
 * rows and count the lines passed over. summarizeJournal must count the same rows as a full read.
 */
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<LogRecord> recordsOf(const LogTable& table) {
    std::vector<LogRecord> records;
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        records.push_back(table.record(row));
    return records;
}

std::string journalOf(const LogTable& table) {
    std::string bytes(kJournalHeader);
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        appendJournalLine(table, row, bytes);
    return bytes;
}

// Collects every record the callback receives. The summary is copied out only when a pointer is
// given.
std::vector<LogRecord> readBack(std::string_view bytes, JournalSummary* summary = nullptr) {
    std::vector<LogRecord> records;
    const JournalSummary read =
        readJournal(bytes, [&](const LogRecord& record) { records.push_back(record); });
    if (summary) *summary = read;
    return records;
}

LogRecord reading(std::int32_t no, std::int64_t time, std::string value) {
    LogRecord r;
    r.No = no;
    r.Time = "12:00:00";
    r.DcAc = "DC";
    r.Value = std::move(value);
    r.Unit = "V";
    r.Auto = "pass";
    r.dateTimeUtcMs = time;
    return r;
}

// Whatever a row holds comes back as it was: nulls beside empty texts, the bytes the format
// uses itself, code-page bytes, row states, NVal, date-times of any sign or none.
TEST(JournalFormat, RowsComeBackExactly) {
    LogTable table;
    LogRecord first = reading(1, 1'796'915'730'250, "5.99");
    first.rangeMode = "MANU";
    table.append(first, RowOrigin::Reading);
    LogRecord odd;
    odd.Time = "";
    // The explicit length of 12 keeps the embedded NUL and also the literal's closing NUL. Built
    // from the pointer alone, the text would end after the e.
    odd.DcAc = std::string("a\tb\nc\rd\\e\0f", 12);
    odd.Value = "=x";
    odd.Unit = "\xB5\xEA";  // code-page bytes
    odd.NVal = -7;
    odd.RowState = 2;
    table.append(odd);
    // INT32_MIN, a negative date-time and a backslash-t text probe the ends of the number range
    // and the escape the format uses itself. Auto is made null, not empty.
    LogRecord past = reading(INT32_MIN, -1, "\\t");
    past.Auto.reset();
    table.append(past);
    const std::string bytes = journalOf(table);

    JournalSummary summary;
    EXPECT_EQ(readBack(bytes, &summary), recordsOf(table));
    EXPECT_EQ(summary.rows, 3u);
    // firstTime is -1 although that row comes third, so the summary holds the earliest and latest
    // date-times rather than those of the first and last rows.
    EXPECT_EQ(summary.firstTime, -1);
    EXPECT_EQ(summary.lastTime, 1'796'915'730'250);
    EXPECT_EQ(summary.skippedLines, 0u);
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << "a row is one line";
}

struct DamageCase {
    const char* name;
    std::string bytes;
    std::size_t rows;
    std::size_t skipped;       // damaged lines passed over
    std::size_t firstSkipped;  // the first of them, counted from 1 (the header is line 1)
};

// gtest prints a failing case with this, so the case shows its name instead of its raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kHeader(kJournalHeader);
// A valid row of eleven tab-separated fields ending in LF. TooManyFields drops the LF and adds a
// tab, which gives twelve fields.
const std::string kRow = "R\t1000\t4\t1\t=00:00:01\t=DC\t=1\t=V\t=pass\t\t=AUTO\n";

std::string rows(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += kRow;
    return bytes;
}

class JournalDamage : public testing::TestWithParam<DamageCase> {};

// A crash tears at most the last line, which is dropped; any other line that cannot be read is
// passed over and counted, and every intact row before and after it still comes back.
TEST_P(JournalDamage, SkipsOnlyTheDamagedLines) {
    JournalSummary summary;
    const std::vector<LogRecord> records = readBack(GetParam().bytes, &summary);
    EXPECT_EQ(records.size(), GetParam().rows);
    EXPECT_EQ(summary.rows, GetParam().rows);
    EXPECT_EQ(summary.skippedLines, GetParam().skipped);
    EXPECT_EQ(summary.firstSkippedLine, GetParam().firstSkipped);
    EXPECT_EQ(summarizeJournal(GetParam().bytes).rows, GetParam().rows);
}

const DamageCase kDamageCases[] = {
    {"Empty", "", 0, 0, 0},
    {"TornHeader", kHeader.substr(0, 5), 0, 0, 0},
    {"HeaderOnly", kHeader, 0, 0, 0},
    {"TornLastLine", kHeader + kRow + kRow.substr(0, 12), 1, 0, 0},
    {"NotAJournalHeader", "No\tTime\tDC/AC\r\n" + kRow, 1, 1, 1},
    {"DamagedHeaderKeepsItsRows", "VXM90 jo\x01rnal 1\n" + rows(3), 3, 1, 1},
    {"TooFewFields", kHeader + kRow + "R\t1000\t4\t1\n" + kRow, 2, 1, 3},
    {"TooManyFields", kHeader + kRow.substr(0, kRow.size() - 1) + "\t\n" + kRow, 1, 1, 2},
    {"TextWithoutMark", kHeader + "R\t1000\t4\t1\t00:00:01\t\t\t\t\t\t\n", 0, 1, 2},
    {"UnknownEscape", kHeader + "R\t1000\t4\t1\t=a\\x\t\t\t\t\t\t\n", 0, 1, 2},
    {"NumberWithJunk", kHeader + kRow + "R\t1000x\t4\t1\t\t\t\t\t\t\t\n", 1, 1, 3},
    {"StateOutOfRange", kHeader + "R\t1000\t256\t1\t\t\t\t\t\t\t\n", 0, 1, 2},
    {"NoState", kHeader + "R\t1000\t\t1\t\t\t\t\t\t\t\n", 0, 1, 2},
    {"OneBadLineAmidFortyEight", kHeader + rows(19) + "R\tjunk\n" + rows(29), 48, 1, 21},
    {"SeveralBadLines", kHeader + "x\n" + rows(2) + std::string("\0\0\0\n", 4) + kRow + "\n", 3, 3,
     2},
};
// The third argument names each instance after its case, so those names must be valid test-name
// characters.
INSTANTIATE_TEST_SUITE_P(Journal, JournalDamage, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& c) { return c.param.name; });

}  // namespace
