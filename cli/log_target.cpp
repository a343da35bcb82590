/*
 * Ties a MeterSession to a capture's row budget, runs the writer after each input batch, and calls
 * the full callback once when the budget is reached.
 */
#include "cli/log_target.h"

#include "session/meter_session.h"

LogTarget::LogTarget(MeterSession& session, std::optional<std::size_t> count) : m_session(session) {
    m_session.setRowBudget(count);
    m_session.setAfterInput([this] { afterInput(); });
}

LogTarget::~LogTarget() {
    // Unhooks the callback so the session never calls into a destroyed target.
    m_session.setAfterInput({});
}

bool LogTarget::full() const {
    return m_session.full();
}

bool LogTarget::receiveSerial(const std::uint8_t* data, std::size_t size) {
    if (full()) return false;
    m_session.receiveSerial(data, size);
    return !full();
}

void LogTarget::afterInput() {
    wake();
    if (full() && !m_toldFull) {
        m_toldFull = true;
        if (m_onFull) m_onFull();
    }
}
