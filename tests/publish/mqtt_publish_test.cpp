#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture_input.h"
#include "journal_of.h"
#include "mqtt_test_support.h"
#include "publish/mqtt_publisher.h"
#include "server_process.h"
#include "tests/cli/cli_process.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
        out.push_back(line.substr(from, comma - from));
    out.push_back(line.substr(from));
    return out;
}

// What the payload of a CSV row must be: the same reading, through another writer. The CSV
// time is local; the capture runs with TZ=UTC, so it ends in +00:00 where JSON has Z.
std::string expectedJson(const std::string& csvRow, const std::string& device) {
    const auto f = fields(csvRow);
    EXPECT_EQ(f.size(), 10u) << csvRow;
    if (f.size() != 10) return {};
    std::string time = f[0];
    EXPECT_TRUE(time.ends_with("+00:00")) << time;
    time = time.substr(0, time.size() - 6) + "Z";
    return "{\"time\":\"" + time + "\",\"device\":\"" + device + "\",\"no\":" + f[1] +
           ",\"function\":\"" + f[2] + "\",\"value\":" + (f[3].empty() ? "null" : f[3]) +
           ",\"unit\":\"" + f[4] + "\",\"display\":\"" + f[5] + "\",\"display_unit\":\"" + f[6] +
           "\",\"judge\":\"" + f[8] + "\",\"overload\":" + (f[9] == "1" ? "true" : "false") + "}";
}

std::vector<std::string> payloadsOn(const std::vector<ReceivedMessage>& messages,
                                    const std::string& topic) {
    std::vector<std::string> out;
    for (const ReceivedMessage& m : messages) {
        if (m.topic == topic) out.push_back(m.payload);
    }
    return out;
}

// QoS 1 delivers at least once: a reading the broker took just before it went down may come
// twice. What counts is that every reading comes, and that first arrivals keep their order.
std::vector<std::string> firstArrivals(const std::vector<std::string>& payloads) {
    std::vector<std::string> out;
    std::map<std::string, bool> seen;
    for (const std::string& p : payloads) {
        if (!seen[p]) out.push_back(p);
        seen[p] = true;
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One broker per test, in a folder of its own, ended by its PID when the test ends.
class MqttPublishing : public testing::Test {
protected:
    MqttPublishing() : m_broker(m_folder.path()) {}
    void SetUp() override {
        ASSERT_TRUE(m_broker.start()) << readFile(m_folder.file("mosquitto.log"));
    }

    bool startCapture(ChildProcess& capture, const std::vector<std::string>& extra) {
        std::vector<std::string> argv = {
            kCliPath, "log", "--mqtt", m_broker.url("lab"), "--out", m_folder.file("log.csv")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return capture.start(argv, m_folder.file("capture.log"), true,
                             {"TZ=UTC", "XDG_STATE_HOME=" + m_folder.path() + "/state"});
    }
    std::string captureLog() { return readFile(m_folder.file("capture.log")); }

    TempFolder m_folder;
    MqttLibrary m_library;
    MosquittoBroker m_broker;
};

TEST_F(MqttPublishing, ReadingsArriveInOrderAsTheJsonOfTheLoggedRows) {
    TestSubscriber subscriber(m_broker.port(), "lab/#", "order");
    ASSERT_TRUE(subscriber.subscribed());
    ChildProcess capture;
    ASSERT_TRUE(startCapture(capture, {}));
    ASSERT_TRUE(capture.feed(packets(60, 3)));
    capture.closeInput();
    ASSERT_EQ(capture.waitForExit(60s), 0) << captureLog();

    const auto rows = csvRows(m_folder.file("log.csv"));
    ASSERT_EQ(rows.size(), 60u);
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& m) { return payloadsOn(m, "lab/stdin/reading").size() >= rows.size(); },
        10s));
    const auto readings = payloadsOn(subscriber.messages(), "lab/stdin/reading");
    ASSERT_EQ(readings.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(readings[i], expectedJson(rows[i], "stdin")) << "row " << i;
    // A clean end says so; the retained status of a capture that is gone is never "online".
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) {
            const auto s = payloadsOn(m, "lab/stdin/status");
            return !s.empty() && s.back() == "offline";
        },
        10s));
    EXPECT_EQ(payloadsOn(subscriber.messages(), "lab/stdin/status"),
              (std::vector<std::string>{"online", "offline"}));
    EXPECT_EQ(captureLog().find("MQTT"), std::string::npos) << captureLog();
}

