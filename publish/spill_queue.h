#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

/// The queue between a capture and a publisher: messages (texts without a line end) go in on
/// the capture's thread and come out, in the order they went in, on the publisher's.
///
/// Up to `memoryBytes` of messages wait in memory. Beyond that, and for as long as anything
/// waits in the file, new messages are appended to the spill file (one message a line, created
/// at the first spill, emptied whenever it has been read to its end, removed by the
/// destructor). The publisher reads the file back in chunks as it drains, so memory holds at
/// most `memoryBytes` plus kReadChunkBytes plus one message, whatever the outage's length.
///
/// push() never waits for the publisher: it takes a short lock and at most appends to a local
/// file. A failing spill file (disk full) drops the message and counts it (dropped()).
/// Every member may be called from any thread.
class SpillQueue {
public:
    SpillQueue(std::size_t memoryBytes, std::string spillPath);
    ~SpillQueue();
    SpillQueue(const SpillQueue&) = delete;
    SpillQueue& operator=(const SpillQueue&) = delete;

    void push(std::string message);

    /// Copies up to maxCount messages from the front (oldest first, at most maxBytes in all but
    /// at least one) into `out`, leaving them queued; returns how many.
    std::size_t peek(std::size_t maxCount, std::size_t maxBytes, std::vector<std::string>& out);
    /// Removes the count messages at the front (those peek() gave).
    void pop(std::size_t count);
    /// Takes up to maxCount messages off the front into `out`; returns how many.
    std::size_t take(std::size_t maxCount, std::vector<std::string>& out);

    /// Waits until `wake()` is called, the stop is requested, the deadline passes, or at least
    /// `atLeast` messages are queued (0: no count ends it); a wait for more than one message
    /// also ends when memory is full, since no more will fit there. One waiter at a time.
    void wait(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
              std::size_t atLeast);
    /// Ends the current or the next wait() at once (the publisher's state changed).
    void wake();
    /// For a producer that may wait (a file published at once, not a live capture): waits
    /// until nothing is spilled and memory is at most half full, or the deadline passes, so
    /// that it goes at the consumer's pace instead of through the spill file.
    void waitForRoom(std::chrono::steady_clock::time_point deadline);
    /// Memory is full and nothing is spilled yet: the next push() would start the spill file.
    bool atBound() const;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    /// Bytes of messages held in memory (what the bound limits).
    std::size_t memoryBytes() const;
    /// Bytes written to the spill file and not yet read back, and how many messages they are.
    std::uint64_t spilledBytes() const;
    std::size_t spilledMessages() const;
    /// Messages lost to a spill file that could not be written.
    std::uint64_t dropped() const;
    /// Why the spill file last failed, or empty.
    std::string spillFailure() const;
    const std::string& spillPath() const { return m_path; }

    static constexpr std::size_t kReadChunkBytes = 256 * 1024;

private:
    void refillLocked();
    bool enoughLocked() const;
    // What waitForRoom() waits for; its waiter is woken only then, not at every take.
    bool roomLocked() const;
    bool openFileLocked();

    const std::size_t m_memoryLimit;
    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::condition_variable m_freed;
    std::deque<std::string> m_memory;
    std::size_t m_memoryBytes = 0;
    int m_fd = -1;
    std::uint64_t m_readOffset = 0;
    std::uint64_t m_writeOffset = 0;
    std::size_t m_fileCount = 0;  // messages in the file not yet read back
    std::uint64_t m_dropped = 0;
    std::string m_failure;
    bool m_woken = false;
    std::size_t m_wantCount = SIZE_MAX;  // what the waiter of wait() waits for
};
