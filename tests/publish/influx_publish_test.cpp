#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <mutex>
#include <string>
#include <vector>

#include "capture_input.h"
#include "influx_test_support.h"
#include "journal_of.h"
#include "publish/influx_writer.h"
#include "server_process.h"
#include "tests/cli/cli_process.h"

namespace {

using namespace std::chrono_literals;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const std::string kCountAll = "SELECT count(overload) FROM vxm90";

// One influxd per test, in a folder of its own, ended by its PID when the test ends.
class InfluxPublishing : public testing::Test {
protected:
    InfluxPublishing() : m_server(m_folder.path()) {}
    void SetUp() override {
        ASSERT_TRUE(m_server.start()) << readFile(m_folder.file("influxd.log"));
        ASSERT_TRUE(m_server.query("CREATE DATABASE lab"));
    }
    bool startCapture(ChildProcess& capture, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {
            kCliPath, "log", "--influx", m_server.url("lab"), "--out", m_folder.file("log.csv")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return capture.start(argv, m_folder.file("capture.log"), true,
                             {"XDG_STATE_HOME=" + m_folder.path() + "/state"});
    }
    std::string captureLog() { return readFile(m_folder.file("capture.log")); }

    TempFolder m_folder;
    InfluxServer m_server;
};

TEST_F(InfluxPublishing, EveryLoggedReadingIsAPointCountedBackByTheServer) {
    ChildProcess capture;
    ASSERT_TRUE(startCapture(capture));
    // As fast as the input goes: many rows share a millisecond and must still be distinct.
    ASSERT_TRUE(capture.feed(packets(150, 4)));
    capture.closeInput();
    ASSERT_EQ(capture.waitForExit(60s), 0) << captureLog();
    const auto rows = csvRows(m_folder.file("log.csv"));
    ASSERT_EQ(rows.size(), 150u);
    EXPECT_EQ(m_server.count(kCountAll, "lab"), 150);
    std::size_t fails = 0;
    for (const std::string& row : rows)
        fails += row.find(",Fail,") != std::string::npos ? 1 : 0;
    EXPECT_EQ(m_server.count("SELECT count(judge) FROM vxm90 WHERE judge = 'Fail'", "lab"),
              static_cast<long>(fails));
    const auto devices = m_server.query("SHOW TAG VALUES FROM vxm90 WITH KEY = device", "lab");
    ASSERT_TRUE(devices);
    EXPECT_NE(devices->find("[\"device\",\"stdin\"]"), std::string::npos) << *devices;
    EXPECT_EQ(captureLog().find("InfluxDB"), std::string::npos) << captureLog();
}

TEST_F(InfluxPublishing, AServerDownMidRunLosesNothing) {
    const std::string all = packets(180, 6);
    const std::size_t third = all.size() / 3 / 14 * 14;
    ChildProcess capture;
    ASSERT_TRUE(startCapture(capture, {"--publish-wait", "60"}));
    ASSERT_TRUE(capture.feed(all.substr(0, third)));
    ASSERT_TRUE(pollUntil([&] { return m_server.count(kCountAll, "lab") == 60; }, 20s));
    ASSERT_EQ(m_server.stop(), 0);

    ASSERT_TRUE(capture.feed(all.substr(third, third)));
    ASSERT_TRUE(pollUntil([&] { return csvRows(m_folder.file("log.csv")).size() >= 120; }, 20s));
    // The writer meets the dead server before it comes back.
    ASSERT_TRUE(pollUntil(
        [&] { return captureLog().find("cannot take points") != std::string::npos; }, 20s))
        << captureLog();
    ASSERT_TRUE(m_server.start());

    ASSERT_TRUE(capture.feed(all.substr(2 * third)));
    capture.closeInput();
    ASSERT_EQ(capture.waitForExit(90s), 0) << captureLog();
    EXPECT_EQ(csvRows(m_folder.file("log.csv")).size(), 180u);
    EXPECT_EQ(m_server.count(kCountAll, "lab"), 180);
    const std::string log = captureLog();
    EXPECT_EQ(count(log, "cannot take points"), 1u) << log;
    EXPECT_EQ(count(log, "takes points again"), 1u) << log;
}

TEST_F(InfluxPublishing, PublishBackfillsAJournal) {
    writeFile(m_folder.file("run.journal"), journalOf(500));
    const auto result = runShell("XDG_STATE_HOME=" + m_folder.path() + "/state " + kCliPath +
                                 " publish " + m_folder.file("run.journal") + " --influx " +
                                 m_server.url("lab") + " --device bench-2");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Published 500 readings of " + m_folder.file("run.journal") + " as device bench-2\n");
    EXPECT_EQ(m_server.count(kCountAll, "lab"), 500);
    EXPECT_EQ(m_server.count("SELECT count(judge) FROM vxm90 WHERE judge = 'Fail'", "lab"), 72);
}

TEST_F(InfluxPublishing, PublishRefusesADatelessDataFileForInflux) {
    writeFile(m_folder.file("x.txt"),
              "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"
              "1\t10:15:30\tDC\t1.234\tV\tpass\r\n"
              "2\t10:15:31\tDC\t1.235\tV\tpass\r\n");
    const auto result =
        runShell("XDG_STATE_HOME=" + m_folder.path() + "/state " + kCliPath + " publish " +
                 m_folder.file("x.txt") + " --influx " + m_server.url("lab"));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("keeps no dates for 2 readings"), std::string::npos) << result.err;
    EXPECT_EQ(m_server.count(kCountAll, "lab"), 0);
}

class InfluxWriterTest : public InfluxPublishing {
protected:
    InfluxEndpoint endpoint() const {
        std::string error;
        return *parseInfluxUrl(m_server.url("lab"), error);
    }
    PublisherOptions options() {
        return PublisherOptions{.spillPath = m_folder.file("influx.spill"),
                                .report = [this](std::string_view line) {
                                    const std::lock_guard lock(m_mutex);
                                    m_reports.emplace_back(line);
                                }};
    }
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

TEST_F(InfluxWriterTest, ALonePointGoesWithoutWaitingForABatchToFill) {
    InfluxWriter writer(endpoint(), options());
    writer.write("vxm90,device=d value=1,overload=false 1796916276250000000");
    // No drain: the writer sends it by itself within its gathering time.
    EXPECT_TRUE(pollUntil([&] { return m_server.count(kCountAll, "lab") == 1; }, 5s));
    // The server has it before the writer has read the answer.
    EXPECT_TRUE(pollUntil([&] { return writer.accepted() == 1; }, 5s));
}

TEST_F(InfluxWriterTest, AMalformedBatchIsDroppedAndReportedNotRetriedForever) {
    InfluxWriter writer(endpoint(), options());
    writer.write("vxm90,device=d value=");
    ASSERT_TRUE(writer.drain(10s));
    EXPECT_EQ(writer.rejected(), 1u);
    writer.write("vxm90,device=d value=2,overload=false 1796916276250000000");
    ASSERT_TRUE(writer.drain(10s));
    EXPECT_EQ(writer.accepted(), 1u);
    EXPECT_EQ(m_server.count(kCountAll, "lab"), 1);
    const std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find("rejected 1 points (HTTP 400)"), std::string::npos) << m_reports[0];
}

TEST_F(InfluxWriterTest, AMissingDatabaseKeepsThePointsUntilItExists) {
    std::string error;
    InfluxWriter writer(*parseInfluxUrl(m_server.url("later"), error), options());
    writer.write("vxm90,device=d value=3,overload=false 1796916276250000000");
    EXPECT_FALSE(writer.drain(300ms));
    ASSERT_TRUE(m_server.query("CREATE DATABASE later"));
    ASSERT_TRUE(writer.drain(20s));
    EXPECT_EQ(m_server.count(kCountAll, "later"), 1);
    EXPECT_EQ(writer.rejected(), 0u);
}

// A one-request HTTP server of the test's own: it records what the writer sends and answers 204,
// for what no local server here speaks (the 2.x API) or shows (the headers).
class RecordingServer {
public:
    RecordingServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::jthread([this] { serve(); });
    }
    ~RecordingServer() {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    /// The request, once served (after the writer's drain()).
    std::string request() {
        if (m_thread.joinable()) m_thread.join();
        return m_request;
    }

private:
    void serve() {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        for (;;) {
            const std::size_t headerEnd = m_request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::size_t at = m_request.find("Content-Length: ");
                const std::size_t length =
                    at == std::string::npos ? 0 : std::stoul(m_request.substr(at + 16));
                if (m_request.size() >= headerEnd + 4 + length) break;
            }
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            m_request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string answer = "HTTP/1.1 204 No Content\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = ::send(client, answer.data(), answer.size(), 0);
        ::close(client);
    }

    int m_fd = -1;
    int m_port = 0;
    std::string m_request;
    std::jthread m_thread;
};

TEST(InfluxRequests, Version2GetsItsPathAndToken) {
    RecordingServer server;
    std::string error;
    auto endpoint = parseInfluxUrl(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/api/v2/write?org=o&bucket=b",
        error);
    ASSERT_TRUE(endpoint) << error;
    endpoint->token = "t0k";
    InfluxWriter writer(*endpoint,
                        PublisherOptions{.spillPath = "/nonexistent/x.spill", .report = {}});
    writer.write("vxm90,device=d value=1,overload=false 1");
    ASSERT_TRUE(writer.drain(10s));
    const std::string request = server.request();
    EXPECT_TRUE(request.starts_with("POST /api/v2/write?org=o&bucket=b&precision=ns HTTP/1.1\r\n"))
        << request;
    EXPECT_NE(request.find("\r\nAuthorization: Token t0k\r\n"), std::string::npos) << request;
    EXPECT_TRUE(request.ends_with("\r\n\r\nvxm90,device=d value=1,overload=false 1\n")) << request;
}

TEST(InfluxRequests, Version1UserAndPasswordGoAsBasicAuthentication) {
    RecordingServer server;
    std::string error;
    const auto endpoint = parseInfluxUrl(
        "http://me:se%3Acret@127.0.0.1:" + std::to_string(server.port()) + "/lab", error);
    ASSERT_TRUE(endpoint) << error;
    InfluxWriter writer(*endpoint,
                        PublisherOptions{.spillPath = "/nonexistent/x.spill", .report = {}});
    writer.write("vxm90,device=d value=1,overload=false 1");
    ASSERT_TRUE(writer.drain(10s));
    const std::string request = server.request();
    EXPECT_TRUE(request.starts_with("POST /write?db=lab&precision=ns HTTP/1.1\r\n")) << request;
    // base64("me:se:cret")
    EXPECT_NE(request.find("\r\nAuthorization: Basic bWU6c2U6Y3JldA==\r\n"), std::string::npos)
        << request;
}

}  // namespace