TEST_F(MqttPublishing, TwoMetersInOneCaptureArePublishedUnderTheirOwnIds) {
    TestSubscriber subscriber(m_broker.port(), "lab/#", "two");
    ASSERT_TRUE(subscriber.subscribed());
    // The simulated cable by its node, and the simulated meter on a pseudo-terminal.
    const std::string pty = shellQuote(m_folder.file("pty"));
    const ProcessResult r =
        runShell("export TZ=UTC XDG_STATE_HOME=" + shellQuote(m_folder.path() + "/state") + "; " +
                 kCliPath + " sim --scenario coverage --pty --rate 12 --seed 5 >" + pty +
                 " & sim=$!; while [ ! -s " + pty + " ]; do :; done; " + kCliPath +
                 " log --usb simulated:/dev/usb-cable --simulated-cable --scenario coverage --rate "
                 "12 --port \"$(head -n 1 " +
                 pty + ")\" --count 8 --mqtt " + m_broker.url("lab") + " --out " +
                 shellQuote(m_folder.file("lab.csv")) + "; status=$?; kill $sim; exit $status");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string terminal = splitLines(readFile(m_folder.file("pty"))).at(0);

    // Each CSV row, its device column taken off, is a reading of that device's topic.
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& row : csvRows(m_folder.file("lab.csv"))) {
        const std::size_t comma = row.find(',');
        rows[row.substr(0, comma)].push_back(row.substr(comma + 1));
    }
    const std::map<std::string, std::string> published = {
        {"simulated:/dev/usb-cable", "simulated:_dev_usb-cable"},
        {terminal, "dev_" + terminal.substr(5).replace(3, 1, "_")}};
    ASSERT_EQ(rows.size(), published.size());
    for (const auto& [source, device] : published) {
        ASSERT_EQ(rows[source].size(), 8u) << source;
        const std::string topic = "lab/" + device + "/reading";
        ASSERT_TRUE(subscriber.waitFor(
            [&](const auto& m) { return payloadsOn(m, topic).size() >= 8; }, 10s))
            << topic;
        const auto readings = payloadsOn(subscriber.messages(), topic);
        ASSERT_EQ(readings.size(), 8u) << topic;
        for (std::size_t i = 0; i < readings.size(); ++i)
            EXPECT_EQ(readings[i], expectedJson(rows[source][i], device)) << topic << " " << i;
        ASSERT_TRUE(subscriber.waitFor(
            [&](const auto& m) {
                const auto s = payloadsOn(m, "lab/" + device + "/status");
                return !s.empty() && s.back() == "offline";
            },
            10s))
            << device;
    }
}

TEST_F(MqttPublishing, AMeterThatNeverOpenedIsNeverAnnouncedOnline) {
    TestSubscriber subscriber(m_broker.port(), "lab/#", "unopened");
    ASSERT_TRUE(subscriber.subscribed());
    const ProcessResult r = runShell(
        "export XDG_STATE_HOME=" + shellQuote(m_folder.path() + "/state") + "; " + kCliPath +
        " log --usb simulated:/dev/usb-cable --simulated-cable --scenario coverage --rate 12 "
        "--port "
        "/dev/vxm90-no-such-port --count 3 --mqtt " +
        m_broker.url("lab") + " --out " + shellQuote(m_folder.file("lab.csv")));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot open /dev/vxm90-no-such-port"), std::string::npos) << r.err;
    // The meter that was open says goodbye; by then the broker has passed on all it got.
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) {
            const auto s = payloadsOn(m, "lab/simulated:_dev_usb-cable/status");
            return !s.empty() && s.back() == "offline";
        },
        10s));
    EXPECT_EQ(payloadsOn(subscriber.messages(), "lab/simulated:_dev_usb-cable/reading").size(), 3u);
    for (const ReceivedMessage& m : subscriber.messages())
        EXPECT_EQ(m.topic.find("no-such-port"), std::string::npos) << m.topic << " " << m.payload;
}

TEST_F(MqttPublishing, StatusIsOnlineWhileRunningAndOfflineByTheLastWillAfterSigkill) {
    TestSubscriber subscriber(m_broker.port(), "lab/+/status", "status");
    ASSERT_TRUE(subscriber.subscribed());
    ChildProcess capture;
    ASSERT_TRUE(startCapture(capture, {"--device", "bench-7"}));
    ASSERT_TRUE(capture.feed(packets(5, 1)));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) {
            return payloadsOn(m, "lab/bench-7/status") == std::vector<std::string>{"online"};
        },
        10s))
        << captureLog();
    capture.kill();
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return payloadsOn(m, "lab/bench-7/status").size() == 2; }, 10s));
    EXPECT_EQ(payloadsOn(subscriber.messages(), "lab/bench-7/status").back(), "offline");

    // Whoever looks later finds "offline" kept by the broker.
    TestSubscriber late(m_broker.port(), "lab/bench-7/status", "late");
    ASSERT_TRUE(late.waitFor([](const auto& m) { return !m.empty(); }, 10s));
    const auto seen = late.messages();
    EXPECT_EQ(seen.front().payload, "offline");
    EXPECT_TRUE(seen.front().retained);
}

