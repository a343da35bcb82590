/*
 * Tests the XML data-packet writer and reader for LogTable, and the UTF-8 to single-byte code page
 * conversion. Writer output is compared byte for byte against the fixed METADATA header kMeta
 * followed by PARAMS and ROWDATA. loadXmlPacket is checked in several ways: round trips, tolerant
 * reads of hand-edited packets, rejections that must leave the table and its observers untouched,
 * the line and column reported for a fault, and split multi-threaded reads that must match a
 * one-piece read. The disk tests go through saveTableFile, FileToTable and saveXmlPacket inside a
 * scratch folder.
 */
#include "files/xml_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/code_page.h"
#include "files/data_files.h"
#include "test_files_fixture.h"

namespace {

// The exact header the writer emits: the declaration, the root and seven FIELD entries in a fixed
// order, with No and NVal as i4 and the rest as strings of width 20. The declaration plus its two
// trailing spaces is 40 bytes, so kMeta.substr(40) starts at the DATAPACKET tag.
const std::string kMeta =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"No\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Time\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"DC/AC\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Value\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Unit\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Auto\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"NVal\" fieldtype=\"i4\"/></FIELDS>";

// Writes into an OutputBuffer and returns its bytes, so the tests compare whole packets as
// strings.
std::string xmlOf(const LogTable& table) {
    OutputBuffer out;
    writeXmlPacket(table, out);
    return out.bytes();
}

// Each append adds one triple to the change log, giving "1 0 4 2 0 4" for two records. NVal was
// not given, so the ROW carries no NVal attribute.
TEST(XmlPacket, WritesTwoRecordLogByteForByte) {
    LogTable table;
    table.append(makeRecord(1, "10:15:30", "DC", "1.234", "V", "pass"));
    table.append(makeRecord(2, "10:15:31", "DC", "1.235", "V", "Fail"));
    EXPECT_EQ(xmlOf(table),
              kMeta +
                  "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA>"
                  "<ROW RowState=\"4\" No=\"1\" Time=\"10:15:30\" DC/AC=\"DC\" Value=\"1.234\" "
                  "Unit=\"V\" Auto=\"pass\"/>"
                  "<ROW RowState=\"4\" No=\"2\" Time=\"10:15:31\" DC/AC=\"DC\" Value=\"1.235\" "
                  "Unit=\"V\" Auto=\"Fail\"/>"
                  "</ROWDATA></DATAPACKET>");
}

// With no records, PARAMS loses its CHANGE_LOG attribute. ROWDATA is still written with a start
// and an end tag rather than self-closed.
TEST(XmlPacket, WritesEmptyLogWithoutChangeListOrRows) {
    LogTable table;
    EXPECT_EQ(xmlOf(table), kMeta + "<PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>");
}

// RowState 0 drops the RowState attribute, and an empty change list drops CHANGE_LOG. The five
// markup characters become named entities, CR, LF, tab and backslash become three-digit decimal
// references, and every other byte, high ones included, is copied unchanged. An empty string is
// written as Auto="", unlike an absent value, which is left out.
TEST(XmlPacket, EscapesSpecialBytesAndLeavesOthersRaw) {
    LogTable table;
    LogRecord r = makeRecord(-5, "<a&b>", "'\"", "\r\n\t\\", "\xB5V\xE9", "", 7);
    r.RowState = 0;
    table.append(r);
    table.replaceChangeList({});
    EXPECT_EQ(xmlOf(table),
              kMeta +
                  "<PARAMS/></METADATA><ROWDATA>"
                  "<ROW No=\"-5\" Time=\"&lt;a&amp;b&gt;\" DC/AC=\"&apos;&quot;\" "
                  "Value=\"&#013;&#010;&#009;&#092;\" Unit=\"\xB5V\xE9\" Auto=\"\" NVal=\"7\"/>"
                  "</ROWDATA></DATAPACKET>");
}

// Absent values, empty strings, escaped characters, high bytes and an unusual RowState of 9 must
// all survive a write and a load. Writing the loaded table must then give the same bytes again.
TEST(XmlPacket, RoundTripKeepsRecordsStatesAndChangeList) {
    LogTable table;
    table.append(makeRecord(1, "<a&b>", "'\"", "\r\n\t\\x", "\x80\xFF", "", 7));
    table.append(makeRecord(std::nullopt, std::nullopt, "AC", std::nullopt, std::nullopt, "F"));
    LogRecord odd = makeRecord(3, "t", {}, {}, {}, {});
    odd.RowState = 9;
    table.append(odd);
    const std::string bytes = xmlOf(table);

    LogTable loaded;
    // This record must not survive the load, because a load replaces the table's contents.
    loaded.append(makeRecord(99, "old", {}, {}, {}, {}));
    const FileResult result = loadXmlPacket(bytes, loaded);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(recordsOf(loaded), recordsOf(table));
    EXPECT_EQ(loaded.changeList(), table.changeList());
    EXPECT_EQ(xmlOf(loaded), bytes);
    loaded.append(makeRecord(4, "t", {}, {}, {}, {}));  // the log goes on after a load
    // The loaded change list holds triples 0 to 2, so the next append lands at index 3 and is
    // numbered 4. This shows the loader restores the record counter from the list.
    EXPECT_EQ(loaded.change(3), (ChangeTriple{4, 0, 4}));
}

// One tolerant-read case: the input bytes and the records and change list they must yield.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<LogRecord> records;
    std::vector<ChangeTriple> changes;
};

