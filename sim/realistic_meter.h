#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/sim_packet.h"
#include "sim/sim_random.h"

struct SimStep;

/// One reading of the simulated meter: the function and range it is on, and its display.
struct SimReading {
    const SimStep* step = nullptr;
    MeterDisplay display;
};

/// The simulated meter as it is used on a bench: a few minutes on each function (a 6 V battery
/// on charge, the mains, a warming resistor, the mains frequency, the room's temperature, a
/// circuit's current draw), values that drift slowly with a little noise, auto-ranging when a
/// value crosses a range's end, and once per round the resistor's leads open for a few
/// readings (an overload, judged Fail). Starts over after the last function.
class RealisticMeter {
public:
    /// Three minutes of readings at the meter's 2.5 packets a second.
    static constexpr int kPacketsPerFunction = 450;
    static constexpr int kFunctions = 6;
    /// After a round through every function the meter starts over.
    static constexpr int kPacketsPerRound = kFunctions * kPacketsPerFunction;

    explicit RealisticMeter(std::uint64_t seed);

    SimReading next();

private:
    struct Ranges {
        std::array<const SimStep*, 3> steps{};  ///< smallest first
        int count = 0;
        const SimStep* open = nullptr;  ///< what the meter shows with its leads open
    };

    std::vector<Ranges> m_functions;
    SimRandom m_random;
    std::uint64_t m_packet = 0;
    int m_range = -1;       // index into the function's ranges; -1 picks afresh
    double m_wander = 0.0;  // the slow drift, in units of the function's swing
};