TEST_F(MqttPublishing, ABrokerRestartedMidRunLosesNothingAndKeepsTheOrder) {
    TestSubscriber subscriber(m_broker.port(), "lab/#", "restart");
    ASSERT_TRUE(subscriber.subscribed());
    const std::string all = packets(240, 5);
    const std::size_t third = all.size() / 3 / 14 * 14;
    ChildProcess capture;
    ASSERT_TRUE(startCapture(capture, {"--publish-wait", "60"}));

    ASSERT_TRUE(capture.feed(all.substr(0, third)));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return payloadsOn(m, "lab/stdin/reading").size() >= 80; }, 20s));
    ASSERT_EQ(m_broker.stop(), 0);

    // Logged while the broker is away: they must wait, not vanish.
    ASSERT_TRUE(capture.feed(all.substr(third, third)));
    ASSERT_TRUE(pollUntil([&] { return csvRows(m_folder.file("log.csv")).size() >= 160; }, 20s));
    ASSERT_TRUE(m_broker.start());

    ASSERT_TRUE(capture.feed(all.substr(2 * third)));
    capture.closeInput();
    ASSERT_EQ(capture.waitForExit(90s), 0) << captureLog();

    const auto rows = csvRows(m_folder.file("log.csv"));
    ASSERT_EQ(rows.size(), 240u);
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& m) {
            return firstArrivals(payloadsOn(m, "lab/stdin/reading")).size() >= rows.size();
        },
        20s));
    const auto readings = firstArrivals(payloadsOn(subscriber.messages(), "lab/stdin/reading"));
    ASSERT_EQ(readings.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(readings[i], expectedJson(rows[i], "stdin")) << "row " << i;
    // One word for the outage and one for its end, not one per reading or per retry.
    const std::string log = captureLog();
    EXPECT_EQ(count(log, "MQTT: lost the broker") + count(log, "MQTT: cannot reach"), 1u) << log;
    EXPECT_EQ(count(log, "again"), 1u) << log;
}

TEST_F(MqttPublishing, ABrokerThatNeverAnswersNeverHoldsUpTheCapture) {
    // A listening socket nobody serves: connections are made, CONNECT is never answered.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/lab";

    ChildProcess capture;
    ASSERT_TRUE(capture.start({kCliPath, "log", "--mqtt", url, "--out", m_folder.file("log.csv"),
                               "--publish-wait", "0.5"},
                              m_folder.file("capture.log"), true,
                              {"XDG_STATE_HOME=" + m_folder.path() + "/state"}));
    ASSERT_TRUE(capture.feed(packets(3000, 9)));
    // Every row reaches the file while the broker stays silent.
    ASSERT_TRUE(pollUntil([&] { return csvRows(m_folder.file("log.csv")).size() == 3000; }, 60s))
        << captureLog();
    capture.closeInput();
    // It ends after its wait, saying what it could not send, instead of hanging on the broker.
    EXPECT_EQ(capture.waitForExit(30s), 1) << captureLog();
    EXPECT_NE(captureLog().find("3000 readings were not acknowledged by the MQTT broker"),
              std::string::npos)
        << captureLog();
    ::close(silent);
}

TEST_F(MqttPublishing, PublishBackfillsAJournalInOrder) {
    TestSubscriber subscriber(m_broker.port(), "lab/#", "backfill");
    ASSERT_TRUE(subscriber.subscribed());
    writeFile(m_folder.file("run.journal"), journalOf(50));
    const auto result =
        runShell("XDG_STATE_HOME=" + m_folder.path() + "/state " + kCliPath + " publish " +
                 m_folder.file("run.journal") + " --mqtt " + m_broker.url("lab"));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return payloadsOn(m, "lab/run/reading").size() >= 50; }, 10s));
    const auto readings = payloadsOn(subscriber.messages(), "lab/run/reading");
    ASSERT_EQ(readings.size(), 50u);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        EXPECT_NE(readings[i].find(",\"no\":" + std::to_string(i + 1) + ","), std::string::npos)
            << readings[i];
    }
    EXPECT_EQ(readings[0],
              R"({"time":"2026-12-10T15:24:36.250Z","device":"run","no":1,"function":"DC",)"
              R"("value":1,"unit":"V","display":"1.000","display_unit":"V","judge":"Fail",)"
              R"("overload":false})");
}