// Lets gtest print the case name instead of dumping the packet bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlRead : public testing::TestWithParam<ReadCase> {};

TEST_P(XmlRead, ReadsTolerantly) {
    LogTable table;
    const FileResult result = loadXmlPacket(GetParam().bytes, table);
    ASSERT_TRUE(result.ok) << result.reason;
    // A tolerant read must not raise even a warning-level message.
    EXPECT_EQ(result.kind, FileMessageKind::None);
    EXPECT_EQ(recordsOf(table), GetParam().records);
    EXPECT_EQ(table.changeList(), GetParam().changes);
}

// Rows read without a RowState attribute come back with state 0. This copy-and-set helper builds
// the matching expected records.
LogRecord withState(LogRecord r, std::uint8_t state) {
    r.RowState = state;
    return r;
}

// Field names in any letter case and order, single-quoted values, an unknown r8 field, an
// upper-case type name, widths other than 20 and CRLF line ends: the reader must map fields by
// name, ignoring case.
const std::string kFieldsShuffled =
    "<FIELDS>\r\n"
    "  <FIELD attrname='nval' fieldtype='i4'/>\n"
    "  <FIELD attrname=\"AUTO\" fieldtype=\"string\" WIDTH=\"5\"/>\n"
    "  <FIELD attrname=\"Extra\" fieldtype=\"r8\"/>\n"
    "  <FIELD attrname=\"time\" fieldtype=\"string\" WIDTH=\"30\" />\n"
    "  <FIELD attrname=\"dc/ac\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
    "  <FIELD attrname=\"Value\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
    "  <FIELD attrname=\"Unit\" fieldtype=\"STRING\" WIDTH=\"20\"/>\n"
    "  <FIELD attrname=\"NO\" fieldtype=\"i4\"/>\n"
    "</FIELDS>\n";

