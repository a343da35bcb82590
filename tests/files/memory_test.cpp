// Loads and saves under a ceiling on heap memory (see heap_limit.h): bounded work must not need
// memory in proportion to the file, and running out must end as a failed load or save.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/data_files.h"
#include "files/text_file.h"
#include "files/xml_packet.h"
#include "heap_limit.h"
#include "test_files_fixture.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kHeader = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n";

// Distinct texts on every line, so that the table's text pool grows with the file.
std::string manyRecords(std::size_t count) {
    // For count 2 this is the header plus "1\tt1\tDC\tv1\tV\tpass\r\n" and
    // "2\tt2\tDC\tv2\tV\tpass\r\n". Record i reads back as number i with texts "t"+i and "v"+i,
    // which the out-of-memory tests check row by row.
    std::string text = kHeader;
    for (std::size_t i = 1; i <= count; ++i) {
        text += std::to_string(i) + "\tt" + std::to_string(i) + "\tDC\tv" + std::to_string(i) +
                "\tV\tpass\r\n";
    }
    return text;
}

TEST(BoundedLoad, LineWithTooManyFieldsFailsAtTheEighthWithoutBuildingTheRest) {
    for (const char* separator : {"\t", " "}) {
        // The bytes are built before the ceiling is set. Their ten million or so bytes are
        // therefore already live and do not use up the 4 MiB allowance, as with every input this
        // file prepares outside a HeapLimit scope.
        std::string bytes = kHeader + "1\ta\r\n2";
        for (int i = 0; i < 5'000'000; ++i) {
            bytes += separator;
            bytes += 'x';
        }
        bytes += "\r\n3\tb\r\n";
        LogTable table;
        FileResult result;
        {
            // The third line holds five million fields, far beyond the allowance, so the load can
            // only pass if it stops at the eighth field rather than splitting the whole line
            // first.
            const HeapLimit limit(4 * kMiB);
            result = loadTextTable(bytes, table, NumberFormat{});
        }
        // Results are checked after the scope closes, so the test framework's own allocations are
        // never under the ceiling.
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Failed to Load File!");
        EXPECT_EQ(result.line, 3u);
        EXPECT_EQ(result.reason, "more than seven fields");
        EXPECT_EQ(recordsOf(table), (std::vector{makeRecord(1, "a", {}, {}, {}, {})}));
    }
}

using BoundedFileLoad = ScratchFolder;

TEST_F(BoundedFileLoad, LargeFilesLoadWithoutACopyInMemory) {
    // 16 MiB of blanks, four times the allowance. In the text file they form one blank line
    // between the two records; in the packet they sit inside ROWDATA after the single row.
    const std::string padding(16 * kMiB, ' ');
    const std::string text = path("big.txt");
    writeBytes(text, kHeader + "1\ta\r\n" + padding + "\r\n2\tb\r\n");
    const std::string xml = path("big.xml");
    {
        LogTable table;
        table.append(makeRecord(7, "x", "DC", "1", "V", "pass"));
        OutputBuffer out;
        writeXmlPacket(table, out);
        std::string packet = out.bytes();
        packet.insert(packet.find("</ROWDATA>"), padding);
        writeBytes(xml, packet);
    }
    LogTable fromText;
    LogTable fromXml;
    FileResult textResult;
    FileResult xmlResult;
    {
        const HeapLimit limit(4 * kMiB);
        // Both loads run under one HeapLimit, so whatever the first leaves live in fromText counts
        // against the second.
        textResult = FileToTable(text, fromText, NumberFormat{});
        xmlResult = FileToTable(xml, fromXml, NumberFormat{});
    }
    ASSERT_TRUE(textResult.ok) << textResult.reason;
    EXPECT_EQ(recordsOf(fromText), (std::vector{makeRecord(1, "a", {}, {}, {}, {}),
                                                makeRecord(2, "b", {}, {}, {}, {})}));
    ASSERT_TRUE(xmlResult.ok) << xmlResult.reason;
    EXPECT_EQ(recordsOf(fromXml), (std::vector{makeRecord(7, "x", "DC", "1", "V", "pass")}));
}

using OutOfMemory = ScratchFolder;

