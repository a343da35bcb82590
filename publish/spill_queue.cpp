/*
 * A FIFO of text messages that holds up to m_memoryLimit bytes in a deque and appends the rest,
 * one per line, to a spill file read back in order. Once anything is in the file, new messages go
 * to the file too, so memory always holds the oldest messages and order is kept. take() and pop()
 * move file contents back into memory when memory runs low, and the file is truncated once read
 * through. m_changed wakes a consumer in wait() when enough has arrived or wake() is called;
 * m_freed wakes a producer in waitForRoom() once nothing is spilled and memory is at most half
 * full.
 */
#include "publish/spill_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// What a message costs in memory besides its text: the string object in the deque.
constexpr std::size_t kOverhead = sizeof(std::string) + 16;

std::size_t cost(const std::string& message) {
    return message.size() + kOverhead;
}

// pwrite at an explicit offset needs no shared file position; a short write goes on from where it
// stopped, EINTR is retried, and any other error returns false with errno set.
bool writeAll(int fd, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

SpillQueue::SpillQueue(std::size_t memoryBytes, std::string spillPath)
    : m_memoryLimit(memoryBytes), m_path(std::move(spillPath)) {}

SpillQueue::~SpillQueue() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
}

bool SpillQueue::openFileLocked() {
    if (m_fd >= 0) return true;
    // O_TRUNC discards whatever a file at that path held before; mode 0600 keeps it readable by
    // its owner only.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_failure = std::strerror(errno);
        return false;
    }
    return true;
}

void SpillQueue::push(std::string message) {
    bool wanted = false;
    {
        const std::lock_guard lock(m_mutex);
        // Memory is used only while the file is empty; otherwise a new message would overtake
        // those spilled before it.
        if (m_fileCount == 0 && m_memoryBytes + cost(message) <= m_memoryLimit) {
            m_memoryBytes += cost(message);
            m_memory.push_back(std::move(message));
        } else {
            // The newline separates messages in the file and is what refillLocked() splits on, so
            // a message must not contain one itself.
            message.push_back('\n');
            if (openFileLocked() && writeAll(m_fd, message, m_writeOffset)) {
                m_writeOffset += message.size();
                ++m_fileCount;
            } else {
                // After a failed open m_failure already holds its reason; only a failed write
                // records errno here. The message is counted in m_dropped and not kept.
                if (m_fd >= 0) m_failure = std::strerror(errno);
                ++m_dropped;
            }
        }
        wanted = enoughLocked();
    }
    // A waiter is woken when what it waits for is there, not at every message.
    if (wanted) m_changed.notify_all();
}

// m_wantCount comes from wait(): met by a count of at least that many, or, for a waiter wanting
// more than one, once anything is spilled or memory is within 1024 bytes of the limit. SIZE_MAX,
// set when no one waits or for atLeast 0, is never met by count.
bool SpillQueue::enoughLocked() const {
    return m_memory.size() + m_fileCount >= m_wantCount ||
           (m_wantCount > 1 && (m_fileCount > 0 || m_memoryBytes + 1024 > m_memoryLimit));
}

// Reads from m_readOffset in chunks and moves whole lines into memory until it exceeds the limit
// by kReadChunkBytes; a chunk holding no newline is read again at twice the size, as often as
// needed. A partial message at a chunk's end stays in the file for the next call.
void SpillQueue::refillLocked() {
    std::size_t chunk = kReadChunkBytes;
    std::string bytes;
    while (m_fileCount > 0 && m_memoryBytes < m_memoryLimit + kReadChunkBytes) {
        const std::uint64_t left = m_writeOffset - m_readOffset;
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left)));
        const ssize_t n =
            ::pread(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(m_readOffset));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes while messages are still counted means the file is shorter than what was
        // written.
        if (n <= 0) {
            // The file lost what was written to it: those messages are gone.
            m_failure = n < 0 ? std::strerror(errno) : "the spill file was cut short";
            m_dropped += m_fileCount;
            m_fileCount = 0;
            break;
        }
        bytes.resize(static_cast<std::size_t>(n));
        const std::size_t lastEnd = bytes.rfind('\n');
        if (lastEnd == std::string::npos) {
            chunk *= 2;  // a message longer than a chunk
            continue;
        }
        // Messages cost more in memory than in the file: stop at the bound plus one chunk and
        // leave the rest of what was read where it is.
        std::size_t start = 0;
        // The loop takes at least one message even above the bound, so each refill makes progress.
        do {
            const std::size_t end = bytes.find('\n', start);
            std::string message = bytes.substr(start, end - start);
            m_memoryBytes += cost(message);
            m_memory.push_back(std::move(message));
            --m_fileCount;
            start = end + 1;
        } while (start <= lastEnd && m_memoryBytes < m_memoryLimit + kReadChunkBytes);
        // start is one past the last newline taken, so the next read begins at the first message
        // not yet in memory.
        m_readOffset += start;
        break;
    }
    if (m_fileCount == 0 && m_fd >= 0 && m_writeOffset > 0) {
        // Read to its end: the file starts afresh, so an outage leaves no file behind it.
        if (::ftruncate(m_fd, 0) != 0) m_failure = std::strerror(errno);
        m_readOffset = 0;
        m_writeOffset = 0;
    }
}