// First case: whitespace before the declaration, a comment, CHANGE_LOG triples split by runs of
// spaces and a newline, an ignored LCID, spaces around '=', and an unknown Extra attribute. Time
// is cut to 20 characters ("a very long time tex") even though the file declares width 30. The
// entity case resolves named, decimal and hex references (x or X, leading zeros), maps a character
// with no code-page byte to '?', and keeps an unknown entity, a bare & and &# as literal text. A
// BOM or a utf-8 declaration makes values convert from UTF-8, but invalid UTF-8 is kept as raw
// bytes. substr(40) removes kMeta's own declaration so only one remains, and a self-closed ROWDATA
// gives an empty table.
const ReadCase kReadCases[] = {
    {"IndentedShuffledFieldsAnyWidth",
     "\r\n <?xml version=\"1.0\"?>\n<!-- saved elsewhere -->\n<DATAPACKET Version=\"2.0\">\n"
     "<METADATA>\n" +
         kFieldsShuffled +
         "<PARAMS CHANGE_LOG=\"1  0 4\n2 0 4\" LCID=\"1033\"/>\n</METADATA>\n<ROWDATA>\n"
         "  <ROW RowState=\"4\" Extra=\"1.5\" DC/AC=\"DC\" No=\"1\" time=\"a very long time text "
         "indeed\" AUTO=\"pass\"/>\n"
         "  <ROW NVAL=\"-3\" Value = \"x\" />\n"
         "</ROWDATA>\n</DATAPACKET>\n",
     {makeRecord(1, "a very long time tex", "DC", {}, {}, "pass"),
      withState(makeRecord({}, {}, {}, "x", {}, {}, -3), 0)},
     {{1, 0, 4}, {2, 0, 4}}},
    {"EntitiesAndCharacterReferences",
     kMeta + "<PARAMS/></METADATA><ROWDATA><ROW Time=\"&lt;&gt;&amp;&apos;&quot;\" "
             "DC/AC=\"&#65;&#x42;&#X43;&#013;&#92;\" Value=\"&#233;&#8364;&#150;&#x4E2D;\" "
             "Unit=\"&unknown; & &#;\"/></ROWDATA></DATAPACKET>",
     {withState(makeRecord({}, "<>&'\"", "ABC\r\\", "\xE9\x80\x96?", "&unknown; & &#;", {}), 0)},
     {}},
    {"Utf8WithBom",
     "\xEF\xBB\xBF" + kMeta +
         "<PARAMS/></METADATA><ROWDATA><ROW No=\"1\" Unit=\"\xC2\xB5V \xE2\x82\xAC \xE4\xB8\xAD "
         "\xC3\xA9\" Value=\"&#233;\"/></ROWDATA></DATAPACKET>",
     {withState(makeRecord(1, {}, {}, "\xE9", "\xB5V \x80 ? \xE9", {}), 0)},
     {}},
    {"DeclaredUtf8",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kMeta.substr(40) +
         "<PARAMS/></METADATA><ROWDATA><ROW Unit=\"\xC3\xA9\"/></ROWDATA></DATAPACKET>",
     {withState(makeRecord({}, {}, {}, {}, "\xE9", {}), 0)},
     {}},
    {"DeclaredUtf8ButInvalidIsTakenAsAnsi",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kMeta.substr(40) +
         "<PARAMS/></METADATA><ROWDATA><ROW Unit=\"\xC3\xA9\xE9\"/></ROWDATA></DATAPACKET>",
     {withState(makeRecord({}, {}, {}, {}, "\xC3\xA9\xE9", {}), 0)},
     {}},
    {"NoDeclarationEmptyRowData",
     kMeta.substr(40) + "<PARAMS/></METADATA><ROWDATA/></DATAPACKET>",
     {},
     {}},
};

// Case names become test names, so each must be a valid identifier and unique within the suite.
INSTANTIATE_TEST_SUITE_P(XmlPacket, XmlRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& p) { return p.param.name; });

struct BadCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlReject : public testing::TestWithParam<BadCase> {};

// Every rejection must give the Error kind, the fixed message, a non-empty reason and a 1-based
// position, even for empty input. The table keeps its record and its change count, and no reset
// reaches observers. Numbering then continues, so the next append becomes triple {2, 0, 4}.
TEST_P(XmlReject, FailsLeavingTheTableAsItWas) {
    LogTable table;
    table.append(makeRecord(1, "before", {}, {}, {}, {}));
    std::size_t resets = 0;
    // The observer's second callback counts resets; its first is left empty.
    table.addObserver({{}, [&] { ++resets; }});
    const FileResult result = loadXmlPacket(GetParam().bytes, table);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, FileMessageKind::Error);
    EXPECT_EQ(result.message, "Failed to Load File!");
    EXPECT_FALSE(result.reason.empty());
    EXPECT_GE(result.line, 1u) << result.reason;
    EXPECT_GE(result.column, 1u) << result.reason;
    EXPECT_EQ(recordsOf(table), (std::vector{makeRecord(1, "before", {}, {}, {}, {})}));
    EXPECT_EQ(table.changeCount(), 1u);
    EXPECT_EQ(resets, 0u) << "the views are not told of a change that did not happen";
    table.append(makeRecord(2, "after", {}, {}, {}, {}));
    EXPECT_EQ(table.change(1), (ChangeTriple{2, 0, 4}));
}

