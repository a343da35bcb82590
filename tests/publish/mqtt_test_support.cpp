/*
 * Starts a real mosquitto broker as a child process and runs a libmosquitto subscriber against it.
 * The broker's constructor writes the config into the folder; start() then launches the broker and
 * waits until its port accepts connections. The subscriber's callbacks run on the client's own
 * network thread, started in the constructor. A connect leads to a subscribe, the subscribe's
 * acknowledgement sets a flag, and each message is appended to a list. Both the flag and the list
 * are guarded by m_mutex and announced on m_changed, so subscribed() and waitFor() on the test
 * thread wake when either changes.
 */
#include "mqtt_test_support.h"

#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

MosquittoBroker::MosquittoBroker(std::string folder)
    : m_folder(std::move(folder)), m_port(freeLoopbackPort()) {
    // getpwuid can return null, and then the config falls back to "root".
    const passwd* user = ::getpwuid(::getuid());
    std::ofstream conf(m_folder + "/mosquitto.conf");
    conf << "listener " << m_port << " 127.0.0.1\n"
         << "allow_anonymous true\n"
         << "persistence true\n"
         << "persistence_location " << m_folder << "/\n"
         << "autosave_interval 0\n"
         // Everything for a subscriber that is away while the broker restarts.
         << "max_queued_messages 0\n"
         << "log_dest stdout\n"
         // Run as root, mosquitto would switch to its own user, who cannot write here.
         << "user " << (user ? user->pw_name : "root") << "\n";
}

bool MosquittoBroker::start() {
    // Output and errors go to mosquitto.log in the folder. The result is false when the spawn
    // fails or nothing accepts on the port within 10 s.
    return m_process.start({"/usr/sbin/mosquitto", "-c", m_folder + "/mosquitto.conf"},
                           m_folder + "/mosquitto.log") &&
           waitForPort(m_port, std::chrono::seconds(10));
}

TestSubscriber::TestSubscriber(int port, const std::string& filter, const std::string& clientId)
    : m_filter(filter) {
    // clean_session is false, so the broker keys the kept session by clientId, which must stay the
    // same across reconnects. `this` becomes the userdata that each static callback casts back.
    m_mosq = mosquitto_new(clientId.c_str(), false, this);
    mosquitto_connect_callback_set(m_mosq, &TestSubscriber::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &TestSubscriber::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &TestSubscriber::onMessage);
    // Reconnect attempts come every second, with no growing back-off.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    // The loop thread is started before connect_async, so connecting, reconnecting and every
    // callback happen on that thread, concurrently with the test.
    mosquitto_loop_start(m_mosq);
    mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
}

TestSubscriber::~TestSubscriber() {
    // Disconnect first so that loop_stop (unforced) can wait for the thread to end. Only then is
    // the client destroyed, so no callback runs on a freed object.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

void TestSubscriber::onConnect(struct mosquitto* mosq, void* self, int rc) {
    auto* subscriber = static_cast<TestSubscriber*>(self);
    // This subscribes again after every successful connect, including reconnects, with QoS 1. A
    // failed connect is ignored because the reconnect loop retries it.
    if (rc == 0) mosquitto_subscribe(mosq, nullptr, subscriber->m_filter.c_str(), 1);
}

void TestSubscriber::onSubscribe(struct mosquitto*, void* self, int, int, const int*) {
    auto* subscriber = static_cast<TestSubscriber*>(self);
    {
        const std::lock_guard lock(subscriber->m_mutex);
        // The flag is never reset, so subscribed() stays true after the first acknowledgement.
        subscriber->m_subscribed = true;
    }
    subscriber->m_changed.notify_all();
}

void TestSubscriber::onMessage(struct mosquitto*, void* self,
                               const struct mosquitto_message* message) {
    auto* subscriber = static_cast<TestSubscriber*>(self);
    {
        const std::lock_guard lock(subscriber->m_mutex);
        // The payload is copied with its explicit length, so bytes after a NUL are kept.
        subscriber->m_messages.push_back(
            {message->topic,
             std::string(static_cast<const char*>(message->payload),
                         static_cast<std::size_t>(message->payloadlen)),
             message->retain});
    }
    subscriber->m_changed.notify_all();
}

bool TestSubscriber::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                             std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate is evaluated under the lock. On timeout the result is its last answer.
    return m_changed.wait_for(lock, timeout, [&] { return done(m_messages); });
}

std::vector<ReceivedMessage> TestSubscriber::messages() {
    const std::lock_guard lock(m_mutex);
    return m_messages;
}

bool TestSubscriber::subscribed() {
    std::unique_lock lock(m_mutex);
    // This is bounded at 10 s. It returns false if no subscribe acknowledgement arrived in time.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_subscribed; });
}
