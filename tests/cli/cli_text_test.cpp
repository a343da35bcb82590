/*
 * Checks the command line tool's text helpers: JSON strings, JSON numbers and hex HID report
 * lines. Each escaped string is wrapped in an object and read back with parseJsonLine, so the
 * output must be valid JSON as well as match. Numbers are compared with std::to_chars' shortest
 * form over whole ranges, and report lines are tried with good and bad spacing, digits and sizes.
 */
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/hid_line.h"
#include "cli/json_writer.h"
#include "json_line.h"

namespace {

// The input bytes, the exact JSON the escaper must write, and the UTF-8 a JSON reader gets back.
struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
    std::string decoded;  // what a JSON reader gets back, as UTF-8
};
void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonStringEscape : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringEscape, KeepsTheLineValidAsciiJson) {
    const JsonCase& c = GetParam();
    std::string json;
    appendJsonString(c.text, json);
    EXPECT_EQ(json, c.json);
    // Wrapped as the value of "k" so a full JSON object can be parsed.
    const auto object = parseJsonLine("{\"k\":" + json + "}");
    ASSERT_TRUE(object.has_value()) << json;
    EXPECT_EQ(std::get<std::string>(object->at("k")), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringEscape,
    ::testing::Values(JsonCase{"Plain", "05.99", "\"05.99\"", "05.99"},
                      JsonCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")", "a\"b\\c"},
                      JsonCase{"Controls", std::string("\r\n\t\x01", 4), R"("\r\n\t\u0001")",
                               std::string("\r\n\t\x01", 4)},
                      JsonCase{"EuroSign", "\x80", R"("\u20ac")", "\xE2\x82\xAC"},
                      JsonCase{"UndefinedCp1252Byte", "\x81", R"("\u0081")", "\xC2\x81"},
                      JsonCase{"LatinSmallEAcute", "\xE9", R"("\u00e9")", "\xC3\xA9"},
                      JsonCase{"Degree", "25\xB0", R"("25\u00b0")", "25\xC2\xB0"}),
    [](const ::testing::TestParamInfo<JsonCase>& param) { return param.param.name; });

TEST(JsonNumber, ShortestExactFormAndNullForNonFinite) {
    const std::vector<std::pair<double, std::string>> cases = {
        {599.0, "599"}, {-9.05, "-9.05"}, {60.01, "60.01"}, {1e300 * 1e300, "null"}};
    for (const auto& [value, text] : cases) {
        std::string out;
        appendJsonNumber(value, out);
        EXPECT_EQ(out, text);
    }
}

// to_chars with no format gives the shortest text that reads back as the same double; 64
// characters hold any such text.
std::string shortestForm(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    EXPECT_EQ(ec, std::errc{});
    return {buffer.data(), end};
}

void expectShortestForm(double value) {
    // Starting from "x" shows the number is appended after existing text and nothing before it is
    // changed.
    std::string out = "x";
    appendJsonNumber(value, out);
    ASSERT_EQ(out, "x" + shortestForm(value)) << value;
}

// Whole numbers take a shortcut past the shortest-double search; it must print what that
// search prints, around the bound where the scientific form becomes the shorter one too.
TEST(JsonNumber, WholeNumbersPrintAsTheShortestForm) {
    // Signed zero, halves, the 1e15 and 1e21 region and the smallest subnormal 5e-324 sit at the
    // edges of the whole-number shortcut.
    for (const double value : {0.0, -0.0, 0.5, -0.5, 99999.5, 1e15, -1e21, 5e-324})
        expectShortestForm(value);
    // Every integer from -200000 to 200000, 400001 values.
    for (int i = -200000; i <= 200000; ++i)
        expectShortestForm(i);
}

