/*
 * Checks LogStatistics, which splits log rows into runs of consecutive rows sharing function and
 * unit and into totals per function and unit. It also checks TableStatistics, which keeps such
 * statistics in step with a changing LogTable. Rows are written as Row literals, made into
 * numbered records by record and fill, and each SeriesStatistics is cut down by summary to the
 * compared fields. The parameterised cases also feed the table one row at a time and require the
 * same answers as one computeStatistics pass.
 */
#include "stats/log_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/log_table.h"
#include "stats/table_statistics.h"

namespace {

// A null text leaves the record's field as LogRecord makes it; utcMs empty means the row has no
// logged date time.
struct Row {
    const char* function;
    const char* value;
    const char* unit;
    const char* judge;
    std::optional<std::int64_t> utcMs = std::nullopt;
};

// Every record gets the same time text, the function goes to DcAc and the verdict to Auto, and
// null texts are skipped so a case can leave a field unset.
LogRecord record(const Row& row, std::int32_t no) {
    LogRecord r;
    r.No = no;
    r.Time = "10:00:00";
    if (row.function) r.DcAc = row.function;
    if (row.value) r.Value = row.value;
    if (row.unit) r.Unit = row.unit;
    if (row.judge) r.Auto = row.judge;
    r.dateTimeUtcMs = row.utcMs;
    return r;
}

void fill(LogTable& table, const std::vector<Row>& rows) {
    std::int32_t no = 1;
    for (const Row& row : rows)
        table.append(record(row, no++));
}

/// What a test checks of one series.
struct Summary {
    std::string function;
    std::string unit;
    // firstRow and lastRow are zero-based table row indexes; a row without value counts in rows
    // but not in count.
    std::size_t firstRow, lastRow, rows, count, overloads, pass, fail;
    std::optional<double> mean;
    bool operator==(const Summary&) const = default;
};

// When count is zero the mean becomes nullopt, so cases with no value never compare whatever the
// statistics left in it.
Summary summary(const SeriesStatistics& s) {
    return {s.function,  s.unit,
            s.firstRow,  s.lastRow,
            s.rows,      s.count,
            s.overloads, s.pass,
            s.fail,      s.count > 0 ? std::optional(s.mean) : std::nullopt};
}

template <typename Series>
std::vector<Summary> summaries(const Series& series) {
    std::vector<Summary> out;
    for (const SeriesStatistics& s : series)
        out.push_back(summary(s));
    return out;
}

struct LogCase {
    const char* name;
    std::vector<Row> rows;
    std::vector<Summary> runs;
    std::vector<Summary> totals;
};

class LogKnownAnswers : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogKnownAnswers, RunsAndTotals) {
    const LogCase& c = GetParam();
    LogTable table;
    fill(table, c.rows);
    LogStatistics statistics;
    computeStatistics(table, statistics);
    EXPECT_EQ(statistics.rowCount(), c.rows.size());
    EXPECT_EQ(summaries(statistics.runs()), c.runs);
    EXPECT_EQ(summaries(statistics.totals()), c.totals);

    // Row by row gives the same as one pass.
    LogStatistics stepwise;
    // Each call passes the half-open range [row, row + 1) to the same object, so a run must
    // continue across calls and no row may be counted twice.
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        stepwise.addRows(table, row, row + 1);
    EXPECT_EQ(summaries(stepwise.runs()), c.runs);
    EXPECT_EQ(summaries(stepwise.totals()), c.totals);
}

