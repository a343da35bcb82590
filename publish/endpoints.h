#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Where readings go over MQTT: mqtt://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX] (port 1883) or
/// mqtts://... (TLS, port 8883). The path is the topic prefix; "vxm90" when there is none.
struct MqttEndpoint {
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string user;
    std::optional<std::string> password;
    std::string prefix = "vxm90";
    std::string caFile;  ///< with tls: the CA certificates; empty: the system's
};

/// Where readings go in InfluxDB, over plain HTTP:
/// - 1.x: http://[USER:PASSWORD@]HOST[:PORT]/DATABASE, or the endpoint itself,
///   http://HOST:PORT/write?db=DATABASE[&rp=POLICY];
/// - 2.x: http://HOST:PORT/api/v2/write?org=ORG&bucket=BUCKET, with a token.
/// Port 8086 when none is given. Nanosecond precision is always asked for.
struct InfluxEndpoint {
    std::string host;
    int port = 8086;
    std::string target;  ///< the request target: "/write?db=lab&precision=ns"
    std::string user;
    std::string password;
    std::string token;  ///< 2.x: sent as "Authorization: Token ..."
    bool v2 = false;
};

/// std::nullopt with `error` set when the URL is not one of the forms above.
std::optional<MqttEndpoint> parseMqttUrl(std::string_view url, std::string& error);
std::optional<InfluxEndpoint> parseInfluxUrl(std::string_view url, std::string& error);

/// URL percent-decoding (%2F to "/"); std::nullopt for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text);