// Copies up to maxCount messages from the front without removing them; pop() removes them later.
// maxBytes never stops the first message, so one longer than maxBytes still comes through.
std::size_t SpillQueue::peek(std::size_t maxCount, std::size_t maxBytes,
                             std::vector<std::string>& out) {
    const std::lock_guard lock(m_mutex);
    if (m_memory.size() < maxCount) refillLocked();
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const std::string& message : m_memory) {
        if (count == maxCount || (count > 0 && bytes + message.size() > maxBytes)) break;
        out.push_back(message);
        bytes += message.size();
        ++count;
    }
    return count;
}

// m_freed is notified only when removing brought room, so paced producers are not woken at every
// message.
void SpillQueue::pop(std::size_t count) {
    {
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < count && !m_memory.empty(); ++i) {
            m_memoryBytes -= cost(m_memory.front());
            m_memory.pop_front();
        }
        if (m_memory.empty()) refillLocked();
        if (!roomLocked()) return;
    }
    m_freed.notify_all();
}

// Like peek() and pop() under one lock, but moving the messages; it refills whenever memory
// empties, so one call can return messages from the file.
std::size_t SpillQueue::take(std::size_t maxCount, std::vector<std::string>& out) {
    std::size_t count = 0;
    {
        const std::lock_guard lock(m_mutex);
        while (count < maxCount) {
            if (m_memory.empty()) refillLocked();
            if (m_memory.empty()) break;
            m_memoryBytes -= cost(m_memory.front());
            out.push_back(std::move(m_memory.front()));
            m_memory.pop_front();
            ++count;
        }
        if (count == 0 || !roomLocked()) return count;
    }
    m_freed.notify_all();
    return count;
}

void SpillQueue::waitForRoom(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_freed.wait_until(lock, deadline, [this] { return roomLocked(); });
}

// Half the limit: a paced producer resumes only after the consumer has emptied half of memory, not
// as soon as one message leaves.
bool SpillQueue::roomLocked() const {
    return m_fileCount == 0 && m_memoryBytes <= m_memoryLimit / 2;
}

bool SpillQueue::atBound() const {
    const std::lock_guard lock(m_mutex);
    // Room for a short message (a reading's payload) is no room: the bound is met.
    return m_fileCount == 0 && m_memoryBytes + 1024 > m_memoryLimit;
}

// atLeast 0 waits for wake(), a stop, the deadline or a spilled or nearly full queue. A wake()
// that came before the call still ends it at once, and m_woken is cleared after.
void SpillQueue::wait(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
                      std::size_t atLeast) {
    std::unique_lock lock(m_mutex);
    m_wantCount = atLeast == 0 ? SIZE_MAX : atLeast;
    m_changed.wait_until(lock, stop, deadline, [this] { return m_woken || enoughLocked(); });
    m_wantCount = SIZE_MAX;
    m_woken = false;
}

void SpillQueue::wake() {
    {
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

// Messages in memory and in the file; dropped ones are not counted.
std::size_t SpillQueue::size() const {
    const std::lock_guard lock(m_mutex);
    return m_memory.size() + m_fileCount;
}

std::size_t SpillQueue::memoryBytes() const {
    const std::lock_guard lock(m_mutex);
    return m_memoryBytes;
}

// Bytes written and not yet read back, newlines included.
std::uint64_t SpillQueue::spilledBytes() const {
    const std::lock_guard lock(m_mutex);
    return m_writeOffset - m_readOffset;
}

std::size_t SpillQueue::spilledMessages() const {
    const std::lock_guard lock(m_mutex);
    return m_fileCount;
}

std::uint64_t SpillQueue::dropped() const {
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

std::string SpillQueue::spillFailure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}
