/*
 * Wires one meter's decode chain and feeds it input. Serial bytes and HID reports pass through the
 * frame assembler to the decoder, which reports back to this session as its DecoderSink. The
 * session logs each reading and then passes every effect on to the display. A row budget stops
 * input once the log holds enough rows.
 */
#include "session/meter_session.h"

#include <algorithm>
#include <limits>

// Members are built in their declaration order, not in the order of this list. That order makes
// the log table and pager exist before the log that uses them, and the decoder before the frame
// assembler that feeds it.
MeterSession::MeterSession(ChartSurface& chart, const Clock& clock, const LocaleInfo& locale,
                           DecoderSink* display, const SessionSettings& settings)
    : m_display(display),
      m_logReadings(settings.logReadings),
      m_profile(buildModelProfile(settings.modelFlags)),
      m_Pager(chart, settings.pointsPerPage),
      m_limits(locale),
      m_log(m_cds1, m_Pager, clock, locale),
      m_decoder(m_profile, m_limits, *this),
      m_frames(&m_decoder) {}

MeterSession::~MeterSession() = default;

void MeterSession::receiveSerial(const std::uint8_t* data, std::size_t size) {
    // Input that arrives after the budget is used up is dropped, and the after-input handler is
    // not called.
    if (full()) return;
    if (!m_rowBudget) {
        feedSerial(data, size);
    } else {
        // A row can be logged only at a carriage return: feed up to each one and look.
        const std::uint8_t* const end = data + size;
        while (data != end && !full()) {
            // Each piece ends just after a carriage return, so full() is checked after every row
            // that may have been logged. Example: if "A\r" meets the budget, the rest of "A\rB\r"
            // is dropped.
            const std::uint8_t* cr = std::find(data, end, std::uint8_t{0x0D});
            const std::uint8_t* const next = cr == end ? end : cr + 1;
            feedSerial(data, static_cast<std::size_t>(next - data));
            data = next;
        }
    }
    afterInput();
}

bool MeterSession::full() const {
    return m_rowBudget && m_cds1.rowCount() >= *m_rowBudget;
}

void MeterSession::feedSerial(const std::uint8_t* data, std::size_t size) {
    // The handlers take a signed 32-bit count.
    constexpr std::size_t kMaxBatch = std::numeric_limits<std::int32_t>::max();
    while (size > 0) {
        const std::size_t n = size < kMaxBatch ? size : kMaxBatch;
        m_frames.receiveSerial(m_profile.SerialHandler, data, static_cast<std::int32_t>(n));
        data += n;
        size -= n;
    }
}

void MeterSession::receiveHidReport(std::uint8_t reportId, const std::uint8_t* data,
                                    std::uint16_t size) {
    if (full()) return;
    m_frames.receiveHid(m_profile.UsbHandler, reportId, data, size);
    afterInput();
}

bool MeterSession::ConTimerTick() {
    return m_decoder.ConTimerTick();
}

void MeterSession::Timer3Timer() {
    m_log.Timer3Timer();
}

void MeterSession::restartSeries() {
    if (m_display) m_display->restartSeries();
}

void MeterSession::setLeftAxisRange(double minimum, double maximum) {
    if (m_display) m_display->setLeftAxisRange(minimum, maximum);
}

// With logging off, readings reach only the display. restartSeries and setLeftAxisRange never
// reach the log either way.
void MeterSession::ReadingDecoded(const TMeterReading& reading, double leftAxisMaximum) {
    if (m_logReadings) m_log.ReadingDecoded(reading, leftAxisMaximum);
    if (m_display) m_display->ReadingDecoded(reading, leftAxisMaximum);
}
