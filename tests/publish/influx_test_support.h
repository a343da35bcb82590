#pragma once

#include <optional>
#include <string>

#include "server_process.h"

/// A real InfluxDB 1.x (influxd) on 127.0.0.1 at random ports, with its configuration, its
/// data and its metadata in `folder`; reporting, monitoring and every service that could reach
/// the network are off.
class InfluxServer {
public:
    explicit InfluxServer(std::string folder);
    bool start();
    int stop() { return m_process.stop(); }
    int port() const { return m_port; }
    pid_t pid() const { return m_process.pid(); }
    std::string url(const std::string& database) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + database;
    }
    /// Runs an InfluxQL statement (on `database` when given); the JSON answer, or std::nullopt.
    std::optional<std::string> query(const std::string& statement,
                                     const std::string& database = {}) const;
    /// The count of a "SELECT count(...)" statement; 0 when there is no series yet, -1 when the
    /// server did not answer.
    long count(const std::string& statement, const std::string& database) const;

private:
    std::string m_folder;
    int m_port = -1;
    int m_rpcPort = -1;
    ChildProcess m_process;
};
