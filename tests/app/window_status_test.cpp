// The status bar: its texts for each link and log state, and the window keeping it current
// from its regular tick rather than from each packet.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "app/lcd/lcd_panel_widget.h"
#include "app/limits/limits_panel.h"
#include "app/status/status_bar.h"
#include "app/status/status_texts.h"
#include "link/serial/serial_link.h"
#include "ui/dimming.h"
#include "window_test_support.h"

namespace {

using Link = StatusFacts::Link;

// One set of link and log facts and the five texts the status bar must show for them.
struct TextCase {
    const char* name;
    StatusFacts facts;
    StatusTexts texts;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusBarTexts : public testing::TestWithParam<TextCase> {};

TEST_P(StatusBarTexts, TellTheLinkTheTrafficAndTheLog) {
    EXPECT_EQ(statusTexts(GetParam().facts), GetParam().texts);
}

// Builds StatusFacts in field order, turning the Latin-1 device name into a QString.
StatusFacts facts(Link link, int comPort, const char* device, std::uint64_t packets,
                  std::uint64_t dropped, std::size_t logged, std::int32_t limit, bool limitless,
                  std::size_t unsaved, bool full) {
    return StatusFacts{
        link,    comPort, QString::fromLatin1(device), packets, dropped, logged, limit, limitless,
        unsaved, full};
}

// Zero unsaved gives an empty unsaved text, an empty device leaves just "COM 3", limitless
// replaces "of N" with ", limitless", and only a full log fills the last text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusBarTexts,
    testing::Values(
        TextCase{"NotConnected",
                 facts(Link::None, 1, "", 0, 0, 0, 10000, false, 0, false),
                 {"Not connected", "0 packets, 0 dropped", "0 of 10000 readings", "", ""}},
        TextCase{"SerialLogging",
                 facts(Link::Serial, 1, "/dev/ttyUSB0", 1234, 2, 48, 10000, false, 19, false),
                 {"COM 1 /dev/ttyUSB0", "1234 packets, 2 dropped", "48 of 10000 readings",
                  "19 unsaved", ""}},
        TextCase{"SerialPortWithoutDevice",
                 facts(Link::Serial, 3, "", 0, 0, 0, 10000, false, 0, false),
                 {"COM 3", "0 packets, 0 dropped", "0 of 10000 readings", "", ""}},
        TextCase{"UsbSaved",
                 facts(Link::Usb, 1, "/dev/hidraw3", 10, 0, 10, 5000, false, 0, false),
                 {"USB /dev/hidraw3", "10 packets, 0 dropped", "10 of 5000 readings", "", ""}},
        TextCase{
            "Limitless",
            facts(Link::Usb, 1, "/dev/hidraw3", 7, 1, 7, 10000000, true, 7, false),
            {"USB /dev/hidraw3", "7 packets, 1 dropped", "7 readings, limitless", "7 unsaved", ""}},
        TextCase{"Full",
                 facts(Link::Serial, 2, "/dev/ttyS1", 1005, 0, 1000, 1000, false, 1000, true),
                 {"COM 2 /dev/ttyS1", "1005 packets, 0 dropped", "1000 of 1000 readings",
                  "1000 unsaved", "logging stopped: log full"}}),
    [](const testing::TestParamInfo<TextCase>& param) { return param.param.name; });

// The bar is refreshed by the window's 100 ms tick: after two packets it still reads "0 of 10000
// readings", and after one tick shows both.
TEST(WindowStatusBar, FollowsTheLinkAndTheLogAtItsTickOnly) {
    WindowFixture f;
    LogStatusBar* bar = f.window->logStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(f.window->statusBar(), bar);
    EXPECT_EQ(bar->shown().link, "Not connected");

    // The fixture resolves COM1 alone to /dev/ttyFAKE0, hence the link text "COM 1 /dev/ttyFAKE0".
    f.window->serialLink().connect();
    f.feed(dcVolts("0599"));
    f.feed(dcVolts("0600"));
    EXPECT_EQ(bar->shown().log, "0 of 10000 readings") << "nothing is shown per packet";
    f.timers.advance(100);
    EXPECT_EQ(bar->shown().link, "COM 1 /dev/ttyFAKE0");
    EXPECT_EQ(bar->shown().traffic, "2 packets, 0 dropped");
    EXPECT_EQ(bar->shown().log, "2 of 10000 readings");
    EXPECT_EQ(bar->shown().unsaved, "2 unsaved");
    EXPECT_FALSE(bar->statisticsText().isEmpty());

    // No tick passes before these checks, so marking the log saved and choosing a record limit
    // update the bar straight away.
    f.window->cds1().markSaved();
    f.window->recordLimitAction(RecordLimitChoice::limitess)->trigger();
    EXPECT_EQ(bar->shown().unsaved, "");
    EXPECT_EQ(bar->shown().log, "2 readings, limitless");
}

// Three readings give the bar statistics text before the window is shown, so its height is
// measured with that text in place.
TEST(WindowStatusBar, TheWindowGrowsByTheBarsHeightOnly) {
    WindowFixture f;
    f.feed(dcVolts("0599"));
    f.feed(dcVolts("0600"));
    f.feed(dcVolts("1234"));
    f.timers.advance(100);
    ASSERT_FALSE(f.window->logStatusBar()->statisticsText().isEmpty());
    f.window->show();
    // The client area keeps kClientSize; only the menu bar above and the status bar below add
    // height, and the width is unchanged.
    EXPECT_EQ(f.window->clientArea()->size(), TFCOMM::kClientSize);
    EXPECT_EQ(f.window->width(), TFCOMM::kClientSize.width());
    EXPECT_EQ(f.window->height(), f.window->menuBar()->height() + TFCOMM::kClientSize.height() +
                                      f.window->statusBar()->height());
}

}  // namespace

namespace {

// The panel, the value, the judge and the shape that together show the last reading.
std::vector<QWidget*> readingShown(TFCOMM& window) {
    return {window.Panel1(), window.Panel4()->T1VALUE(), window.Panel4()->judge(),
            window.Panel4()->Shape1()};
}

// Closing the link dims all four at once and marks the reading stale without a tick, while the
// link text waits for the next tick; the next packet after reconnecting lights them again.
TEST(WindowLastReading, DimsWhenTheLinkClosesAndLightsAtTheNextPacket) {
    WindowFixture f;
    f.window->serialLink().connect();
    f.feed(dcVolts("0599"));
    for (QWidget* shown : readingShown(*f.window))
        EXPECT_FALSE(isDimmed(shown)) << shown->objectName().toStdString();

    f.window->serialLink().disconnect();
    EXPECT_TRUE(f.window->readingStale());
    for (QWidget* shown : readingShown(*f.window))
        EXPECT_TRUE(isDimmed(shown)) << shown->objectName().toStdString();
    f.timers.advance(100);
    EXPECT_EQ(f.window->logStatusBar()->shown().link, "Not connected");

    f.window->serialLink().connect();
    f.feed(dcVolts("0600"));
    EXPECT_FALSE(f.window->readingStale());
    for (QWidget* shown : readingShown(*f.window))
        EXPECT_FALSE(isDimmed(shown)) << shown->objectName().toStdString();
}

}  // namespace
