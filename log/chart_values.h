#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

/// The values of the chart's points, held in about 2.3 bytes each instead of a double. A
/// reading's value is the meter's count times 1, 0.1, 0.01 or 0.001 (the range's scale): such a
/// value is kept as its count and the scale's number, and read back as the same double, bit
/// for bit. Any other value (a placeholder's NaN, -0, a count beyond 16 bits) is kept whole on
/// the side.
class ChartValues {
public:
    std::size_t size() const { return m_counts.size(); }
    bool empty() const { return m_counts.empty(); }

    double operator[](std::size_t index) const;
    void push_back(double value);
    void set(std::size_t index, double value);
    /// Keeps the first `count` values.
    void truncate(std::size_t count);
    void clear() { truncate(0); }

private:
    struct Code {
        std::int16_t count;
        std::uint8_t scale;  // 0..3; or kWhole: the value is in m_whole
    };
    static constexpr std::uint8_t kWhole = 4;
    static Code encode(double value);
    void store(std::size_t index, double value);

    std::vector<std::int16_t> m_counts;
    std::vector<std::uint8_t> m_scales;  // 2 bits per value, four values a byte
    std::unordered_map<std::size_t, double> m_whole;
};
