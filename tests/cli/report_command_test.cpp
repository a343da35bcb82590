// vxm90-cli report, run as a user runs it: no display, no Qt variables in the environment.
#include <gtest/gtest.h>

#include <string>

#include "cli_process.h"
#include "tests/support/pdf_words.h"

namespace {

// No display and no platform chosen through the environment.
const std::string kBareEnvironment = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

// A TAB text log of records rows, numbered from 1, each with value 05.99 in unit k* and judged
// pass; dcAc fills the DC/AC column. With 0 records only the header remains.
std::string textLog(int records, const char* dcAc = "DC") {
    std::string text = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n";
    for (int no = 1; no <= records; ++no) {
        text += std::to_string(no) + "\t10:15:30\t" + dcAc + "\t05.99\tk*\tpass\r\n";
    }
    return text;
}

// kBareEnvironment prefixes env with the display variables removed, so the report is made with no
// display available.
std::string report(const std::string& in, const std::string& out) {
    return kBareEnvironment + shellQuote(kCliPath) + " report " + shellQuote(in) + " " +
           shellQuote(out);
}

class ReportCommand : public ::testing::Test {
protected:
    TempFolder m_folder;
};

// The same 40 records are reported from the text file and from an XML converted from it. Both must
// give two pages, 37 rows on the first and 3 on the second, with the header and footer words once
// per page.
TEST_F(ReportCommand, WritesTheReportOfATextOrXmlFileWithoutADisplay) {
    const std::string text = m_folder.file("log.txt");
    writeFile(text, textLog(40));
    const std::string xml = m_folder.file("log.xml");
    ASSERT_EQ(
        runShell(shellQuote(kCliPath) + " convert " + shellQuote(text) + " " + shellQuote(xml))
            .status,
        0);

    for (const std::string& in : {text, xml}) {
        SCOPED_TRACE(in);
        // Both inputs use the same PDF path, so the second run overwrites the first run's report.
        const std::string pdf = m_folder.file("report.pdf");
        const ProcessResult r = runShell(report(in, pdf));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, pdf + ": 2 pages, 40 records\n");
        const auto pages = readPdfWords(pdf);
        ASSERT_TRUE(pages.has_value());
        ASSERT_EQ(pages->size(), 2u);
        for (const PdfPage& page : *pages) {
            EXPECT_EQ(page.find("Report").size(), 1u);
            EXPECT_EQ(page.find("DC|AC").size(), 1u);
            EXPECT_EQ(page.find("Foot").size(), 1u);
        }
        EXPECT_EQ((*pages)[0].find("pass").size(), 37u);
        EXPECT_EQ((*pages)[1].find("pass").size(), 3u);
        EXPECT_EQ((*pages)[1].find("38").size(), 1u) << "record 38 heads page 2";
        // Unit k* prints as kΩ, once per row of page 1.
        EXPECT_EQ((*pages)[0].find("k\u03A9").size(), 37u) << "units print as symbols";
    }
}

// No records gives one page with no words at all, not even the header or footer.
TEST_F(ReportCommand, EmptyLogWritesAPdfWithoutBands) {
    const std::string in = m_folder.file("empty.txt");
    writeFile(in, textLog(0));
    const std::string pdf = m_folder.file("empty.pdf");
    const ProcessResult r = runShell(report(in, pdf));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pdf + ": no records, one blank page\n");
    const auto pages = readPdfWords(pdf);
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE((*pages)[0].words.empty());
}

// Three failures are checked in turn: a missing input, an output in a folder that does not exist,
// and a missing operand. The first two give status 1 and the usage error gives 2; after the
// missing input, no PDF exists.
TEST_F(ReportCommand, FailuresWriteNoFile) {
    const std::string pdf = m_folder.file("out.pdf");
    const ProcessResult missing = runShell(report(m_folder.file("missing.txt"), pdf));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Failed to Load File!"), std::string::npos) << missing.err;
    EXPECT_FALSE(fileExists(pdf));

    const std::string in = m_folder.file("log.txt");
    writeFile(in, textLog(3));
    const ProcessResult unwritable = runShell(report(in, m_folder.file("no/such/dir/out.pdf")));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("vxm90-cli report: "), std::string::npos) << unwritable.err;

    const ProcessResult usage =
        runShell(kBareEnvironment + shellQuote(kCliPath) + " report " + shellQuote(in));
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("needs the operands IN and OUT.pdf"), std::string::npos);
}

// The invalid QT_QPA_PLATFORM would make any GUI start fail, so status 0 with 3 decoded lines for
// 3 packets shows that sim and decode never start it.
TEST_F(ReportCommand, OtherCommandsLoadNoPlatform) {
    // A platform that does not exist would end any command that started Qt's GUI.
    const ProcessResult r = runShell(
        "env -u DISPLAY QT_QPA_PLATFORM=none-such " + shellQuote(kCliPath) +
        " sim --scenario coverage --rate 0 --count 3 | env -u DISPLAY QT_QPA_PLATFORM=none-such " +
        shellQuote(kCliPath) + " decode");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(r.out).size(), 3u);
}

}  // namespace

namespace {

// records rows go in; pages and said are the expected page count and the stdout text that follows
// the PDF path.
struct SummaryCase {
    const char* name;
    int records;
    std::size_t pages;
    const char* said;
};

TEST(ReportSummary, LastPageHoldsTheStatisticsTable) {
    TempFolder folder;
    // With 40 records, the two report pages plus a statistics page make 3; with 0 records, only
    // the statistics page remains.
    const SummaryCase cases[] = {
        {"FortyRecords", 40, 3, ": 3 pages, 40 records\n"},
        {"NoRecords", 0, 1, ": no records, one page of statistics\n"},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder.file(std::string(c.name) + ".txt");
        writeFile(in, textLog(c.records));
        const std::string pdf = folder.file(std::string(c.name) + ".pdf");
        const ProcessResult r = runShell(report(in, pdf) + " --summary");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, pdf + c.said);
        const auto pages = readPdfWords(pdf);
        ASSERT_TRUE(pages.has_value());
        ASSERT_EQ(pages->size(), c.pages);
        const PdfPage& last = pages->back();
        EXPECT_EQ(last.find("Statistics").size(), 1u);
        EXPECT_EQ(last.find("yield").size(), 1u);
        EXPECT_EQ(last.find("Foot").size(), 0u) << "the summary is no report page";
        if (c.records > 0) {
            // 05.99 kOhm is 5990 Ohm: min, max, mean, first and last of "all" and of "run 1".
            EXPECT_EQ(last.find("5990").size(), 10u);
            EXPECT_EQ(last.find("\u03A9").size(), 2u);
            // Every textLog row is pass, and 100.0 is expected twice, matching the two groups
            // "all" and "run 1".
            EXPECT_EQ(last.find("100.0").size(), 2u);
            EXPECT_EQ(last.find(std::to_string(c.records)).size(), 6u) << "rows, n and pass";
        }
    }
}

}  // namespace
