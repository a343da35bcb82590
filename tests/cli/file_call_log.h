#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A seam over the file calls that order a save: this test binary puts its own fsync,
/// fdatasync, rename, unlink and remove in front of the C library's (they record, then call
/// the real ones), so a test sees in which order the code under test made them.
struct FileCall {
    std::string call;        ///< "fsync" (fdatasync too), "rename", "unlink" (remove too)
    std::string path;        ///< the file or folder synced, the name renamed or removed
    std::string to;          ///< rename: the new name
    std::int64_t size = -1;  ///< fsync: the file's size then
};

/// Records the calls made while it lives (one at a time, on the thread that made it).
class FileCallLog {
public:
    FileCallLog();
    ~FileCallLog();
    FileCallLog(const FileCallLog&) = delete;
    FileCallLog& operator=(const FileCallLog&) = delete;
    const std::vector<FileCall>& calls() const;
};
