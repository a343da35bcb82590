/*
 * Plays scenarios through AlarmMonitor and checks that each packet, link change or tick returns
 * exactly the start and end events due at that moment. The settings give, in order, how long Fail
 * verdicts must last to start the limit alarm, how long passes must last to end it, and how long a
 * connected link may stay silent before the no-data alarm starts; an empty value switches that
 * alarm off. Events carry the step's time and the latest reading text. AlarmHistory then folds
 * such events into records: a start opens one, and an end closes the open record of its kind.
 */
#include "stats/alarm_monitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stats/alarm_history.h"

namespace {

constexpr std::int64_t kT0 = 1'800'000'000'000;  // a moment in 2027

/// One step of a scenario: at `atMs` after kT0, a packet with a verdict, a change of the link,
/// or a plain tick; and the events it must cause.
struct Step {
    // The kind and the time come first, so a Tick or link step needs only those two.
    enum class Kind { Packet, Connect, Disconnect, Tick } kind;
    std::int64_t atMs;
    const char* judge = "";
    // By default a step has no verdict and expects no events.
    std::vector<AlarmEvent> expected = {};
};

struct AlarmCase {
    const char* name;
    AlarmSettings settings;
    std::vector<Step> steps;
};

// The reading defaults to "5.2 V", the text that alarmReadingText makes from the "5.2" and "V"
// every packet step sends.
AlarmEvent started(AlarmKind kind, std::int64_t atMs, const char* reading = "5.2 V") {
    return {kind, true, kT0 + atMs, reading};
}
AlarmEvent ended(AlarmKind kind, std::int64_t atMs, const char* reading = "5.2 V") {
    return {kind, false, kT0 + atMs, reading};
}

using K = Step::Kind;
constexpr AlarmKind kLimit = AlarmKind::Limit;
constexpr AlarmKind kNoData = AlarmKind::NoData;

class AlarmScenarios : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmScenarios, EventsComeWhenDue) {
    const AlarmCase& c = GetParam();
    AlarmMonitor monitor(c.settings);
    for (const Step& step : c.steps) {
        const std::int64_t now = kT0 + step.atMs;
        std::vector<AlarmEvent> events;
        switch (step.kind) {
            case K::Packet:
                events = monitor.packet(now, step.judge, alarmReadingText("5.2", "V"));
                break;
            case K::Connect:
                events = monitor.connected(now, true);
                break;
            case K::Disconnect:
                events = monitor.connected(now, false);
                break;
            case K::Tick:
                events = monitor.tick(now);
                break;
        }
        // Comparing whole vectors checks the order too, so events due at the same moment must come
        // in the listed order.
        EXPECT_EQ(events, step.expected) << "at " << step.atMs << " ms";
    }
}

// Limit after 5 s of Fail, ended after 2 s of pass; no-data off.
const AlarmSettings kFail5Clear2{5000, 2000, std::nullopt};
// Limit off; no-data after 3 s of silence.
const AlarmSettings kNoData3{std::nullopt, 0, 3000};