INSTANTIATE_TEST_SUITE_P(
    LogStatistics, LogKnownAnswers,
    ::testing::Values(
        LogCase{"ConstantRun",
                {{"DC", "5.010", "V", "pass"}, {"DC", "5.010", "V", "pass"}},
                {{"DC", "V", 0, 1, 2, 2, 0, 2, 0, 5.01}},
                {{"DC", "V", 0, 1, 2, 2, 0, 2, 0, 5.01}}},
        // mV and V are one SI unit: the values are scaled exactly as the CSV export writes them.
        LogCase{"PrefixesShareTheSiUnit",
                {{"DC", "500.0", "mV", "pass"}, {"DC", "1.500", "V", "pass"}},
                {{"DC", "V", 0, 1, 2, 2, 0, 2, 0, 1.0}},
                {{"DC", "V", 0, 1, 2, 2, 0, 2, 0, 1.0}}},
        LogCase{"TwoFunctionsMakeRunsAndTotals",
                {{"DC", "1.000", "V", "pass"},
                 {"DC", "3.000", "V", "Fail"},
                 {"OHM", "4.700", "k*", "pass"},
                 {"DC", "5.000", "V", "pass"}},
                {{"DC", "V", 0, 1, 2, 2, 0, 1, 1, 2.0},
                 {"OHM", "\u03A9", 2, 2, 1, 1, 0, 1, 0, 4700.0},
                 {"DC", "V", 3, 3, 1, 1, 0, 1, 0, 5.0}},
                {{"DC", "V", 0, 3, 3, 3, 0, 2, 1, 3.0},
                 {"OHM", "\u03A9", 2, 2, 1, 1, 0, 1, 0, 4700.0}}},
        // An overload is a row without value; the verdict the comparator gave it counts.
        LogCase{"OverloadsHaveNoValue",
                {{"OHM", "0.L", "M*", "Fail"},
                 {"OHM", "1.000", "M*", "pass"},
                 {"OHM", " 0,L", "M*", "Fail"}},
                {{"OHM", "\u03A9", 0, 2, 3, 1, 2, 1, 2, 1e6}},
                {{"OHM", "\u03A9", 0, 2, 3, 1, 2, 1, 2, 1e6}}},
        // Texts a file may hold but a reading never has: counted as rows, without value.
        LogCase{"UnknownUnitsAndTexts",
                {{"DC", "abc", "V", "maybe"},
                 {"DC", "1.0", "parsec", "pass"},
                 {nullptr, "2", nullptr, nullptr},
                 {nullptr, "3", "", nullptr}},
                {{"DC", "V", 0, 0, 1, 0, 0, 0, 0, std::nullopt},
                 {"DC", "", 1, 1, 1, 0, 0, 1, 0, std::nullopt},
                 {"", "", 2, 3, 2, 2, 0, 0, 0, 2.5}},
                {{"DC", "V", 0, 0, 1, 0, 0, 0, 0, std::nullopt},
                 {"DC", "", 1, 1, 1, 0, 0, 1, 0, std::nullopt},
                 {"", "", 2, 3, 2, 2, 0, 0, 0, 2.5}}},
        // Function texts are code page bytes; the statistics name them in UTF-8.
        LogCase{"FunctionTextInUtf8",
                {{"\xB5V", "1", "V", "pass"}},
                {{"\u00B5V", "V", 0, 0, 1, 1, 0, 1, 0, 1.0}},
                {{"\u00B5V", "V", 0, 0, 1, 1, 0, 1, 0, 1.0}}}),
    [](const ::testing::TestParamInfo<LogCase>& row) { return std::string(row.param.name); });

// Two values but no date times: the slope stays absent.
TEST(LogStatistics, LoadedRowsWithoutDateTimesHaveNoSlope) {
    LogTable table;
    fill(table, {{"DC", "1.000", "V", "pass"}, {"DC", "2.000", "V", "pass"}});
    LogStatistics statistics;
    computeStatistics(table, statistics);
    ASSERT_EQ(statistics.totals().size(), 1u);
    EXPECT_FALSE(statistics.totals()[0].slopePerMinute());
}

// 1, 1.5 and 2 V at 0, 30 and 60 seconds rise 1 V in one minute, a slope of 1.0 per minute.
TEST(LogStatistics, SlopeFromLoggedDateTimes) {
    LogTable table;
    fill(table, {{"DC", "1.000", "V", "pass", 1'000'000},
                 {"DC", "1.500", "V", "pass", 1'030'000},
                 {"DC", "2.000", "V", "pass", 1'060'000}});
    LogStatistics statistics;
    computeStatistics(table, statistics);
    ASSERT_TRUE(statistics.runs()[0].slopePerMinute());
    EXPECT_NEAR(*statistics.runs()[0].slopePerMinute(), 1.0, 1e-12);
}

// The text 2.000 gives 0.002 in mV and 2.0 in V, so the minimum comes from the middle row and the
// last row is volts again.
TEST(LogStatistics, SameValueTextInAnotherUnitIsScaledAgain) {
    LogTable table;
    fill(table, {{"DC", "2.000", "V", nullptr},
                 {"DC", "2.000", "mV", nullptr},
                 {"DC", "2.000", "V", nullptr}});
    LogStatistics statistics;
    computeStatistics(table, statistics);
    const SeriesStatistics& total = statistics.totals().at(0);
    EXPECT_EQ(total.min, 0.002);
    EXPECT_EQ(total.max, 2.0);
    EXPECT_EQ(total.last, 2.0);
}

