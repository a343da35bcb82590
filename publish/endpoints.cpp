/*
 * Turns the URLs the user gives for MQTT and InfluxDB into endpoint structs. splitUrl cuts a URL
 * into scheme, user info, host, port, path and query. parseMqttUrl and parseInfluxUrl each call it
 * and then apply their own protocol's rules to the parts. User names, passwords and the MQTT topic
 * prefix go through percentDecoded. Every failure returns std::nullopt, with a readable reason
 * written to the caller's `error` string.
 */
#include "publish/endpoints.h"

#include "decode/integer_text.h"

namespace {

// The URL cut into its pieces by splitUrl. `user` stays empty when there is no "@". `password` is
// absent for "bob@host" and is an empty string for "bob:@host".
struct UrlParts {
    std::string scheme;
    std::string user;
    std::optional<std::string> password;
    std::string host;
    std::optional<int> port;
    std::string path;   // from the "/" after the authority, without the query
    std::string query;  // after "?", without it
};

// Returns -1 for anything that is not a hex digit, and percentDecoded treats that as a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<UrlParts> splitUrl(std::string_view url, std::string& error) {
    UrlParts parts;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        error = "not a URL (SCHEME://HOST...)";
        return std::nullopt;
    }
    parts.scheme = std::string(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    // The authority ends at the first "/" or "?". `rest` keeps that character, so a path always
    // starts with "/".
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The last "@" separates the user info from the host. The user name ends at the first ":", so
    // the password may itself contain ":" or "@".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        const auto user = percentDecoded(userInfo.substr(0, colon));
        if (!user) {
            error = "a broken %-escape in the user name";
            return std::nullopt;
        }
        parts.user = *user;
        if (colon != std::string_view::npos) {
            parts.password = percentDecoded(userInfo.substr(colon + 1));
            if (!parts.password) {
                error = "a broken %-escape in the password";
                return std::nullopt;
            }
        }
    }
    std::string_view host = authority;
    // A bracketed IPv6 literal is stored without its brackets. After "]" only ":PORT" may follow.
    // An empty pair "[]" yields an empty host, which is rejected below as "no host".
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            error = "an IPv6 address without its closing ']'";
            return std::nullopt;
        }
        parts.host = std::string(host.substr(1, close - 1));
        host = host.substr(close + 1);
        if (!host.empty() && host.front() != ':') {
            error = "text after the IPv6 address";
            return std::nullopt;
        }
    } else {
        // Without brackets, the last ":" starts the port. When there is no colon, substr(0, npos)
        // keeps the whole authority as the host.
        const std::size_t colon = host.rfind(':');
        parts.host = std::string(host.substr(0, colon));
        host = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
    }
    // At this point `host` is either empty or starts with ":", and substr(1) drops that colon
    // before the number is parsed.
    if (!host.empty()) {
        const auto port = parseInteger(host.substr(1), 1, 65535);
        if (!port) {
            error = "the port is not a number from 1 to 65535";
            return std::nullopt;
        }
        parts.port = static_cast<int>(*port);
    }
    if (parts.host.empty()) {
        error = "no host";
        return std::nullopt;
    }
    // Only the first "?" splits the path from the query. Everything after it, including any later
    // "?", goes into the query.
    const std::size_t question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    return parts;
}

}  // namespace

// Example: "a%2Fb" becomes "a/b". Every other character is copied unchanged, and "+" stays "+". A
// decoded byte may take any value from 0 to 255.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Fails when fewer than two characters follow the "%", so "ab%4" is broken.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// The port starts at MqttEndpoint's default of 1883. mqtts switches it to 8883, and an explicit
// ":PORT" overrides either one.
std::optional<MqttEndpoint> parseMqttUrl(std::string_view url, std::string& error) {
    auto parts = splitUrl(url, error);
    if (!parts) return std::nullopt;
    MqttEndpoint endpoint;
    if (parts->scheme == "mqtts") {
        endpoint.tls = true;
        endpoint.port = 8883;
    } else if (parts->scheme != "mqtt") {
        error = "the scheme is mqtt:// or mqtts://";
        return std::nullopt;
    }
    if (!parts->query.empty()) {
        error = "an MQTT URL takes no query ('?...')";
        return std::nullopt;
    }
    endpoint.host = parts->host;
    if (parts->port) endpoint.port = *parts->port;
    endpoint.user = parts->user;
    endpoint.password = parts->password;
    std::string_view prefix = parts->path;
    while (!prefix.empty() && prefix.front() == '/')
        prefix.remove_prefix(1);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.remove_suffix(1);
    if (prefix.find_first_of("+#") != std::string_view::npos) {
        error = "the topic prefix may not hold the wildcards + and #";
        return std::nullopt;
    }
    if (!prefix.empty()) {
        const auto decoded = percentDecoded(prefix);
        if (!decoded) {
            error = "a broken %-escape in the topic prefix";
            return std::nullopt;
        }
        endpoint.prefix = *decoded;
    }
    return endpoint;
}

std::optional<InfluxEndpoint> parseInfluxUrl(std::string_view url, std::string& error) {
    auto parts = splitUrl(url, error);
    if (!parts) return std::nullopt;
    if (parts->scheme != "http") {
        error = parts->scheme == "https"
                    ? "https is not spoken here: write to a local InfluxDB or Telegraf over http"
                    : "the scheme is http://";
        return std::nullopt;
    }
    InfluxEndpoint endpoint;
    endpoint.host = parts->host;
    if (parts->port) endpoint.port = *parts->port;
    endpoint.user = parts->user;
    // A missing password becomes an empty string, because InfluxEndpoint keeps no optional for it.
    endpoint.password = parts->password.value_or("");
    const std::string& path = parts->path;
    if (path == "/write" || path == "/api/v2/write") {
        endpoint.v2 = path == "/api/v2/write";
        const std::string_view needed = endpoint.v2 ? "bucket=" : "db=";
        // A leading "&" lets a key at the start of the query match the same way as a later key.
        // With "db=lab&rp=x", the search finds "&db=", while "xdb=1" would not match.
        const std::string padded = "&" + parts->query;
        if (padded.find("&" + std::string(needed)) == std::string::npos) {
            error = endpoint.v2 ? "/api/v2/write needs ?org=ORG&bucket=BUCKET"
                                : "/write needs ?db=DATABASE";
            return std::nullopt;
        }
        // Rejected because the target always has "&precision=ns" appended; a second precision
        // parameter would conflict with it.
        if (padded.find("&precision=") != std::string::npos) {
            error = "leave precision out: nanoseconds are always sent";
            return std::nullopt;
        }
        endpoint.target = path + "?" + parts->query + "&precision=ns";
        return endpoint;
    }
    // The short form needs exactly one non-empty path segment and no query. The name is put into
    // the target as written, without percent-decoding.
    std::string_view database = path;
    while (!database.empty() && database.front() == '/')
        database.remove_prefix(1);
    if (database.empty() || database.find('/') != std::string_view::npos || !parts->query.empty()) {
        error = "name the database (http://HOST:8086/DATABASE) or the write endpoint";
        return std::nullopt;
    }
    endpoint.target = "/write?db=" + std::string(database) + "&precision=ns";
    return endpoint;
}
