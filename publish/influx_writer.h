#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "publish/endpoints.h"
#include "publish/publisher_options.h"
#include "publish/spill_queue.h"

/// Writes line-protocol points to InfluxDB (1.x /write, 2.x /api/v2/write) from a worker thread
/// of its own, in batches of up to kBatchLines points: a batch goes as soon as it is full, and
/// points never wait longer than kGatherMs for company, so every point is on its way within a
/// second of being written.
///
/// write() only queues (SpillQueue, the same bounded memory and spill file as MQTT) and
/// returns. A batch leaves the queue only once the server accepted it (204); while the server
/// cannot be reached or answers 5xx, 401, 403, 404, 408 or 429 the batch is tried again after
/// a growing pause (250 ms doubling up to 8 s), so nothing is lost and the order holds. A batch
/// the server rejects as malformed (400, 413, 422 and the other 4xx) is dropped and counted,
/// since sending it again could never succeed. Outages and rejections are reported once each.
class InfluxWriter {
public:
    InfluxWriter(InfluxEndpoint endpoint, PublisherOptions options);
    ~InfluxWriter();
    InfluxWriter(const InfluxWriter&) = delete;
    InfluxWriter& operator=(const InfluxWriter&) = delete;

    /// Queues one point (a line of line protocol, with or without its line end). Any thread.
    void write(std::string line);
    /// Waits until every queued point was accepted or dropped, or the timeout passes; true when
    /// nothing is left. Batches are sent at once while it waits.
    bool drain(std::chrono::milliseconds timeout);
    /// Stops the worker; returns how many points were never accepted.
    std::uint64_t close();

    std::uint64_t accepted() const { return m_accepted.load(); }
    std::uint64_t rejected() const { return m_rejected.load(); }
    std::uint64_t pending() const;
    const SpillQueue& queue() const { return m_queue; }
    /// For a producer that may wait (publishing a file): when the queue's memory is full and
    /// nothing is spilled yet, waits up to `timeout` for the server to take some, so that a
    /// server that keeps up is fed at its pace instead of through the spill file.
    void pace(std::chrono::milliseconds timeout) {
        if (m_queue.atBound()) m_queue.waitForRoom(std::chrono::steady_clock::now() + timeout);
    }

    static constexpr std::size_t kBatchLines = 5000;
    static constexpr std::size_t kBatchBytes = std::size_t{2} << 20;
    static constexpr int kGatherMs = 200;

private:
    void work(std::stop_token stop);
    void report(const std::string& line);

    const InfluxEndpoint m_endpoint;
    const PublishReport m_report;
    SpillQueue m_queue;
    std::atomic<std::uint64_t> m_accepted{0};
    std::atomic<std::uint64_t> m_rejected{0};
    std::atomic<bool> m_draining{false};
    std::mutex m_progressMutex;
    std::condition_variable m_progress;
    bool m_closed = false;
    std::jthread m_worker;
};
