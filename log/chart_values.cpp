#include "log/chart_values.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The scales as the range table multiplies with them, so that count x scale gives back the
// very double it gave.
constexpr std::array<long double, 4> kScales = {1.0L, 0.1L, 0.01L, 0.001L};
constexpr std::array<long double, 4> kInverse = {1.0L, 10.0L, 100.0L, 1000.0L};
constexpr std::int16_t kWholeCount = std::numeric_limits<std::int16_t>::min();

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

ChartValues::Code ChartValues::encode(double value) {
    if (std::isfinite(value)) {
        for (std::uint8_t scale = 0; scale < kScales.size(); ++scale) {
            const long double rounded =
                std::round(static_cast<long double>(value) * kInverse[scale]);
            if (rounded <= kWholeCount || rounded > std::numeric_limits<std::int16_t>::max()) break;
            // Checked as it will be read back: a -0 comes back as +0, so it is kept whole.
            const auto count = static_cast<std::int16_t>(rounded);
            if (sameBits(static_cast<double>(count * kScales[scale]), value)) return {count, scale};
        }
    }
    return {kWholeCount, kWhole};
}

double ChartValues::operator[](std::size_t index) const {
    const std::int16_t count = m_counts[index];
    if (count == kWholeCount) return m_whole.at(index);
    const unsigned scale = (m_scales[index / 4] >> (2 * (index % 4))) & 3u;
    return static_cast<double>(count * kScales[scale]);
}

void ChartValues::push_back(double value) {
    m_counts.push_back(0);
    if (m_scales.size() * 4 < m_counts.size()) m_scales.push_back(0);
    store(m_counts.size() - 1, value);
}

void ChartValues::set(std::size_t index, double value) {
    store(index, value);
}

void ChartValues::store(std::size_t index, double value) {
    const Code code = encode(value);
    m_counts[index] = code.count;
    const unsigned shift = 2 * (index % 4);
    std::uint8_t& bits = m_scales[index / 4];
    bits = static_cast<std::uint8_t>((bits & ~(3u << shift)) | ((code.scale & 3u) << shift));
    if (code.scale == kWhole) {
        m_whole[index] = value;
    } else if (!m_whole.empty()) {
        m_whole.erase(index);
    }
}

void ChartValues::truncate(std::size_t count) {
    if (count >= m_counts.size()) return;
    m_counts.resize(count);
    m_scales.resize((count + 3) / 4);
    std::erase_if(m_whole, [count](const auto& entry) { return entry.first >= count; });
    if (count == 0) {
        // A cleared chart gives its memory back: it may have held a long run.
        m_counts.shrink_to_fit();
        m_scales.shrink_to_fit();
    }
}
