// Ending the program from the window: Quit and the close button never lose readings the user
// did not choose to leave; a full log is told; restored readings are numbered on from.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/status/status_bar.h"
#include "journal/journal_format.h"
#include "log/log_table.h"
#include "log/reading_log.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder under the system temp directory, named after the running
// test, and deletes it with all its contents when the test ends.
class TempJournalFolder {
public:
    TempJournalFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a slash, as in
        // "EndsOnlyWhenNoReadingIsLostUnasked/QuitCancelled", which would nest a folder; each
        // slash becomes '_', so the result is one flat folder
        // "vxm_quit_EndsOnlyWhenNoReadingIsLostUnasked_QuitCancelled".
        std::string name = std::string("vxm_quit_") + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_root = fs::temp_directory_path() / name;
        // Clearing first drops anything an earlier run left under the same name, so the file
        // counts below see only this test's files.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    ~TempJournalFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        // The search is recursive, so a kept journal is found at any depth below the root, the
        // window's "state" folder included.
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            if (entry.path().filename().string().starts_with(prefix))
                found.push_back(entry.path().string());
        }
        return found;
    }

private:
    fs::path m_root;
};

enum class Via { QuitButton, CloseButton };

// One way of ending: how many readings are fed unsaved, how the unsaved question is answered,
// whether the program should end, and whether exactly one "readings-" journal holding every fed
// reading should remain.
struct QuitCase {
    const char* name;
    Via via;
    int unsavedReadings;
    UnsavedAnswer answer;
    bool saveChosen;  // the save dialog is given a file (Save)
    bool ends;
    bool journalKept;
};
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowQuit : public testing::TestWithParam<QuitCase> {};

