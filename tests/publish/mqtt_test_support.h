#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server_process.h"

struct mosquitto;

/// A real mosquitto broker on 127.0.0.1 at a random port, with its configuration and its
/// persistence in `folder`, so that a restart keeps the test subscriber's session.
class MosquittoBroker {
public:
    explicit MosquittoBroker(std::string folder);
    bool start();
    /// SIGTERM: the broker saves its sessions and ends.
    int stop() { return m_process.stop(); }
    int port() const { return m_port; }
    pid_t pid() const { return m_process.pid(); }
    std::string url(const std::string& prefix) const {
        return "mqtt://127.0.0.1:" + std::to_string(m_port) + "/" + prefix;
    }

private:
    std::string m_folder;
    int m_port = -1;
    ChildProcess m_process;
};

/// One message as the subscriber received it.
struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

/// A libmosquitto client of the test's own that subscribes to `filter` with QoS 1 in a session
/// the broker keeps (clean session off), so that messages published while it reconnects after
/// a broker restart still reach it. Reconnects by itself.
class TestSubscriber {
public:
    TestSubscriber(int port, const std::string& filter, const std::string& clientId);
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    /// Waits (bounded) until `done` holds for the messages received so far; its last answer.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 std::chrono::milliseconds timeout);
    std::vector<ReceivedMessage> messages();
    bool subscribed();

private:
    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onSubscribe(struct mosquitto*, void* self, int, int, const int*);
    static void onMessage(struct mosquitto*, void* self, const struct mosquitto_message* message);

    std::string m_filter;
    struct mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
    bool m_subscribed = false;
};
