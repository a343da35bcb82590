/*
 * Exercises the window's save and open commands, the Qt dialog wrapper and the system locale
 * reader. FileCommandsTest builds a window through WindowFixture and feeds it two DC volt
 * readings. It drives the Save As and Open buttons by queuing answers in the fake dialogs before
 * each click; the fake records each request, message and question so tests can check filters,
 * names and texts. Files go into a temporary directory that is removed with the fixture. The
 * QtDialogs tests show real message and file dialogs and answer them from zero-delay timers, which
 * fire inside the modal loop that the call under test starts.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/common/application.h"
#include "app/common/qt_dialogs.h"
#include "app/common/system_locale.h"
#include "app/grid/file_commands.h"
#include "app/grid/log_grid_model.h"
#include "app/grid/log_panel.h"
#include "files/data_files.h"
#include "window_test_support.h"

namespace {

class FileCommandsTest : public testing::Test, public WindowFixture {
protected:
    // Two readings, shown in the grid as 05.99 and 06.01, so every test starts with two rows.
    FileCommandsTest() {
        feed(dcVolts("0599"));
        feed(dcVolts("0601"));
    }
    // Names a file inside the temporary directory.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The answer has to be queued before the click, because the click opens the dialog at once and
    // the fake takes its reply from saveAnswers. filterIndex is the entry chosen in the dialog, 0
    // being Excel.
    void save(const QString& name, int filterIndex = 0) {
        dialogs.saveAnswers.push_back(FileDialogResult{name, filterIndex});
        window->Panel2()->saveas()->click();
    }
    // Same pattern for the open dialog, whose reply comes from openAnswers.
    void open(const QString& name, int filterIndex = 0) {
        dialogs.openAnswers.push_back(FileDialogResult{name, filterIndex});
        window->Panel2()->OpenDataFiles()->click();
    }
    int rows() const { return window->gridModel()->rowCount(); }

    QTemporaryDir dir;
};

TEST_F(FileCommandsTest, DialogsAskWithTheirFiltersAndRememberTheChoice) {
    // With no answer queued, the fake dialog cancels and only the request is recorded.
    window->Panel2()->saveas()->click();  // cancelled: nothing happens
    EXPECT_TRUE(dialogs.informations.empty());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const FileDialogRequest& first = dialogs.saveRequests[0];
    // The save dialog offers CSV as a fourth entry; the open dialog below offers only three.
    EXPECT_EQ(first.filters, QStringList({"Excel File(*.xls)", "XML(*.xml)", "Txt File(*.txt)",
                                          "CSV File(*.csv)"}));
    EXPECT_EQ(first.defaultSuffix, "xls");
    EXPECT_TRUE(first.confirmOverwrite);
    EXPECT_EQ(first.filterIndex, 0);

    save(path("log.xml"), 1);
    // This second click has no queued answer, so it only records what the dialog was asked with.
    window->Panel2()->saveas()->click();
    EXPECT_EQ(dialogs.saveRequests.back().filterIndex, 1) << "the entry confirmed last";
    EXPECT_TRUE(dialogs.saveRequests.back().fileName.isEmpty()) << "the name starts empty";

    open(path("log.xml"), 1);
    window->Panel2()->OpenDataFiles()->click();
    const FileDialogRequest& again = dialogs.openRequests.back();
    // The open list spells its XML entry with a space before the pattern, unlike the save list.
    EXPECT_EQ(again.filters, QStringList({"Excel File(*.xls)", "XML (*.xml)", "Txt File(*.txt)"}));
    EXPECT_TRUE(again.defaultSuffix.isEmpty());
    EXPECT_EQ(again.filterIndex, 1);
    EXPECT_EQ(again.fileName, path("log.xml")) << "the open dialog keeps the name";
}

TEST_F(FileCommandsTest, TextSaveAndOpenAppendTheRecords) {
    const QString name = path("log.txt");
    save(name);
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0], "Save table to specified file: " + name + " Scuss!");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // CRLF lines, tab separated: a header, then one line per record numbered from 1.
    EXPECT_EQ(file.readAll(),
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"
              "1\t10:15:30\tDC\t05.99\tV\tpass\r\n"
              "2\t10:15:30\tDC\t06.01\tV\tpass\r\n");

    open(name);
    // Two fed readings plus two loaded records give four rows.
    EXPECT_EQ(rows(), 4) << "a text file appends";
    // Row 3 is the second appended record and column 3 is its Value.
    EXPECT_EQ(window->gridModel()->index(3, 3).data().toString(), "06.01");
    EXPECT_TRUE(dialogs.errors.empty());
    // RecordNo stays at 3 after the two fed readings; the two loaded records do not change it.
    EXPECT_EQ(window->readingLog().RecordNo(), 3) << "loading does not count readings";
}

// The dialog answers with the name as typed and the entry chosen in it.
TEST_F(FileCommandsTest, ANameWithoutExtensionTakesTheChosenEntrysExtension) {
    struct Row {
        const char* typed;
        int filterIndex;
        const char* saved;
        const char* begins;
    };
    // A name without an extension takes the chosen entry's one: 0 gives xls, 1 xml, 2 txt, 3 csv.
    // A typed xml or txt extension is kept and picks the format, so e.xml under Excel is XML and
    // h.txt under CSV is text. Other extensions such as .dat or .v2 are kept and written as tab
    // text, even under the XML entry, and the .xls format is tab text too.
    for (const Row& row : {Row{"a", 2, "a.txt", "No\tTime"}, Row{"b", 1, "b.xml", "<?xml"},
                           Row{"c", 0, "c.xls", "No\tTime"}, Row{"d.dat", 2, "d.dat", "No\tTime"},
                           Row{"e.xml", 0, "e.xml", "<?xml"}, Row{"f.v2", 1, "f.v2", "No\tTime"},
                           Row{"g", 3, "g.csv", "time,no,function,value,unit,display,"},
                           Row{"h.txt", 3, "h.txt", "No\tTime"}}) {
        dialogs.informations.clear();
        save(path(row.typed), row.filterIndex);
        const QString saved = path(row.saved);
        ASSERT_EQ(dialogs.informations.size(), 1u) << row.typed;
        EXPECT_EQ(dialogs.informations[0].toStdString(),
                  ("Save table to specified file: " + saved + " Scuss!").toStdString());
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << row.saved;
        EXPECT_TRUE(file.readAll().startsWith(row.begins)) << row.saved;
        // The name as typed exists on disk only when it is also the name saved.
        EXPECT_EQ(QFile::exists(path(row.typed)), QString(row.typed) == row.saved) << row.typed;
    }
}

// The CSV's times are local times of the window's zone, not of the machine the tests run on.
TEST(FileCommandsZone, CsvTimesAreInTheWindowsZone) {
    // An offset of 60 minutes east of UTC.
    const FixedOffsetTimeZone plusOne(60);
    WindowFixture f(true, std::nullopt, &plusOne);
    f.clock.utcMs = 1'796'897'730'125;  // 2026-12-10 10:15:30.125 UTC
    f.feed(dcVolts("0599"));
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("zone.csv"));
    // Entry 3 is CSV.
    f.dialogs.saveAnswers.push_back(FileDialogResult{name, 3});
    f.window->Panel2()->saveas()->click();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // 10:15:30.125 UTC shown in the +60 zone is 11:15:30.125, written with its offset. The reading
    // appears both as the number 5.99 and as displayed, 05.99.
    EXPECT_TRUE(lines[1].startsWith("2026-12-10T11:15:30.125+01:00,1,DC,5.99,V,05.99,V,"))
        << lines[1].toStdString();
}

TEST_F(FileCommandsTest, FrequenciesAreSavedWithTheirPrefixAndOldFilesStillLoad) {
    constexpr std::uint8_t kHertz = 0x08;  // byte 11
    // A third reading, saved below as 32.77 with the kilo prefix and the hertz unit.
    feed(meterPacket('+', "3277", '2', kAuto, 0, kKilo, kHertz));
    const QString name = path("khz.txt");
    save(name);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // It is the third record, and its unit is written as kHz.
    EXPECT_TRUE(file.readAll().endsWith("3\t10:15:30\tFreq\t32.77\tkHz\tpass\r\n"));

    QFile old(path("old.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A record written with a plain Hz unit must still load.
    old.write("No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n7\t09:00:00\tFreq\t32.77\tHz\tpass\r\n");
    old.close();
    open(path("old.txt"));
    // Two fed readings, the kHz reading and the one loaded line make four rows.
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(window->gridModel()->index(2, 4).data().toString(), "kHz");
    EXPECT_EQ(window->gridModel()->index(3, 4).data().toString(), "Hz");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FileCommandsTest, XmlSaveAndOpenReplaceTheRecords) {
    const QString name = path("log.xml");
    save(name, 1);
    ASSERT_EQ(dialogs.informations.size(), 1u);
    feed(dcVolts("0700"));
    ASSERT_EQ(rows(), 3);
    open(name, 1);
    // The three rows become the two saved in the file.
    EXPECT_EQ(rows(), 2) << "an XML file replaces the log";
    EXPECT_EQ(window->gridModel()->index(1, 3).data().toString(), "06.01");
    feed(dcVolts("0800"));
    EXPECT_EQ(rows(), 3) << "the log goes on after a load";
}

TEST_F(FileCommandsTest, OpeningAnXmlFileAsksBeforeUnsavedReadingsAreReplaced) {
    const QString xml = path("log.xml"), text = path("log.txt");
    save(text, 2);
    // Saving to both files leaves no reading unsaved.
    save(xml, 1);
    open(xml, 1);
    EXPECT_TRUE(dialogs.questions.empty()) << "everything was saved: nothing to lose";

    feed(dcVolts("0700"));
    feed(dcVolts("0800"));
    ASSERT_EQ(rows(), 4);
    // The fake answers the next question No.
    dialogs.confirmAnswer = false;
    open(xml, 1);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text,
              "The log holds 2 readings that have not been saved. Replace them with the file's "
              "records?");
    EXPECT_FALSE(dialogs.questions[0].yesIsDefault) << "Enter must not discard the readings";
    EXPECT_EQ(rows(), 4) << "No keeps the log";

    // Appending text adds the two saved records and asks nothing.
    open(text, 2);
    EXPECT_EQ(dialogs.questions.size(), 1u) << "a text file appends: nothing is lost";
    ASSERT_EQ(rows(), 6);

    dialogs.confirmAnswer = true;
    open(xml, 1);
    ASSERT_EQ(dialogs.questions.size(), 2u);
    // Of the six rows only the two fed readings count as unsaved; the two appended from text do
    // not.
    EXPECT_TRUE(dialogs.questions[1].text.startsWith("The log holds 2 readings"))
        << "records read from a file are not unsaved readings";
    EXPECT_EQ(rows(), 2) << "Yes replaces the log";
    // After a replace every row comes from the file, so nothing is unsaved and no question comes.
    open(xml, 1);
    EXPECT_EQ(dialogs.questions.size(), 2u) << "the loaded records are in their file";
    feed(dcVolts("0900"));
    // The question comes before the load is tried, so a missing file still asks. confirmAnswer is
    // still true here.
    open(path("missing.xml"), 1);
    EXPECT_EQ(dialogs.questions.size(), 3u);
    EXPECT_EQ(rows(), 3) << "a failed XML load leaves the log as it was";
    EXPECT_EQ(window->cds1().unsavedReadings(), 1u) << "and its reading still unsaved";
    open(xml, 1);
    EXPECT_EQ(dialogs.questions.size(), 4u) << "so the next XML open asks again";
}

TEST_F(FileCommandsTest, FailuresAreReportedAndTheWindowGoesOn) {
    const QString missingFolder = path("no/such/folder/");
    // The folder does not exist, so the text write fails with a plain error that names the file.
    save(missingFolder + "log.txt");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0],
              "Could not save table to specified file: " + missingFolder + "log.txt");

    // A failed XML save is an error no step handles: the general error report shows it.
    save(missingFolder + "log.xml", 1);
    ASSERT_EQ(dialogs.applicationErrors.size(), 1u);
    EXPECT_TRUE(dialogs.applicationErrors[0].contains(missingFolder + "log.xml"));
    EXPECT_EQ(dialogs.informations.size(), 0u) << "no success box";

    QFile junk(path("junk.txt"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A header, then one line with eight tab fields, more than a record takes.
    junk.write("header\r\n1\t2\t3\t4\t5\t6\t7\t8\r\n");
    junk.close();
    open(path("junk.txt"));
    open(path("missing.txt"));
    ASSERT_EQ(dialogs.errors.size(), 3u);
    EXPECT_EQ(dialogs.errors[1], "Failed to Load File!") << "eight fields on a line";
    EXPECT_EQ(dialogs.errors[2], "Failed to Load File!") << "no such file";
    // Neither failed load added a row.
    EXPECT_EQ(rows(), 2);
    feed(dcVolts("0700"));
    EXPECT_EQ(rows(), 3);
}

// The box keeps its text; the file and what went wrong where follow as its informative text.
TEST_F(FileCommandsTest, LoadFailuresNameTheFileAndTheReason) {
    // Each QFile closes when the lambda returns, so the file is complete before it is opened
    // below.
    const auto write = [this](const char* name, const char* bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The first data line has six fields and passes; the third line has eight.
    write("fields.txt", "header\r\n1\t2\t3\t4\t5\t6\r\n1\t2\t3\t4\t5\t6\t7\t8\r\n");
    write("number.txt", "header\r\nNULL\t10:15:30\tDC\t1.000\tV\tpass\r\n");
    write("empty.txt", "");
    write("fields.xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"/>");
    write("export.csv", "time,no\r\n10:15:30,1\r\n");
    struct Row {
        const char* name;
        const char* reason;
    };
    const Row rows[] = {
        {"fields.txt", "Line 3: more than seven fields"},
        {"number.txt", "Line 2: 'NULL' is not a valid integer for No"},
        {"empty.txt", "The file holds no line"},
        {"missing.txt", "No such file or directory"},
        {"export.csv", kCsvNotLoaded},
    };
    for (const Row& row : rows) {
        dialogs.errors.clear();
        dialogs.errorDetails.clear();
        open(path(row.name));
        ASSERT_EQ(dialogs.errors.size(), 1u) << row.name;
        EXPECT_EQ(dialogs.errors[0], "Failed to Load File!");
        EXPECT_EQ(dialogs.errorDetails[0].toStdString(),
                  ("File: " + path(row.name) + "\n" + row.reason).toStdString());
    }
    dialogs.errorDetails.clear();
    // The XML reason text is not fixed here; the test only requires some reason after the file
    // line.
    open(path("fields.xml"), 1);
    ASSERT_EQ(dialogs.errorDetails.size(), 1u);
    EXPECT_TRUE(dialogs.errorDetails[0].startsWith("File: " + path("fields.xml") + "\n"));
    EXPECT_GT(dialogs.errorDetails[0].size(), ("File: " + path("fields.xml") + "\n").size())
        << "an XML failure names its reason too";
}

// The real message box of the general error report, answered by a timer.
TEST(GeneralErrorReport, ShowsTheApplicationTitleAndEndsOnlyTheEvent) {
    windowTestApp();
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Runs inside the modal box's loop, records what the box shows, and clicks Ok to end it.
    const auto answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    };
    QtDialogs dialogs;
    auto& app = static_cast<VxmApplication&>(windowTestApp());
    // Reports go to QtDialogs through punctuateErrorText, which supplies the full stop seen in the
    // expected text.
    app.setErrorReporter([&dialogs](const QString& message) {
        dialogs.applicationError(punctuateErrorText(message));
    });

    // An exception escaping an event handler ends that event only.
    class Throwing : public QObject {
    public:
        bool event(QEvent* e) override {
            // Only User events throw; every other event goes on to QObject.
            if (e->type() == QEvent::User) throw std::runtime_error("Cannot create file");
            return QObject::event(e);
        }
    } thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // Delivers the event at once; the report it causes opens no box during that delivery.
    QCoreApplication::sendPostedEvents(&thrower, QEvent::User);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no modal loop inside the event";
    EXPECT_TRUE(caption.isEmpty());
    // Queued after the report, so the lambda runs once the box is up.
    QTimer::singleShot(0, answer);  // queued after the report
    QCoreApplication::processEvents();
    EXPECT_EQ(caption, "VXM-90");
    EXPECT_EQ(text, "Cannot create file.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    // The reporter holds dialogs by reference; clearing it keeps later tests from calling into
    // this ended scope.
    app.setErrorReporter({});
}

// The real question boxes, answered with Enter by a timer: only the default button differs.
TEST(QtDialogsTest, EnterAnswersTheDefaultButton) {
    windowTestApp();
    QtDialogs dialogs;
    QString defaultButton;
    const auto pressEnter = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    };
    // The timer is started before the blocking confirm and fires inside its modal loop.
    QTimer::singleShot(0, pressEnter);
    EXPECT_TRUE(dialogs.confirm(nullptr, "Information", "Quit?"));
    EXPECT_EQ(defaultButton, "&Yes");
    QTimer::singleShot(0, pressEnter);
    // confirmDefaultNo makes No the default, so Enter answers false.
    EXPECT_FALSE(dialogs.confirmDefaultNo(nullptr, "Information", "Replace?"));
    EXPECT_EQ(defaultButton, "&No");
}

TEST(QtDialogsTest, ErrorBoxShowsItsDetailsAsInformativeText) {
    windowTestApp();
    QtDialogs dialogs;
    QString caption, text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Reads the box's parts and clicks Ok from within its modal loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        details = box->informativeText();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.errorWithDetails(nullptr, "Failed to Load File!", "File: /d/a.txt\nLine 3: why");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(text, "Failed to Load File!");
    EXPECT_EQ(details, "File: /d/a.txt\nLine 3: why");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// The real save dialog, driven by a timer as a user would: choose the entry, type a name.
TEST(QtDialogsTest, SaveDialogAppendsTheChosenEntrysExtensionBeforeAskingToOverwrite) {
    windowTestApp();
    QTemporaryDir dir;
    // An empty old.txt, which the second save has to ask to overwrite.
    QFile existing(dir.filePath(QStringLiteral("old.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    FileDialogRequest request;
    request.filters = FileCommands::saveFilters();
    request.defaultSuffix = QStringLiteral("xls");
    request.confirmOverwrite = true;
    QtDialogs dialogs;
    QString overwriteQuestion;
    // Drives the widget-based file dialog through its children fileTypeCombo and fileNameEdit.
    const auto typeName = [&](const char* typed) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir.path());
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        // Two steps down from entry 0 reach entry 2.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        ASSERT_EQ(types->currentText(), "Txt File(*.txt)");
        QTest::keyClicks(name, QString::fromLatin1(typed));
        // Queued before Return, so if an overwrite box opens, this answers Yes and records its
        // text.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                overwriteQuestion = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        QTest::keyClick(name, Qt::Key_Return);
    };

    QTimer::singleShot(0, [&] { typeName("readings"); });
    // The dialog appends .txt from the chosen entry to the typed name "readings".
    auto chosen = dialogs.saveFile(nullptr, request);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fileName.toStdString(),
              dir.filePath(QStringLiteral("readings.txt")).toStdString());
    EXPECT_EQ(chosen->filterIndex, 2);
    // readings.txt did not exist, so there was no overwrite question.
    EXPECT_TRUE(overwriteQuestion.isEmpty());

    // "old" becomes old.txt before the existence check, so the overwrite question names it.
    QTimer::singleShot(0, [&] { typeName("old"); });
    chosen = dialogs.saveFile(nullptr, request);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fileName.toStdString(),
              dir.filePath(QStringLiteral("old.txt")).toStdString());
    EXPECT_TRUE(overwriteQuestion.contains(QStringLiteral("old.txt")))
        << overwriteQuestion.toStdString();
}

TEST(SystemLocaleTest, ReadsSeparatorsAndTimeFormatOfEachLocale) {
    windowTestApp();
    // The first locale is the user's and the second the system's, so user and system separators
    // can differ.
    const SystemLocale german(QLocale(QLocale::German, QLocale::Germany),
                              QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(german.userDecimalSeparator(), ",");
    EXPECT_EQ(german.systemDecimalSeparator(), ".");
    EXPECT_EQ(german.userNumberFormat().decimalSeparator, ',');
    EXPECT_EQ(german.userNumberFormat().thousandSeparator, '.');
    EXPECT_EQ(german.timeSeparator(), ":");
    // German time uses 24 hours with two-digit hours.
    EXPECT_EQ(german.formatTimeOfDay({15, 5, 9}), "15:05:09");

    const SystemLocale american(QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::English, QLocale::UnitedStates));
    // US English uses 12 hours, no leading zero, and a PM suffix.
    EXPECT_EQ(american.formatTimeOfDay({15, 5, 9}), "3:05:09 PM");
}

}  // namespace

namespace {

// The records of a file whose last line was torn load, and the window says that line was left
// out rather than showing it as a reading.
TEST_F(FileCommandsTest, ATornLastLineIsNamedWhenTheRestLoads) {
    QFile file(path("torn.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The last line stops partway through its value, with no line end.
    file.write(
        "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\t10:00:00\tDC\t12.34\tV\tpass\r\n"
        "2\t10:00:01\tDC\t12.3");
    file.close();
    const int before = rows();
    open(path("torn.txt"));
    // Only the complete record loads.
    EXPECT_EQ(rows(), before + 1);
    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_TRUE(dialogs.informations[0].startsWith("File: " + path("torn.txt") + "\nLine 3: "))
        << dialogs.informations[0].toStdString();
    EXPECT_TRUE(dialogs.informations[0].contains("torn")) << dialogs.informations[0].toStdString();
}

}  // namespace