// Erases the whole FIELD element for the given name, from its tag through the next "/>" (the +2
// covers those two characters). The name must occur in kMeta.
std::string withoutField(const std::string& field) {
    std::string meta = kMeta;
    const std::string tag = "<FIELD attrname=\"" + field + "\"";
    const std::size_t at = meta.find(tag);
    meta.erase(at, meta.find("/>", at) + 2 - at);
    return meta + "<PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>";
}

// Builds a packet from kMeta with the given PARAMS element and ROW text.
std::string packet(const std::string& params, const std::string& rows) {
    return kMeta + params + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// In the cases below, 4294967296 is one past the largest 32-bit unsigned value, and 256 does not
// fit the one-byte RowState. FieldTwice adds "no" in lower case, so duplicates are caught
// regardless of case.
const BadCase kBadCases[] = {
    {"Empty", ""},
    {"TextFile", "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\ta\tb\tc\td\te\r\n"},
    {"OtherRoot", "<?xml version=\"1.0\"?><html><body/></html>"},
    {"MissingNVal", withoutField("NVal")},
    {"MissingDcAc", withoutField("DC/AC")},
    {"NoAsString",
     [] {
         std::string s = packet("<PARAMS/>", "");
         // The first "i4" in kMeta belongs to the No field.
         s.replace(s.find("\"i4\""), 4, "\"string\"");
         return s;
     }()},
    {"TimeAsInteger",
     [] {
         std::string s = packet("<PARAMS/>", "");
         // The first "string" in kMeta belongs to the Time field.
         s.replace(s.find("\"string\""), 8, "\"i4\"");
         return s;
     }()},
    {"FieldTwice",
     [] {
         std::string s = packet("<PARAMS/>", "");
         s.insert(s.find("</FIELDS>"), "<FIELD attrname=\"no\" fieldtype=\"i4\"/>");
         return s;
     }()},
    {"NoMetadata", "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW No=\"1\"/></ROWDATA></DATAPACKET>"},
    {"TruncatedInRow",
     [] {
         const std::string s = packet("<PARAMS/>", "<ROW No=\"1\"/><ROW No=\"2\"/>");
         // "No=\"2" is 5 bytes, so the cut falls after the digit, leaving the second row inside an
         // open attribute value.
         return s.substr(0, s.find("No=\"2\"") + 5);
     }()},
    {"UnclosedRoot",
     [] {
         const std::string s = packet("<PARAMS/>", "<ROW No=\"1\"/>");
         // Drops only the closing root tag, so every row is complete but the document never ends.
         return s.substr(0, s.size() - std::string("</DATAPACKET>").size());
     }()},
    {"IntegerNotNumber", packet("<PARAMS/>", "<ROW No=\"1\"/><ROW No=\"NULL\"/>")},
    {"IntegerOutOfRange", packet("<PARAMS/>", "<ROW NVal=\"4294967296\"/>")},
    {"BadRowState", packet("<PARAMS/>", "<ROW RowState=\"256\"/>")},
    {"ChangeListNotTriples", packet("<PARAMS CHANGE_LOG=\"1 0 4 2\"/>", "")},
    {"ChangeListNotNumbers", packet("<PARAMS CHANGE_LOG=\"1 0 x\"/>", "")},
    {"MismatchedEndTag", packet("<PARAMS/>", "<ROW No=\"1\"></ROWS>")},
    {"UnquotedValue", packet("<PARAMS/>", "<ROW No=1/>")},
    {"GarbageBeforeRoot", "x<DATAPACKET/>"},
};

INSTANTIATE_TEST_SUITE_P(XmlPacket, XmlReject, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& p) { return p.param.name; });

// A fault input and the 1-based line and column the loader must report for it.
struct PlaceCase {
    const char* name;
    std::string bytes;
    std::size_t line;
    std::size_t column;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlFaultPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(XmlFaultPlace, GivesTheLineAndColumnOfTheFault) {
    LogTable table;
    const FileResult result = loadXmlPacket(GetParam().bytes, table);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.line, GetParam().line) << result.reason;
    EXPECT_EQ(result.column, GetParam().column) << result.reason;
}

// The packet laid out over lines, as an editor may have left it.
std::string layout(const std::string& rows) {
    return "<?xml version=\"1.0\"?>\r\n<DATAPACKET Version=\"2.0\">\n<METADATA>\n" +
           kMeta.substr(kMeta.find("<FIELDS>")) + "\n<PARAMS/>\n</METADATA>\n<ROWDATA>\n" + rows +
           "</ROWDATA>\n</DATAPACKET>\n";
}

