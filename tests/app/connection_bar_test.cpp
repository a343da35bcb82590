/*
 * Drives the meter window's connection bar with real Qt clicks against fake serial, HID and dialog
 * back ends, then checks which controls show, their captions and what the links open. The fixture
 * gives COM 1 and COM 2 device paths, leaves COM 3 and COM 4 without one, and plugs in one HID
 * cable before MeterLinks takes ownership of the fake platforms. Each test clicks the port panel,
 * COMCon or USBCon and then reads back the shared FakeSerialState, the fake HID objects and the
 * dialogs the bar raised. Timers and the HID monitor move only when a test calls them, so every
 * poll or hot-plug event happens at a chosen point.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QPushButton>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "app/links/connection_bar.h"
#include "app/links/port_panel.h"
#include "decode/locale_info.h"
#include "fake_hid_platform.h"
#include "link/hid/usb_texts.h"
#include "link/meter_links.h"
#include "log/clock.h"
#include "log/memory_chart_surface.h"
#include "session/meter_session.h"
#include "tests/link/qt_test_app.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_serial_platform.h"
#include "tests/support/manual_timers.h"

namespace {

class ConnectionBarTest : public ::testing::Test {
protected:
    // The cable has to be added through hidOwned before the move into LinkPlatforms below. After
    // the move, links owns the platform and only the raw hid pointer still reaches it.
    ConnectionBarTest() {
        FakeHidDevice& cable = hidOwned->add("sys/hidraw3", "/dev/hidraw3");
        cable.product = u"USB to Serial";
        cable.system.product = "USB to Serial";
        // comPorts looks ports up with the map's operator[], so COM 3 and COM 4 get an empty
        // QString, which the bar reports as "no serial port present".
        links = std::make_unique<MeterLinks>(
            session,
            LinkPlatforms{
                .serial = std::make_unique<FakeSerialPlatform>(state),
                .comPorts = [this](TComPortNumber p) { return devices[comPortNumberValue(p)]; },
                .hid = std::move(hidOwned),
                .hidMonitor = std::move(monitorOwned)},
            timers);
        // The driver is borrowed from links and stays valid only while links lives.
        driver = &links->serial()->driver();
        // The bar gets the fake dialogs, so every message box it raises is recorded in dialogs and
        // no real window opens.
        com = std::make_unique<ConnectionBar>(&topPanel, *links->serial(), *links->usb(), dialogs);
        usbCon = com->USBCon();
        topPanel.resize(663, 40);
        topPanel.show();
    }

    // While the COM controls are offered, exactly one of the four port panels is shown. This
    // returns nullptr when none is, as while a USB cable is connected, and fails the test if two
    // are.
    PortPanel* visiblePanel() const {
        PortPanel* shown = nullptr;
        for (int n = 1; n <= 4; ++n) {
            if (!com->BtCOM(n)->isHidden()) {
                EXPECT_EQ(shown, nullptr) << "more than one port panel shown";
                shown = com->BtCOM(n);
            }
        }
        return shown;
    }

    void clickComCon() { QTest::mouseClick(com->COMCon(), Qt::LeftButton); }

    // The closed state: the driver is shut, COMCon is unchecked with its connect caption, the
    // current port panel is enabled so the port can be changed, and USBCon is offered.
    void expectClosed() const {
        EXPECT_FALSE(driver->IsOpen());
        EXPECT_FALSE(com->COMCon()->isChecked());
        EXPECT_EQ(com->COMCon()->text(), "COM Connection");
        ASSERT_NE(visiblePanel(), nullptr);
        EXPECT_TRUE(visiblePanel()->isEnabled());
        EXPECT_FALSE(usbCon->isHidden());
    }

    // While the port is open its panel is disabled, so Qt drops clicks on it, and USBCon is
    // hidden.
    void expectOpen() const {
        EXPECT_TRUE(driver->IsOpen());
        EXPECT_TRUE(com->COMCon()->isChecked());
        EXPECT_EQ(com->COMCon()->text(), "COM Disconnect");
        ASSERT_NE(visiblePanel(), nullptr);
        EXPECT_FALSE(visiblePanel()->isEnabled());
        EXPECT_TRUE(usbCon->isHidden());
    }

    // Members are built in declaration order, so the fake platforms and timers below exist before
    // the constructor body hands them to MeterLinks.
    QApplication& app = testApp();  // before any widget
    // Only ports 1 and 2 have a device path.
    std::map<int, QString> devices{{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}};
    QWidget topPanel;
    QPushButton* usbCon = nullptr;
    // The fake serial platform shares this state, so tests set nextOpen, gone and errorText here
    // and read opens, closes and openedName back.
    std::shared_ptr<FakeSerialState> state = std::make_shared<FakeSerialState>();
    ManualTimers timers;
    MemoryChartSurface chart;
    FixedClock clock;
    FixedLocale locale;
    MeterSession session{chart, clock, locale};
    // The raw pointers are taken before the owning pointers are moved into links, so tests can
    // still unplug devices and fire the monitor.
    std::unique_ptr<FakeHidPlatform> hidOwned = std::make_unique<FakeHidPlatform>();
    FakeHidPlatform* hid = hidOwned.get();
    std::unique_ptr<FakeHidMonitor> monitorOwned = std::make_unique<FakeHidMonitor>();
    FakeHidMonitor* monitor = monitorOwned.get();
    std::unique_ptr<MeterLinks> links;
    TSerialPortDriver* driver = nullptr;
    FakeDialogs dialogs;
    // Declared last, com is destroyed first, before links and the topPanel it was built on.
    std::unique_ptr<ConnectionBar> com;
};

TEST_F(ConnectionBarTest, StartsClosedOnComOneWithItsGeometry) {
    expectClosed();
    EXPECT_EQ(visiblePanel(), com->BtCOM(1));
    EXPECT_EQ(com->BtCOM(1)->objectName(), "BtCOM1");
    EXPECT_EQ(com->BtCOM(1)->text(), "COM 1");
    EXPECT_EQ(com->BtCOM(1)->geometry(), QRect(5, 3, 61, 24));
    EXPECT_EQ(com->COMCon()->objectName(), "COMCon");
    EXPECT_EQ(com->COMCon()->geometry(), QRect(76, 3, 125, 25));
    EXPECT_EQ(com->USBCon()->objectName(), "USBCon");
    EXPECT_EQ(com->USBCon()->geometry(), QRect(203, 3, 158, 25));
    EXPECT_EQ(com->USBCon()->text(), "USB Connection");
    // The tooltip joins the caption and the device path looked up in devices.
    EXPECT_EQ(com->BtCOM(1)->toolTip(), "COM 1: /dev/ttyUSB0");
}

// Each click on the visible panel hides it, shows the next port's panel and moves the driver to
// that port, wrapping from COM 4 back to COM 1. Ports without a device say so in their tooltip.
TEST_F(ConnectionBarTest, VisiblePanelCyclesThroughThePorts) {
    struct Step {
        const char* caption;
        TComPortNumber port;
        const char* toolTip;
    };
    const Step steps[] = {
        {"COM 2", TComPortNumber::pnCOM2, "COM 2: /dev/ttyS0"},
        {"COM 3", TComPortNumber::pnCOM3, "COM 3: no serial port present"},
        {"COM 4", TComPortNumber::pnCOM4, "COM 4: no serial port present"},
        {"COM 1", TComPortNumber::pnCOM1, "COM 1: /dev/ttyUSB0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption);
        QTest::mouseClick(visiblePanel(), Qt::LeftButton);
        ASSERT_NE(visiblePanel(), nullptr);
        EXPECT_EQ(visiblePanel()->text(), step.caption);
        EXPECT_EQ(visiblePanel()->toolTip(), step.toolTip);
        EXPECT_EQ(driver->ComPort(), step.port);
    }
}

TEST_F(ConnectionBarTest, ComConOpensAndClosesAndLocksThePortWhileOpen) {
    clickComCon();
    expectOpen();
    EXPECT_EQ(state->openedName, "/dev/ttyUSB0");

    // This click is dropped because the panel is disabled while the port is open, so the port
    // stays COM 1.
    QTest::mouseClick(visiblePanel(), Qt::LeftButton);
    EXPECT_EQ(visiblePanel(), com->BtCOM(1));
    EXPECT_EQ(driver->ComPort(), TComPortNumber::pnCOM1);

    clickComCon();
    expectClosed();
    // Exactly one close for the one disconnect.
    EXPECT_EQ(state->closes, 1);
    EXPECT_TRUE(dialogs.errors.empty());
}

// One way an open can fail: the error kind, the reason text the fake reports, and a phrase the
// shown message must carry.
struct FailureCase {
    const char* name;
    SerialOpenResult result;
    const char* mustSay;  // advice the message gives for this kind
};
// Lets gtest print a case by its name in failure output instead of as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionBarFailure : public ConnectionBarTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectionBarFailure, ShowsOneErrorAndStaysClosed) {
    // The fake hands this result to the next open attempt.
    state->nextOpen = GetParam().result;
    clickComCon();
    expectClosed();
    ASSERT_EQ(dialogs.errors.size(), 1U);
    const QString& text = dialogs.errors.front();
    // The message names the port and its device path before the reason.
    EXPECT_TRUE(text.startsWith("Cannot open COM 1 (/dev/ttyUSB0): ")) << text.toStdString();
    EXPECT_TRUE(text.contains(GetParam().result.reason)) << text.toStdString();
    EXPECT_TRUE(text.contains(GetParam().mustSay)) << text.toStdString();

    // An empty result lets the next open succeed, which shows the failed attempt left nothing
    // stuck.
    state->nextOpen = {};
    clickComCon();  // the next click tries again
    expectOpen();
}

// The last argument names each instance after its case, for example
// Kinds/ConnectionBarFailure.ShowsOneErrorAndStaysClosed/Busy.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConnectionBarFailure,
    ::testing::Values(
        FailureCase{"Permission",
                    {SerialOpenError::PermissionDenied, "Permission denied"},
                    "sudo usermod -aG dialout $USER"},
        FailureCase{"Busy", {SerialOpenError::Busy, "Device or resource busy"}, "Another program"},
        FailureCase{
            "Missing", {SerialOpenError::NotFound, "No such file or directory"}, "plugged in"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(ConnectionBarTest, PortWithoutDeviceNamesTheWayToBindOne) {
    QTest::mouseClick(visiblePanel(), Qt::LeftButton);
    QTest::mouseClick(visiblePanel(), Qt::LeftButton);  // COM 3: nothing bound
    clickComCon();
    expectClosed();
    // With no device path bound, the serial platform is never asked to open. The message names
    // VXM90_COM3= instead.
    EXPECT_EQ(state->opens, 0);
    ASSERT_EQ(dialogs.errors.size(), 1U);
    EXPECT_TRUE(dialogs.errors.front().startsWith("Cannot open COM 3: no serial port present."));
    EXPECT_TRUE(dialogs.errors.front().contains("VXM90_COM3="));
}

TEST_F(ConnectionBarTest, VanishedAdapterClosesAndSaysSoOnce) {
    // With a 20 ms polling delay, advancing the manual timers by 20 reaches the first poll.
    driver->setComPortPollingDelay(20);
    clickComCon();
    expectOpen();
    state->gone = true;
    state->errorText = "Input/output error";
    // That poll finds the device gone, closes the port and raises the message.
    timers.advance(20);
    ASSERT_FALSE(dialogs.errors.empty());
    expectClosed();
    // A further 100 ms of polling adds no second message.
    timers.advance(100);
    ASSERT_EQ(dialogs.errors.size(), 1U);
    EXPECT_EQ(dialogs.errors.front(),
              "COM 1 (/dev/ttyUSB0) was disconnected: Input/output error. "
              "The port has been closed.");

    // The same fake state opens again, so a later click simply reconnects.
    clickComCon();  // plugged back in
    expectOpen();
}

TEST_F(ConnectionBarTest, UsbCableHidesTheComControlsAndGivesBackTheSelectedPort) {
    QTest::mouseClick(visiblePanel(), Qt::LeftButton);
    QTest::mouseClick(visiblePanel(), Qt::LeftButton);  // COM 3
    QTest::mouseClick(usbCon, Qt::LeftButton);
    ASSERT_TRUE(links->usb()->connected());
    EXPECT_TRUE(usbCon->isChecked());
    EXPECT_EQ(usbCon->text(), "USB Disconnect");
    // While the cable is connected, neither a port panel nor COMCon is shown.
    EXPECT_EQ(visiblePanel(), nullptr);
    EXPECT_TRUE(com->COMCon()->isHidden());

    QTest::mouseClick(usbCon, Qt::LeftButton);
    EXPECT_FALSE(links->usb()->connected());
    EXPECT_FALSE(usbCon->isChecked());
    EXPECT_EQ(usbCon->text(), "USB Connection");
    // Disconnecting brings back the panel of the port chosen before, here COM 3 rather than COM 1.
    EXPECT_EQ(visiblePanel(), com->BtCOM(3));
    EXPECT_FALSE(com->COMCon()->isHidden());
    EXPECT_TRUE(dialogs.informations.empty());
}

TEST_F(ConnectionBarTest, CablePulledOutReturnsTheControlsAndSaysSoOnce) {
    QTest::mouseClick(usbCon, Qt::LeftButton);
    ASSERT_TRUE(links->usb()->connected());
    hid->unplug("/dev/hidraw3");
    // Firing the monitor delivers the unplug to the links.
    monitor->fire();
    EXPECT_FALSE(usbCon->isChecked());
    EXPECT_EQ(usbCon->text(), "USB Connection");
    EXPECT_EQ(visiblePanel(), com->BtCOM(1));
    EXPECT_FALSE(com->COMCon()->isHidden());
    // One error, naming the product of the removed cable.
    EXPECT_EQ(dialogs.errors, std::vector<QString>{cableRemovedText("USB to Serial")});

    QTest::mouseClick(usbCon, Qt::LeftButton);  // nothing left to connect to
    EXPECT_FALSE(usbCon->isChecked());
    // With no cable left, the click gives an information instead of connecting.
    EXPECT_EQ(dialogs.informations,
              std::vector<QString>{QString::fromLatin1(kCableNotConnectedText)});
}

TEST_F(ConnectionBarTest, OneCableConnectsWithoutAsking) {
    QTest::mouseClick(usbCon, Qt::LeftButton);
    ASSERT_TRUE(links->usb()->connected());
    EXPECT_EQ(links->usb()->deviceName(), "/dev/hidraw3");
    EXPECT_TRUE(dialogs.choices.empty());
}

TEST_F(ConnectionBarTest, SeveralCablesAskWhichOneAndConnectTheChosen) {
    // The keyboard added below is not offered as a line in the choice.
    FakeHidDevice& second = hid->add("sys/hidraw5", "/dev/hidraw5");
    second.product = u"USB to Serial";
    second.serial = u"B7";
    hid->add("sys/hidraw6", "/dev/hidraw6").product = u"Keyboard";
    monitor->fire();
    // Each line gives product, node and serial number; a cable with a serial number also shows it
    // after the product.
    const QStringList lines = {"USB to Serial    /dev/hidraw3    serial number: none",
                               "USB to Serial (Serial=B7)    /dev/hidraw5    serial number: B7"};
    struct Answer {
        std::optional<int> line;
        const char* node;  ///< connected to; nullptr: nothing
    };
    // The second cable is one the plain connection never takes (it has a serial number).
    for (const Answer answer :
         {Answer{1, "/dev/hidraw5"}, Answer{0, "/dev/hidraw3"}, Answer{std::nullopt, nullptr}}) {
        SCOPED_TRACE(answer.node ? answer.node : "cancelled");
        dialogs.choices.clear();
        // The answer is an index into lines, or nullopt for a cancelled choice.
        dialogs.chooseAnswers = {answer.line};
        QTest::mouseClick(usbCon, Qt::LeftButton);
        ASSERT_EQ(dialogs.choices.size(), 1U);
        EXPECT_EQ(dialogs.choices[0].caption, "USB Connection");
        EXPECT_EQ(dialogs.choices[0].items, lines);
        EXPECT_EQ(links->usb()->connected(), answer.node != nullptr);
        EXPECT_EQ(usbCon->isChecked(), answer.node != nullptr);
        if (answer.node) {
            EXPECT_EQ(links->usb()->deviceName(), answer.node);
            EXPECT_EQ(usbCon->text(), "USB Disconnect");
            // Disconnecting asks nothing, so each round of the loop starts disconnected.
            QTest::mouseClick(usbCon, Qt::LeftButton);  // disconnecting asks nothing
            EXPECT_EQ(dialogs.choices.size(), 1U);
            EXPECT_FALSE(links->usb()->connected());
        } else {
            EXPECT_EQ(usbCon->text(), "USB Connection");
            EXPECT_FALSE(com->COMCon()->isHidden());
        }
    }
    EXPECT_TRUE(dialogs.informations.empty());
    EXPECT_TRUE(dialogs.errors.empty());

    // The second cable gone, the one left connects without a question.
    hid->unplug("/dev/hidraw5");
    monitor->fire();
    dialogs.choices.clear();
    // With one matching cable left, the click connects it directly.
    QTest::mouseClick(usbCon, Qt::LeftButton);
    EXPECT_TRUE(dialogs.choices.empty());
    EXPECT_EQ(links->usb()->deviceName(), "/dev/hidraw3");
}

TEST_F(ConnectionBarTest, PressingComConReleasesTheUsbButton) {
    // Checked by hand without a USB connection; opening the serial port still unchecks it.
    usbCon->setChecked(true);
    clickComCon();
    EXPECT_FALSE(usbCon->isChecked());
    expectOpen();
}

}  // namespace