TEST_P(WindowQuit, EndsOnlyWhenNoReadingIsLostUnasked) {
    const QuitCase& c = GetParam();
    TempJournalFolder folder;
    // The first argument is the fixture's 64-bit answer; the journal folder lies inside the temp
    // root so the window's journal files can be found and counted afterwards.
    WindowFixture f(true, folder.path("state"));
    f.window->show();
    for (int i = 0; i < c.unsavedReadings; ++i)
        f.feed(dcVolts(i % 2 == 0 ? "0599" : "0600"));
    ASSERT_EQ(f.window->cds1().unsavedReadings(), static_cast<std::size_t>(c.unsavedReadings));
    f.dialogs.unsavedAnswer = c.answer;
    const std::string saved = folder.path("saved.txt");
    if (c.saveChosen)
        f.dialogs.saveAnswers.push_back(FileDialogResult{QString::fromStdString(saved), 2});

    bool ended = false;
    // The Quit button ends through the fixture's quit callback, counted in quits; QWidget::close
    // returns whether the close was accepted.
    if (c.via == Via::QuitButton) {
        f.window->BitBtn1()->click();
        ended = f.quits == 1;
    } else {
        ended = f.window->close();
    }
    EXPECT_EQ(ended, c.ends);

    if (c.unsavedReadings == 0) {
        EXPECT_TRUE(f.dialogs.unsavedQuestions.empty());
        // As ever: Quit asks its one question, the close button none.
        EXPECT_EQ(f.dialogs.questions.size(), c.via == Via::QuitButton ? 1u : 0u);
    } else {
        ASSERT_EQ(f.dialogs.unsavedQuestions.size(), 1u);
        EXPECT_EQ(f.dialogs.unsavedQuestions[0].caption, "Information");
        EXPECT_EQ(f.dialogs.unsavedQuestions[0].text,
                  QStringLiteral("Are you sure that you want to quit this application?\n\n"
                                 "%1 readings have not been saved.")
                      .arg(c.unsavedReadings));
        EXPECT_TRUE(f.dialogs.questions.empty());
    }
    // The saved file appears only when the save dialog was given one, so a Cancel or Discard
    // answer writes nothing.
    EXPECT_EQ(fs::exists(saved), c.saveChosen);

    const std::vector<std::string> kept = folder.filesStartingWith("readings-");
    if (c.journalKept) {
        ASSERT_EQ(kept.size(), 1u);
        std::size_t rows = 0;
        // The journal's whole contents, read as binary into one string, go to readJournal, and the
        // callback counts one row per record; the count must equal the readings fed.
        readJournal(
            [&] {
                std::ifstream in(kept[0], std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }(),
            [&](const LogRecord&) { ++rows; });
        EXPECT_EQ(rows, static_cast<std::size_t>(c.unsavedReadings));
        ASSERT_FALSE(f.dialogs.informations.empty());
        // The user is told where the discarded readings were kept: the last information names the
        // kept file's full path.
        EXPECT_TRUE(f.dialogs.informations.back().contains(QString::fromStdString(kept[0])))
            << f.dialogs.informations.back().toStdString();
        // The program's clean end does not take the kept file away.
        f.window->finishJournal();
        EXPECT_TRUE(fs::exists(kept[0]));
    } else {
        EXPECT_TRUE(kept.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowQuit,
    testing::Values(
        QuitCase{"QuitNothingUnsaved", Via::QuitButton, 0, UnsavedAnswer::Cancel, false, true,
                 false},
        QuitCase{"CloseNothingUnsaved", Via::CloseButton, 0, UnsavedAnswer::Cancel, false, true,
                 false},
        QuitCase{"QuitCancelled", Via::QuitButton, 3, UnsavedAnswer::Cancel, false, false, false},
        QuitCase{"CloseCancelled", Via::CloseButton, 3, UnsavedAnswer::Cancel, false, false, false},
        QuitCase{"QuitDiscards", Via::QuitButton, 3, UnsavedAnswer::Discard, false, true, true},
        QuitCase{"CloseDiscards", Via::CloseButton, 2, UnsavedAnswer::Discard, false, true, true},
        QuitCase{"QuitSaves", Via::QuitButton, 3, UnsavedAnswer::Save, true, true, false},
        QuitCase{"CloseSaves", Via::CloseButton, 3, UnsavedAnswer::Save, true, true, false},
        QuitCase{"SaveDialogCancelled", Via::QuitButton, 3, UnsavedAnswer::Save, false, false,
                 false}),
    [](const testing::TestParamInfo<QuitCase>& param) { return param.param.name; });

// The log fills at 1000 readings, so 5 of the 1005 fed are refused; the message comes only at the
// 100 ms tick, never per packet, and a further second of ticks adds none.
TEST(WindowFullLog, IsToldOnceAndShownUntilAClear) {
    WindowFixture f;
    f.window->recordLimitAction(RecordLimitChoice::N10001)->trigger();
    for (int i = 0; i < 1005; ++i)
        f.feed(dcVolts(i % 2 == 0 ? "0599" : "0600"));
    EXPECT_TRUE(f.dialogs.informations.empty()) << "never told from the packet path";
    f.timers.advance(100);
    EXPECT_EQ(f.dialogs.informations,
              std::vector<QString>{"The log is full (1000 readings): logging has stopped."});
    EXPECT_TRUE(f.window->logStatusBar()->shown().full.contains("logging stopped: log full"));
    f.timers.advance(1000);
    EXPECT_EQ(f.dialogs.informations.size(), 1u) << "told once";

    // Answering yes lets RecordNewClick's confirmation go ahead and clear the log, which also
    // clears the bar's full text and re-arms the message for the next time the log fills.
    f.dialogs.confirmAnswer = true;
    f.window->RecordNewClick();
    EXPECT_TRUE(f.window->logStatusBar()->shown().full.isEmpty());
    for (int i = 0; i < 1000; ++i)
        f.feed(dcVolts(i % 2 == 0 ? "0599" : "0600"));
    f.timers.advance(100);
    EXPECT_EQ(f.dialogs.informations.size(), 2u) << "full again after the clear: told again";
}

}  // namespace
