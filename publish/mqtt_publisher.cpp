#include "publish/mqtt_publisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int kKeepAliveSeconds = 30;
// A broker not reached after this long is reported, also when the library reports nothing.
constexpr auto kUnreachableAfter = std::chrono::seconds(5);
constexpr std::size_t kTakeAtOnce = 100;

const char* kOnline = "online";
const char* kOffline = "offline";

std::string errorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

MqttLibrary::MqttLibrary() {
    mosquitto_lib_init();
}

MqttLibrary::~MqttLibrary() {
    mosquitto_lib_cleanup();
}

MqttPublisher::MqttPublisher(const MqttLibrary&, MqttEndpoint endpoint, std::string device,
                             PublisherOptions options)
    : m_endpoint(std::move(endpoint)),
      m_readingTopic(m_endpoint.prefix + "/" + device + "/reading"),
      m_statusTopic(m_endpoint.prefix + "/" + device + "/status"),
      m_report(std::move(options.report)),
      m_queue(options.memoryBytes, std::move(options.spillPath)),
      m_downSince(std::chrono::steady_clock::now()) {
    // A clean session: a broker that restarts keeps nothing of ours, and what it did not
    // acknowledge is sent again by the library.
    m_mosq = mosquitto_new(nullptr, true, this);
    if (!m_mosq) throw std::bad_alloc();
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The library walks its whole list of outgoing messages at every publish and every
    // acknowledgement, so it is handed no more than it may have in flight (kWindow).
    mosquitto_max_inflight_messages_set(m_mosq, static_cast<unsigned>(kWindow));
    mosquitto_reconnect_delay_set(m_mosq, 1, kMaxReconnectSeconds, true);
    if (!m_endpoint.user.empty()) {
        mosquitto_username_pw_set(m_mosq, m_endpoint.user.c_str(),
                                  m_endpoint.password ? m_endpoint.password->c_str() : nullptr);
    }
    if (m_endpoint.tls) {
        const int rc = m_endpoint.caFile.empty()
                           ? mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : mosquitto_tls_set(m_mosq, m_endpoint.caFile.c_str(), nullptr, nullptr,
                                               nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS && m_report) {
            m_report("MQTT: cannot use the CA certificates: " + errorText(rc));
        }
    }
    mosquitto_will_set(m_mosq, m_statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)),
                       kOffline, 1, true);
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttPublisher::onPublish);
    mosquitto_loop_start(m_mosq);
    // Asynchronous: the network thread finishes the connection and, when the broker cannot be
    // reached, goes on trying.
    const int rc = mosquitto_connect_async(m_mosq, m_endpoint.host.c_str(), m_endpoint.port,
                                           kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        reportOutage("MQTT: cannot reach the broker at " + where() + ": " + errorText(rc) +
                     " (readings are kept and sent once it answers)");
    }
    m_pump = std::jthread([this](std::stop_token stop) { pump(std::move(stop)); });
}

MqttPublisher::~MqttPublisher() {
    close(std::chrono::milliseconds(2000));
}

std::string MqttPublisher::where() const {
    return m_endpoint.host + ":" + std::to_string(m_endpoint.port);
}

void MqttPublisher::reportOutage(const std::string& line) {
    if (!m_outageReported.exchange(true) && m_report) m_report(line);
}

void MqttPublisher::publishStatus(const char* status) {
    const std::lock_guard lock(m_statusMutex);
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, m_statusTopic.c_str(),
                                     static_cast<int>(std::strlen(status)), status, 1, true);
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) {
        m_statusMids.insert(mid);
        m_handed.fetch_add(1);
    }
}

void MqttPublisher::onConnect(struct mosquitto*, void* self, int rc) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    if (rc != 0) {
        publisher->reportOutage("MQTT: the broker at " + publisher->where() +
                                " refused the connection: " + mosquitto_connack_string(rc));
        return;
    }
    publisher->publishStatus(kOnline);
    publisher->m_everConnected.store(true);
    publisher->m_connected.store(true);
    if (publisher->m_outageReported.exchange(false) && publisher->m_report) {
        publisher->m_report("MQTT: connected to " + publisher->where() +
                            " again; sending the readings kept meanwhile");
    }
    publisher->m_queue.wake();
}

void MqttPublisher::onDisconnect(struct mosquitto*, void* self, int rc) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    publisher->m_connected.store(false);
    {
        const std::lock_guard lock(publisher->m_progressMutex);
        publisher->m_downSince = std::chrono::steady_clock::now();
    }
    if (rc != 0) {
        publisher->reportOutage(std::string(publisher->m_everConnected.load()
                                                ? "MQTT: lost the broker at "
                                                : "MQTT: cannot reach the broker at ") +
                                publisher->where() + ": " + errorText(rc) +
                                " (readings are kept and sent once it answers)");
    }
    publisher->m_queue.wake();
}

