#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "sim/realistic_meter.h"
#include "sim/sim_scenario.h"

namespace {

struct Reading {
    const SimStep* step;
    SimExpectation want;
};

std::vector<Reading> round(std::uint64_t seed, int rounds = 1) {
    MeterSimulator meter(seed, SimScenario::Realistic);
    std::vector<Reading> readings;
    for (int i = 0; i < rounds * RealisticMeter::kPacketsPerRound; ++i) {
        const SimPacket packet = meter.next();
        readings.push_back({packet.step, expectationFor(packet)});
    }
    return readings;
}

std::string functionOf(const Reading& r) {
    return std::string(r.want.function) + " " + std::string(r.want.unit);
}

TEST(RealisticMeter, HoldsEachFunctionForMinutesAndStartsOverAfterTheLast) {
    const std::vector<Reading> readings = round(3, 2);
    std::vector<std::string> functions;
    for (int block = 0; block < 2 * RealisticMeter::kFunctions; ++block) {
        const auto first = readings.begin() + block * RealisticMeter::kPacketsPerFunction;
        const std::string_view function = first->want.function;
        for (auto r = first; r != first + RealisticMeter::kPacketsPerFunction; ++r)
            ASSERT_EQ(r->want.function, function) << "packet " << (r - readings.begin());
        functions.push_back(functionOf(*first));
    }
    EXPECT_EQ(std::vector<std::string>(functions.begin(), functions.begin() + 6),
              (std::vector<std::string>{"DC V", "AC V", "OHM k*", "Freq Hz", "TMP #", "DC mA"}));
    EXPECT_EQ(std::vector<std::string>(functions.begin() + 6, functions.end()),
              std::vector<std::string>(functions.begin(), functions.begin() + 6));
}

// A value drifts: from one reading to the next it moves by noise, not by jumps, and the meter
// changes range only where the value crosses a range's end, without flipping back.
TEST(RealisticMeter, DriftsSlowlyAndChangesRangeRarely) {
    const std::vector<Reading> readings = round(5);
    int rangeChanges = 0;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const Reading& a = readings[i - 1];
        const Reading& b = readings[i];
        if (i % RealisticMeter::kPacketsPerFunction == 0) continue;  // a new function
        if (a.want.numericKind == NumericKind::Overload ||
            b.want.numericKind == NumericKind::Overload)
            continue;
        if (a.step != b.step) ++rangeChanges;
        // One displayed digit is the resolution of a reading.
        const double digit = std::fabs(b.want.numeric / b.want.count);
        EXPECT_LE(std::fabs(b.want.numeric - a.want.numeric),
                  std::max(0.01 * std::fabs(a.want.numeric), 2 * digit))
            << "packet " << i << ": " << a.want.value << " then " << b.want.value;
    }
    EXPECT_EQ(rangeChanges, 1);  // the battery on charge goes past 6 V once
}

// With the window's default limits only an overload is judged Fail: the leads open once a round,
// for a few readings in a row.
TEST(RealisticMeter, OpensTheLeadsOnceARound) {
    const std::vector<Reading> readings = round(7);
    std::vector<std::size_t> overloads;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].want.numericKind == NumericKind::Overload) overloads.push_back(i);
    }
    ASSERT_GE(overloads.size(), 3u);
    ASSERT_LE(overloads.size(), 10u);
    EXPECT_EQ(overloads.back() - overloads.front() + 1, overloads.size());  // one excursion
    EXPECT_EQ(readings[overloads.front()].want.function, "OHM");
    EXPECT_EQ(readings[overloads.back() + 1].want.unit, readings[overloads.front() - 1].want.unit);
}

TEST(RealisticMeter, SameSeedSameReadingsOtherSeedOtherNoise) {
    const std::vector<Reading> a = round(11), b = round(11), c = round(12);
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].want.value, b[i].want.value) << i;
        differs = differs || a[i].want.value != c[i].want.value;
    }
    EXPECT_TRUE(differs);
}

}  // namespace
