/*
 * Checks SeriesStatistics against hand-worked answers: each Point goes to add as value, overload
 * flag, verdict and optional UTC milliseconds, and the results are compared field by field,
 * skipping min to last when no value was counted. In the cases a verdict of 1 counts as pass, -1
 * as fail and 0 as neither; the slope is per minute and the yield covers judged rows. Two more
 * tests check that the mean and deviation keep their precision over ten million equal values and
 * near 1e9.
 */
#include "stats/series_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// With the defaults a bare value is an unjudged, undated reading.
struct Point {
    Point(std::optional<double> v, bool o = false, int j = 0,
          std::optional<std::int64_t> t = std::nullopt)
        : value(v), overload(o), judge(j), utcMs(t) {}
    std::optional<double> value;
    bool overload;
    int judge;
    std::optional<std::int64_t> utcMs;
};

struct Expected {
    std::size_t rows, count, overloads, pass, fail;
    double min, max, mean, sd, first, last;
    std::optional<double> slope;
    std::optional<double> yield;
};

struct SeriesCase {
    const char* name;
    std::vector<Point> points;
    Expected expected;
};

constexpr std::int64_t kMinute = 60000;

// Two-pass sample deviation with divisor n - 1; it needs at least two values.
double sampleSd(std::initializer_list<double> values) {
    double mean = 0.0;
    for (const double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0.0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

class SeriesKnownAnswers : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SeriesKnownAnswers, Match) {
    const SeriesCase& c = GetParam();
    SeriesStatistics s;
    for (const Point& p : c.points)
        s.add(p.value, p.overload, p.judge, p.utcMs);
    const Expected& e = c.expected;
    EXPECT_EQ(s.rows, e.rows);
    EXPECT_EQ(s.count, e.count);
    EXPECT_EQ(s.overloads, e.overloads);
    EXPECT_EQ(s.pass, e.pass);
    EXPECT_EQ(s.fail, e.fail);
    if (e.count > 0) {
        EXPECT_DOUBLE_EQ(s.min, e.min);
        EXPECT_DOUBLE_EQ(s.max, e.max);
        EXPECT_DOUBLE_EQ(s.mean, e.mean);
        EXPECT_NEAR(s.standardDeviation(), e.sd, 1e-12);
        EXPECT_DOUBLE_EQ(s.first, e.first);
        EXPECT_DOUBLE_EQ(s.last, e.last);
    }
    // Slope and yield must be absent exactly when expected, checked before their values are read.
    ASSERT_EQ(s.slopePerMinute().has_value(), e.slope.has_value());
    if (e.slope) {
        EXPECT_NEAR(*s.slopePerMinute(), *e.slope, 1e-9);
    }
    ASSERT_EQ(s.yieldPercent().has_value(), e.yield.has_value());
    if (e.yield) {
        EXPECT_DOUBLE_EQ(*s.yieldPercent(), *e.yield);
    }
}

// Worked numbers: the rising slope's verdicts pass 2 of 3, yield 200 / 3 percent. The two
// overloads judged Fail make 2 of 4, yield 50, while the deviation uses only 1 and 3, which is
// sqrt 2. Verdicts of 0 leave the yield absent. 10 at 0 and 8 at two minutes give -1 per minute,
// while the undated 100 enters only the mean, 118 / 3.
INSTANTIATE_TEST_SUITE_P(
    SeriesStatistics, SeriesKnownAnswers,
    ::testing::Values(
        SeriesCase{"Empty", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt}},
        SeriesCase{"Constant",
                   {{5.01, false, 1, 0}, {5.01, false, 1, kMinute}, {5.01, false, 1, 2 * kMinute}},
                   {3, 3, 0, 3, 0, 5.01, 5.01, 5.01, 0, 5.01, 5.01, 0.0, 100.0}},
        // 2, 4, 4, 4, 5, 5, 7, 9: mean 5, sample variance 32 / 7.
        SeriesCase{
            "TextbookDeviation",
            {{2.0}, {4.0}, {4.0}, {4.0}, {5.0}, {5.0}, {7.0}, {9.0}},
            {8, 8, 0, 0, 0, 2, 9, 5, std::sqrt(32.0 / 7.0), 2, 9, std::nullopt, std::nullopt}},
        // One volt a minute, sampled every 30 s.
        SeriesCase{"RisingSlope",
                   {{1.0, false, 1, 0}, {1.5, false, -1, 30000}, {2.0, false, 1, kMinute}},
                   {3, 3, 0, 2, 1, 1, 2, 1.5, 0.5, 1, 2, 1.0, 200.0 / 3.0}},
        // An overload has no value but is judged Fail like any other reading the comparator
        // cannot read; the yield counts it.
        SeriesCase{
            "OverloadsCountInTheYield",
            {{1.0, false, 1}, {std::nullopt, true, -1}, {3.0, false, 1}, {std::nullopt, true, -1}},
            {4, 2, 2, 2, 2, 1, 3, 2, std::sqrt(2.0), 1, 3, std::nullopt, 50.0}},
        SeriesCase{"OnlyOverloads",
                   {{std::nullopt, true, -1}, {std::nullopt, true, -1}},
                   {2, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, std::nullopt, 0.0}},
        // All at one moment: no slope can be drawn.
        SeriesCase{"SameMomentHasNoSlope",
                   {{1.0, false, 0, 1000}, {2.0, false, 0, 1000}},
                   {2, 2, 0, 0, 0, 1, 2, 1.5, std::sqrt(0.5), 1, 2, std::nullopt, std::nullopt}},
        // Only the dated values make the slope: the undated one is left out of it.
        SeriesCase{"SlopeFromDatedValuesOnly",
                   {{10.0, false, 0, 0}, {100.0}, {8.0, false, 0, 2 * kMinute}},
                   {3, 3, 0, 0, 0, 8, 100, 118.0 / 3.0, sampleSd({10.0, 100.0, 8.0}), 10, 8, -1.0,
                    std::nullopt}}),
    [](const ::testing::TestParamInfo<SeriesCase>& row) { return std::string(row.param.name); });

TEST(SeriesStatistics, TenMillionIdenticalValuesKeepTheMeanExact) {
    // 5.01 has no exact binary form: a running sum divided at the end drifts, Welford does not.
    SeriesStatistics s;
    constexpr std::size_t kRows = 10'000'000;
    for (std::size_t i = 0; i < kRows; ++i)
        s.add(5.01, false, 1, std::nullopt);
    EXPECT_EQ(s.count, kRows);
    // Checked with EXPECT_EQ, not a tolerance: the mean must equal 5.01 exactly.
    EXPECT_EQ(s.mean, 5.01);
    EXPECT_EQ(s.standardDeviation(), 0.0);
    EXPECT_EQ(s.min, 5.01);
    EXPECT_EQ(s.max, 5.01);
    EXPECT_EQ(s.yieldPercent(), 100.0);
}

TEST(SeriesStatistics, LargeOffsetDoesNotSwallowTheDeviation) {
    // A naive sum of squares loses these small differences next to 1e9.
    SeriesStatistics s;
    for (const double v : {1e9 + 4.0, 1e9 + 7.0, 1e9 + 13.0, 1e9 + 16.0})
        s.add(v, false, 0, std::nullopt);
    EXPECT_DOUBLE_EQ(s.mean, 1e9 + 10.0);
    // Offsets 4, 7, 13 and 16 around 10 square to 36 + 9 + 9 + 36 = 90, and over n - 1 = 3 the
    // variance is 30.
    EXPECT_NEAR(s.standardDeviation(), std::sqrt(30.0), 1e-6);
}

}  // namespace