const PlaceCase kPlaceCases[] = {
    {"NotBeginningWithATag", "\n\n  x<DATAPACKET/>", 3, 3},
    {"OtherRoot", "<?xml version=\"1.0\"?>\n\n <html/>", 3, 2},
    {"BadIntegerInRow", layout("<ROW No=\"1\"/>\n  <ROW Time=\"t\" No=\"x\"/>\n"), 9, 17},
    {"UnquotedValueAfterCrLines", layout("\r\r<ROW No=1/>\n"), 10, 9},
    {"MismatchedEndTag", layout("<ROW No=\"1\">\n\t</ROWS>\n"), 9, 2},
    {"MissingField", "<DATAPACKET>\n<METADATA><FIELDS>\n</FIELDS>", 3, 1},
    {"EndsEarly", layout("").substr(0, layout("").size() - 14), 9, 1},
};

INSTANTIATE_TEST_SUITE_P(XmlPacket, XmlFaultPlace, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& p) { return p.param.name; });

// Large packets read their rows on several threads. Whatever the cuts, the outcome is the one
// thread's: the same records and change list, or the same fault at the same line and column.
// Each case changes the rows of a written packet; faults go to every row near where the cuts
// fall (a third, half and two thirds of the way), so some sit right at a cut.
struct RowsCase {
    // Used as the test name suffix.
    const char* name;
    std::string (*row)(std::size_t i, const std::string& written);  // a ROW as the case has it
    std::string between;                                            // between two rows
    // Prefixes the packet with a UTF-8 BOM.
    bool utf8 = false;
    std::size_t cutAt = 0;  // the packet ends this many bytes early; 0: whole
};

void PrintTo(const RowsCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlReadInPieces : public testing::TestWithParam<RowsCase> {};

// A faultRow equal to rows replaces nothing. Times cycle through seconds 10 to 59 and values
// through 1.0 to 1.6, so the rows differ from one another.
std::string packetOf(const RowsCase& c, std::size_t rows, std::size_t faultRow,
                     const std::string& fault) {
    std::string packet = c.utf8 ? "\xEF\xBB\xBF" + kMeta : kMeta;
    packet += "<PARAMS CHANGE_LOG=\"1 0 4\"/></METADATA><ROWDATA>";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string written = "<ROW RowState=\"4\" No=\"" + std::to_string(i + 1) +
                                    "\" Time=\"10:00:" + std::to_string(10 + i % 50) +
                                    "\" DC/AC=\"DC\" Value=\"1." + std::to_string(i % 7) +
                                    "\" Unit=\"V\" Auto=\"pass\"/>";
        packet += i == faultRow ? fault : c.row(i, written);
        packet += c.between;
    }
    packet += "</ROWDATA></DATAPACKET>";
    return packet.substr(0, packet.size() - c.cutAt);
}