// After DC, AC, DC the current total is the DC total holding both DC rows, not a new series.
TEST(LogStatistics, CurrentTotalFollowsTheLastRow) {
    LogTable table;
    LogStatistics statistics;
    EXPECT_EQ(statistics.currentTotal(), nullptr);
    fill(table, {{"DC", "1", "V", nullptr}, {"AC", "1", "V", nullptr}, {"DC", "3", "V", nullptr}});
    computeStatistics(table, statistics);
    ASSERT_NE(statistics.currentTotal(), nullptr);
    EXPECT_EQ(statistics.currentTotal()->function, "DC");
    EXPECT_EQ(statistics.currentTotal()->count, 2u);
}

TEST(TableStatistics, FollowsAppendsClearsAndLoads) {
    LogTable table;
    fill(table, {{"DC", "1", "V", "pass"}});
    TableStatistics follower(table);
    EXPECT_EQ(follower.statistics().rowCount(), 1u);
    const auto before = follower.revision();

    // The appended reading is counted at once: 1 and 3 give mean 2, and its Fail one failure.
    table.append(record({"DC", "3", "V", "Fail"}, 2), RowOrigin::Reading);
    EXPECT_GT(follower.revision(), before);
    ASSERT_EQ(follower.statistics().totals().size(), 1u);
    EXPECT_EQ(follower.statistics().totals()[0].mean, 2.0);
    EXPECT_EQ(follower.statistics().totals()[0].fail, 1u);

    {
        // A batch is told once, when it ends.
        LogTableUpdate update(table);
        table.append(record({"AC", "2", "V", "pass"}, 3));
        table.append(record({"AC", "4", "V", "pass"}, 4));
        EXPECT_EQ(follower.statistics().rowCount(), 2u);
    }
    EXPECT_EQ(follower.statistics().rowCount(), 4u);
    EXPECT_EQ(follower.statistics().runs().size(), 2u);

    table.clear();
    EXPECT_EQ(follower.statistics().rowCount(), 0u);
    EXPECT_TRUE(follower.statistics().runs().empty());
    EXPECT_TRUE(follower.statistics().totals().empty());

    // A load moves its content in whole: counted in one pass, with the new table's texts.
    LogTable loaded;
    fill(loaded, {{"OHM", "4.700", "k*", "pass"}, {"OHM", "0.L", "k*", "Fail"}});
    // The loaded rows are counted with their own texts: 4.700 k* becomes 4700 ohms and 0.L an
    // overload of the same total.
    table.replaceContent(loaded);
    ASSERT_EQ(follower.statistics().totals().size(), 1u);
    EXPECT_EQ(follower.statistics().totals()[0].unit, "\u03A9");
    EXPECT_EQ(follower.statistics().totals()[0].mean, 4700.0);
    EXPECT_EQ(follower.statistics().totals()[0].overloads, 1u);

    // After the load, appends reuse the new pool and nothing of the old.
    table.append(record({"OHM", "4.800", "k*", "pass"}, 3));
    EXPECT_EQ(follower.statistics().totals()[0].max, 4800.0);
}

}  // namespace

namespace {

// Every row changes function and so opens a run; of kMaxRuns + 5 runs the first five are dropped,
// leaving run number 6, which starts at row index 5, as the oldest.
TEST(LogStatistics, KeepsTheLastRunsOfALogThatChangesFunctionOnEveryRow) {
    LogTable table;
    const std::size_t rows = LogStatistics::kMaxRuns + 5;
    for (std::size_t i = 0; i < rows; ++i)
        table.append(record({i % 2 == 0 ? "DC" : "AC", "1", "V", "pass"}, 1));
    LogStatistics statistics;
    computeStatistics(table, statistics);
    EXPECT_EQ(statistics.runs().size(), LogStatistics::kMaxRuns);
    EXPECT_EQ(statistics.firstRunNumber(), 6u);
    EXPECT_EQ(statistics.runs().front().firstRow, 5u);
    EXPECT_EQ(statistics.runs().back().firstRow, rows - 1);
    // The totals still count every row.
    ASSERT_EQ(statistics.totals().size(), 2u);
    EXPECT_EQ(statistics.totals()[0].rows + statistics.totals()[1].rows, rows);
    // clear restarts run numbering at 1.
    statistics.clear();
    EXPECT_EQ(statistics.firstRunNumber(), 1u);
}

}  // namespace
