/*
 * Checks the text forms of statistics: statisticsNumber for one value, statisticsShortForm for one
 * series, and statisticsTable, statisticsTabText and statisticsJson for a whole LogStatistics. The
 * fixture's three rows, DC 1 pass, DC 3 Fail and OHM 4.700 k* pass, give two totals and two runs
 * for these tests to find.
 */
#include "stats/statistics_text.h"

#include <gtest/gtest.h>

#include <string>

#include "log/log_table.h"

namespace {

// Sets only the four texts, no number or time; each pointer is assigned, so none may be null.
LogRecord record(const char* function, const char* value, const char* unit, const char* judge) {
    LogRecord r;
    r.DcAc = function;
    r.Value = value;
    r.Unit = unit;
    r.Auto = judge;
    return r;
}

struct NumberCase {
    double value;
    const char* text;
};

// Trailing zeros are dropped, 123456789 keeps all nine digits, and 3e12 and 2e-7 switch to
// exponents.
TEST(StatisticsText, NumbersHaveSixSignificantDigits) {
    const NumberCase cases[] = {
        {0.0, "0"},       {4.98, "4.98"},       {5.0125, "5.0125"},      {-12.5, "-12.5"},
        {4700.0, "4700"}, {0.00498, "0.00498"}, {1.0 / 3.0, "0.333333"}, {123456789.0, "123456789"},
        {2e-7, "2e-07"},  {3e12, "3e+12"},      {-0.0000004, "-4e-07"},  {5.0000004, "5"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(statisticsNumber(c.value), c.text) << c.value;
}

TEST(StatisticsText, ShortFormOfAJudgedSeries) {
    SeriesStatistics s;
    s.unit = "V";
    for (const double v : {4.98, 5.01, 5.04})
        s.add(v, false, 1, std::nullopt);
    s.add(std::nullopt, true, -1, std::nullopt);
    // n counts only the three values, while the yield, 3 of 4 judged rows, is 75.0 %; the unit
    // follows max alone.
    EXPECT_EQ(statisticsShortForm(s), "n 3  min 4.98  mean 5.01  max 5.04 V  yield 75.0 %");
}

TEST(StatisticsText, ShortFormLeavesOutWhatIsNotThere) {
    SeriesStatistics unjudged;
    unjudged.add(2.0, false, 0, std::nullopt);
    // Without verdicts the yield is left out and without a unit no unit is written; with only
    // overloads min, mean and max go too.
    EXPECT_EQ(statisticsShortForm(unjudged), "n 1  min 2  mean 2  max 2");
    SeriesStatistics overloadsOnly;
    overloadsOnly.unit = "\u03A9";
    overloadsOnly.add(std::nullopt, true, -1, std::nullopt);
    EXPECT_EQ(statisticsShortForm(overloadsOnly), "n 0  yield 0.0 %");
}

class StatisticsOfATable : public ::testing::Test {
protected:
    void SetUp() override {
        table.append(record("DC", "1.000", "V", "pass"));
        table.append(record("DC", "3.000", "V", "Fail"));
        table.append(record("OHM", "4.700", "k*", "pass"));
        computeStatistics(table, statistics);
    }
    LogTable table;
    LogStatistics statistics;
};

TEST_F(StatisticsOfATable, AlignedTableLinesUpUtf8Units) {
    const std::string text = statisticsTable(statistics);
    // Every line is as wide as the others (the ohm sign is one column, two bytes).
    std::size_t lines = 0;
    std::size_t start = 0;
    std::optional<std::size_t> yieldColumn;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        std::size_t columns = 0;
        for (const char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (!yieldColumn) yieldColumn = columns;
        EXPECT_EQ(columns, *yieldColumn) << line;
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 1u + 2u + 2u);  // headings, two totals, two runs
    // Runs are numbered from 1, and 1.41421 is the deviation of 1 and 3, sqrt 2, to six digits.
    EXPECT_NE(text.find("run 2  OHM"), std::string::npos) << text;
    EXPECT_NE(text.find("1.41421"), std::string::npos) << text;
}

TEST_F(StatisticsOfATable, TabTextHasOneCellPerHeading) {
    const std::string text = statisticsTabText(statistics);
    // The first heading cell is empty, above the labels all and run N; a missing slope leaves its
    // cell empty.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "\tfunction\tunit\trows\tn\tmin\tmax\tmean\tsd\tfirst\tlast\tslope/min\toverloads\t"
              "pass\tFail\tyield %");
    EXPECT_NE(
        text.find("\nall\tOHM\t\u03A9\t1\t1\t4700\t4700\t4700\t0\t4700\t4700\t\t0\t1\t0\t100.0\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\nrun 1\tDC\tV\t2\t2\t1\t3\t2\t1.41421\t1\t3\t\t0\t1\t1\t50.0\n"),
              std::string::npos)
        << text;
}

TEST_F(StatisticsOfATable, JsonCarriesEverySeries) {
    const std::string json = statisticsJson(statistics);
    EXPECT_EQ(json.substr(0, 21), "{\"rows\":3,\"totals\":[{");
    // OHM sits at table index 2 but first_row is 3, so JSON rows count from 1; a missing slope is
    // null.
    EXPECT_NE(json.find("{\"function\":\"OHM\",\"unit\":\"\u03A9\",\"first_row\":3,\"last_row\":3,"
                        "\"rows\":1,\"n\":1,\"min\":4700,\"max\":4700,\"mean\":4700,\"sd\":0,"
                        "\"first\":4700,\"last\":4700,\"slope_per_minute\":null,\"overloads\":0,"
                        "\"pass\":1,\"fail\":0,\"yield_percent\":100}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"first_run\":1,\"runs\":[{\"function\":\"DC\""), std::string::npos)
        << json;
    EXPECT_EQ(json.back(), '}');
}

TEST(StatisticsText, JsonEscapesTextsAndNamesMissingValuesNull) {
    LogTable table;
    table.append(record("a\"b\\c", "0.L", "V", "x"));
    LogStatistics statistics;
    computeStatistics(table, statistics);
    const std::string json = statisticsJson(statistics);
    // Quote and backslash come out escaped; 0.L has no value, so min is null, and verdict x is
    // neither pass nor fail, so yield is null.
    EXPECT_NE(json.find("\"function\":\"a\\\"b\\\\c\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"n\":0,\"min\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"yield_percent\":null"), std::string::npos) << json;
}

TEST(StatisticsText, EmptyLog) {
    const LogStatistics statistics;
    EXPECT_EQ(statisticsJson(statistics), "{\"rows\":0,\"totals\":[],\"first_run\":1,\"runs\":[]}");
    // For an empty log the tab text is the heading line alone, ending in its only newline.
    EXPECT_EQ(statisticsTabText(statistics).find('\n'), statisticsTabText(statistics).size() - 1);
}

}  // namespace
