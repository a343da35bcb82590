/*
 * Sends queued line-protocol points to InfluxDB from its own worker thread. write only appends to
 * the SpillQueue. work peeks a batch, posts it over one HttpConnection, and pops it only after a
 * final answer, so a batch that fails in a retryable way is sent again after a doubling pause.
 * drain and close steer the worker through m_draining, the stop token and the queue's wake. The
 * worker notifies m_progress after each round so that drain can see the pending count fall.
 */
#include "publish/influx_writer.h"

#include <vector>

#include "publish/http_connection.h"

namespace {

// The deadline for one whole request: connecting, sending and reading the response.
constexpr auto kRequestTimeout = std::chrono::seconds(10);
constexpr auto kFirstPause = std::chrono::milliseconds(250);
constexpr auto kLongestPause = std::chrono::seconds(8);

// Answers after which the same batch may succeed later: the server or its database is not
// ready, we are not yet allowed in, or it asks us to slow down.
bool worthRetrying(int status) {
    return status >= 500 || status == 401 || status == 403 || status == 404 || status == 408 ||
           status == 429;
}

// Turns an error body into a single line of at most 200 characters plus "...", for report
// messages.
std::string shortBody(std::string body) {
    for (char& c : body) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (body.size() > 200) body = body.substr(0, 200) + "...";
    return body;
}

}  // namespace

// The worker thread starts in the initializer list. m_worker is the last member declared, so every
// other member already exists when the thread first runs.
InfluxWriter::InfluxWriter(InfluxEndpoint endpoint, PublisherOptions options)
    : m_endpoint(std::move(endpoint)),
      m_report(std::move(options.report)),
      m_queue(options.memoryBytes, std::move(options.spillPath)),
      m_worker([this](std::stop_token stop) { work(std::move(stop)); }) {}

InfluxWriter::~InfluxWriter() {
    close();
}

void InfluxWriter::report(const std::string& line) {
    if (m_report) m_report(line);
}

// Drops one trailing newline, because work adds exactly one newline after each line it sends.
void InfluxWriter::write(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    m_queue.push(std::move(line));
}

std::uint64_t InfluxWriter::pending() const {
    return m_queue.size();
}

// The headers are built once per worker. A token takes precedence over user and password, and with
// neither, no Authorization header is sent.
void InfluxWriter::work(std::stop_token stop) {
    HttpConnection connection(m_endpoint.host, m_endpoint.port);
    std::vector<std::string> headers = {"Content-Type: text/plain; charset=utf-8"};
    if (!m_endpoint.token.empty()) {
        headers.push_back("Authorization: Token " + m_endpoint.token);
    } else if (!m_endpoint.user.empty()) {
        headers.push_back("Authorization: Basic " +
                          base64(m_endpoint.user + ":" + m_endpoint.password));
    }
    const std::string where = m_endpoint.host + ":" + std::to_string(m_endpoint.port);
    std::vector<std::string> batch;
    std::string body;
    auto pause = std::chrono::steady_clock::duration(kFirstPause);
    bool outage = false;
    while (!stop.stop_requested()) {
        batch.clear();
        // Up to kBatchLines lines or kBatchBytes bytes are copied into `batch`. They stay queued
        // until pop(count) below.
        std::size_t count = m_queue.peek(kBatchLines, kBatchBytes, batch);
        if (count == 0) {
            m_queue.wait(stop, std::chrono::steady_clock::now() + std::chrono::seconds(1), 1);
            continue;
        }
        // A partial batch gets up to kGatherMs to fill before it is sent. While drain waits, the
        // batch goes at once instead.
        if (count < kBatchLines && !m_draining.load()) {
            // Points arrive one by one from a meter: a moment's wait makes one request of many.
            m_queue.wait(stop,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(kGatherMs),
                         kBatchLines);
            batch.clear();
            count = m_queue.peek(kBatchLines, kBatchBytes, batch);
        }
        body.clear();
        for (const std::string& line : batch) {
            body += line;
            body.push_back('\n');
        }
        std::string error;
        const auto response =
            connection.post(m_endpoint.target, headers, body, stop,
                            std::chrono::steady_clock::now() + kRequestTimeout, error);
        // The batch was not popped, so it stays queued and is counted by close.
        if (stop.stop_requested()) break;
        // Any 2xx answer counts as accepted; only an answer that is neither accepted nor retryable
        // counts as rejected. Both outcomes pop exactly the count that was sent.
        const bool accepted = response && response->status >= 200 && response->status < 300;
        const bool retry = !response || worthRetrying(response->status);
        if (accepted || !retry) {
            m_queue.pop(count);
            (accepted ? m_accepted : m_rejected).fetch_add(count);
            if (!accepted) {
                report("InfluxDB at " + where + " rejected " + std::to_string(count) +
                       " points (HTTP " + std::to_string(response->status) +
                       "): " + shortBody(response->body));
            }
            if (outage) report("InfluxDB at " + where + " takes points again");
            outage = false;
            pause = kFirstPause;
        } else {
            // An outage is reported only when it begins. The next accepted or rejected batch
            // clears the flag and reports the recovery.
            if (!outage) {
                report("InfluxDB at " + where + " cannot take points: " +
                       (response ? "HTTP " + std::to_string(response->status) + " " +
                                       shortBody(response->body)
                                 : error) +
                       " (points are kept and sent when it can)");
            }
            outage = true;
            // The pause runs 250, 500, 1000, 2000, 4000 and 8000 ms, then stays at 8000 ms until a
            // batch gets through.
            m_queue.wait(stop, std::chrono::steady_clock::now() + pause, 0);
            pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestPause);
        }
        { const std::lock_guard lock(m_progressMutex); }
        m_progress.notify_all();
    }
}

// Sets m_draining so the worker stops gathering, wakes it, and then waits for pending() to reach
// 0, checked after each worker round, or for the timeout.
bool InfluxWriter::drain(std::chrono::milliseconds timeout) {
    m_draining.store(true);
    m_queue.wake();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_progressMutex);
    const bool done = m_progress.wait_until(lock, deadline, [this] { return pending() == 0; });
    m_draining.store(false);
    return done;
}

// A second call only reports the count. Waking the queue lets a worker that is waiting on it see
// the stop request, and points still queued after the join are returned as never accepted.
std::uint64_t InfluxWriter::close() {
    if (m_closed) return pending();
    m_closed = true;
    m_worker.request_stop();
    m_queue.wake();
    if (m_worker.joinable()) m_worker.join();
    return pending();
}
