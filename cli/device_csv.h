#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_result.h"
#include "log/clock.h"
#include "log/log_table.h"

class CsvRowFormat;

/// One CSV file for the logs of several sources: a `device` column first, then the columns of
/// the program's CSV, the rows of every source in the order they were handed over. Written as
/// the rows arrive like a streamed log (the file is emptied at the first write, the header
/// goes first, what was written is forced onto the disk every kSyncMs at the least), so that a
/// killed capture loses at most the last second. Main thread only.
class DeviceCsvFile {
public:
    static constexpr std::int64_t kSyncMs = 1000;

    /// devices: the id of each source, in source order. zone: must outlive this.
    DeviceCsvFile(std::string fileName, std::vector<std::string> devices, const TimeZone& zone);
    ~DeviceCsvFile();
    DeviceCsvFile(const DeviceCsvFile&) = delete;
    DeviceCsvFile& operator=(const DeviceCsvFile&) = delete;

    /// Writes the rows source's table gained since the last call; nowMs: the monotonic time.
    /// False once a write failed (reported through failure()).
    bool update(std::size_t source, const LogTable& table, std::int64_t nowMs);
    /// Writes the last rows of every source, forces the file onto the disk and closes it.
    FileResult finish(const std::vector<const LogTable*>& tables);

    bool started() const { return m_fd >= 0 || m_closed; }
    const std::optional<std::string>& failure() const { return m_failure; }

    /// A CSV field: quoted (and its quotes doubled) when it holds a comma, quote or line break.
    static std::string field(const std::string& text);

private:
    bool write(const std::string& bytes);

    struct Source {
        std::string field;
        std::unique_ptr<CsvRowFormat> format;
        std::size_t written = 0;
    };
    std::string m_fileName;
    const TimeZone& m_zone;
    std::vector<Source> m_sources;
    int m_fd = -1;
    bool m_closed = false;
    bool m_unsynced = false;
    std::int64_t m_lastSyncMs = 0;
    std::optional<std::string> m_failure;
};
