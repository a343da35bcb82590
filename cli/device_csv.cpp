/*
 * Streams the log rows of several sources into one CSV file, each row prefixed by its source's
 * quoted device field. update() appends only the rows a source's table gained since the last call,
 * opening the file lazily on the first write. finish() flushes the remainder, forces the data onto
 * the disk and closes the file. The first failure is kept in m_failure and turns every later write
 * into a no-op.
 */
#include "cli/device_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "files/csv_file.h"
#include "files/safe_file.h"

DeviceCsvFile::DeviceCsvFile(std::string fileName, std::vector<std::string> devices,
                             const TimeZone& zone)
    : m_fileName(std::move(fileName)), m_zone(zone) {
    // Each source gets its own row format and written count, indexed by source number in update().
    for (const std::string& device : devices)
        m_sources.push_back({field(device), std::make_unique<CsvRowFormat>(m_zone), 0});
}

DeviceCsvFile::~DeviceCsvFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string DeviceCsvFile::field(const std::string& text) {
    // Text without comma, quote or line break goes out as is. For example, say "hi" becomes "say
    // ""hi""" and a,b becomes "a,b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool DeviceCsvFile::write(const std::string& bytes) {
    if (m_failure) return false;
    if (m_fd < 0) {
        // After finish() has closed the file, m_closed stops a later write from reopening it with
        // O_TRUNC and wiping what was saved.
        if (m_closed) return false;
        m_fd = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_failure = std::strerror(errno);
            return false;
        }
        // The header of the program's CSV with the device column in front.
        OutputBuffer header;
        CsvRowFormat(m_zone).writeHeader(header);
        // m_fd is set by now, so this recursive call skips the open branch and writes the header
        // before the caller's bytes.
        if (!write("device," + header.bytes())) return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried. A zero-byte write is treated as a failure,
        // so the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failure = n < 0 ? std::strerror(errno) : "write error";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // finish() calls write({}) only to create the file and header; an empty write marks nothing
    // for syncing.
    if (!bytes.empty()) m_unsynced = true;
    return true;
}

bool DeviceCsvFile::update(std::size_t source, const LogTable& table, std::int64_t nowMs) {
    Source& from = m_sources.at(source);
    if (m_failure) return false;
    if (from.written < table.rowCount()) {
        OutputBuffer rows;
        for (; from.written < table.rowCount(); ++from.written) {
            rows.append(from.field);
            rows.push(',');
            from.format->writeRows(table, from.written, from.written + 1, rows);
        }
        // When this write opens the file, the sync interval is measured from that moment.
        if (m_fd < 0) m_lastSyncMs = nowMs;
        if (!write(rows.bytes())) return false;
    }
    // With kSyncMs of 1000, rows written at 500 and 900 ms after the last sync are forced to disk
    // by the first update at 1000 ms or later.
    if (m_fd >= 0 && m_unsynced && nowMs - m_lastSyncMs >= kSyncMs) {
        m_lastSyncMs = nowMs;
        m_unsynced = false;
        if (::fdatasync(m_fd) != 0) m_failure = std::strerror(errno);
    }
    return !m_failure;
}

FileResult DeviceCsvFile::finish(const std::vector<const LogTable*>& tables) {
    // The time passed is 0, so these calls only write rows; the full fsync below makes the data
    // durable.
    for (std::size_t source = 0; source < tables.size() && source < m_sources.size(); ++source)
        update(source, *tables[source], 0);
    // A capture that logged nothing still leaves its header, as a streamed log does.
    if (!started()) write({});
    if (m_fd >= 0) {
        if (!m_failure && ::fsync(m_fd) != 0) m_failure = std::strerror(errno);
        // A close failure is recorded only when nothing failed before, so the first reason is the
        // one reported.
        if (::close(m_fd) != 0 && !m_failure) m_failure = std::strerror(errno);
        m_fd = -1;
        m_closed = true;
    }
    if (m_failure) return textSaveFailed(m_fileName, *m_failure);
    return saveSucceeded(m_fileName);
}
