#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/shell/main_window.h"
#include "cli_process.h"
#include "link/hid/usb_texts.h"
#include "umockdev_fixture.h"

namespace {

/// The program as a user starts it, over the emulated devices: the real HID platform and
/// monitor, the real dialogs (the test answers them). The test drives the window through
/// its controls, found by name, in steps: each step is a condition the test waits for and
/// what it then does; the program ends after the last step or when a step times out.
class EmulatedUsbWindow : public TestbedSuite {
protected:
    struct Step {
        const char* waitingFor;
        std::function<bool()> ready;
        std::function<void()> then;
    };

    /// Runs the program through the steps; false when one did not come in time.
    bool run(std::vector<Step> steps) {
        // A fresh place for the recovery journal, so no earlier run's question comes up.
        setenv("XDG_STATE_HOME", m_state.path().c_str(), 1);
        unsetenv("VXM90_SIMULATED_CABLE");
        std::size_t next = 0;
        bool timedOut = false;
        int argc = 1;
        char name[] = "vxm90";
        char* argv[] = {name, nullptr};
        runProgram(argc, argv, [&](TFCOMM& window) {
            m_window = &window;
            auto* poll = new QTimer(&window);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll, deadline] {
                answerDialog();
                if (next == steps.size()) {
                    poll->stop();
                    QApplication::exit(0);
                    return;
                }
                if (steps[next].ready()) {
                    const Step& step = steps[next++];
                    if (step.then) step.then();
                } else if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "waited in vain for " << steps[next].waitingFor;
                    timedOut = true;
                    poll->stop();
                    QApplication::exit(1);
                }
            });
            poll->start(5);
        });
        m_window = nullptr;
        return !timedOut;
    }

    QPushButton* USBCon() const { return m_window->findChild<QPushButton*>("USBCon"); }

    /// The Value column of the log grid, top to bottom.
    std::vector<std::string> gridValues() const {
        // The grid and the model of its rows.
        const auto* grid = m_window->findChild<QWidget*>("DBGrid1");
        const auto* model = grid != nullptr ? grid->findChild<QAbstractItemModel*>() : nullptr;
        std::vector<std::string> values;
        if (model == nullptr) return values;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() != "Value") continue;
            for (int row = 0; row < model->rowCount(); ++row)
                values.push_back(model->index(row, column).data().toString().toStdString());
        }
        return values;
    }

    /// Texts of the message boxes the program showed, in order.
    std::vector<std::string> messages;

private:
    /// A message box on show is read and closed, as a user would.
    void answerDialog() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        messages.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
    }

    TempFolder m_state;
    TFCOMM* m_window = nullptr;
};

TEST_F(EmulatedUsbWindow, TheUsbConnectionButtonLogsTheCablesReadingsInOrder) {
    EmulatedHidDevice& cable = plugIn();
    cable.sendMeterOnSpeedReport(11, 8);
    std::vector<std::string> shown;
    ASSERT_TRUE(run({
        {"the button", [&] { return USBCon() != nullptr; }, [&] { USBCon()->click(); }},
        {"eight rows", [&] { return gridValues().size() >= 8; }, [&] { shown = gridValues(); }},
    }));
    EXPECT_EQ(cable.featureReports(), std::vector<EmulatedHidDevice::Report>{kSpeedReport2400});
    EXPECT_EQ(shown, scenarioValues(11, 8));
    EXPECT_TRUE(messages.empty());
}

TEST_F(EmulatedUsbWindow, UnpluggedTheButtonComesBackOnceAndACablePluggedInAgainConnects) {
    EmulatedHidDevice& first = plugIn();
    first.sendMeterOnSpeedReport(11, 3);
    EmulatedHidDevice* again = nullptr;
    bool upAfterRemoval = false;
    std::vector<std::string> shown;
    ASSERT_TRUE(run({
        {"the button", [&] { return USBCon() != nullptr; }, [&] { USBCon()->click(); }},
        {"three rows", [&] { return gridValues().size() >= 3; }, [&] { first.unplug(); }},
        {"the removal message", [&] { return !messages.empty(); },
         [&] {
             upAfterRemoval = !USBCon()->isChecked() && USBCon()->text() == "USB Connection";
             again = &plugIn();
             again->sendMeterOnSpeedReport(12, 3);
         }},
        // The window's device list takes the cable in once the add uevent came.
        {"the window to look at the new cable", [&] { return again->requestsServed() > 0; },
         [&] { USBCon()->click(); }},
        {"six rows", [&] { return gridValues().size() >= 6; }, [&] { shown = gridValues(); }},
    }));
    EXPECT_EQ(messages, std::vector<std::string>{cableRemovedText("USB to Serial").toStdString()});
    EXPECT_TRUE(upAfterRemoval);
    std::vector<std::string> expected = scenarioValues(11, 3);
    for (const std::string& value : scenarioValues(12, 3))
        expected.push_back(value);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(again->featureReports(), std::vector<EmulatedHidDevice::Report>{kSpeedReport2400});
}

}  // namespace