TEST_P(XmlReadInPieces, GivesTheOneThreadOutcome) {
    const RowsCase& c = GetParam();
    constexpr std::size_t kRows = 150;
    // Index 150 lies past the last row, so this entry means a packet with no fault.
    std::vector<std::size_t> faultRows{kRows};  // none
    for (const std::size_t near : {kRows / 3, kRows / 2, kRows * 2 / 3}) {
        // Seven rows around each of 50, 75 and 100, plus the first and last rows and the no-fault
        // entry, give 24 placements per fault.
        for (std::size_t i = near - 3; i <= near + 3; ++i)
            faultRows.push_back(i);
    }
    faultRows.push_back(0);
    faultRows.push_back(kRows - 1);
    // A bad RowState, a non-numeric No, and an unterminated quote that runs over the rows after
    // it.
    const std::string faults[] = {"<ROW RowState=\"x\" No=\"1\"/>", "<ROW No=\"one\"/>",
                                  "<ROW No=\"1\" Time=\"unterminated/>"};
    for (const std::string& fault : faults) {
        for (const std::size_t faultRow : faultRows) {
            const std::string packet = packetOf(c, kRows, faultRow, fault);
            LogTable oneThread;
            // The one-piece read is the reference. The second LoadSplit member is passed through
            // as the test gives it.
            const FileResult expected = loadXmlPacket(packet, oneThread, LoadSplit{1, 0});
            for (const std::size_t parts : {2, 3, 5}) {
                LogTable inPieces;
                const FileResult actual = loadXmlPacket(packet, inPieces, LoadSplit{parts, 1});
                const std::string where = fault + " at row " + std::to_string(faultRow) + " in " +
                                          std::to_string(parts) + " pieces";
                ASSERT_EQ(actual.ok, expected.ok) << where;
                EXPECT_EQ(actual.message, expected.message) << where;
                EXPECT_EQ(actual.line, expected.line) << where;
                EXPECT_EQ(actual.column, expected.column) << where;
                EXPECT_EQ(actual.reason, expected.reason) << where;
                // ASSERT stops this case at the first mismatch, so one wrong split does not flood
                // the log with later failures.
                ASSERT_EQ(recordsOf(inPieces), recordsOf(oneThread)) << where;
                EXPECT_EQ(inPieces.changeList(), oneThread.changeList()) << where;
            }
            // Only an unchanged, whole packet must load. RowsInsideComments keeps 5 rows in every
            // 10, so at least 75 of the 150 remain; the other cases keep all of them.
            if (faultRow == kRows && c.cutAt == 0) {
                EXPECT_TRUE(expected.ok) << expected.reason;
                EXPECT_GE(oneThread.rowCount(), kRows / 2) << "the rows outside comments";
            }
        }
    }
}

// Unusual layouts that can mislead a splitter: row text inside quoted values, rows inside
// comments, explicit </ROW> end tags, and character references. In the references, &#49; to &#57;
// give the digits 1 to 9 for No. PacketEndsEarly cuts 30 bytes: the 23-byte closing tags plus 7
// bytes of the last row, so every placement fails.
const RowsCase kRowsCases[] = {
    {"WrittenRows", [](std::size_t, const std::string& w) { return w; }, ""},
    {"LineBreaksBetweenRows", [](std::size_t, const std::string& w) { return w; }, "\r\n  "},
    {"RowTagsInsideValues",
     [](std::size_t i, const std::string&) {
         return "<ROW No=\"" + std::to_string(i) + "\" Time='<ROW No=\"7\"/>' Unit=\"<ROW \"/>";
     },
     ""},
    {"RowsInsideComments",
     [](std::size_t i, const std::string& w) { return i % 10 < 5 ? w : "<!-- " + w + " -->"; },
     "\n"},
    {"RowsWithEndTags",
     [](std::size_t i, const std::string& w) {
         // Drops the "/>" and closes the row with a separate end tag instead.
         return i % 2 == 0 ? w : w.substr(0, w.size() - 2) + "></ROW>";
     },
     ""},
    {"EntitiesInUtf8",
     [](std::size_t i, const std::string&) {
         return "<ROW No=\"&#" + std::to_string(49 + i % 9) +
                ";\" Time=\"a&amp;b \xC3\xA9\" Unit=\"&#xB0;C\" Auto=\"pass\"/>";
     },
     " ", true},
    {"AttributesInOtherOrdersAndCases",
     [](std::size_t i, const std::string&) {
         return i % 3 == 0 ? "<ROW auto=\"Fail\" NO=\"" + std::to_string(i) + "\" nval=\"-3\"/>"
                           : "<ROW Unit=\"mV\" No=\"" + std::to_string(i) + "\" Auto=\"pass\"/>";
     },
     ""},
    {"PacketEndsEarly", [](std::size_t, const std::string& w) { return w; }, "", false, 30},
};

INSTANTIATE_TEST_SUITE_P(XmlPacket, XmlReadInPieces, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& p) { return p.param.name; });

// A 1 MiB value, once in a row and once as a FIELD type, must still give a reason under 120 bytes.
// The same table is reused, which works because a failed load leaves it empty.
TEST(XmlPacket, DiagnosticsQuoteOnlyTheStartOfAHugeValue) {
    const std::string huge(1 << 20, '7');
    LogTable table;
    for (const std::string& bytes :
         {packet("<PARAMS/>", "<ROW No=\"x" + huge + "\"/>"),
          packet("<PARAMS/>", "").replace(kMeta.find("\"i4\""), 4, "\"" + huge + "\"")}) {
        const FileResult result = loadXmlPacket(bytes, table);
        EXPECT_FALSE(result.ok);
        EXPECT_LT(result.reason.size(), 120u) << result.reason.substr(0, 200);
    }
}

