#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "log/chart_values.h"

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the range table gives for a count on a range: the count times the range's scale.
double reading(int count, long double scale) {
    return static_cast<double>(static_cast<long double>(count) * scale);
}

std::vector<double> samples() {
    std::vector<double> values;
    for (const int count : {-9999, -5999, -1, 0, 1, 7, 599, 1234, 5999, 6001, 9999, 32767})
        for (const long double scale : {1.0L, 0.1L, 0.01L, 0.001L})
            values.push_back(reading(count, scale));
    // Values no reading has: kept whole.
    for (const double v :
         {std::numeric_limits<double>::quiet_NaN(), -0.0, std::numeric_limits<double>::infinity(),
          1e300, 0.12345, 40000.0, -32768.0, 1.0 / 3.0, 5e-324})
        values.push_back(v);
    return values;
}

TEST(ChartValues, GivesBackEveryValueBitForBit) {
    ChartValues values;
    const std::vector<double> want = samples();
    for (const double v : want)
        values.push_back(v);
    ASSERT_EQ(values.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(sameBits(values[i], want[i])) << i << ": " << want[i] << " read " << values[i];
}

TEST(ChartValues, OverwritingAndTruncatingKeepTheOthers) {
    ChartValues values;
    const std::vector<double> want = samples();
    for (const double v : want)
        values.push_back(v);
    // Every value overwritten by a neighbour of another kind (whole <-> counted), then back.
    for (std::size_t i = 0; i < want.size(); ++i)
        values.set(i, want[want.size() - 1 - i]);
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(sameBits(values[i], want[want.size() - 1 - i])) << i;

    values.truncate(3);
    ASSERT_EQ(values.size(), 3u);
    // Places that held whole values before the cut hold what is pushed now.
    for (std::size_t i = 3; i < want.size(); ++i)
        values.push_back(reading(static_cast<int>(i), 0.01L));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(sameBits(values[i], want[want.size() - 1 - i])) << i;
    for (std::size_t i = 3; i < want.size(); ++i)
        EXPECT_TRUE(sameBits(values[i], reading(static_cast<int>(i), 0.01L))) << i;

    values.clear();
    EXPECT_TRUE(values.empty());
    values.push_back(5.99);
    EXPECT_EQ(values[0], 5.99);
}

}  // namespace
