// The print preview and its print runs, on fake dialogs and a manual clock: a run prints one
// sheet per turn of the loop, which here is one timers.advance(0).
#include "report/report_preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "log/log_table.h"
#include "report/page_view.h"
#include "report/report_pdf.h"
#include "report/report_printer.h"
#include "report_test_app.h"
#include "tests/support/fake_report_dialogs.h"
#include "tests/support/manual_timers.h"
#include "tests/support/pdf_words.h"

namespace {

// Appends `count` records that differ only in their number, which carries on from the rows already
// there: on a table of 40 rows, a count of 40 adds records 41 to 80. A count of zero or less
// appends nothing.
void appendRecords(LogTable& table, std::int32_t count) {
    const std::int32_t first = static_cast<std::int32_t>(table.rowCount()) + 1;
    LogRecord r;
    r.Time = "10:15:30";
    r.DcAc = "DC";
    r.Value = "05.99";
    r.Unit = "V";
    r.Auto = "pass";
    // The update object lives until the function returns, so it spans every append of the loop.
    const LogTableUpdate update(table);
    for (std::int32_t no = first; no < first + count; ++no) {
        r.No = no;
        table.append(r);
    }
}

// The record number that heads each page of a PDF.
std::vector<std::string> firstNumbers(const std::vector<PdfPage>& pages) {
    // A page with no word at the record number's place gives "-". If several words sat there, the
    // last one read would win. Both coordinates must lie within 0.05 of the listed values.
    std::vector<std::string> numbers;
    for (const PdfPage& page : pages) {
        std::string first = "-";
        for (const PdfWord& w : page.words) {
            if (std::abs(w.left - 18.47) < 0.05 && std::abs(w.top - 33.28) < 0.05) first = w.text;
        }
        numbers.push_back(first);
    }
    return numbers;
}

// Counts pixels whose gray level, on qGray's 0 to 255 scale, is below 100. The tests use it to
// tell a page with painted text from a blank one.
int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
}

// Made before the fixture's printer, which needs the application.
struct WithApplication {
    // Base classes are built before data members, so reportTestApp() runs ahead of the fixture's
    // printer whatever order the members are declared in.
    WithApplication() { reportTestApp(); }
};

// Each test gets a fresh table, printer, fake dialogs, manual clock and temporary directory. The
// printer's settings live in the fixture, so previews opened one after another in a test share
// them.
class Preview : public ::testing::Test, private WithApplication {
protected:
    // Builds a preview over the rows of table as they stand at this call, with the fixture's
    // printer, dialogs and timers. Every message passed to its error callback is collected in
    // errors. The fixed 640 by 800 size gives each test the same viewport for its zoom and page
    // checks.
    std::unique_ptr<ReportPreview> open() {
        auto preview = std::make_unique<ReportPreview>(
            ReportRows(table), printer, dialogs, timers,
            [this](const QString& message) { errors.push_back(message); }, nullptr);
        preview->resize(640, 800);
        preview->show();
        return preview;
    }

    // What the user sees now: paints the window, drawing the page in view if it is not kept.
    static QImage look(ReportPreview& preview) { return preview.grab().toImage(); }

    // The print dialog's answer: print to this PDF file, with these choices.
    void answerPrintToPdf(const QString& file, int from = 0, int to = 0, int copies = 1,
                          bool collate = true) {
        // The lambda copies its arguments, so the answer still holds when a later print or
        // printerSetup shows the dialog. A `from` of 0 asks for all pages. Otherwise from and to
        // are QPrinter page numbers, counted from 1: answerPrintToPdf(file, 2, 3, 2) prints pages
        // 2 and 3, twice. Returning true accepts the dialog.
        dialogs.answerSetup = [=](QPrinter& p, int) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(file);
            p.setPrintRange(from > 0 ? QPrinter::PageRange : QPrinter::AllPages);
            if (from > 0) p.setFromTo(from, to);
            p.setCopyCount(copies);
            p.setCollateCopies(collate);
            return true;
        };
    }

    // Each advance(0) lets the run print one sheet, and the loop stops as soon as printing() turns
    // false. The cap of 1000 turns ends the test, rather than spinning, if a run never finishes.
    void runPrint(ReportPreview& preview) {
        for (int turn = 0; turn < 1000 && preview.printing(); ++turn)
            timers.advance(0);
    }

    LogTable table;
    ReportPrinter printer;
    FakeReportDialogs dialogs;
    ManualTimers timers;
    std::vector<QString> errors;
    // QTemporaryDir removes the directory, with every file a test wrote into it, when the fixture
    // is destroyed.
    QTemporaryDir dir;
};