// So do values with up to three decimals (the readings): every such value of small
// magnitude, a spread over the whole range, neighbours one step off, and the range's ends.
TEST(JsonNumber, ShortDecimalsPrintAsTheShortestForm) {
    for (const double scale : {10.0, 100.0, 1000.0}) {
        for (int m = -30000; m <= 30000; ++m) {
            const double value = m / scale;
            expectShortestForm(value);
            // The next double above a short decimal has no short form, so it must leave the
            // shortcut and still match.
            expectShortestForm(std::nextafter(value, 1e9));
        }
        // Steps of 997 across plus and minus 1e8 give about 200,600 values per scale, reaching
        // magnitude 100000 at scale 1000 and 10000000 at scale 10.
        for (std::int64_t m = -100000 * 1000; m <= 100000 * 1000; m += 997) {
            const double value = static_cast<double>(m) / scale;
            expectShortestForm(value);
            expectShortestForm(std::nextafter(value, -1e9));
        }
    }
    // Values near the ends of the three-decimal range, below 0.01, and sums and quotients that are
    // not short decimals.
    for (const double value : {0.01, -0.01, 0.0099, 0.009, 0.001, 0.0001, 0.015, 99999.999,
                               -99999.999, 100000.5, 0.1 + 0.2, 1.0 / 3.0, 5.123, -0.05})
        expectShortestForm(value);
}

// A report line, whether it must parse, whether it is blank, and the report id and data bytes
// expected.
struct HidLineCase {
    const char* name;
    std::string line;
    bool ok;  // a report (or blank when `blank`)
    bool blank;
    int reportId;
    std::vector<std::uint8_t> data;
};
void PrintTo(const HidLineCase& c, std::ostream* os) {
    *os << c.name;
}

class HidLineParse : public ::testing::TestWithParam<HidLineCase> {};

TEST_P(HidLineParse, ReadsReportsAndRefusesAnythingElse) {
    const HidLineCase& c = GetParam();
    const HidLineResult r = parseHidReportLine(c.line);
    EXPECT_EQ(r.blank(), c.blank);
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    if (c.ok && !c.blank) {
        ASSERT_TRUE(r.report.has_value());
        EXPECT_EQ(r.report->reportId, c.reportId);
        EXPECT_EQ(r.report->data, c.data);
    }
}

// The first field is the report id, the rest are data; tabs and CR count as blanks and lower case
// is read, but only one or two hex digits per field are accepted, with no prefix, comma or NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, HidLineParse,
    ::testing::Values(HidLineCase{"Report", "00 F2 2B 30", true, false, 0, {0xF2, 0x2B, 0x30}},
                      HidLineCase{
                          "LowerCaseTabsCrLf", "\t05\tf1  a\r", true, false, 5, {0xF1, 0x0A}},
                      HidLineCase{"IdOnly", "00", true, false, 0, {}},
                      HidLineCase{"Empty", "", true, true, 0, {}},
                      HidLineCase{"BlanksOnly", "  \t \r", true, true, 0, {}},
                      HidLineCase{"NotHex", "00 F0 ZZ", false, false, 0, {}},
                      HidLineCase{"ThreeDigits", "00 F0 123", false, false, 0, {}},
                      HidLineCase{"HexPrefix", "00 0x10", false, false, 0, {}},
                      HidLineCase{"CommaSeparated", "00,F0", false, false, 0, {}},
                      HidLineCase{"NulByte", std::string("00 F\0", 5), false, false, 0, {}}),
    [](const ::testing::TestParamInfo<HidLineCase>& param) { return param.param.name; });

// Exactly kMaxHidLineDataBytes data bytes parse; one more is refused with an error.
TEST(HidLineParse, RefusesMoreDataThanASixteenBitSizeCarries) {
    std::string line = "00";
    for (std::size_t i = 0; i < kMaxHidLineDataBytes; ++i)
        line += " 7";
    const HidLineResult fits = parseHidReportLine(line);
    ASSERT_TRUE(fits.report.has_value()) << fits.error;
    EXPECT_EQ(fits.report->data.size(), kMaxHidLineDataBytes);
    EXPECT_FALSE(parseHidReportLine(line + " 7").error.empty());
}

}  // namespace
