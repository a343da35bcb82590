#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class MeterSession;

/// The output side of `vxm90-cli log`: the session that applies the window's log rules to what
/// a capture source brings, and the end of --count. Sources feed the session (standard input
/// through receiveSerial, a link directly); the rows appear in session().cds1() as they are
/// logged, where the writer (setWriter) finds them after each batch and at each wake-up.
class LogTarget {
public:
    /// count: the capture wants this many rows (nullopt: no limit). session: not owned; this
    /// follows its input until destroyed.
    LogTarget(MeterSession& session, std::optional<std::size_t> count);
    ~LogTarget();
    LogTarget(const LogTarget&) = delete;
    LogTarget& operator=(const LogTarget&) = delete;

    /// Serial bytes of standard input, in batches of any size. False once full.
    bool receiveSerial(const std::uint8_t* data, std::size_t size);
    /// The count is reached.
    bool full() const;
    /// What writes the rows out; called after every batch of input and by wake().
    void setWriter(std::function<void()> writer) { m_writer = std::move(writer); }
    /// Called once, after the batch that logged the last row wanted.
    void setOnFull(std::function<void()> onFull) { m_onFull = std::move(onFull); }
    /// The capture's regular wake-up (every kWakeMs), also while no input arrives.
    void wake() {
        if (m_writer) m_writer();
    }
    static constexpr int kWakeMs = 250;

    MeterSession& session() { return m_session; }

private:
    void afterInput();

    MeterSession& m_session;
    std::function<void()> m_writer;
    std::function<void()> m_onFull;
    bool m_toldFull = false;
};
