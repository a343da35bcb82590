#pragma once

#include <cstdint>

/// The simulated meter's random numbers: splitmix64, so that a seed gives the same sequence on
/// every platform (the standard distributions differ between libraries).
class SimRandom {
public:
    explicit SimRandom(std::uint64_t seed) : m_state(seed) {}

    /// Uniform in [low, high].
    std::int32_t between(std::int32_t low, std::int32_t high) {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int32_t>(nextBits() % span);
    }

    /// Uniform in [0, 1).
    double unit() { return double(nextBits() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t nextBits() {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state;
};
