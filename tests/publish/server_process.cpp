/*
 * Helpers for tests that run external programs: picking a free loopback port, polling a condition,
 * waiting for a port, and ChildProcess. ChildProcess spawns a program with posix_spawn, sends its
 * stdout and stderr to a log file, optionally feeds stdin through a pipe, and reaps it. m_pid > 0
 * marks a running child. reap() resets m_pid to -1 once waitpid reports the exit, so stop() or
 * kill() after that return -1.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // A port of 0 asks the kernel to choose one on bind.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is free again once closed, so another process may take it before the broker binds
    // it.
    return ntohs(address.sin_port);
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // done is asked one last time at the deadline, so a condition that became true during the
        // final sleep still counts. With a timeout of 0, done runs twice.
        if (std::chrono::steady_clock::now() >= until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool waitForPort(int port, std::chrono::milliseconds timeout) {
    return pollUntil(
        [port] {
            // Each attempt uses a fresh socket, which is closed whether or not connect succeeded.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopback(port);
            const bool ok =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return ok;
        },
        timeout);
}

ChildProcess::~ChildProcess() {
    // Kill and reap, so a test that forgot stop() leaves no running child or zombie.
    if (m_pid > 0) kill();
    if (m_input >= 0) ::close(m_input);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logFile,
                         bool withInput, const std::vector<std::string>& environment) {
    int fds[2] = {-1, -1};
    // Both pipe ends are close-on-exec, so other children don't inherit them. The dup2 onto fd 0
    // gives the child a copy without that flag.
    if (withInput && ::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // Append mode keeps earlier output when the same log file is reused across restarts.
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // stderr shares the log file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn takes non-const char*, so argv is copied into strings that stay alive until the
    // call.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    // The extra entries come before the inherited environment in the child's list.
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // On spawn failure m_pid is -1, and start() returns false.
    if (::posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (withInput) {
        ::close(fds[0]);
        m_input = fds[1];
    }
    return m_pid > 0;
}

bool ChildProcess::feed(const std::string& bytes) const {
    // True only when one write call took every byte.
    return ::write(m_input, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ChildProcess::closeInput() {
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
}

int ChildProcess::reap(int options) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, options);
    // With WNOHANG a still-running child returns 0 here. That yields -1, and m_pid is kept for a
    // later try.
    if (done != m_pid) return -1;
    m_pid = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal reports 128 plus the signal, e.g. SIGTERM (15) gives 143.
    return 128 + WTERMSIG(status);
}

int ChildProcess::stop() {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGTERM);
    return reap(0);
}

int ChildProcess::kill() {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGKILL);
    return reap(0);
}

int ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return -1;
    int status = -1;
    // status stays -1 if the child has not ended when the timeout passes.
    pollUntil([this, &status] { return (status = reap(WNOHANG)) != -1; }, timeout);
    return status;
}
