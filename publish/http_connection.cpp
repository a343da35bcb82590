/*
 * A small HTTP/1.1 client that only sends POST requests, over one non-blocking TCP socket. post
 * opens the socket on demand through connect, writes the request with sendAll, and reads the
 * header block and body through receiveMore. Chunked bodies go through readChunked. Every wait
 * goes through waitFor, which polls in 100 ms slices so both the deadline and the stop request are
 * checked. m_received holds bytes read from the socket but not yet consumed; disconnect closes the
 * socket and clears it, so the next post reconnects. A base64 helper for Basic authentication sits
 * alongside.
 */
#include "publish/http_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Waits are cut into slices of this length to look at the stop request.
constexpr int kSliceMs = 100;

// Lowercases only ASCII letters. post lowercases the header block with it so that header names
// match whatever case the server used.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// Standard base64 alphabet with "=" padding. Example: "Ma" is 0x4D6100, whose sextets 19, 22, 4
// give "TWE", plus "=". Empty input gives an empty string.
std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Encodes each full group of three bytes as four digits.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kDigits[v >> 18 & 63]);
        out.push_back(kDigits[v >> 12 & 63]);
        out.push_back(kDigits[v >> 6 & 63]);
        out.push_back(kDigits[v & 63]);
    }
    // One or two leftover bytes. One byte gives two digits and "=="; two bytes give three digits
    // and "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kDigits[v >> 18 & 63]);
        out.push_back(kDigits[v >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

HttpConnection::HttpConnection(std::string host, int port)
    : m_host(std::move(host)), m_port(port) {}

HttpConnection::~HttpConnection() {
    disconnect();
}

// Unread bytes belong to the closed connection, so they are dropped together with it.
void HttpConnection::disconnect() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_received.clear();
}

// Returns true as soon as poll reports any event on the socket. An error or hang-up then shows up
// on the following send or recv. If less than one millisecond is left, the truncated count is 0
// and the wait counts as timed out.
bool HttpConnection::waitFor(short events, std::stop_token stop,
                             std::chrono::steady_clock::time_point deadline, std::string& error) {
    for (;;) {
        if (stop.stop_requested()) {
            error = "stopped";
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "no answer in time";
            return false;
        }
        pollfd fd{m_fd, events, 0};
        // Each poll waits at most kSliceMs, so a stop request is seen within about 100 ms. EINTR
        // simply loops again.
        const int n = ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), kSliceMs)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
    }
}

// Resolves the host and tries each returned address in order; the first socket whose connect
// succeeds is kept. When every address fails, `error` holds the reason from the last one tried.
bool HttpConnection::connect(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
                             std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_port);
    const int rc = ::getaddrinfo(m_host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        error = ::gai_strerror(rc);
        return false;
    }
    // Preset so that an empty address list still returns a reason.
    error = "no address";
    for (addrinfo* at = found; at; at = at->ai_next) {
        m_fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        at->ai_protocol);
        if (m_fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        // A non-blocking connect either succeeds at once or reports EINPROGRESS. In the second
        // case, writability only means the attempt finished, and SO_ERROR tells whether it
        // succeeded. When waitFor itself fails, its reason is kept.
        if (::connect(m_fd, at->ai_addr, at->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && waitFor(POLLOUT, stop, deadline, error))) {
            int socketError = 0;
            socklen_t length = sizeof socketError;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
            if (socketError == 0) {
                // Disables Nagle's algorithm, so the request's last small segment is sent without
                // waiting for an acknowledgement.
                const int one = 1;
                ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ::freeaddrinfo(found);
                return true;
            }
            error = std::strerror(socketError);
        } else if (errno != EINPROGRESS) {
            error = std::strerror(errno);
        }
        ::close(m_fd);
        m_fd = -1;
    }
    ::freeaddrinfo(found);
    return false;
}

// Loops over partial sends until every byte is out. MSG_NOSIGNAL makes a peer that has closed the
// connection produce an EPIPE error instead of a SIGPIPE signal.
bool HttpConnection::sendAll(std::string_view bytes, std::stop_token stop,
                             std::chrono::steady_clock::time_point deadline, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, stop, deadline, error)) return false;
        } else if (n < 0 && errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Appends the bytes from one successful recv, up to 16384, and returns. Callers loop until they
// have what they need. post recognises a clean end of the stream by the exact text of the n == 0
// message.
bool HttpConnection::receiveMore(std::stop_token stop,
                                 std::chrono::steady_clock::time_point deadline,
                                 std::string& error) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_received.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0) {
            error = "the server closed the connection";
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLIN, stop, deadline, error)) return false;
        } else if (errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
    }
}

