// The window and the command line build their links in one place: from the same simulated
// meter they log the same rows.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "cli_process.h"
#include "decode/locale_info.h"
#include "files/data_files.h"
#include "link/hid/joined_hid_platform.h"
#include "link/hid/simulated_cable.h"
#include "log/log_table.h"
#include "tests/support/run_until.h"
#include "usb_window_fixture.h"

namespace {

using Row = std::vector<std::string>;

constexpr LogField kCompared[] = {LogField::DcAc, LogField::Value, LogField::Unit, LogField::Auto};

Row rowOf(const LogTable& table, std::size_t row) {
    Row fields;
    for (const LogField field : kCompared)
        fields.emplace_back(table.text(row, field).value_or(""));
    return fields;
}

class SameRows : public ::testing::Test, public UsbWindowFixture {};

TEST_F(SameRows, TheWindowAndTheCommandLineLogTheSameRowsFromOneScenario) {
    constexpr std::size_t kRows = 20;
    TempFolder folder;
    const std::string file = folder.file("cli.txt");
    const ProcessResult r =
        runShell(shellQuote(kCliPath) +
                 " log --usb --scenario coverage --simulated-cable --seed 11 --rate 0 --count " +
                 std::to_string(kRows) + " --out " + shellQuote(file));
    ASSERT_EQ(r.status, 0) << r.err;
    LogTable cli;
    ASSERT_TRUE(FileToTable(file, cli, NumberFormat{}).ok);
    ASSERT_EQ(cli.rowCount(), kRows);

    makeWindow(std::make_unique<SimulatedCablePlatform>(SimulatedCableOptions{11, 2.5},
                                                        std::make_unique<InstantCablePacer>()),
               std::make_unique<FakeHidMonitor>());
    QTest::mouseClick(USBCon(), Qt::LeftButton);
    ASSERT_TRUE(USBCon()->isChecked());
    ASSERT_TRUE(runEventsUntil([&] { return w().cds1().rowCount() > kRows; }, 60000));

    // The real-time cable of the command line may lose the packet that began before its reader
    // started, as a real cable does; the rows after it are the window's, one for one.
    bool same = false;
    for (std::size_t skipped : {0U, 1U}) {
        bool all = true;
        for (std::size_t row = 0; row < kRows && all; ++row)
            all = rowOf(cli, row) == rowOf(w().cds1(), row + skipped);
        same = same || all;
    }
    EXPECT_TRUE(same);
}

}  // namespace