TEST_F(OutOfMemory, TextLoadFailsKeepingTheRecordsBeforeAndTheTableWorking) {
    const std::string file = path("many.txt");
    // With over six megabytes of distinct texts, the 2 MiB allowance runs out well before the last
    // of the 200,000 lines.
    const std::string bytes = manyRecords(200'000);
    writeBytes(file, bytes);
    // The whole file on this thread (it is too small to be cut), and cut into pieces loaded
    // side by side, each running out on its own.
    for (const bool inPieces : {false, true}) {
        LogTable table;
        table.append(makeRecord(1, "earlier", {}, {}, {}, {}));
        FileResult result;
        {
            const HeapLimit limit(2 * kMiB);
            // LoadSplit{4, 1} hands the bytes to the piece-wise loader; FileToTable reads the file
            // itself and loads it as one piece.
            result = inPieces ? loadTextTable(bytes, table, NumberFormat{}, LoadSplit{4, 1})
                              : FileToTable(file, table, NumberFormat{});
        }
        EXPECT_FALSE(result.ok) << inPieces;
        EXPECT_EQ(result.message, "Failed to Load File!");
        EXPECT_EQ(result.caption, "Error");
        EXPECT_EQ(result.reason, "Out of memory");
        ASSERT_GT(result.line, 2u);
        // The earlier record and those of the lines before the failing one stay, whole.
        ASSERT_EQ(table.rowCount(), result.line - 1) << inPieces;
        EXPECT_EQ(table.record(0), makeRecord(1, "earlier", {}, {}, {}, {}));
        EXPECT_EQ(table.record(1), makeRecord(1, "t1", "DC", "v1", "V", "pass"));
        // Row k for k of at least 1 came from file line k + 1, which manyRecords filled with
        // record k, so the last row carries its own index as number and in its texts.
        const std::size_t last = table.rowCount() - 1;
        EXPECT_EQ(table.record(last),
                  makeRecord(static_cast<std::int32_t>(last), "t" + std::to_string(last), "DC",
                             "v" + std::to_string(last), "V", "pass"));
        // The table still accepts rows, and the new one lands right behind the kept rows.
        table.append(makeRecord(9, "after", {}, {}, {}, {}));
        EXPECT_EQ(table.record(last + 1), makeRecord(9, "after", {}, {}, {}, {}));
    }
}

TEST_F(OutOfMemory, XmlLoadFailsLeavingTheTableAsItWasAndWorking) {
    LogTable source;
    // The source and its XML file are built without a ceiling; only the load below runs under one.
    ASSERT_TRUE(loadTextTable(manyRecords(200'000), source, NumberFormat{}).ok);
    const std::string file = path("many.xml");
    ASSERT_TRUE(saveXmlPacket(source, file).ok);
    LogTable table;
    table.append(makeRecord(1, "earlier", {}, {}, {}, {}));
    FileResult result;
    {
        const HeapLimit limit(2 * kMiB);
        result = FileToTable(file, table, NumberFormat{});
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Failed to Load File!");
    EXPECT_EQ(result.reason, "Out of memory");
    EXPECT_GT(result.line, 0u);
    // Unlike the text load, a failed XML load keeps none of its rows: only the earlier record
    // remains.
    EXPECT_EQ(recordsOf(table), (std::vector{makeRecord(1, "earlier", {}, {}, {}, {})}));
    table.append(makeRecord(2, "after", {}, {}, {}, {}));
    // The later append gets the same entry, {2, 0, 4}, that a second append gets in the moved-rows
    // test below, so the failed load left nothing in the change list.
    EXPECT_EQ(table.change(1), (ChangeTriple{2, 0, 4}));
}

TEST(OutOfMemoryTable, FailedAppendLeavesTheTableConsistent) {
    // The first NVal value makes the table set up its NVal column for every earlier row.
    LogTable table;
    // None of these rows has an NVal value, so no NVal column exists yet.
    for (std::int32_t i = 0; i < 100'000; ++i)
        table.append(makeRecord(i, {}, {}, {}, {}, {}));
    bool threw = false;
    try {
        const HeapLimit limit(64 * 1024);
        // The seventh argument gives this row an NVal. The 64 KiB allowance cannot hold a slot for
        // each of the 100,000 earlier rows, so append throws itself rather than reporting through
        // a FileResult.
        table.append(makeRecord(-1, {}, {}, {}, {}, {}, 1));
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    // The row count is unchanged, so the failed append left no partial row.
    EXPECT_EQ(table.rowCount(), 100'000u);
    // Without the ceiling the same kind of append succeeds, and the earlier rows still read back
    // without NVal.
    table.append(makeRecord(7, {}, {}, {}, {}, {}, 5));
    EXPECT_EQ(table.record(100'000), makeRecord(7, {}, {}, {}, {}, {}, 5));
    EXPECT_EQ(table.record(99'999), makeRecord(99'999, {}, {}, {}, {}, {}));
}

// Moving a loader's rows in is all or nothing: running out of memory halfway leaves the rows
// that were there, and the table keeps working.
TEST(OutOfMemoryTable, FailedMoveOfAnotherTablesRowsLeavesTheRowsThatWereThere) {
    LogTable table;
    table.append(makeRecord(1, "earlier", {}, {}, {}, {}));
    LogTable other;
    for (std::int32_t i = 0; i < 200'000; ++i)
        other.append(makeRecord(i, "t" + std::to_string(i % 10), "DC", "1", "V", "pass", i));
    bool threw = false;
    try {
        // Room for the texts and the NVal column, not for the rows' second chunk.
        const HeapLimit limit(kMiB);
        table.appendMoved(other);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    // other is emptied even though the move failed, so its rows are in neither table afterwards.
    EXPECT_TRUE(other.empty());
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.record(0), makeRecord(1, "earlier", {}, {}, {}, {}));
    table.append(makeRecord(2, "after", {}, {}, {}, {}, 3));
    EXPECT_EQ(table.record(1), makeRecord(2, "after", {}, {}, {}, {}, 3));
    // One change entry per row: the failed move added none.
    EXPECT_EQ(table.changeList(), (std::vector<ChangeTriple>{{1, 0, 4}, {2, 0, 4}}));
}

TEST_F(OutOfMemory, SavesFailKeepingTheEarlierFile) {
    LogTable table;
    for (std::int32_t i = 0; i < 1000; ++i)
        table.append(makeRecord(i, "t" + std::to_string(i), "DC", "1", "V", "pass"));
    const std::string text = path("log.txt");
    const std::string xml = path("log.xml");
    writeBytes(text, "earlier text");
    writeBytes(xml, "earlier xml");
    FileResult textResult;
    FileResult xmlResult;
    {
        // Both saves run under a single 64 KiB allowance.
        const HeapLimit limit(64 * 1024);
        textResult = saveTableFile(table, text);
        xmlResult = saveTableFile(table, xml);
    }
    EXPECT_FALSE(textResult.ok);
    // The two saves report differently: the text save fills message and reason, while the XML save
    // puts its reason into a GeneralError message.
    EXPECT_EQ(textResult.message, "Could not save table to specified file: " + text);
    EXPECT_EQ(textResult.reason, "Out of memory");
    EXPECT_FALSE(xmlResult.ok);
    EXPECT_EQ(xmlResult.kind, FileMessageKind::GeneralError);
    EXPECT_EQ(xmlResult.message, "Cannot create file \"" + xml + "\". Out of memory");
    EXPECT_EQ(readBytes(text), "earlier text");
    EXPECT_EQ(readBytes(xml), "earlier xml");
    // Only the two original files remain, so neither save left a temporary file beside its target.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(OutOfMemory, ConvertReportsTheFailedLoadAndLeavesItsTarget) {
    const std::string in = path("many.txt");
    writeBytes(in, manyRecords(200'000));
    const std::string out = path("out.xml");
    writeBytes(out, "earlier");
    std::ostringstream shown;
    std::ostringstream diagnostics;
    shown << std::string(64, ' ');  // the streams' buffers exist before the limit
    diagnostics << std::string(4096, ' ');
    shown.str("");
    diagnostics.str("");
    int status = 0;
    {
        const HeapLimit limit(2 * kMiB);
        // runConvert takes the input and output paths as its argument list.
        status = runConvert({in, out}, shown, diagnostics);
    }
    EXPECT_EQ(status, kExitFailure);
    // Nothing goes to the shown stream; the failure is reported on diagnostics only.
    EXPECT_EQ(shown.str(), "");
    // rfind from position 0 can only match at the start, so the diagnostics must begin with the
    // load failure.
    EXPECT_EQ(diagnostics.str().rfind("Failed to Load File!\n", 0), 0u) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find("Out of memory"), std::string::npos) << diagnostics.str();
    // The conversion's target keeps its earlier bytes.
    EXPECT_EQ(readBytes(out), "earlier");
}

}  // namespace
