#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "publish/endpoints.h"
#include "publish/publisher_options.h"
#include "publish/spill_queue.h"

struct mosquitto;

/// libmosquitto's process-wide set-up, which is not thread-safe: made once by main(), before any
/// publisher, and passed to each so that its existence is visible.
class MqttLibrary {
public:
    MqttLibrary();
    ~MqttLibrary();
    MqttLibrary(const MqttLibrary&) = delete;
    MqttLibrary& operator=(const MqttLibrary&) = delete;
};

/// Publishes one device's readings to an MQTT broker: each payload on PREFIX/DEVICE/reading with
/// QoS 1, in order; PREFIX/DEVICE/status is "online" (retained) while connected, and "offline"
/// (retained) by the last will when the connection dies and by close(), so that a dead capture
/// never looks current.
///
/// publish() only queues (SpillQueue) and returns; it never waits for the network. A pump
/// thread of this class hands queued payloads to libmosquitto while the broker is connected,
/// at most kWindow unacknowledged at a time; libmosquitto's own network thread
/// (mosquitto_loop_start) sends them, reconnects with a growing delay (1 s, 4 s, then
/// kMaxReconnectSeconds) and sends the unacknowledged ones again, in order, after a reconnect.
/// A lost connection, a broker that cannot be reached and the recovery are reported once each
/// through the options' report.
class MqttPublisher {
public:
    /// device: the device id as published (publishedDeviceId). Starts connecting at once.
    MqttPublisher(const MqttLibrary& library, MqttEndpoint endpoint, std::string device,
                  PublisherOptions options);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    /// Queues one reading's payload. Any thread; never blocks on the network.
    void publish(std::string payload);
    /// Waits until every queued payload is acknowledged by the broker or the timeout passes;
    /// true when nothing is left.
    bool drain(std::chrono::milliseconds timeout);
    /// Publishes "offline", waits for it up to `timeout` and disconnects. Returns how many
    /// payloads were never acknowledged (lost with this publisher). Called by the destructor
    /// when not called before.
    std::uint64_t close(std::chrono::milliseconds timeout);

    /// Payloads the broker acknowledged.
    std::uint64_t acknowledged() const { return m_acknowledgedReadings.load(); }
    /// Payloads still waiting (queued or unacknowledged).
    std::uint64_t pending() const;
    const SpillQueue& queue() const { return m_queue; }
    /// For a producer that may wait (publishing a file): when the queue's memory is full and
    /// nothing is spilled yet, waits up to `timeout` for the server to take some, so that a
    /// server that keeps up is fed at its pace instead of through the spill file.
    void pace(std::chrono::milliseconds timeout) {
        if (m_queue.atBound()) m_queue.waitForRoom(std::chrono::steady_clock::now() + timeout);
    }
    bool connected() const { return m_connected.load(); }

    static constexpr std::size_t kWindow = 100;
    static constexpr unsigned kMaxReconnectSeconds = 8;

private:
    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onDisconnect(struct mosquitto*, void* self, int rc);
    static void onPublish(struct mosquitto*, void* self, int mid);
    void pump(std::stop_token stop);
    /// Hands up to `most` queued readings to the library, as far as the window allows;
    /// returns how many. From the pump and from the acknowledgement callback.
    std::size_t sendSome(std::size_t most, std::vector<std::string>& batch);
    void reportOutage(const std::string& line);
    void publishStatus(const char* status);
    std::string where() const;

    const MqttEndpoint m_endpoint;
    const std::string m_readingTopic;
    const std::string m_statusTopic;
    const PublishReport m_report;
    SpillQueue m_queue;
    struct mosquitto* m_mosq = nullptr;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_everConnected{false};
    std::atomic<bool> m_outageReported{false};
    // Every message handed to libmosquitto (readings and statuses) and every acknowledgement;
    // their difference is what the library still holds.
    std::atomic<std::uint64_t> m_handed{0};
    std::atomic<std::uint64_t> m_acknowledged{0};
    std::atomic<std::uint64_t> m_handedReadings{0};
    std::atomic<std::uint64_t> m_acknowledgedReadings{0};
    // The message ids of the statuses not yet acknowledged, so that acknowledgements of
    // readings can be told apart; taken around mosquitto_publish so no ack overtakes its id.
    std::mutex m_statusMutex;
    std::set<int> m_statusMids;
    std::mutex m_progressMutex;
    std::condition_variable m_progress;
    std::chrono::steady_clock::time_point m_downSince;
    std::atomic<bool> m_closed{false};
    std::mutex m_sendMutex;
    std::jthread m_pump;
};
