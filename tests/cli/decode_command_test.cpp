/*
 * Runs the built tool through a shell and checks what it prints. Simulator output piped into
 * decode must give, line by line, what an in-process simulator with the same seed and scenario
 * meant, in serial and HID form. Further cases cover decode's limit and separator options,
 * malformed and oddly ended HID lines, write failures on a full device, refused sim options and
 * each command's help. JSON output is read back with parseJsonLine and compared field by field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli_process.h"
#include "json_line.h"
#include "sim/realistic_meter.h"
#include "sim/sim_scenario.h"

namespace {

using A = Annunciator;

// Both helpers read a key the decoded line must hold, as a string or a number.
const std::string& text(const JsonObject& o, const char* key) {
    return std::get<std::string>(o.at(key));
}
double number(const JsonObject& o, const char* key) {
    return std::get<double>(o.at(key));
}

/// The panel element that shows each annunciator.
const std::map<A, std::string>& elementOf() {
    // Each annunciator flag names the panel element that shows it; a set flag lights that element.
    static const std::map<A, std::string> kElements = {
        {A::AutoRange, "LcdAuto"}, {A::Dc, "LcdDc1"},        {A::Ac, "LcdAC"},
        {A::Relative, "LCDREL"},   {A::Hold, "LCDHold"},     {A::Max, "Labmax"},
        {A::Min, "Labmin"},        {A::Battery, "LCDBATT"},  {A::Nano, "LCDn"},
        {A::Micro, "LCDu"},        {A::Milli, "Lcdm"},       {A::Kilo, "LCDk"},
        {A::Mega, "LCDM1"},        {A::Continuity, "LCDFm"}, {A::Diode, "LCDDI"},
        {A::Percent, "LCDBF"},     {A::Volt, "LcdV"},        {A::Ampere, "LCDA"},
        {A::Ohm, "LCDohm"},        {A::Hertz, "LCDHz"},      {A::Farad, "LCDF"},
        {A::Celsius, "LCDCS"},     {A::Fahrenheit, "LCDFS"}};
    return kElements;
}

/// The sorted element names a packet of this display should light.
std::vector<std::string> expectedLit(const MeterDisplay& d) {
    // These six are lit for every decoded packet, whatever its flags.
    std::set<std::string> lit = {"CONok", "LCDsend", "LcdDa", "LcdDb", "LcdDc", "LcdDd"};
    for (const auto& [flag, element] : elementOf()) {
        if (d.flags.test(static_cast<std::size_t>(flag))) lit.insert(element);
    }
    // A diode reading lights LcdV as well as the diode element.
    if (d.flags.test(static_cast<std::size_t>(A::Diode))) lit.insert("LcdV");
    if (d.negative) lit.insert("LcdFH");
    // Point 0 lights no point element; point 2 lights "LcdP2".
    if (d.point > 0) lit.insert("LcdP" + std::to_string(d.point));
    // The set sorts the names and holds each once, so LcdV lit twice counts once.
    return {lit.begin(), lit.end()};
}

enum class Form { Serial, Hid };

// A packet form, a scenario, and the option text that asks sim for it, empty for the default
// scenario.
struct SimCase {
    const char* name;
    Form form;
    SimScenario scenario;
    const char* option;  ///< how the command line asks for the scenario
};
void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

class SimThroughDecode : public ::testing::TestWithParam<SimCase> {};

// The coverage walk once through, or one whole round of the realistic meter (its range change
// and its open leads included).
TEST_P(SimThroughDecode, EveryPacketDecodesToWhatTheMeterMeant) {
    const bool hid = GetParam().form == Form::Hid;
    constexpr std::uint64_t kSeed = 7;
    // Coverage runs each scenario step for kPacketsPerStep packets; the realistic meter runs one
    // round.
    const std::size_t packets = GetParam().scenario == SimScenario::Coverage
                                    ? simScenario().size() * MeterSimulator::kPacketsPerStep
                                    : RealisticMeter::kPacketsPerRound;
    const std::string form = hid ? " --hid" : "";
    // sim at rate 0 with seed 7 feeds decode through a pipe, and both sides get the same form
    // flag.
    const ProcessResult r = runShell(
        shellQuote(kCliPath) + " sim --rate 0 --count " + std::to_string(packets) + " --seed 7" +
        form + GetParam().option + " | " + shellQuote(kCliPath) + " decode" + form);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), packets);

    // The same seed and scenario replay the same packets in process, so each output line pairs
    // with the packet that produced it.
    MeterSimulator simulator(kSeed, GetParam().scenario);
    for (const std::string& line : lines) {
        const SimPacket packet = simulator.next();
        const SimExpectation want = expectationFor(packet);
        SCOPED_TRACE(std::string(packet.step->name) + ": " + line);
        const auto got = parseJsonLine(line);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(text(*got, "value"), want.value);
        EXPECT_EQ(text(*got, "function"), want.function);
        EXPECT_EQ(text(*got, "unit"), want.unit);
        EXPECT_EQ(text(*got, "range"),
                  packet.display.flags.test(std::size_t(A::AutoRange)) ? "AUTO" : "MANU");
        EXPECT_EQ(std::get<std::vector<std::string>>(got->at("lit")), expectedLit(packet.display));
        EXPECT_EQ(number(*got, "point"), packet.display.point);
        // An overload reading fails and shows a count above 6000; any other passes with the exact
        // count and a numeric value within a relative 1e-9, or an absolute 1e-9 below magnitude 1.
        if (want.numericKind == NumericKind::Overload) {
            EXPECT_EQ(text(*got, "judge"), "Fail");
            EXPECT_GT(number(*got, "count"), 6000);
        } else {
            EXPECT_EQ(text(*got, "judge"), "pass");
            EXPECT_EQ(number(*got, "count"), want.count);
            EXPECT_NEAR(number(*got, "numeric"), want.numeric,
                        1e-9 * std::max(1.0, std::fabs(want.numeric)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SimThroughDecode,
    ::testing::Values(
        SimCase{"CoverageSerial", Form::Serial, SimScenario::Coverage, " --scenario coverage"},
        SimCase{"CoverageHid", Form::Hid, SimScenario::Coverage, " --scenario coverage"},
        SimCase{"RealisticByDefault", Form::Serial, SimScenario::Realistic, ""},
        SimCase{"RealisticHid", Form::Hid, SimScenario::Realistic, " --scenario realistic"}),
    [](const ::testing::TestParamInfo<SimCase>& param) { return param.param.name; });

// Decode options, the exit status expected, and for a run that succeeds the first packet's value
// text and verdict.
struct OptionCase {
    const char* name;
    std::string options;
    int status;
    std::string value;  // of the first packet, DC 5.123 V
    std::string judge;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DecodeOptions, LimitsAndSeparatorReachTheVerdict) {
    const OptionCase& c = GetParam();
    const ProcessResult r =
        runShell(shellQuote(kCliPath) + " sim --scenario coverage --rate 0 --count 1 | " +
                 shellQuote(kCliPath) + " decode " + c.options);
    ASSERT_EQ(r.status, c.status) << r.err;
    // A refused option ends the run with nothing on standard output and a message on standard
    // error.
    if (c.status != 0) {
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
        return;
    }
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1U);
    const auto got = parseJsonLine(lines[0]);
    ASSERT_TRUE(got.has_value()) << lines[0];
    EXPECT_EQ(text(*got, "value"), c.value);
    EXPECT_EQ(text(*got, "judge"), c.judge);
}

// A reading equal to a limit passes; exit status 2 marks every refused option or operand.
INSTANTIATE_TEST_SUITE_P(
    Options, DecodeOptions,
    ::testing::Values(
        OptionCase{"Defaults", "", 0, "5.123", "pass"},
        OptionCase{"HighBelowReading", "--high 5", 0, "5.123", "Fail"},
        OptionCase{"ReadingOnTheHighLimit", "--high=5.123 --low 5.123", 0, "5.123", "pass"},
        OptionCase{"LowAboveReading", "--low 5.2", 0, "5.123", "Fail"},
        // A limit typed with the other separator is adapted to the locale's.
        OptionCase{"CommaLocale", "--decimal-separator , --high 5.2", 0, "5,123", "pass"},
        OptionCase{"CommaLocaleFail", "--decimal-separator , --high 5,1", 0, "5,123", "Fail"},
        OptionCase{"HighNotANumber", "--high abc", 2, "", ""},
        OptionCase{"LowFailureValue", "--low -999999", 2, "", ""},
        OptionCase{"SeparatorTooLong", "--decimal-separator ab", 2, "", ""},
        OptionCase{"SeparatorDigit", "--decimal-separator 5", 2, "", ""},
        OptionCase{"UnknownOption", "--fast", 2, "", ""},
        OptionCase{"StrayOperand", "file.bin", 2, "", ""}),
    [](const ::testing::TestParamInfo<OptionCase>& param) { return param.param.name; });

struct MalformedCase {
    const char* name;
    std::string line;
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedHidLine : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedHidLine, IsReportedWithItsNumberAndSkipped) {
    // Two packets as the cable sends them, with the bad line among the empty reports after
    // the first packet.
    MeterSimulator simulator(3);
    // The simulator turns each packet into its HID report lines as the cable sends them.
    const std::vector<std::string> first = splitLines(simulator.hidReportLines(simulator.next()));
    const std::vector<std::string> second = splitLines(simulator.hidReportLines(simulator.next()));
    std::string input;
    std::size_t badLine = 0;
    for (const std::string& line : first)
        input += line + "\n";
    input += GetParam().line + "\n";
    // The bad line comes right after the first packet's lines, so its one-based number is
    // first.size() + 1.
    badLine = first.size() + 1;
    for (const std::string& line : second)
        input += line + "\n";

    const ProcessResult r = runShell(shellQuote(kCliPath) + " decode --hid", input);
    ASSERT_EQ(r.status, 0) << r.err;
    // Both packets still decode around the bad line, and standard error holds one line naming its
    // number.
    EXPECT_EQ(splitLines(r.out).size(), 2U) << r.out;
    EXPECT_EQ(splitLines(r.err).size(), 1U) << r.err;
    EXPECT_NE(r.err.find("line " + std::to_string(badLine) + ":"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedHidLine,
    ::testing::Values(MalformedCase{"NotHex", "00 F0 ZZ"},
                      MalformedCase{"ThreeDigits", "00 F0 100"},
                      MalformedCase{"HexPrefix", "00 0xF0"},
                      MalformedCase{"PrintedReportText", "R 00  F0"},
                      MalformedCase{"LongerThanAnyReport", std::string(300000, '0')}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) { return param.param.name; });

TEST(HidLineEnds, CrLfAndCrAloneEndAReportLineAsLfDoes) {
    constexpr std::size_t kPackets = 6;
    // A fresh simulator per line end gives the same six packets each time.
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        MeterSimulator simulator(11);
        std::string input;
        for (std::size_t i = 0; i < kPackets; ++i) {
            for (const std::string& line : splitLines(simulator.hidReportLines(simulator.next())))
                input += line + lineEnd;
        }
        const ProcessResult r = runShell(shellQuote(kCliPath) + " decode --hid", input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The last character's code, 10 or 13, shows which line end failed.
        EXPECT_EQ(splitLines(r.out).size(), kPackets) << "line end " << int(lineEnd.back());
    }
}

TEST(WriteErrors, AreReportedOnceAndEndTheCommand) {
    const std::string cli = shellQuote(kCliPath);
    // Writing to /dev/full fails with ENOSPC; each command must print one message like this and
    // exit with status 1.
    const std::string full = "vxm90-cli decode: write error: No space left on device\n";
    const ProcessResult finite = runShell(cli + " sim --scenario coverage --rate 0 --count 50 | " +
                                          cli + " decode > /dev/full");
    EXPECT_EQ(finite.status, 1);
    EXPECT_EQ(finite.err, full);
    // A live feed never ends by itself: decode must stop at the failed write, and the simulator
    // then ends because its reader is gone (timeout would give 124).
    const ProcessResult live =
        runShell("timeout 20 " + cli + " sim --scenario coverage --rate 20 | timeout 20 " + cli +
                 " decode > /dev/full");
    EXPECT_EQ(live.status, 1);
    EXPECT_EQ(live.err, full);

    TempFolder folder;
    const std::string in = folder.file("in.txt");
    // The output file is still written; only standard output meets the full device.
    writeFile(in, "header\r\n1\tt\r\n");
    const ProcessResult convert = runShell(cli + " convert " + shellQuote(in) + " " +
                                           shellQuote(folder.file("out.xml")) + " > /dev/full");
    EXPECT_EQ(convert.status, 1);
    EXPECT_EQ(convert.err, "vxm90-cli convert: write error: No space left on device\n");
    EXPECT_TRUE(fileExists(folder.file("out.xml")));
    // Help text goes to standard output too, so its write error is reported the same way.
    const ProcessResult help = runShell(cli + " log --help > /dev/full");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, "vxm90-cli log: write error: No space left on device\n");
}

// Each option must be refused before any output: status 2, nothing on standard output, a message
// on standard error.
TEST(SimUsage, RefusesOptionsItCannotHonour) {
    for (const std::string options :
         {"--rate -1", "--rate 1e-300", "--rate nan", "--count x", "--count -1", "--seed -3",
          "--hid --pty", "--hid=1", "--scenario tour", "--scenario", "extra"}) {
        const ProcessResult r = runShell(shellQuote(kCliPath) + " sim --count 1 " + options);
        EXPECT_EQ(r.status, 2) << options;
        EXPECT_EQ(r.out, "") << options;
        EXPECT_NE(r.err, "") << options;
    }
}

// Every help starts with "Usage: vxm90-cli" and the command; rfind from position 0 tests for that
// prefix. An unknown command exits with status 2.
TEST(CliHelp, EveryCommandDescribesItself) {
    for (const std::string command : {"decode", "sim", "log", "convert", "usb", "publish"}) {
        const ProcessResult r = runShell(shellQuote(kCliPath) + " " + command + " --help");
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out.rfind("Usage: vxm90-cli " + command, 0), 0U) << r.out;
    }
    const ProcessResult unknown = runShell(shellQuote(kCliPath) + " frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
}

}  // namespace
