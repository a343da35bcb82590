#include "influx_test_support.h"

#include <fstream>

#include "publish/http_connection.h"

namespace {

std::string urlEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

}  // namespace

InfluxServer::InfluxServer(std::string folder)
    : m_folder(std::move(folder)), m_port(freeLoopbackPort()), m_rpcPort(freeLoopbackPort()) {
    std::ofstream conf(m_folder + "/influxdb.conf");
    conf << "reporting-disabled = true\n"
         << "bind-address = \"127.0.0.1:" << m_rpcPort << "\"\n"
         << "[meta]\n  dir = \"" << m_folder << "/meta\"\n"
         << "[data]\n  dir = \"" << m_folder << "/data\"\n  wal-dir = \"" << m_folder
         << "/wal\"\n  query-log-enabled = false\n"
         << "[retention]\n  enabled = false\n"
         << "[shard-precreation]\n  enabled = false\n"
         << "[monitor]\n  store-enabled = false\n"
         << "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" << m_port
         << "\"\n  log-enabled = false\n"
         << "[subscriber]\n  enabled = false\n"
         << "[continuous_queries]\n  enabled = false\n";
}

bool InfluxServer::start() {
    return m_process.start({"/usr/bin/influxd", "run", "-config", m_folder + "/influxdb.conf"},
                           m_folder + "/influxd.log") &&
           waitForPort(m_port, std::chrono::seconds(20)) &&
           pollUntil([this] { return query("SHOW DATABASES").has_value(); },
                     std::chrono::seconds(10));
}

std::optional<std::string> InfluxServer::query(const std::string& statement,
                                               const std::string& database) const {
    HttpConnection connection("127.0.0.1", m_port);
    std::string target = "/query?q=" + urlEncoded(statement);
    if (!database.empty()) target += "&db=" + urlEncoded(database);
    std::string error;
    const std::stop_source never;
    const auto response =
        connection.post(target, {}, {}, never.get_token(),
                        std::chrono::steady_clock::now() + std::chrono::seconds(10), error);
    if (!response || response->status != 200) return std::nullopt;
    return response->body;
}

long InfluxServer::count(const std::string& statement, const std::string& database) const {
    const auto answer = query(statement, database);
    if (!answer || answer->find("\"error\"") != std::string::npos) return -1;
    // {"results":[{"statement_id":0,"series":[{..."values":[["1970-01-01T00:00:00Z",42]]}]}]}
    const std::size_t values = answer->find("\"values\":[[\"");
    if (values == std::string::npos) return 0;
    const std::size_t comma = answer->find("\",", values + 12);
    if (comma == std::string::npos) return -1;
    return std::stol(answer->substr(comma + 2));
}
