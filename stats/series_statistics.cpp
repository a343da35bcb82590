/*
 * Accumulates one series row by row in constant time: it counts rows, overloads and verdicts, and
 * keeps min, max, first, last and Welford running sums. The standard deviation, the least-squares
 * slope over time and the yield are read from these sums on demand.
 */
#include "stats/series_statistics.h"

#include <cmath>

void SeriesStatistics::add(std::optional<double> value, bool overload, int judge,
                           std::optional<std::int64_t> utcMs) {
    ++rows;
    if (overload) ++overloads;
    if (judge > 0) ++pass;
    if (judge < 0) ++fail;
    if (!value) return;
    const double x = *value;
    ++count;
    if (count == 1) {
        min = max = first = x;
    } else {
        if (x < min) min = x;
        if (x > max) max = x;
    }
    last = x;
    // Welford update: delta uses the old mean, the product the new one; values 2 then 4 give mean
    // 3 and m_m2 2, so standardDeviation() is sqrt(2 / 1).
    const double delta = x - mean;
    mean += delta / static_cast<double>(count);
    m_m2 += delta * (x - mean);
    if (!utcMs) return;
    if (m_timed == 0) m_t0 = *utcMs;
    ++m_timed;
    constexpr double kMinutesPerMs = 1.0 / 60000.0;
    // Dates 0 and 60000 ms after the first dated value become 0 and 1 min; with values 2 and 4 the
    // co-moments end at m_ctv 1 and m_ctt 0.5, a slope of 2 per minute.
    const double t = static_cast<double>(*utcMs - m_t0) * kMinutesPerMs;
    // One division for both means.
    const double share = 1.0 / static_cast<double>(m_timed);
    const double dt = t - m_tMean;
    m_tMean += dt * share;
    m_vMean += (x - m_vMean) * share;
    m_ctv += dt * (x - m_vMean);
    m_ctt += dt * (t - m_tMean);
}

double SeriesStatistics::standardDeviation() const {
    if (count < 2) return 0.0;
    return std::sqrt(m_m2 / static_cast<double>(count - 1));
}

std::optional<double> SeriesStatistics::slopePerMinute() const {
    if (m_timed < 2 || m_ctt <= 0.0) return std::nullopt;
    return m_ctv / m_ctt;
}

std::optional<double> SeriesStatistics::yieldPercent() const {
    const std::size_t judged = pass + fail;
    if (judged == 0) return std::nullopt;
    return 100.0 * static_cast<double>(pass) / static_cast<double>(judged);
}