// A Fail run is timed from its first Fail: a Fail at 1000 with 5000 ms starts the alarm at 6000,
// not at 5999, and a pass at 4000 restarts the count, so a Fail at 4500 starts it at 9500. Ending
// works alike: passes from 8000, with 2000 ms, end it at 10000. Silence is timed from the
// connection or the last packet: 11000 + 3000 = 14000. An alarm is reported at the first packet or
// tick on or after its due time, so the limit alarm due at 1500 in BothAlarmsAtOnce comes at 2500.
INSTANTIATE_TEST_SUITE_P(
    AlarmMonitor, AlarmScenarios,
    ::testing::Values(
        AlarmCase{"LimitStartsAfterFailLastedItsTime",
                  kFail5Clear2,
                  {{K::Packet, 0, "pass"},
                   {K::Packet, 1000, "Fail"},
                   {K::Tick, 5999},
                   {K::Packet, 6000, "Fail", {started(kLimit, 6000)}},
                   {K::Tick, 9000}}},
        AlarmCase{"LimitStartsOnATickWithoutNewReadings",
                  kFail5Clear2,
                  {{K::Packet, 0, "Fail"},
                   {K::Tick, 4999},
                   {K::Tick, 5000, "", {started(kLimit, 5000)}}}},
        AlarmCase{"APassBeforeTheTimeRestartsTheCount",
                  kFail5Clear2,
                  {{K::Packet, 0, "Fail"},
                   {K::Packet, 4000, "pass"},
                   {K::Packet, 4500, "Fail"},
                   {K::Tick, 9000},
                   {K::Tick, 9500, "", {started(kLimit, 9500)}}}},
        AlarmCase{"LimitEndsAfterPassLastedItsTime",
                  kFail5Clear2,
                  {{K::Packet, 0, "Fail"},
                   {K::Tick, 5000, "", {started(kLimit, 5000)}},
                   {K::Packet, 6000, "pass"},
                   {K::Packet, 7000, "Fail"},  // not yet 2 s of pass
                   {K::Packet, 8000, "pass"},
                   {K::Tick, 9999},
                   {K::Tick, 10000, "", {ended(kLimit, 10000)}},
                   {K::Tick, 20000}}},
        AlarmCase{"ClearTimeZeroEndsAtTheFirstPass",
                  {1000, 0, std::nullopt},
                  {{K::Packet, 0, "Fail"},
                   {K::Packet, 1000, "Fail", {started(kLimit, 1000)}},
                   {K::Packet, 1200, "pass", {ended(kLimit, 1200)}}}},
        AlarmCase{"ReadingsWithoutVerdictChangeNothing",
                  kFail5Clear2,
                  {{K::Packet, 0, ""},
                   {K::Packet, 1000, "Fail"},
                   {K::Packet, 3000, ""},
                   {K::Tick, 6000, "", {started(kLimit, 6000)}}}},
        AlarmCase{"LimitOffByDefault",
                  AlarmSettings{},
                  {{K::Connect, 0}, {K::Packet, 0, "Fail"}, {K::Tick, 1'000'000'000}}},
        AlarmCase{"NoDataStartsWhenConnectedAndSilent",
                  kNoData3,
                  {{K::Tick, 10000},  // not connected: no alarm
                   {K::Connect, 10000},
                   {K::Packet, 11000, "pass"},
                   {K::Tick, 13999},
                   {K::Tick, 14000, "", {started(kNoData, 14000)}},
                   {K::Tick, 20000},
                   {K::Packet, 21000, "pass", {ended(kNoData, 21000)}},
                   {K::Tick, 23999},
                   {K::Tick, 24000, "", {started(kNoData, 24000)}}}},
        AlarmCase{
            "NoDataCountsFromTheConnection",
            kNoData3,
            {{K::Connect, 0}, {K::Tick, 2999}, {K::Tick, 3000, "", {started(kNoData, 3000, "")}}}},
        AlarmCase{"NoDataEndsWhenTheLinkCloses",
                  kNoData3,
                  {{K::Connect, 0},
                   {K::Tick, 3000, "", {started(kNoData, 3000, "")}},
                   {K::Disconnect, 4000, "", {ended(kNoData, 4000, "")}},
                   {K::Tick, 100000}}},
        AlarmCase{"BothAlarmsAtOnce",
                  {1000, 0, 2000},
                  {{K::Connect, 0},
                   {K::Packet, 500, "Fail"},
                   {K::Tick, 2500, "", {started(kLimit, 2500), started(kNoData, 2500)}},
                   {K::Packet, 2600, "pass", {ended(kNoData, 2600), ended(kLimit, 2600)}}}}),
    [](const ::testing::TestParamInfo<AlarmCase>& row) { return std::string(row.param.name); });

TEST(AlarmMonitor, SwitchingAnAlarmOffEndsIt) {
    // After connecting and a Fail at kT0, both alarms fall due at kT0 + 1000.
    AlarmMonitor monitor({1000, 0, 1000});
    monitor.connected(kT0, true);
    monitor.packet(kT0, "Fail", "0.L M\u03A9");
    EXPECT_EQ(monitor.tick(kT0 + 1000).size(), 2u);
    EXPECT_TRUE(monitor.active(AlarmKind::Limit));
    EXPECT_TRUE(monitor.active(AlarmKind::NoData));
    // Switching both alarms off ends each active one at the time given, with the last reading, and
    // later ticks raise nothing.
    const auto events = monitor.setSettings({}, kT0 + 1500);
    const std::vector<AlarmEvent> expected = {
        {AlarmKind::Limit, false, kT0 + 1500, "0.L M\u03A9"},
        {AlarmKind::NoData, false, kT0 + 1500, "0.L M\u03A9"}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(monitor.active(AlarmKind::Limit));
    EXPECT_TRUE(monitor.tick(kT0 + 100000).empty());
}

struct ReadingCase {
    const char* value;
    const char* unit;
    const char* text;
};

TEST(AlarmMonitor, ReadingTextsShowTheLcdUnit) {
    // Unit codes are shown as LCD symbols: "M*" as MΩ, "uF" as µF, "#" as °C and the byte 0xB0 as
    // °. An empty unit adds no space, and an empty value gives an empty text.
    const ReadingCase cases[] = {
        {"4.98", "V", "4.98 V"},
        {"0.L", "M*", "0.L M\u03A9"},
        {"1.5", "uF", "1.5 \u00B5F"},
        {"20.0", "#", "20.0 \u00B0C"},
        {"12", "", "12"},
        {"", "", ""},
        {"1", "\xB0x", "1 \u00B0x"},
    };
    for (const ReadingCase& c : cases)
        EXPECT_EQ(alarmReadingText(c.value, c.unit), c.text) << c.value << ' ' << c.unit;
}

TEST(AlarmMonitor, KindNames) {
    EXPECT_EQ(alarmKindName(AlarmKind::Limit), "limit");
    EXPECT_EQ(alarmKindName(AlarmKind::NoData), "no-data");
}

}  // namespace

namespace {

TEST(AlarmHistory, StartsOpenEntriesAndEndsCloseTheirKind) {
    AlarmHistory history;
    EXPECT_FALSE(history.anyActive());
    history.apply({AlarmKind::Limit, true, 1000, "5.3 V"});
    history.apply({AlarmKind::NoData, true, 2000, "5.3 V"});
    EXPECT_TRUE(history.anyActive());
    history.apply({AlarmKind::Limit, false, 3000, "4.9 V"});
    history.apply({AlarmKind::Limit, true, 4000, "5.4 V"});
    // Each end closes the open entry of its kind, so the second Limit start stays open with no end
    // time.
    history.apply({AlarmKind::NoData, false, 5000, ""});
    const std::vector<AlarmRecord> expected = {{AlarmKind::Limit, 1000, 3000, "5.3 V"},
                                               {AlarmKind::NoData, 2000, 5000, "5.3 V"},
                                               {AlarmKind::Limit, 4000, std::nullopt, "5.4 V"}};
    EXPECT_EQ(history.records(), expected);
    EXPECT_TRUE(history.anyActive());
    // Here the revision equals the five events applied so far.
    EXPECT_EQ(history.revision(), 5u);
    // An end without an open entry changes no entry.
    history.apply({AlarmKind::NoData, false, 6000, ""});
    EXPECT_EQ(history.records(), expected);
}

TEST(AlarmHistory, TextsInTheLocalZone) {
    // The offset is in minutes: 120 shifts 04:10:07 UTC to 06:10:07.
    const FixedOffsetTimeZone plusTwo(120);
    // 2026-12-13 04:10:07 UTC.
    constexpr std::int64_t kMoment = 1'797'135'007'000;
    EXPECT_EQ(alarmTimeText(kMoment, plusTwo), "2026-12-13 06:10:07");
    EXPECT_EQ(alarmNoticeText({AlarmKind::Limit, kMoment, std::nullopt, "5.21 V"}, plusTwo),
              "Limit alarm: readings judged Fail since 06:10:07 (5.21 V)");
    // The no-data text calls the reading "last", and it drops the bracket when the reading is
    // empty.
    EXPECT_EQ(alarmNoticeText({AlarmKind::NoData, kMoment, std::nullopt, "5.21 V"}, plusTwo),
              "No-data alarm: no packet from the meter since 06:10:07 (last 5.21 V)");
    EXPECT_EQ(alarmNoticeText({AlarmKind::NoData, kMoment, std::nullopt, ""}, plusTwo),
              "No-data alarm: no packet from the meter since 06:10:07");
}

}  // namespace