TEST_F(MqttPublishing, APublisherStartedWithoutBrokerSpillsAndSendsEverythingInOrderLater) {
    {
        // The subscriber's session is made now and kept by the broker across its restart.
        TestSubscriber early(m_broker.port(), "spill/#", "spill");
        ASSERT_TRUE(early.subscribed());
    }
    ASSERT_EQ(m_broker.stop(), 0);
    const std::string spill = m_folder.file("mqtt.spill");
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    MqttEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = m_broker.port();
    endpoint.prefix = "spill";
    {
        MqttPublisher publisher(
            m_library, endpoint, "dev",
            PublisherOptions{
                .memoryBytes = 8192, .spillPath = spill, .report = [&](std::string_view line) {
                    const std::lock_guard lock(reportsMutex);
                    reports.emplace_back(line);
                }});
        constexpr int kCount = 3000;
        std::uintmax_t spilled = 0;
        for (int i = 0; i < kCount; ++i) {
            publisher.publish("{\"n\":" + std::to_string(i) + "}");
            ASSERT_LE(publisher.queue().memoryBytes(), 8192u);
        }
        spilled = std::filesystem::file_size(spill);
        EXPECT_GT(spilled, 0u);
        EXPECT_FALSE(publisher.drain(0ms));

        ASSERT_TRUE(m_broker.start());
        TestSubscriber subscriber(m_broker.port(), "spill/#", "spill");
        ASSERT_TRUE(publisher.drain(60s)) << publisher.pending();
        EXPECT_EQ(publisher.acknowledged(), static_cast<std::uint64_t>(kCount));
        EXPECT_EQ(std::filesystem::file_size(spill), 0u) << "a drained spill file is emptied";
        ASSERT_TRUE(subscriber.waitFor(
            [](const auto& m) {
                return firstArrivals(payloadsOn(m, "spill/dev/reading")).size() >= kCount;
            },
            20s));
        const auto readings = firstArrivals(payloadsOn(subscriber.messages(), "spill/dev/reading"));
        ASSERT_EQ(readings.size(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(readings[static_cast<std::size_t>(i)], "{\"n\":" + std::to_string(i) + "}");
        EXPECT_EQ(publisher.close(2s), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(spill)) << "the publisher leaves no file behind";
    const std::lock_guard lock(reportsMutex);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("cannot reach the broker"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("again"), std::string::npos) << reports[1];
}

}  // namespace

namespace {

struct OptionCase {
    const char* args;
    const char* message;
};

TEST(PublishOptions, MisusesAreUsageErrorsThatSayWhy) {
    const std::vector<OptionCase> cases = {
        {"log --out x.txt --mqtt http://h", "--mqtt http://h: the scheme is mqtt:// or mqtts://"},
        {"log --out x.txt --mqtt mqtt://h/a/#", "may not hold the wildcards"},
        {"log --out x.txt --influx https://h/lab", "https is not spoken here"},
        {"log --out x.txt --influx http://h/write", "/write needs ?db=DATABASE"},
        {"log --out x.txt --mqtt-ca ca.pem", "go with --mqtt"},
        {"log --out x.txt --mqtt mqtt://h --mqtt-ca ca.pem", "--mqtt-ca goes with an mqtts:// URL"},
        {"log --out x.txt --mqtt mqtt://h --mqtt-password-file /nonexistent/pw",
         "cannot read /nonexistent/pw"},
        {"log --out x.txt --mqtt mqtt://h --publish-wait -1", "--publish-wait takes"},
        {"publish x.txt", "--mqtt URL or --influx URL is needed"},
        {"publish --mqtt mqtt://h", "one FILE is needed"},
    };
    TempFolder folder;
    for (const OptionCase& c : cases) {
        const auto result = runShell("cd " + shellQuote(folder.path()) +
                                     " && XDG_STATE_HOME=" + shellQuote(folder.path()) + " " +
                                     kCliPath + " " + c.args + " </dev/null");
        EXPECT_EQ(result.status, 2) << c.args << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << "\n" << result.err;
        EXPECT_FALSE(fileExists(folder.file("x.txt"))) << c.args;
    }
}

}  // namespace