void MqttPublisher::onPublish(struct mosquitto*, void* self, int mid) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    bool status = false;
    {
        const std::lock_guard lock(publisher->m_statusMutex);
        status = publisher->m_statusMids.erase(mid) > 0;
    }
    if (!status) publisher->m_acknowledgedReadings.fetch_add(1);
    const std::uint64_t acknowledged = publisher->m_acknowledged.fetch_add(1) + 1;
    { const std::lock_guard lock(publisher->m_progressMutex); }
    publisher->m_progress.notify_all();
    // Each acknowledgement makes room for the next reading, sent from here on the network
    // thread; the pump is needed only to start again once the queue ran empty.
    if (publisher->m_connected.load() && !publisher->m_closed.load()) {
        std::vector<std::string> next;
        publisher->sendSome(2, next);
    }
    if (publisher->m_handed.load() - acknowledged <= kWindow / 2) publisher->m_queue.wake();
}

void MqttPublisher::publish(std::string payload) {
    m_queue.push(std::move(payload));
}

std::uint64_t MqttPublisher::pending() const {
    return m_queue.size() + (m_handedReadings.load() - m_acknowledgedReadings.load());
}

void MqttPublisher::pump(std::stop_token stop) {
    std::vector<std::string> batch;
    while (!stop.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (!m_connected.load()) {
            std::chrono::steady_clock::time_point downSince;
            {
                const std::lock_guard lock(m_progressMutex);
                downSince = m_downSince;
            }
            if (now - downSince >= kUnreachableAfter) {
                reportOutage("MQTT: cannot reach the broker at " + where() +
                             " (readings are kept and sent once it answers)");
            }
            m_queue.wait(stop, now + std::chrono::seconds(1), 0);
            continue;
        }
        const std::uint64_t unacknowledged = m_handed.load() - m_acknowledged.load();
        if (unacknowledged >= kWindow) {
            m_queue.wait(stop, now + std::chrono::seconds(1), 0);
            continue;
        }
        if (sendSome(kTakeAtOnce, batch) == 0) {
            m_queue.wait(stop, now + std::chrono::seconds(1), 1);
        }
    }
}

std::size_t MqttPublisher::sendSome(std::size_t most, std::vector<std::string>& batch) {
    // One sender at a time, so that what leaves the queue first is published first.
    const std::lock_guard lock(m_sendMutex);
    const std::uint64_t unacknowledged = m_handed.load() - m_acknowledged.load();
    if (unacknowledged >= kWindow) return 0;
    batch.clear();
    // Counted as handed before they leave the queue, so that pending() never runs low while
    // they are on their way (drain() would end early).
    const std::size_t wanted = std::min<std::size_t>(kWindow - unacknowledged, most);
    m_handedReadings.fetch_add(wanted);
    m_queue.take(wanted, batch);
    m_handedReadings.fetch_sub(wanted - batch.size());
    for (const std::string& payload : batch) {
        // For QoS 1 the library keeps the message in its queue also when the socket has just
        // gone (MOSQ_ERR_NO_CONN) and sends it after the reconnect.
        const int rc =
            mosquitto_publish(m_mosq, nullptr, m_readingTopic.c_str(),
                              static_cast<int>(payload.size()), payload.data(), 1, false);
        if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) {
            m_handed.fetch_add(1);
        } else {
            m_handedReadings.fetch_sub(1);
            if (m_report) m_report("MQTT: a reading could not be published: " + errorText(rc));
        }
    }
    return batch.size();
}

bool MqttPublisher::drain(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_progressMutex);
    // The queue is read outside the predicate's lock order concerns: both are leaf locks.
    return m_progress.wait_until(lock, deadline, [this] { return pending() == 0; }) ||
           pending() == 0;
}

std::uint64_t MqttPublisher::close(std::chrono::milliseconds timeout) {
    if (m_closed.exchange(true)) return pending();
    m_pump.request_stop();
    m_queue.wake();
    if (m_pump.joinable()) m_pump.join();
    if (m_connected.load()) {
        publishStatus(kOffline);
        std::unique_lock lock(m_progressMutex);
        m_progress.wait_for(lock, timeout, [this] {
            const std::lock_guard statusLock(m_statusMutex);
            return m_statusMids.empty() || !m_connected.load();
        });
    }
    const std::uint64_t lost = pending();
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    return lost;
}
