/*
 * Writes a LogTable to a file as it grows. The first writeNewRows opens the file, checks that it
 * is a regular file, empties it and writes the format's header. Each later call appends only the
 * rows past m_rowsWritten. The first failure's reason is kept, and from then on writeNewRows, sync
 * and finish return false. sync calls fdatasync only after bytes were written, and finish writes
 * the remaining rows, syncs and closes the file for good.
 */
#include "files/table_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "files/file_kind.h"

namespace {

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

TableFileStream::TableFileStream(std::string fileName, std::unique_ptr<TableRowFormat> format,
                                 Create create)
    : m_fileName(std::move(fileName)), m_format(std::move(format)), m_create(create) {}

TableFileStream::~TableFileStream() {
    if (m_fd >= 0) ::close(m_fd);
}

// Only the first reason is kept, so a later error such as a failing close cannot hide the cause.
// It returns false so that callers can write `return fail(...)`.
bool TableFileStream::fail(std::string reason) {
    if (!m_failure) m_failure = std::move(reason);
    return false;
}

bool TableFileStream::open() {
    // O_NONBLOCK: a FIFO without reader fails at once instead of blocking; the file is emptied
    // only once it is known to be a regular file, so a device in its place is left alone.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (m_create == Create::New) flags |= O_EXCL;
    const int fd = ::open(m_fileName.c_str(), flags, 0666);
    if (fd < 0) return fail(errnoText(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(fd);
        return fail(errnoText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(notRegularFile(info.st_mode));
    }
    if (ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(errnoText(error));
    }
    // m_fd is set before the header goes out because writeAll writes to it.
    m_fd = fd;
    OutputBuffer header;
    m_format->writeHeader(header);
    return writeAll(header.bytes());
}

bool TableFileStream::writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return fail(errnoText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // Only a non-empty write marks the file unsynced, so sync skips fdatasync when nothing new
    // went out.
    if (!bytes.empty()) m_unsynced = true;
    return true;
}

bool TableFileStream::writeNewRows(const LogTable& table) {
    // After finish the stream stays closed: the call reports the earlier outcome and never reopens
    // the file.
    if (m_failure || m_closed) return !m_failure;
    if (m_fd < 0 && !open()) return false;
    const std::size_t rows = table.rowCount();
    // If the table has 10 rows and 10 were written, nothing happens; the same holds when the table
    // has fewer rows than were written.
    if (rows <= m_rowsWritten) return true;
    OutputBuffer out;
    m_format->writeRows(table, m_rowsWritten, rows, out);
    if (!writeAll(out.bytes())) return false;
    // The count moves only after the whole block is written. For example, with 7 rows written and
    // 10 in the table, rows 7 to 9 go out and the count becomes 10.
    m_rowsWritten = rows;
    return true;
}

bool TableFileStream::sync() {
    if (m_failure) return false;
    if (m_fd < 0 || !m_unsynced) return true;
    if (fdatasync(m_fd) != 0) return fail(errnoText(errno));
    m_unsynced = false;
    return true;
}

bool TableFileStream::finish(const LogTable& table) {
    const bool written = writeNewRows(table) && sync();
    if (m_fd >= 0) {
        // A close error is reported only when everything before it succeeded. The descriptor is
        // reset and the stream marked closed either way, so the destructor does not close it
        // again.
        if (::close(m_fd) != 0 && written) fail(errnoText(errno));
        m_fd = -1;
        m_closed = true;
    }
    return written && !m_failure;
}
