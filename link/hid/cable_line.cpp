/*
 * Simulates the meter's serial bytes and packs them into timed HID input reports. startPacketsUpTo
 * asks MeterSimulator for each packet whose first byte arrives by a given time and queues every
 * byte with its arrival time in m_arrived; next() does this up to the report's due time, drops the
 * bytes marked lost, and takes at most kHidMaxPayload bytes. skipTo advances the report counter
 * and sets m_lost, the cut-off for the dropped bytes.
 */
#include "link/hid/cable_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

CableLine::CableLine(std::uint64_t seed, double packetsPerSecond, int baud, SimScenario scenario)
    : m_simulator(seed, scenario),
      m_period(static_cast<std::int64_t>(std::llround(1e9 / packetsPerSecond))),
      m_byteNs(1e9 * kBitsPerByte / baud) {}

void CableLine::startPacketsUpTo(std::chrono::nanoseconds time) {
    using std::chrono::nanoseconds;
    for (;;) {
        // A packet starts at its slot, or later when the previous one is still on the line.
        const nanoseconds start = std::max(m_nextPacket, m_lineFree);
        const nanoseconds firstByte{static_cast<std::int64_t>(std::llround(m_byteNs)) +
                                    start.count()};
        if (firstByte > time) return;
        const SimPacket packet = m_simulator.next();
        for (std::size_t j = 0; j < packet.bytes.size(); ++j) {
            const auto arrival =
                start + nanoseconds(std::llround(m_byteNs * static_cast<double>(j + 1)));
            m_arrived.emplace_back(arrival, packet.bytes[j]);
        }
        m_lineFree = m_arrived.back().first;
        // The next slot is period × packets made, so a late start does not push back every
        // following packet.
        m_nextPacket = m_period * static_cast<std::int64_t>(m_simulator.packetsMade());
    }
}

HidInputReport CableLine::next() {
    const std::chrono::nanoseconds due = nextDue();
    ++m_nextReport;
    startPacketsUpTo(due);
    while (!m_arrived.empty() && m_arrived.front().first <= m_lost)
        m_arrived.pop_front();
    std::vector<std::uint8_t> payload;
    while (!m_arrived.empty() && m_arrived.front().first <= due &&
           payload.size() < kHidMaxPayload) {
        payload.push_back(m_arrived.front().second);
        m_arrived.pop_front();
    }
    return hidInputReport(payload);
}

void CableLine::skipTo(std::chrono::nanoseconds time) {
    // Rounds up: time 25 ms gives first = 3 (due at 30 ms) and m_lost = 20 ms, so bytes arriving
    // by 20 ms are dropped and report 3 carries those of (20, 30].
    const std::int64_t first =
        (time.count() + kReportInterval.count() - 1) / kReportInterval.count();
    if (first <= m_nextReport) return;
    m_nextReport = first;
    m_lost = kReportInterval * (first - 1);
}