TEST_F(Preview, OpensOnALargeLogDrawingOnlyThePageInViewAndKeepingAFew) {
    // At 37 records a page, 200000 records need 5406 pages: 5405 full ones and a last one of 15.
    appendRecords(table, 200000);
    const auto preview = open();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(preview->pageCount(), 5406u);
    EXPECT_EQ(preview->pageText(), QStringLiteral("Page 1 of 5406"));
    EXPECT_EQ(preview->preparationText(), QStringLiteral("Preparing pages: 100%"));
    PageView& view = *preview->pageView();
    EXPECT_EQ(view.pagesDrawn(), 0u) << "nothing drawn before it is shown";

    const QImage first = look(*preview);
    EXPECT_EQ(view.pagesDrawn(), 1u);
    EXPECT_GT(darkPixels(first), 500) << "the page's text is in view";
    EXPECT_FALSE(preview->action("previousPage")->isEnabled());
    EXPECT_TRUE(preview->action("nextPage")->isEnabled());

    // Going to the last page draws it, which makes the second drawing.
    preview->lastPage();
    look(*preview);
    EXPECT_EQ(view.pagesDrawn(), 2u);
    EXPECT_EQ(preview->pageText(), QStringLiteral("Page 5406 of 5406"));
    EXPECT_FALSE(preview->action("nextPage")->isEnabled());
    EXPECT_FALSE(preview->action("lastPage")->isEnabled());
    EXPECT_TRUE(preview->action("firstPage")->isEnabled());

    preview->firstPage();
    look(*preview);
    EXPECT_EQ(view.pagesDrawn(), 2u) << "page 1 was kept";
    // currentPage counts from zero, so five steps from the first page reach 5. Each of the five
    // pages reached is new, so the drawings go from 2 to 7.
    for (int i = 0; i < 5; ++i) {
        preview->nextPage();
        look(*preview);
    }
    EXPECT_EQ(preview->currentPage(), 5u);
    EXPECT_EQ(view.pagesDrawn(), 7u);
    // After seven pages have been drawn, the view still holds no more than kKeptPages pictures.
    EXPECT_LE(view.keptPages(), PageView::kKeptPages);
    preview->previousPage();
    look(*preview);
    EXPECT_EQ(view.pagesDrawn(), 7u) << "the page before was kept";
}

TEST_F(Preview, ZoomToFitTo100PercentAndToWidth) {
    appendRecords(table, 10);
    const auto preview = open();
    PageView& view = *preview->pageView();
    look(*preview);
    EXPECT_TRUE(preview->action("zoomFit")->isChecked());
    const QSize viewSize = view.viewport()->size();
    // fitMm is pixels per millimetre at the page's dpi. At 60 dpi it is 60 / 25.4, about 2.36, and
    // the page's 297 mm height then spans about 702 pixels.
    const double fitMm = view.pageDpi() / 25.4;
    EXPECT_LE(297.0 * fitMm, viewSize.height());
    // One dpi more would no longer fit in the viewport less 24 pixels, so the fit dpi is the
    // largest that leaves that room.
    EXPECT_GT(297.0 * (view.pageDpi() + 1) / 25.4, viewSize.height() - 24) << "as large as fits";

    preview->zoomTo100();
    look(*preview);
    EXPECT_TRUE(preview->action("zoom100")->isChecked());
    EXPECT_FALSE(preview->action("zoomFit")->isChecked());
    // At 100 percent, a millimetre of paper takes as many pixels as it does at the screen's
    // logical dpi.
    EXPECT_EQ(view.pageDpi(), view.logicalDpiX());

    preview->zoomToWidth();
    look(*preview);
    const int width = view.viewport()->width();
    // Fit to width works on the 210 mm page width, with the same 24 pixels of room as fit to the
    // page.
    EXPECT_LE(210.0 * view.pageDpi() / 25.4, width - 24);
    EXPECT_GT(210.0 * (view.pageDpi() + 1) / 25.4, width - 24);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0) << "the page is taller than the view";
    // A picture kept at one zoom is not reused at another, so the three zooms give three drawings.
    EXPECT_EQ(view.pagesDrawn(), 3u) << "each zoom draws the page once, at its own size";
}