// Decodes "SIZE CRLF data CRLF" chunks into `body`. Example: "5\r\nhello\r\n0\r\n\r\n" gives
// "hello". from_chars stops at a ";", so chunk extensions are ignored.
bool HttpConnection::readChunked(std::string& body, std::stop_token stop,
                                 std::chrono::steady_clock::time_point deadline,
                                 std::string& error) {
    for (;;) {
        std::size_t lineEnd;
        while ((lineEnd = m_received.find("\r\n")) == std::string::npos) {
            if (!receiveMore(stop, deadline, error)) return false;
        }
        std::size_t size = 0;
        if (std::from_chars(m_received.data(), m_received.data() + lineEnd, size, 16).ec !=
            std::errc()) {
            error = "a broken chunk";
            return false;
        }
        m_received.erase(0, lineEnd + 2);
        // A size of 0 is the last chunk. It is followed either by a bare CRLF or by trailer lines
        // ending in a blank line, and both are consumed so the connection can be reused.
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            for (;;) {
                if (m_received.starts_with("\r\n")) {
                    m_received.erase(0, 2);
                    return true;
                }
                if (const std::size_t end = m_received.find("\r\n\r\n"); end != std::string::npos) {
                    m_received.erase(0, end + 4);
                    return true;
                }
                if (!receiveMore(stop, deadline, error)) return false;
            }
        }
        // Waits for the data plus the two bytes after it. Those two bytes are erased together with
        // the data.
        while (m_received.size() < size + 2) {
            if (!receiveMore(stop, deadline, error)) return false;
        }
        body.append(m_received, 0, size);
        m_received.erase(0, size + 2);
    }
}

// Sends the request and reads the status line, then reads the body in one of three ways: chunked,
// by Content-Length, or until the server closes. Only a reused connection that fails before the
// whole header block arrives gets a second attempt, on a fresh socket. A fresh connection's
// failure is returned at once, so there are never more than two attempts.
std::optional<HttpResponse> HttpConnection::post(std::string_view target,
                                                 const std::vector<std::string>& headers,
                                                 std::string_view body, std::stop_token stop,
                                                 std::chrono::steady_clock::time_point deadline,
                                                 std::string& error) {
    // A kept connection the server has closed meanwhile fails on first use; one fresh try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reused when an earlier exchange left the socket open.
        const bool reused = m_fd >= 0;
        if (!reused && !connect(stop, deadline, error)) return std::nullopt;
        std::string request = "POST ";
        request += target;
        request += " HTTP/1.1\r\nHost: " + m_host + ":" + std::to_string(m_port) + "\r\n";
        for (const std::string& header : headers)
            request += header + "\r\n";
        // Content-Length is always sent, so the server knows where the body ends even when it is
        // empty.
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        bool ok = sendAll(request, stop, deadline, error) && sendAll(body, stop, deadline, error);
        std::size_t headerEnd = std::string::npos;
        // Bytes after the blank line stay in m_received as the start of the body.
        while (ok && (headerEnd = m_received.find("\r\n\r\n")) == std::string::npos) {
            ok = receiveMore(stop, deadline, error);
        }
        if (!ok) {
            disconnect();
            if (reused && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
                continue;
            }
            return std::nullopt;
        }
        HttpResponse response;
        const std::string head = m_received.substr(0, headerEnd);
        m_received.erase(0, headerEnd + 4);
        // "HTTP/1.1 204 No Content"
        const std::size_t space = head.find(' ');
        // Example: "HTTP/1.1 204 No Content" gives 204. from_chars stops at the space after the
        // digits.
        if (head.compare(0, 5, "HTTP/") != 0 || space == std::string::npos ||
            std::from_chars(head.data() + space + 1, head.data() + head.size(), response.status)
                    .ec != std::errc()) {
            error = "not an HTTP response";
            disconnect();
            return std::nullopt;
        }
        const std::string lower = lowerCase(head);
        // The leading "\r\n" restricts the match to the start of a header line, and the first
        // line, the status line, is never searched.
        if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
            if (!readChunked(response.body, stop, deadline, error)) {
                disconnect();
                return std::nullopt;
            }
            // The server will close after this response, so the socket is dropped now and the next
            // post reconnects.
            if (lower.find("\r\nconnection: close") != std::string::npos) disconnect();
            return response;
        }
        std::size_t length = 0;
        // 17 is the length of "\r\ncontent-length:". If the value fails to parse, `length` stays
        // 0.
        if (const std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
            std::size_t digits = at + 17;
            while (digits < lower.size() && lower[digits] == ' ')
                ++digits;
            std::from_chars(lower.data() + digits, lower.data() + lower.size(), length);
        } else if (response.status != 204 && response.status != 304 && response.status >= 200) {
            // No length: the body runs to the end of the connection.
            while (receiveMore(stop, deadline, error)) {
            }
            response.body = m_received;
            // The body is complete only if the server closed the connection. A timeout or stop
            // request in the middle counts as a failure.
            const bool complete = error == "the server closed the connection";
            disconnect();
            if (!complete) return std::nullopt;
            return response;
        }
        // Reads until the whole body is buffered. Any bytes beyond it stay in m_received.
        while (m_received.size() < length) {
            if (!receiveMore(stop, deadline, error)) {
                disconnect();
                return std::nullopt;
            }
        }
        response.body = m_received.substr(0, length);
        m_received.erase(0, length);
        if (lower.find("\r\nconnection: close") != std::string::npos) disconnect();
        return response;
    }
    return std::nullopt;
}
