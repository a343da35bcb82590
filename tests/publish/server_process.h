#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

/// A port on 127.0.0.1 that was free a moment ago (bound to port 0 and let go).
int freeLoopbackPort();

/// True once something accepts connections on 127.0.0.1:port, polling up to `timeout`.
bool waitForPort(int port, std::chrono::milliseconds timeout);

/// Polls `done` (every 10 ms) until it is true or the timeout passes; its last answer.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

/// A program started by a test, its output into `logFile`, ended by its PID: SIGTERM and a wait
/// by stop(), SIGKILL by kill(); the destructor kills it when still running.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// argv[0] is the program's path. `environment` adds NAME=VALUE entries to the test's.
    /// With `withInput` the child's standard input is a pipe that feed() writes and
    /// closeInput() ends; without, it is /dev/null.
    bool start(const std::vector<std::string>& argv, const std::string& logFile,
               bool withInput = false, const std::vector<std::string>& environment = {});
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool feed(const std::string& bytes) const;
    void closeInput();
    /// SIGTERM and waits; the exit status (or 128 + the signal).
    int stop();
    /// SIGKILL and waits.
    int kill();
    /// Waits up to `timeout` for the child to end by itself; its status, or -1 when it did not.
    int waitForExit(std::chrono::milliseconds timeout);

private:
    int reap(int options);
    pid_t m_pid = -1;
    int m_input = -1;
};