TEST_F(Preview, PagesAreThoseOfTheRecordsPresentWhenItOpened) {
    // 40 records make 2 pages: records 1 to 37, then 38 to 40.
    appendRecords(table, 40);
    const auto preview = open();
    appendRecords(table, 40);  // the log goes on taking readings
    EXPECT_EQ(preview->pageCount(), 2u);
    preview->lastPage();
    look(*preview);
    EXPECT_FALSE(preview->rowsGone());

    const QString file = dir.filePath(QStringLiteral("later.pdf"));
    answerPrintToPdf(file);
    // Setting up first gives the printer its PDF destination before print() is called.
    preview->printerSetup();
    preview->print();
    runPrint(*preview);
    const auto pages = readPdfWords(file.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 2u);
    EXPECT_EQ(firstNumbers(*pages), (std::vector<std::string>{"1", "38"}));
    // find returns every word equal to the text, so three "pass" words mean three record rows on
    // page 2.
    EXPECT_EQ((*pages)[1].find("pass").size(), 3u) << "records 38 to 40, none logged later";
    EXPECT_TRUE((*pages)[1].find("41").empty());
}

TEST_F(Preview, ALogClearedOrReplacedLeavesNoPageToShowOrPrint) {
    appendRecords(table, 80);
    const auto preview = open();
    look(*preview);
    // Cleared and refilled to the same length: the same row numbers, other rows.
    table.clear();
    appendRecords(table, 80);
    preview->nextPage();
    // The count is taken before the paint, so the check below sees exactly one more attempt.
    const std::size_t drawn = preview->pageView()->pagesDrawn();
    look(*preview);
    EXPECT_EQ(preview->pageView()->pagesDrawn(), drawn + 1) << "tried, and drew nothing";
    QCoreApplication::processEvents();  // the view tells the preview after its paint
    EXPECT_TRUE(preview->rowsGone());
    EXPECT_EQ(preview->pageCount(), 0u);
    EXPECT_EQ(preview->pageText(), QStringLiteral("No pages"));
    EXPECT_FALSE(preview->action("print")->isEnabled());
    EXPECT_FALSE(preview->action("nextPage")->isEnabled());
    EXPECT_TRUE(preview->messageText().contains(QStringLiteral("cleared or replaced")));
    EXPECT_EQ(preview->pageView()->keptPages(), 0u) << "no picture of the old pages stays";

    answerPrintToPdf(dir.filePath(QStringLiteral("gone.pdf")));
    // With its rows gone, print() opens neither the progress dialog nor the file, even though an
    // answer is ready.
    preview->print();
    EXPECT_FALSE(preview->printing());
    EXPECT_EQ(dialogs.progress->opened, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone.pdf"))));
}

TEST_F(Preview, TheWindowsResetNoticeEndsThePagesAtOnce) {
    appendRecords(table, 10);
    const auto preview = open();
    look(*preview);
    // checkRows is called here directly, and on unchanged rows it leaves the pages as they are.
    preview->checkRows();
    EXPECT_FALSE(preview->rowsGone()) << "nothing happened to the rows";
    table.clear();
    preview->checkRows();
    EXPECT_TRUE(preview->rowsGone());
    // The paint after the rows are gone draws nothing, so the count stays at the one drawing made
    // before.
    look(*preview);
    EXPECT_EQ(preview->pageView()->pagesDrawn(), 1u) << "no page is drawn any more";
}

TEST_F(Preview, PrinterSetupChoicesHoldForLaterPreviews) {
    appendRecords(table, 80);
    {
        // The inner block destroys this preview before the next one opens, so only the printer
        // carries the choices across.
        const auto preview = open();
        dialogs.answerSetup = [](QPrinter& p, int) {
            p.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        preview->printerSetup();
        // The dialog is given the page count of the current layout: 80 records on portrait paper
        // make 3 pages (37, 37 and 6).
        ASSERT_EQ(dialogs.setupPageCounts, (std::vector<int>{3}));
        // Setting up prints nothing, and its button does not say it would.
        EXPECT_EQ(dialogs.setupAcceptTexts, (std::vector<QString>{"OK"}));
        // 80 records at 23 a page make 4 pages: 23, 23, 23 and 11.
        EXPECT_EQ(preview->pageCount(), 4u) << "23 records a page on landscape paper";
        // A refused dialog leaves the layout, and so the page count, as it was.
        dialogs.answerSetup = [](QPrinter&, int) { return false; };  // cancelled
        preview->printerSetup();
        EXPECT_EQ(preview->pageCount(), 4u);
    }
    const auto later = open();
    EXPECT_EQ(later->pageCount(), 4u);
    // The fixture's printer holds the orientation itself, which is why the later preview starts
    // with 4 pages.
    EXPECT_EQ(printer.printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(printer.printer().fullPage()) << "the report keeps placing from the paper";
}

TEST_F(Preview, PrintsTheChosenPagesAndCopiesAtTheReportsPlaces) {
    appendRecords(table, 100);  // pages start with 1, 38 and 75
    const auto preview = open();
    const QString file = dir.filePath(QStringLiteral("copies.pdf"));
    // Asks for pages 2 to 3 of 3, with two copies, collated.
    answerPrintToPdf(file, 2, 3, 2);
    preview->print();  // no destination yet: the print dialog comes first
    // The dialog that print() opens has a "&Print" button, where printer setup's has "OK".
    EXPECT_EQ(dialogs.setupAcceptTexts, (std::vector<QString>{"&Print"}));
    EXPECT_EQ(dialogs.setupPageCounts.size(), 1u);
    ASSERT_TRUE(preview->printing());
    EXPECT_TRUE(dialogs.progress->open);
    EXPECT_FALSE(preview->action("print")->isEnabled());
    EXPECT_FALSE(preview->action("printerSetup")->isEnabled());
    // One turn prints one sheet of four: 2 pages times 2 copies.
    timers.advance(0);
    EXPECT_EQ(dialogs.progress->done, 1u);
    EXPECT_EQ(dialogs.progress->total, 4u);
    EXPECT_FALSE(QFile::exists(file)) << "the file appears only when complete";
    runPrint(*preview);
    EXPECT_FALSE(dialogs.progress->open);
    EXPECT_EQ(preview->messageText(), QStringLiteral("Printed 4 pages."));
    EXPECT_TRUE(errors.empty());

    const auto pages = readPdfWords(file.toStdString());
    ASSERT_TRUE(pages.has_value());
    // Collated copies repeat the whole range: the pages headed by records 38 and 75, then both
    // again.
    EXPECT_EQ(firstNumbers(*pages), (std::vector<std::string>{"38", "75", "38", "75"}));
    // The printer places the items as the PDF file does: from the paper, 10 mm in.
    const auto title = (*pages)[0].find("Report");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].top, 12.12, 0.05);
    EXPECT_NEAR((*pages)[0].find("The")[0].top, 280.65, 0.05);
}

TEST_F(Preview, CancelStopsAfterTheCurrentPage) {
    appendRecords(table, 100);
    const auto preview = open();
    const QString file = dir.filePath(QStringLiteral("cancelled.pdf"));
    {
        // A file already at the destination shows whether a cancelled run overwrites it.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier file");
    }
    answerPrintToPdf(file);
    preview->print();
    timers.advance(0);
    // Stops the test before it calls an empty std::function, which would throw
    // std::bad_function_call.
    ASSERT_TRUE(dialogs.progress->cancel);
    dialogs.progress->cancel();
    EXPECT_TRUE(preview->printing()) << "the page in hand is finished first";
    // The next turn ends the run, and the message counts the 1 page printed.
    timers.advance(0);
    EXPECT_FALSE(preview->printing());
    EXPECT_FALSE(dialogs.progress->open);
    // No file cut short takes the name, and the message says so.
    EXPECT_EQ(preview->messageText(),
              QStringLiteral("Printing cancelled after 1 page; %1 was not written.").arg(file));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cancelled.pdf"})
        << "no partial file left beside it";
    EXPECT_TRUE(preview->action("print")->isEnabled()) << "ready to print again";
}

TEST_F(Preview, ALogClearedWhilePrintingStopsTheRun) {
    appendRecords(table, 100);
    const auto preview = open();
    answerPrintToPdf(dir.filePath(QStringLiteral("stopped.pdf")));
    preview->print();
    timers.advance(0);
    // The table is refilled to the same 100 rows, so its length alone does not show that the rows
    // changed.
    table.clear();
    appendRecords(table, 100);
    timers.advance(0);
    EXPECT_FALSE(preview->printing());
    EXPECT_FALSE(dialogs.progress->open);
    EXPECT_TRUE(preview->rowsGone());
    EXPECT_EQ(preview->messageText(),
              QStringLiteral("Printing stopped: the log was cleared or replaced."));
    // The stop is reported in the message, not through the error callback.
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no file cut short";
}

TEST_F(Preview, PrintToAPdfFileWritesTheReportsOwnPages) {
    appendRecords(table, 100);
    const QString reportFile = dir.filePath(QStringLiteral("report.pdf"));
    // writeReportPdf writes the report straight to a PDF, and the printed file must match it word
    // for word and place for place.
    ASSERT_TRUE(writeReportPdf(table, reportFile).ok);
    const auto preview = open();
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    answerPrintToPdf(file);
    preview->printerSetup();
    preview->print();
    runPrint(*preview);
    EXPECT_EQ(preview->messageText(), QStringLiteral("Printed 3 pages."));

    const auto printed = readPdfWords(file.toStdString());
    const auto report = readPdfWords(reportFile.toStdString());
    ASSERT_TRUE(printed.has_value());
    ASSERT_TRUE(report.has_value());
    // 100 records make 3 pages in both files.
    ASSERT_EQ(printed->size(), report->size());
    for (std::size_t page = 0; page < report->size(); ++page) {
        const auto& a = (*printed)[page].words;
        const auto& b = (*report)[page].words;
        ASSERT_EQ(a.size(), b.size()) << "page " << page + 1;
        for (std::size_t w = 0; w < a.size(); ++w) {
            EXPECT_EQ(a[w].text, b[w].text) << "page " << page + 1;
            EXPECT_NEAR(a[w].left, b[w].left, 0.01) << a[w].text;
            EXPECT_NEAR(a[w].top, b[w].top, 0.01) << a[w].text;
        }
    }
}

TEST_F(Preview, AFileThatCannotBePutInPlaceIsAFailedPrint) {
    appendRecords(table, 100);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString file = dir.filePath(QStringLiteral("sub/out.pdf"));
    const auto preview = open();
    answerPrintToPdf(file);
    preview->printerSetup();
    preview->print();
    timers.advance(0);
    // The folder exists when the run starts and is removed after the first sheet, so the run
    // completes but the finished file has nowhere to go.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
    runPrint(*preview);
    EXPECT_EQ(preview->messageText(), QStringLiteral("Printing failed."));
    ASSERT_EQ(errors.size(), 1u);
    // The error callback receives the destination path, while the message itself stays short.
    EXPECT_EQ(errors[0], QStringLiteral("Printing failed on %1").arg(file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Preview, PrintAsksForADestinationFirstAndACancelledDialogPrintsNothing) {
    appendRecords(table, 10);
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    // An empty output file name leaves the printer without a destination, so print() must ask for
    // one first.
    printer.printer().setOutputFileName(QString());
    const auto preview = open();
    preview->print();
    // This test sets no answerSetup, so the fake's own answer applies. The dialog is shown once,
    // for the single page of 10 records, and no run starts.
    EXPECT_EQ(dialogs.setupPageCounts, (std::vector<int>{1}));
    EXPECT_FALSE(preview->printing());
    EXPECT_EQ(dialogs.progress->opened, 0);
}

TEST_F(Preview, APrinterThatDoesNotStartReachesTheGeneralErrorReport) {
    appendRecords(table, 10);
    const auto preview = open();
    // The folder does not exist, so the printer cannot start.
    answerPrintToPdf(dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    preview->print();
    EXPECT_FALSE(preview->printing());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Printing could not start on ")));
    EXPECT_EQ(dialogs.progress->opened, 0);
}

TEST_F(Preview, AnEmptyLogHasNoPageAndNothingToPrint) {
    const auto preview = open();
    look(*preview);
    EXPECT_EQ(preview->pageCount(), 0u);
    EXPECT_EQ(preview->pageText(), QStringLiteral("No pages"));
    EXPECT_FALSE(preview->action("print")->isEnabled());
    // Printer setup needs no pages, so it stays enabled.
    EXPECT_TRUE(preview->action("printerSetup")->isEnabled());
    EXPECT_EQ(preview->pageView()->pagesDrawn(), 0u);
    preview->print();
    // On no pages, print() shows no dialog at all.
    EXPECT_TRUE(dialogs.setupPageCounts.empty());
}

TEST_F(Preview, ClosingTellsItsOwnerAndStopsARunKeepingItsPages) {
    appendRecords(table, 100);
    const auto preview = open();
    int closed = 0;
    // Counting the calls checks that the owner's callback runs exactly once.
    preview->setOnClosed([&] { ++closed; });
    const QString file = dir.filePath(QStringLiteral("closed.pdf"));
    answerPrintToPdf(file);
    preview->print();
    timers.advance(0);
    timers.advance(0);
    // Closing mid-run ends it after the two sheets headed by records 1 and 38. The file then holds
    // those two, and page 3 is never printed.
    preview->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(preview->printing());
    EXPECT_FALSE(dialogs.progress->open);
    const auto pages = readPdfWords(file.toStdString());
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(firstNumbers(*pages), (std::vector<std::string>{"1", "38"}));
}

TEST(PrintPlan, SheetsOfARangeCollatedOrNotAndInEitherOrder) {
    PrintPlan plan;
    plan.firstPage = 4;
    plan.lastPage = 6;
    plan.copies = 2;
    // firstPage and lastPage are page indexes from zero, as plan() below sets them: (6 − 4 + 1) ×
    // 2 = 6 sheets.
    ASSERT_EQ(plan.sheetCount(), 6u);
    const auto sheets = [&plan] {
        std::vector<std::size_t> pages;
        for (std::size_t s = 0; s < plan.sheetCount(); ++s)
            pages.push_back(plan.pageOfSheet(s));
        return pages;
    };
    // Collated copies give the range in order, then the range again.
    EXPECT_EQ(sheets(), (std::vector<std::size_t>{4, 5, 6, 4, 5, 6}));
    plan.lastPageFirst = true;
    // lastPageFirst reverses the range inside each copy.
    EXPECT_EQ(sheets(), (std::vector<std::size_t>{6, 5, 4, 6, 5, 4}));
    plan.collate = false;
    // Uncollated, each page's copies follow one another.
    EXPECT_EQ(sheets(), (std::vector<std::size_t>{6, 6, 5, 5, 4, 4}));
    plan.lastPageFirst = false;
    EXPECT_EQ(sheets(), (std::vector<std::size_t>{4, 4, 5, 5, 6, 6}));
}

TEST(ReportPrinterPlan, AChosenRangeStaysWithinTheReport) {
    reportTestApp();
    ReportPrinter printer;
    QPrinter& p = printer.printer();
    p.setOutputFormat(QPrinter::PdfFormat);  // makes no copies itself
    // With all pages chosen, 5 pages give indexes 0 to 4.
    EXPECT_EQ(printer.plan(5).firstPage, 0u);
    EXPECT_EQ(printer.plan(5).lastPage, 4u);
    EXPECT_EQ(printer.plan(5).copies, 1);
    p.setPrintRange(QPrinter::PageRange);
    p.setFromTo(3, 9);
    p.setCopyCount(3);
    const PrintPlan clipped = printer.plan(5);
    // QPrinter's range 3 to 9 counts from 1. The plan counts from 0 and ends at the report's last
    // page, so on five pages it runs from 2 to 4.
    EXPECT_EQ(clipped.firstPage, 2u);
    EXPECT_EQ(clipped.lastPage, 4u) << "a report that shrank since the range was chosen";
    EXPECT_EQ(clipped.copies, 3);
    const PrintPlan beyond = printer.plan(2);
    // With 2 pages, page 3 lies past the end. Both bounds go to the last page, index 1, so the
    // plan still holds one page.
    EXPECT_EQ(beyond.firstPage, 1u);
    EXPECT_EQ(beyond.lastPage, 1u);
    EXPECT_FALSE(beyond.lastPageFirst);
    p.setPageOrder(QPrinter::LastPageFirst);  // the dialog's "Reverse"
    EXPECT_TRUE(printer.plan(2).lastPageFirst);
}

}  // namespace
