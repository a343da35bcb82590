// The order of the file calls that make a save survive a power cut: the new file's data reaches
// the disk before the rename puts it in place, the folder's entry after it, and the journal of
// the capture goes only once all of that is done. Seen through the seam over the file calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "cli/log_output.h"
#include "cli_process.h"
#include "file_call_log.h"
#include "files/data_files.h"
#include "log/clock.h"
#include "log/log_table.h"

namespace {

namespace fs = std::filesystem;

void fill(LogTable& table, int rows) {
    for (int no = 1; no <= rows; ++no) {
        LogRecord r;
        r.No = no;
        r.Time = "10:15:30";
        r.DcAc = "DC";
        r.Value = "05.99";
        r.Unit = "V";
        r.Auto = "pass";
        table.append(r);
    }
}

// The index of the first call matching, or calls.size().
template <typename Match>
std::size_t indexOf(const std::vector<FileCall>& calls, Match match) {
    return static_cast<std::size_t>(std::find_if(calls.begin(), calls.end(), match) -
                                    calls.begin());
}

std::string listed(const std::vector<FileCall>& calls) {
    std::ostringstream out;
    for (const FileCall& c : calls)
        out << c.call << " " << c.path << (c.to.empty() ? "" : " -> " + c.to) << " (" << c.size
            << ")\n";
    return out.str();
}

// Checks that the temporary file was synced whole before it was renamed onto `target`, and
// the folder after that; returns the index of the folder's sync.
std::size_t checkReplaceOrder(const std::vector<FileCall>& calls, const std::string& target) {
    const std::size_t rename =
        indexOf(calls, [&](const FileCall& c) { return c.call == "rename" && c.to == target; });
    EXPECT_LT(rename, calls.size()) << "no rename onto " << target << "\n" << listed(calls);
    if (rename == calls.size()) return calls.size();
    const std::string temporary = calls[rename].path;
    const std::size_t dataSync =
        indexOf(calls, [&](const FileCall& c) { return c.call == "fsync" && c.path == temporary; });
    EXPECT_LT(dataSync, rename) << "the new file is synced before the rename\n" << listed(calls);
    if (dataSync < calls.size()) {
        EXPECT_EQ(calls[dataSync].size, static_cast<std::int64_t>(fs::file_size(target)))
            << "synced once it was whole";
    }
    const std::string folder = fs::path(target).parent_path().string();
    const std::size_t folderSync =
        indexOf(calls, [&](const FileCall& c) { return c.call == "fsync" && c.path == folder; });
    EXPECT_LT(rename, folderSync) << "the folder is synced after the rename\n" << listed(calls);
    EXPECT_LT(folderSync, calls.size()) << listed(calls);
    return folderSync;
}

TEST(SaveOrder, EverySaveSyncsTheNewFileBeforeTheRenameAndTheFolderAfter) {
    TempFolder folder;
    LogTable table;
    fill(table, 300);
    for (const char* name : {"log.xml", "log.txt", "log.csv"}) {
        const std::string target = fs::canonical(folder.path()).string() + "/" + name;
        writeFile(target, "an earlier file");
        FileCallLog log;
        ASSERT_TRUE(saveTableFile(table, target).ok) << name;
        checkReplaceOrder(log.calls(), target);
    }
}

// The capture's journal is removed only once the packet that replaces it is on the disk.
TEST(SaveOrder, TheCapturesJournalGoesOnlyAfterThePacketIsOnTheDisk) {
    TempFolder folder;
    const std::string target = fs::canonical(folder.path()).string() + "/live.xml";
    LogTable table;
    fill(table, 300);
    const FixedOffsetTimeZone zone(0);
    std::ostringstream err;
    LogOutput output(target, zone, err);
    output.update(table, 0);
    const std::string journal = output.streamedFile();
    ASSERT_TRUE(fileExists(journal));

    FileCallLog log;
    ASSERT_TRUE(output.finish(table).ok) << err.str();
    const std::vector<FileCall>& calls = log.calls();
    const std::size_t folderSync = checkReplaceOrder(calls, target);
    const std::size_t removed =
        indexOf(calls, [&](const FileCall& c) { return c.call == "unlink" && c.path == journal; });
    EXPECT_LT(removed, calls.size()) << listed(calls);
    EXPECT_LT(folderSync, removed) << listed(calls);
    EXPECT_FALSE(fileExists(journal));
}

}  // namespace
