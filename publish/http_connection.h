#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

/// The status and body of an HTTP response.
struct HttpResponse {
    int status = 0;
    std::string body;
};

/// One HTTP/1.1 connection to a server, kept open between requests (keep-alive) and opened
/// again when the server closed it. Plain TCP over POSIX sockets: InfluxDB's write API needs
/// nothing more, and a lab that wants TLS puts a local InfluxDB or Telegraf in between. Every
/// wait is bounded by the deadline and ends early on the stop request. One thread at a time.
class HttpConnection {
public:
    HttpConnection(std::string host, int port);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    /// Sends a POST with the given extra header lines ("Name: value") and body and reads the
    /// response. std::nullopt with `error` set (the system's reason) when the server could not
    /// be reached or the exchange broke; the connection is closed then.
    std::optional<HttpResponse> post(std::string_view target,
                                     const std::vector<std::string>& headers, std::string_view body,
                                     std::stop_token stop,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::string& error);

private:
    bool connect(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
                 std::string& error);
    bool waitFor(short events, std::stop_token stop, std::chrono::steady_clock::time_point deadline,
                 std::string& error);
    bool sendAll(std::string_view bytes, std::stop_token stop,
                 std::chrono::steady_clock::time_point deadline, std::string& error);
    bool receiveMore(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
                     std::string& error);
    bool readChunked(std::string& body, std::stop_token stop,
                     std::chrono::steady_clock::time_point deadline, std::string& error);
    void disconnect();

    const std::string m_host;
    const int m_port;
    int m_fd = -1;
    std::string m_received;
};

/// Base64 of the bytes (for Basic authentication).
std::string base64(std::string_view bytes);
