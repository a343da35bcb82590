/*
 * Tests the tab-separated text format of log tables: writing through writeTextTable, loading
 * through loadTextTable and FileToTable, integer parsing, cutting input with splitAfterLineEnds,
 * and saving over files on disk. Two parameterised suites run a table of LoadCase or SplitCase
 * values through one test body each. The split suite loads the same bytes once as a single piece
 * and once in pieces, and requires identical results, records and change lists. Disk tests use the
 * ScratchFolder fixture, whose entries() count shows that no temporary file is left behind.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/data_files.h"
#include "files/load_split.h"
#include "test_files_fixture.h"

namespace {

using namespace std::string_literals;

// Renders a table into an in-memory buffer, so format checks need no file.
std::string textOf(const LogTable& table) {
    OutputBuffer out;
    writeTextTable(table, out);
    return out.bytes();
}

TEST(TextFile, WritesHeaderTrimmedTextsAndNullMarkers) {
    LogTable table;
    EXPECT_EQ(textOf(table), "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n");
    table.append(makeRecord(12, "10:15:30", "DC", "1.234", "V", "pass"));
    // The expected output shows the blanks and tab around the Time text trimmed, the empty DC/AC
    // and the missing Value written as NULL, and the control byte and trailing blank stripped from
    // AUTO. The NVal value 5 is not written at all.
    table.append(makeRecord(-3, " 3:15:30 PM\t", "", std::nullopt, "k*", "\x01pass ", 5));
    // A missing number becomes an empty first field.
    table.append(makeRecord(std::nullopt, "x", "AC", "0.L", "#", "Fail"));
    EXPECT_EQ(textOf(table),
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"
              "12\t10:15:30\tDC\t1.234\tV\tpass\r\n"
              "-3\t3:15:30 PM\tNULL\tNULL\tk*\tpass\r\n"
              "\tx\tAC\t0.L\t#\tFail\r\n");
}

TEST(TextFile, TextsThatWouldBreakTheLinesLoadBackAsTheSameRecords) {
    // Texts of an XML load may hold any byte. TAB, CR, LF and NUL would split or cut the line,
    // so each becomes a blank; a text that begins with a double quote is written quoted.
    LogTable table;
    // Expected below: tab, CR and LF and the NUL each become one blank, so "c\r\nd" turns into "c
    // d". A text starting with a double quote is enclosed in quotes with inner quotes doubled, so
    // "q" becomes """q""" and a lone quote becomes four. The NVal 7 is dropped.
    table.append(makeRecord(1, "a\tb", "c\r\nd", std::string("e\0f", 3), "\"q\"", "\"", 7));
    // In this row, "\r" and a lone NUL become empty after blanking and trimming and are written as
    // NULL. "y\"z" does not start with a quote, so it stays unquoted.
    table.append(makeRecord(2, "x", "\"a\"\"b", "y\"z", "\r", std::string(1, '\0')));
    const std::string text = textOf(table);
    EXPECT_EQ(text,
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"
              "1\ta b\tc  d\te f\t\"\"\"q\"\"\"\t\"\"\"\"\r\n"
              "2\tx\t\"\"\"a\"\"\"\"b\"\ty\"z\tNULL\tNULL\r\n");
    LogTable loaded;
    const FileResult result = loadTextTable(text, loaded, NumberFormat{});
    ASSERT_TRUE(result.ok) << result.reason;
    // NULL reads back as the text "NULL", not as a missing value, and the quoted fields lose their
    // enclosing quotes.
    EXPECT_EQ(recordsOf(loaded),
              (std::vector<LogRecord>{makeRecord(1, "a b", "c  d", "e f", "\"q\"", "\""),
                                      makeRecord(2, "x", "\"a\"\"b", "y\"z", "NULL", "NULL")}));
    // Writing the reloaded table gives the same bytes, so a second round trip changes nothing.
    EXPECT_EQ(textOf(loaded), text);
}

struct LoadCase {
    const char* name;
    std::string bytes;
    bool ok;
    std::size_t failingLine;
    std::vector<LogRecord> records;  // what the table holds afterwards
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class TextLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(TextLoad, LoadsTheExpectedRecords) {
    const LoadCase& c = GetParam();
    LogTable table;
    NumberFormat numbers;
    const FileResult result = loadTextTable(c.bytes, table, numbers);
    EXPECT_EQ(result.ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(result.kind, FileMessageKind::None);
        EXPECT_TRUE(result.message.empty());
    } else {
        EXPECT_EQ(result.kind, FileMessageKind::Error);
        EXPECT_EQ(result.message, "Failed to Load File!");
        EXPECT_EQ(result.caption, "Error");
        EXPECT_EQ(result.line, c.failingLine);
    }
    EXPECT_EQ(recordsOf(table), c.records);
    // Every row a text load adds has state 4.
    for (std::size_t i = 0; i < table.rowCount(); ++i)
        EXPECT_EQ(table.rowState(i), 4);
}

const std::string kHeader = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n";

const LoadCase kLoadCases[] = {
    {"EmptyFileFails", "", false, 0, {}},
    {"NulInTheHeaderIsABlank",
     std::string("\0abc\r\n1 a\r\n", 11),
     true,
     0,
     {makeRecord(1, "a", {}, {}, {}, {})}},
    {"HeaderOnlyLoadsNothing", kHeader, true, 0, {}},
    {"HeaderWithoutLineEnd", "No Time", true, 0, {}},
    {"SavedLine",
     kHeader + "12\t10:15:30\tDC\t1.234\tV\tpass\r\n",
     true,
     0,
     {makeRecord(12, "10:15:30", "DC", "1.234", "V", "pass")}},
    {"TwelveHourTimeInTabLineStaysWhole",
     kHeader + "5\t3:15:30 PM\tDC\t1.2\tV\tpass\r\n",
     true,
     0,
     {makeRecord(5, "3:15:30 PM", "DC", "1.2", "V", "pass")}},
    {"EmptyTabPieceHasNoValue",
     kHeader + "\t10:15:30\t\t1\tV\tFail\t\t\t\r\n",
     true,
     0,
     {makeRecord(std::nullopt, "10:15:30", std::nullopt, "1", "V", "Fail")}},
    {"NullIsStoredAsText",
     kHeader + "1\tt\tNULL\tv\tu\ta\r\n",
     true,
     0,
     {makeRecord(1, "t", "NULL", "v", "u", "a")}},
    {"SeventhTokenGoesToNVal",
     kHeader + "1 t f v u a -9\r\n",
     true,
     0,
     {makeRecord(1, "t", "f", "v", "u", "a", -9)}},
    {"EighthTokenFailsKeepingEarlierLines",
     kHeader + "1 t f v u a\r\n2 t f v u a 7 8\r\n3 t f v u a\r\n",
     false,
     3,
     {makeRecord(1, "t", "f", "v", "u", "a")}},
    {"EighthTabPieceFails", kHeader + "1\tt\tf\tv\tu\ta\t7\t8\n", false, 2, {}},
    {"BlankSeparatedTokensMoveRight",
     kHeader + "1 3:15:30 PM DC 1.2 V\r\n",
     true,
     0,
     {makeRecord(1, "3:15:30", "PM", "DC", "1.2", "V")}},
    {"BlankSeparatedDayPeriodPushesTextIntoNVal",
     kHeader + "1 3:15:30 PM DC 1.2 V pass\r\n",
     false,
     2,
     {}},
    {"NoWordFailsTheLine", kHeader + "NULL\tt\tf\tv\tu\ta\r\n", false, 2, {}},
    {"FractionIsNoInteger", kHeader + "1.5 t\r\n", false, 2, {}},
    {"LongTokenIsCut",
     kHeader + "1 abcdefghijklmnopqrstuvwxyz\r\n",
     true,
     0,
     {makeRecord(1, "abcdefghijklmnopqrst", {}, {}, {}, {})}},
    {"QuotedTokens",
     kHeader + "1 \"a b\"\"c\"x \"\" \"open end\r\n",
     true,
     0,
     {makeRecord(1, "a b\"c", "x", "", "open en", {})}},
    {"QuotedTabPiece",
     kHeader + "1\t\"a\tb\r\n2\t \"q\"\"t\" \tz\r\n",
     true,
     0,
     {makeRecord(1, "", "b", {}, {}, {}), makeRecord(2, "q\"t", "z", {}, {}, {})}},
    {"BlankAndControlLinesAreSkipped",
     kHeader + "\r\n   \r\n\t\t\r\n\x01\x02\r\n1 a\r\n",
     true,
     0,
     {makeRecord(1, "a", {}, {}, {}, {})}},
    {"MixedLineEnds",
     "h\r1 a\n2 b\r\n\r3 c\r",
     true,
     0,
     {makeRecord(1, "a", {}, {}, {}, {}), makeRecord(2, "b", {}, {}, {}, {}),
      makeRecord(3, "c", {}, {}, {}, {})}},
    {"NulIsAControlByteLikeTheOthers",
     std::string("h\r\n1 a\r\n2 b\0\r\n\0\r\n3\tc\0d\0\r\n", 26),
     true,
     0,
     {makeRecord(1, "a", {}, {}, {}, {}), makeRecord(2, "b", {}, {}, {}, {}),
      makeRecord(3, std::string("c\0d", 3), {}, {}, {}, {})}},
    {"WholeLastRecordWithoutLineEnd",
     kHeader + "1\ta\tDC\t1.0\tV\tpass\r\n2\tb\tDC\t12.34\tV\tpass",
     true,
     0,
     {makeRecord(1, "a", "DC", "1.0", "V", "pass"),
      makeRecord(2, "b", "DC", "12.34", "V", "pass")}},
    {"XmlPacketReadAsTextIsOnlyAHeader",
     "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"></DATAPACKET>",
     true,
     0,
     {}},
    {"SignedAndGroupedNumbers",
     kHeader + "+5 a\r\n-2147483648 b\r\n1,234 c\r\n",
     true,
     0,
     {makeRecord(5, "a", {}, {}, {}, {}), makeRecord(-2147483648, "b", {}, {}, {}, {}),
      makeRecord(1234, "c", {}, {}, {}, {})}},
    {"OutOfRangeNumberFails", kHeader + "2147483648 a\r\n", false, 2, {}},
};

// Each instance is named after its case, so the names must be valid test names.
INSTANTIATE_TEST_SUITE_P(FileToTable, TextLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

struct TornCase {
    const char* name;
    std::string bytes;
    // Records expected in the table after the load.
    std::size_t records;   // loaded
    std::size_t tornLine;  // the line dropped as torn; 0: none
};

// What a killed capture or a full disk leaves: a last line without its line end that is not a
// whole record. It is dropped and named, never loaded as a made-up reading.
TEST(TextFile, ATornLastLineIsDroppedAndNamed) {
    const std::string full = kHeader + "1\t10:00:00\tDC\t12.34\tV\tpass\r\n";
    // A trailing lone CR is a line end, so that record counts as whole. Seven blank-separated
    // tokens without a line end also make a whole record, with 7 as NVal.
    const TornCase cases[] = {
        {"TornInTheValue", full + "2\t10:00:01\tDC\t12.3", 1, 3},
        {"TornAfterTheNumber", full + "2", 1, 3},
        {"TornBlankSeparated", full + "2 10:00:01 DC", 1, 3},
        {"TornAfterItsLineEndsCr", full + "2\t10:00:01\tDC\t12.34\tV\tpass\r", 2, 0},
        {"WholeRecordWithoutLineEnd", full + "2\t10:00:01\tDC\t12.34\tV\tpass", 2, 0},
        {"WholeRecordWithNValWithoutLineEnd", full + "2 t DC 1 V pass 7", 2, 0},
    };
    for (const TornCase& c : cases) {
        LogTable table;
        const FileResult result = loadTextTable(c.bytes, table, NumberFormat{});
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(table.rowCount(), c.records) << c.name;
        EXPECT_EQ(result.line, c.tornLine) << c.name;
        // A warning is given exactly when a line was dropped.
        EXPECT_EQ(result.warning.empty(), c.tornLine == 0) << c.name << ": " << result.warning;
        for (std::size_t row = 0; row < table.rowCount(); ++row) {
            // "12.3" is the cut-off value of the first case, which must not appear as a reading.
            EXPECT_NE(table.text(row, LogField::Value), "12.3") << c.name << ": a made-up reading";
        }
        if (c.tornLine != 0) {
            EXPECT_NE(result.warning.find("torn"), std::string::npos);
        }
        if (c.records == 2) {
            // When both lines load, the second record keeps its number 2.
            EXPECT_EQ(table.No(1), 2) << c.name;
        }
    }
}

// Pieces end just after a LF, so no line and no CR LF is ever cut; lines too long for the
// pieces asked (or no LF at all) give fewer pieces.
TEST(LoadSplit, CutsJustAfterLineFeedsIntoAtMostThePiecesAsked) {
    const struct {
        const char* name;
        std::string bytes;
        // The pieces asked for, then a second setting passed on unchanged.
        LoadSplit split;
        std::size_t pieces;
    } cases[] = {
        {"CrLfLines", "1 a\r\n2 b\r\n3 c\r\n4 d\r\n", {2, 1}, 2},
        {"ManyPieces",
         std::string(40, 'w') + "\n" + std::string(40, 'x') + "\n" + std::string(40, 'y') + "\n" +
             std::string(40, 'z') + "\n",
         {3, 1},
         3},
        {"NoLineFeed", "1 a\r2 b\r3 c\r", {4, 1}, 1},
        {"OneLongLine", std::string(100, 'x') + "\ny\n", {4, 1}, 2},
        {"SmallerThanAPiece", "1 a\n2 b\n", {8, 1 << 20}, 1},
        {"NoPiecesAskedIsOne", "1 a\n2 b\n", {0, 1}, 1},
        {"Empty", "", {2, 1}, 1},
    };
    for (const auto& c : cases) {
        // Each entry is the end offset of a piece, so the last equals the input size.
        const std::vector<std::size_t> ends = splitAfterLineEnds(c.bytes, c.split);
        ASSERT_EQ(ends.size(), c.pieces) << c.name;
        EXPECT_EQ(ends.back(), c.bytes.size()) << c.name;
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            // Every cut but the last lies just after a LF.
            EXPECT_EQ(c.bytes[ends[k] - 1], '\n') << c.name;
            // Ends strictly increase, so no piece is empty.
            EXPECT_LT(ends[k], ends[k + 1]) << c.name;
        }
    }
}

// Large files load in pieces on several threads. Whatever the pieces, the outcome is the one
// line-by-line load's: the same records behind those already there, the same failure with the
// same line, the same torn last line. Lines are of one length (special lines padded with
// blanks), so a special line lands where the case puts it relative to the pieces.
enum class Place { None, FirstPiece, BeforeSplit, AtSplit, LastPiece, LastLine };

struct SplitCase {
    const char* name;
    const char* lineEnd;
    // Must be no longer than a normal line. The line-length check below enforces this.
    std::string special;  // the content of the special line
    Place where;
    // When false, only the last line lacks its line end.
    bool endsWithLineEnd = true;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class TextLoadInPieces : public testing::TestWithParam<SplitCase> {};

TEST_P(TextLoadInPieces, GivesTheOneThreadOutcome) {
    const SplitCase& c = GetParam();
    constexpr std::size_t kLines = 120;
    // Line i gets the six-digit number i + 1 and a seconds field between 10 and 59, so every line
    // has the same length, 31 bytes. For example, i = 0 gives
    // "000001\t10:00:10\tDC\t12.34\tV\tpass".
    const auto lineOf = [](std::size_t i) {
        char no[8];
        std::snprintf(no, sizeof no, "%06zu", i + 1);
        return std::string(no) + "\t10:00:" + std::to_string(10 + i % 50) + "\tDC\t12.34\tV\tpass";
    };
    const std::size_t lineLength = lineOf(0).size();
    ASSERT_LE(c.special.size(), lineLength) << "a special line must fit the lines' length";
    for (const std::size_t parts : {2, 3, 5}) {
        const LoadSplit split{parts, 1};
        std::vector<std::string> lines;
        std::string body;
        for (std::size_t i = 0; i < kLines; ++i) {
            lines.push_back(lineOf(i));
            body += lines.back() + c.lineEnd;
        }
        // The body has no header. The cut is computed on it only to find which line index starts
        // the second piece.
        const std::vector<std::size_t> ends = splitAfterLineEnds(body, split);
        ASSERT_EQ(ends.size(), parts) << "the lines are cut into the pieces asked for";
        const std::size_t fullLine = lineLength + std::string_view(c.lineEnd).size();
        // With CR LF each line takes 33 bytes, so if the first cut falls at 1980, at is 60.
        const std::size_t at = ends[0] / fullLine;  // the first line of the second piece
        // FirstPiece puts the special line at index 2 and LastPiece at 118. BeforeSplit and
        // AtSplit put it on either side of the first cut, and None or LastLine lead to index 119,
        // which only LastLine uses.
        const std::size_t special = c.where == Place::FirstPiece    ? 2
                                    : c.where == Place::BeforeSplit ? at - 1
                                    : c.where == Place::AtSplit     ? at
                                    : c.where == Place::LastPiece   ? kLines - 2
                                                                    : kLines - 1;
        if (c.where != Place::None) {
            // Padding with blanks keeps every line the same length, so the cut positions computed
            // above still hold.
            lines[special] = c.special + std::string(lineLength - c.special.size(), ' ');
        }
        std::string bytes = kHeader;
        for (std::size_t i = 0; i < kLines; ++i) {
            bytes += lines[i];
            if (i + 1 < kLines || c.endsWithLineEnd) bytes += c.lineEnd;
        }
        LogTable oneThread;
        LogTable inPieces;
        // Both tables start with one record, so the comparison also covers rows added behind
        // existing ones.
        for (LogTable* table : {&oneThread, &inPieces})
            table->append(makeRecord(-1, "there before", {}, {}, {}, {}));
        // LoadSplit{1, 0} is the single-piece reference outcome.
        const FileResult expected =
            loadTextTable(bytes, oneThread, NumberFormat{}, LoadSplit{1, 0});
        const FileResult actual = loadTextTable(bytes, inPieces, NumberFormat{}, split);
        EXPECT_EQ(actual.ok, expected.ok) << parts;
        EXPECT_EQ(actual.message, expected.message) << parts;
        EXPECT_EQ(actual.line, expected.line) << parts;
        EXPECT_EQ(actual.reason, expected.reason) << parts;
        EXPECT_EQ(actual.warning, expected.warning) << parts;
        EXPECT_EQ(recordsOf(inPieces), recordsOf(oneThread)) << parts;
        // Change lists must match too, not only the rows.
        EXPECT_EQ(inPieces.changeList(), oneThread.changeList()) << parts;
        if (c.where != Place::None && !expected.ok) {
            EXPECT_EQ(expected.line, special + 2) << "the fault is where the case put it";
        }
    }
}

// "x00001" has the length of a normal number field, so the line length is kept while the No field
// becomes invalid.
const std::string kBadNumber = "x00001\t10:00:10\tDC\t12.34\tV\tpass";
// Eight tab pieces, one more than a line may hold.
const std::string kEightFields = "1\t2\t3\t4\t5\t6\t7\t8";

// LoneCrLinesAtTheSplit turns one padded line into several lines through its lone CRs and still
// loads. TornLastLine cuts record 120 short and leaves the file without a final line end, so the
// last line is dropped and named rather than failing. BlankLineAtTheSplit pads an empty special
// line to a line of blanks.
const SplitCase kSplitCases[] = {
    {"AllLoadCrLf", "\r\n", "", Place::None},
    {"AllLoadLf", "\n", "", Place::None},
    {"BadNumberInTheFirstPiece", "\r\n", kBadNumber, Place::FirstPiece},
    {"BadNumberOnTheLastLineOfAPiece", "\r\n", kBadNumber, Place::BeforeSplit},
    {"BadNumberOnTheFirstLineOfAPiece", "\n", kBadNumber, Place::AtSplit},
    {"EightFieldsInTheLastPiece", "\r\n", kEightFields, Place::LastPiece},
    {"BadNumberOnTheLastLine", "\n", kBadNumber, Place::LastLine},
    {"OpenQuoteBeforeTheSplit", "\r\n", "7 \"a b\"\"c\" \"open end", Place::BeforeSplit},
    {"OpenQuoteAtTheSplit", "\n", "7\t\"open \"\" quote", Place::AtSplit},
    {"BlankLineAtTheSplit", "\r\n", "", Place::AtSplit},
    {"LoneCrLinesAtTheSplit", "\r\n", "8 a\r9 b\r\r10 c", Place::AtSplit},
    {"TornLastLine", "\r\n", "000120\t10:00", Place::LastLine, false},
    {"WholeLastLineWithoutLineEnd", "\n", "", Place::None, false},
};

INSTANTIATE_TEST_SUITE_P(FileToTable, TextLoadInPieces, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& p) { return p.param.name; });

// A NUL does not end the file: 300 records with NULs among them all load.
TEST(TextFile, ANulNeverCutsTheFileShort) {
    // After record 10 a line of three NULs is added, and after record 20 a single NUL starts the
    // next record's line. The s suffix makes these std::string literals; a plain literal would
    // stop at its first NUL and append nothing.
    std::string bytes = kHeader;
    for (int no = 1; no <= 300; ++no) {
        bytes += std::to_string(no) + "\t10:00:00\tDC\t1.0\tV\tpass\r\n";
        if (no == 10) bytes += "\0\0\0\r\n"s;
        if (no == 20) bytes += "\0"s;
    }
    LogTable table;
    const FileResult result = loadTextTable(bytes, table, NumberFormat{});
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(table.rowCount(), 300u);
    // All 300 records load, so neither NUL line ended the file or spoiled record 21.
    EXPECT_EQ(table.No(299), 300);
}

TEST(TextFile, DiagnosticsQuoteOnlyTheStartOfAHugeToken) {
    LogTable table;
    // One token of over a million bytes, almost all ESC, to bound the size of the error text.
    const std::string huge = "x" + std::string(1 << 20, '\x1b') + "y";
    const FileResult result = loadTextTable(kHeader + huge + "\tt\r\n", table, NumberFormat{});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 2u);
    // The excerpt is kExcerptLength characters long, shows each ESC as '?', and ends with "...".
    EXPECT_EQ(result.reason,
              "'x" + std::string(kExcerptLength - 1, '?') + "...' is not a valid integer for No");
}

TEST(TextFile, IntegerConversion) {
    // Default format, with "," grouping thousands.
    NumberFormat comma;  // "," groups
    NumberFormat dot;
    dot.decimalSeparator = ',';
    dot.thousandSeparator = '.';
    const struct {
        const char* text;
        const NumberFormat& format;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", comma, 0},
        {"-0", comma, 0},
        {"007", comma, 7},
        {"2147483647", comma, 2147483647},
        {"-2147483649", comma, std::nullopt},
        {"12,345,678", comma, 12345678},
        {"1.234", dot, 1234},
        {"1.234", comma, std::nullopt},
        {"12,34", comma, std::nullopt},
        {",123", comma, std::nullopt},
        {"1234,567", comma, std::nullopt},
        {"1,234,", comma, std::nullopt},
        {"", comma, std::nullopt},
        {"-", comma, std::nullopt},
        {"NULL", comma, std::nullopt},
        {" 1", comma, std::nullopt},
        {"1e3", comma, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTableInteger(c.text, c.format), c.value) << c.text;
}

using TextFileOnDisk = ScratchFolder;

TEST_F(TextFileOnDisk, SaveThenLoadGivesTheSameRecords) {
    LogTable table;
    table.append(makeRecord(1, "10:15:30", "DC", "1.234", "V", "pass"));
    table.append(makeRecord(2, "3:15:31 PM", "AC", "-0.5", "mV", "Fail"));  // sampled, 12-hour
    table.append(makeRecord(-40, "10:15:32", "TMP", "0.L", "#", "pass"));
    // The name does not matter here; TableToTextFile writes text whatever the extension.
    const std::string file = path("log.xls");
    const FileResult saved = TableToTextFile(table, file);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(saved.kind, FileMessageKind::Information);
    EXPECT_EQ(saved.caption, "Information");
    EXPECT_EQ(saved.message, "Save table to specified file: " + file + " Scuss!");

    LogTable loaded;
    const FileResult first = FileToTable(file, loaded, NumberFormat{});
    ASSERT_TRUE(first.ok) << first.reason;
    EXPECT_EQ(recordsOf(loaded), recordsOf(table));
    // A second load appends the same records again, numbers and all.
    ASSERT_TRUE(FileToTable(file, loaded, NumberFormat{}).ok);
    // The second load appended three more rows, so row 5 equals row 2 of the source.
    EXPECT_EQ(loaded.rowCount(), 6u);
    EXPECT_EQ(loaded.record(5), table.record(2));
    EXPECT_EQ(loaded.changeCount(), 6u);
}

TEST_F(TextFileOnDisk, UppercaseXmlExtensionIsSavedAsText) {
    LogTable table;
    table.append(makeRecord(1, "t", "DC", "1", "V", "pass"));
    const std::string file = path("log.XML");
    // hasXmlExtension matches only lowercase ".xml", so saveTableFile writes text here.
    ASSERT_TRUE(saveTableFile(table, file).ok);
    EXPECT_EQ(readBytes(file), "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\tt\tDC\t1\tV\tpass\r\n");
}

TEST_F(TextFileOnDisk, FailedSaveReportsAndKeepsTheEarlierFile) {
    LogTable table;
    table.append(makeRecord(1, "t", "DC", "1", "V", "pass"));
    const std::string missing = path("no/such/folder/log.txt");
    const FileResult result = TableToTextFile(table, missing);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, FileMessageKind::Error);
    EXPECT_EQ(result.caption, "Error");
    EXPECT_EQ(result.message, "Could not save table to specified file: " + missing);

    // A write that fails halfway leaves the old file and no temporary behind.
    const std::string file = path("old.txt");
    writeBytes(file, "earlier content");
    // The writer fills several megabytes and then reports failure, so the save must be abandoned
    // with its temporary file.
    const auto failure = writeFileReplacing(file, [](OutputBuffer& out) {
        out.append(std::string(3 << 20, 'x'));  // several chunks already on disk
        return false;
    });
    EXPECT_TRUE(failure.has_value());
    EXPECT_EQ(readBytes(file), "earlier content");
    // Only old.txt remains, so the temporary file was removed.
    EXPECT_EQ(entries(), 1u);

    // A folder in the target's place is not destroyed either.
    const std::string folder = path("folder.txt");
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(TableToTextFile(table, folder).ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // old.txt and the folder are the only entries.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(TextFileOnDisk, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    const std::string file = path("log.txt");
    // 100,000 bytes are replaced by a header-only file, so the save cannot leave a tail of the old
    // content.
    writeBytes(file, std::string(100000, 'z'));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    LogTable table;
    ASSERT_TRUE(TableToTextFile(table, file).ok);
    EXPECT_EQ(readBytes(file), "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n");
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TextFileOnDisk, MissingFileFailsToLoad) {
    LogTable table;
    table.append(makeRecord(1, "t", {}, {}, {}, {}));
    const FileResult result = FileToTable(path("absent.txt"), table, NumberFormat{});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Failed to Load File!");
    EXPECT_EQ(table.rowCount(), 1u);  // a text load never removes records
}

struct ExtensionCase {
    const char* name;
    bool xml;
};

TEST(DataFiles, XmlExtensionRule) {
    const ExtensionCase cases[] = {
        {"log.xml", true},
        {"/home/u/log.xml", true},
        {"C:\\data\\log.xml", true},
        {"c:log.xml", true},
        {".xml", true},
        {"log.XML", false},
        {"log.Xml", false},
        {"log.xml.txt", false},
        {"log.xmlx", false},
        {"log", false},
        {"log.", false},
        {"dir.xml/log", false},
        {"dir.xml\\log", false},
        {"a.xml:stream", false},
        {"", false},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(hasXmlExtension(c.name), c.xml) << c.name;
}

}  // namespace