using XmlOnDisk = ScratchFolder;

// A .xml path is saved as a packet and read back as one, replacing the record already in the
// table.
TEST_F(XmlOnDisk, SaveAndOpenThroughTheCommands) {
    LogTable table;
    table.append(makeRecord(1, "10:15:30", "DC", "1.234", "V", "pass"));
    const std::string file = path("log.xml");
    const FileResult saved = saveTableFile(table, file);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(saved.message, "Save table to specified file: " + file + " Scuss!");
    EXPECT_EQ(readBytes(file), xmlOf(table));

    LogTable loaded;
    loaded.append(makeRecord(5, "x", {}, {}, {}, {}));
    ASSERT_TRUE(FileToTable(file, loaded, NumberFormat{}).ok);
    EXPECT_EQ(recordsOf(loaded), recordsOf(table));

    // The same packet under another extension is read as text: one header line, nothing else.
    const std::string asText = path("log.txt");
    // Writer output contains no line breaks, so a text read sees a single header line and adds no
    // records.
    writeBytes(asText, readBytes(file));
    LogTable viaText;
    EXPECT_TRUE(FileToTable(asText, viaText, NumberFormat{}).ok);
    EXPECT_TRUE(viaText.empty());
}

TEST_F(XmlOnDisk, UnreadableFileLeavesTheTableAsItWas) {
    LogTable table;
    table.append(makeRecord(5, "x", {}, {}, {}, {}));
    // A missing file fails with the load message and leaves the table's record in place.
    const FileResult result = FileToTable(path("absent.xml"), table, NumberFormat{});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Failed to Load File!");
    EXPECT_EQ(recordsOf(table), (std::vector{makeRecord(5, "x", {}, {}, {}, {})}));
}

TEST_F(XmlOnDisk, FailedSaveGoesToTheGeneralReportAndKeepsTheOldFile) {
    LogTable table;
    table.append(makeRecord(5, "x", {}, {}, {}, {}));
    const std::string file = path("sub/log.xml");
    // The parent folder does not exist. The failure is reported as GeneralError, with the quoted
    // path, a period and a space, followed by a non-empty reason.
    const FileResult result = saveXmlPacket(table, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, FileMessageKind::GeneralError);
    // rfind(prefix, 0) == 0 is a starts-with check.
    EXPECT_EQ(result.message.rfind("Cannot create file \"" + file + "\". ", 0), 0u)
        << result.message;
    EXPECT_GT(result.message.size(), ("Cannot create file \"" + file + "\". ").size());

    const std::string folder = path("taken.xml");
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(folder + "/inner");
    // Saving over a folder with content must fail without removing it. No other entry appears in
    // the scratch folder.
    EXPECT_FALSE(saveXmlPacket(table, folder).ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inner"));
    EXPECT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(entries(), 1u);
}

TEST(CodePage, Utf8ToCp1252) {
    const struct {
        const char* name;
        std::string utf8;
        std::string cp1252;
        bool valid;
    } cases[] = {
        {"Ascii", "V mA", "V mA", true},
        {"Latin1", "\xC2\xA0\xC2\xB5\xC3\xBF", "\xA0\xB5\xFF", true},
        {"HighControlsRow", "\xE2\x82\xAC\xE2\x80\x9A\xC5\xB8\xE2\x84\xA2", "\x80\x82\x9F\x99",
         true},
        {"UnusedBytesRoundTrip", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D",
         true},
        {"OtherC1ControlHasNoByte", "\xC2\x85", "?", true},
        {"NoByteInCodePage", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "??", true},
        {"Overlong", "\xC0\xAF", "??", false},
        {"Surrogate", "\xED\xA0\x80", "???", false},
        {"Truncated", "a\xE2\x82", "a??", false},
        {"BeyondUnicode", "\xF4\x90\x80\x80", "????", false},
    };
    // Validity is checked separately, because a valid string can still yield '?'.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252) << c.name;
        EXPECT_EQ(isValidUtf8(c.utf8), c.valid) << c.name;
    }
}

}  // namespace
