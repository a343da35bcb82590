#include "sim/realistic_meter.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "sim/sim_scenario.h"

namespace {

/// One function of the bench session. Values are in the unit without prefix (V, ohm, Hz, degree
/// C, A); the ranges are steps of the coverage walk, smallest first.
struct Function {
    std::array<std::string_view, 3> ranges;
    double first;           ///< the trend's value at the start ...
    double last;            ///< ... and at the end
    double swing;           ///< size of the slow wander around the trend
    double noise;           ///< reading-to-reading noise (one standard deviation)
    std::int32_t maxCount;  ///< the largest count a range shows before the next one takes over
    int openFrom = -1;      ///< packets [openFrom, openTo) of the function read open leads
    int openTo = -1;
    std::string_view openStep = {};
};

// clang-format off
constexpr std::array kBench = {
    // A 6 V lead-acid battery on charge: it crosses 6 V half-way and the meter goes up a range.
    Function{{"DC 6 V", "DC 60 V"}, 5.86, 6.14, 0.004, 0.0012, 5999},
    Function{{"AC 6 V", "AC 60 V", "AC 600 V"}, 229.4, 230.6, 0.6, 0.15, 5999},
    // A 4.7 kohm resistor warming up; its leads slip off for a few readings.
    Function{{"Ohm 600", "Ohm 6 k", "Ohm 60 k"}, 4702.0, 4716.0, 1.5, 0.4, 5999, 260, 266,
             "Ohm open circuit"},
    Function{{"Frequency 10 Hz", "Frequency 100 Hz", "Frequency 1 kHz"}, 49.98, 50.02, 0.02,
             0.004, 9999},
    Function{{"Temperature C"}, 22.4, 25.1, 0.3, 0.25, 9999},
    Function{{"DC 60 mA", "DC 600 mA"}, 0.01830, 0.01880, 0.00015, 0.00002, 5999},
};
// clang-format on
static_assert(kBench.size() == RealisticMeter::kFunctions);

const SimStep& stepNamed(std::string_view name) {
    for (const SimStep& step : simScenario()) {
        if (step.name == name) return step;
    }
    throw std::logic_error("the simulated meter has no step of that name");
}

double prefixScale(const AnnunciatorSet& flags) {
    const auto has = [&flags](Annunciator a) { return flags.test(static_cast<std::size_t>(a)); };
    if (has(Annunciator::Nano)) return 1e-9;
    if (has(Annunciator::Micro)) return 1e-6;
    if (has(Annunciator::Milli)) return 1e-3;
    if (has(Annunciator::Kilo)) return 1e3;
    if (has(Annunciator::Mega)) return 1e6;
    return 1.0;
}

/// The count a range shows for a value (the digits without the point).
double countOn(const SimStep& step, double value) {
    const int decimals = step.point > 0 ? 4 - step.point : 0;
    return std::round(value / prefixScale(step.flags) * std::pow(10.0, decimals));
}

/// A normal deviate from four uniform ones: smooth enough for noise, the same everywhere.
double gaussian(SimRandom& random) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += random.unit();
    return (sum - 2.0) * std::sqrt(3.0);
}

}  // namespace

RealisticMeter::RealisticMeter(std::uint64_t seed) : m_random(seed) {
    for (const Function& function : kBench) {
        Ranges ranges;
        for (std::string_view name : function.ranges) {
            if (!name.empty()) ranges.steps[std::size_t(ranges.count++)] = &stepNamed(name);
        }
        if (!function.openStep.empty()) ranges.open = &stepNamed(function.openStep);
        m_functions.push_back(ranges);
    }
}

SimReading RealisticMeter::next() {
    const std::uint64_t index = m_packet / kPacketsPerFunction;
    const int inFunction = static_cast<int>(m_packet % kPacketsPerFunction);
    ++m_packet;
    const Function& function = kBench[index % kBench.size()];
    const Ranges& ranges = m_functions[index % kBench.size()];
    if (inFunction == 0) {
        m_range = -1;
        m_wander = 0.0;
    }

    SimReading reading;
    if (inFunction >= function.openFrom && inFunction < function.openTo) {
        reading.step = ranges.open;
        reading.display.flags = reading.step->flags;
        reading.display.point = reading.step->point;
        reading.display.overload = true;
        m_range = -1;  // the meter ranges down again once the leads touch
        return reading;
    }

    // The wander follows a damped random walk, so it drifts for minutes rather than jumping.
    m_wander = 0.98 * m_wander + 0.2 * gaussian(m_random);
    const double t = double(inFunction) / double(kPacketsPerFunction - 1);
    const double value = function.first + (function.last - function.first) * t +
                         function.swing * m_wander + function.noise * gaussian(m_random);

    // Auto-ranging: up as soon as the count no longer fits, down only well inside the lower
    // range, so a value near a range's end does not flip back and forth.
    const auto fits = [&](int range, double margin) {
        return std::abs(countOn(*ranges.steps[std::size_t(range)], value)) <=
               function.maxCount * margin;
    };
    if (m_range < 0) m_range = 0;
    while (m_range + 1 < ranges.count && !fits(m_range, 1.0))
        ++m_range;
    while (m_range > 0 && fits(m_range - 1, 0.9))
        --m_range;

    reading.step = ranges.steps[std::size_t(m_range)];
    const double count = countOn(*reading.step, value);
    reading.display.flags = reading.step->flags;
    reading.display.point = reading.step->point;
    reading.display.negative = count < 0;
    reading.display.count = static_cast<std::int32_t>(std::min(std::abs(count), 9999.0));
    return reading;
}
