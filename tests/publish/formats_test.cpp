#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/safe_file.h"
#include "log/log_table.h"
#include "publish/device_id.h"
#include "publish/endpoints.h"
#include "publish/line_protocol.h"
#include "publish/published_reading.h"
#include "publish/reading_payload.h"

namespace {

// 2026-12-10T15:24:36.250Z
constexpr std::int64_t kMoment = 1'796'916'276'250;

LogRecord reading(std::int32_t no, const char* function, const char* value, const char* unit,
                  const char* judge, std::optional<std::int64_t> utcMs = kMoment) {
    LogRecord record;
    record.No = no;
    record.Time = "16:24:36";
    record.DcAc = function;
    record.Value = value;
    record.Unit = unit;
    record.Auto = judge;
    record.dateTimeUtcMs = utcMs;
    return record;
}

struct FormatCase {
    const char* name;
    LogRecord record;
    const char* json;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
    return out << c.name;
}

class ReadingFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(ReadingFormats, JsonAndLineProtocolCarryTheReadingExactly) {
    LogTable table;
    table.append(GetParam().record);
    PublishedRows rows;
    const PublishedReading published = rows.reading(table, 0);
    std::string json;
    appendReadingJson(published, "bench-1", json);
    EXPECT_EQ(json, GetParam().json);
    std::string line;
    appendLineProtocol(published, "bench-1", line);
    EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadingFormats,
    testing::Values(
        FormatCase{"KiloOhm", reading(27, "OHM", "4.700", "k*", "pass"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":27,)"
                   R"("function":"OHM","value":4700,"unit":"Ω","display":"4.700",)"
                   R"("display_unit":"kΩ","judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=OHM,unit=Ω value=4700,judge=\"pass\","
                   "overload=false 1796916276250000000\n"},
        FormatCase{"MilliVoltKeepsEveryDigit", reading(3, "DC", "-0.012", "mV", "Fail"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":3,)"
                   R"("function":"DC","value":-0.000012,"unit":"V","display":"-0.012",)"
                   R"("display_unit":"mV","judge":"Fail","overload":false})",
                   "vxm90,device=bench-1,function=DC,unit=V value=-0.000012,judge=\"Fail\","
                   "overload=false 1796916276250000000\n"},
        FormatCase{"OverloadHasNoValue", reading(28, "DC", "0.L", "V", "Fail"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":28,)"
                   R"("function":"DC","value":null,"unit":"V","display":"0.L",)"
                   R"("display_unit":"V","judge":"Fail","overload":true})",
                   "vxm90,device=bench-1,function=DC,unit=V judge=\"Fail\",overload=true "
                   "1796916276250000000\n"},
        FormatCase{"DecimalCommaIsTheSameValue", reading(4, "AC", "1,234", "A", "pass"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":4,)"
                   R"("function":"AC","value":1.234,"unit":"A","display":"1,234",)"
                   R"("display_unit":"A","judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=AC,unit=A value=1.234,judge=\"pass\","
                   "overload=false 1796916276250000000\n"},
        FormatCase{"DegreesCelsiusBeforeTheEpoch", reading(5, "TEMP", "21.5", "#", "pass", -1),
                   R"({"time":"1969-12-31T23:59:59.999Z","device":"bench-1","no":5,)"
                   R"("function":"TEMP","value":21.5,"unit":"°C","display":"21.5",)"
                   R"("display_unit":"°C","judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=TEMP,unit=°C value=21.5,judge=\"pass\","
                   "overload=false -1000000\n"},
        FormatCase{"LoadedRowHasItsTimeOfDayAndNoTimestamp",
                   reading(6, "DC", "1.000", "V", "pass", std::nullopt),
                   R"({"time":"16:24:36","device":"bench-1","no":6,"function":"DC",)"
                   R"("value":1,"unit":"V","display":"1.000","display_unit":"V",)"
                   R"("judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=DC,unit=V value=1,judge=\"pass\","
                   "overload=false\n"},
        FormatCase{"UnknownUnitIsShownButHasNoValue", reading(7, "DC", "1.000", "xy", "pass"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":7,)"
                   R"("function":"DC","value":null,"unit":"","display":"1.000",)"
                   R"("display_unit":"xy","judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=DC judge=\"pass\",overload=false "
                   "1796916276250000000\n"},
        FormatCase{"SpecialCharactersAreEscaped", reading(8, "a b,c=d\\e", "1", "", "p\"a\\ss\n"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":8,)"
                   R"("function":"a b,c=d\\e","value":1,"unit":"","display":"1",)"
                   R"("display_unit":"","judge":"p\"a\\ss\u000a","overload":false})",
                   "vxm90,device=bench-1,function=a\\ b\\,c\\=d/e value=1,"
                   "judge=\"p\\\"a\\\\ss \",overload=false 1796916276250000000\n"},
        FormatCase{"Code page 1252 texts become UTF-8", reading(9, "\xb5", "2", "V", "pass"),
                   R"({"time":"2026-12-10T15:24:36.250Z","device":"bench-1","no":9,)"
                   R"("function":"µ","value":2,"unit":"V","display":"2",)"
                   R"("display_unit":"V","judge":"pass","overload":false})",
                   "vxm90,device=bench-1,function=µ,unit=V value=2,judge=\"pass\","
                   "overload=false 1796916276250000000\n"}),
    [](const testing::TestParamInfo<FormatCase>& row) {
        std::string name = row.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(ReadingFormats, FieldsWithoutValueAreNullOrLeftOut) {
    LogTable table;
    LogRecord record;
    record.dateTimeUtcMs = kMoment;
    table.append(record);
    PublishedRows rows;
    std::string json;
    appendReadingJson(rows.reading(table, 0), "d", json);
    EXPECT_EQ(json, R"({"time":"2026-12-10T15:24:36.250Z","device":"d","no":null,"function":null,)"
                    R"("value":null,"unit":"","display":null,"display_unit":"","judge":null,)"
                    R"("overload":false})");
    std::string line;
    appendLineProtocol(rows.reading(table, 0), "d", line);
    EXPECT_EQ(line, "vxm90,device=d overload=false 1796916276250000000\n");
}

TEST(ReadingFormats, PreparedTextsFollowTheTableAcrossAClear) {
    LogTable table;
    PublishedRows rows;
    table.append(reading(1, "DC", "1.000", "V", "pass"));
    std::string first;
    appendLineProtocol(rows.reading(table, 0), "d", first);
    table.clear();
    table.append(reading(1, "OHM", "2.000", "k*", "Fail"));
    std::string second;
    appendLineProtocol(rows.reading(table, 0), "d", second);
    EXPECT_EQ(second,
              "vxm90,device=d,function=OHM,unit=Ω value=2000,judge=\"Fail\",overload=false "
              "1796916276250000000\n");
}

TEST(ReadingFormats, TheSameValueInAnotherUnitIsWorkedOutAgain) {
    LogTable table;
    table.append(reading(1, "DC", "1.000", "mV", "pass"));
    table.append(reading(2, "DC", "1.000", "V", "pass"));
    table.append(reading(3, "DC", "1.000", "mV", "pass"));
    PublishedRows rows;
    EXPECT_EQ(rows.reading(table, 0).value, "0.001");
    EXPECT_EQ(rows.reading(table, 1).value, "1");
    EXPECT_EQ(rows.reading(table, 2).value, "0.001");
}

TEST(LineProtocolFile, WritesOnePointPerRowWithoutHeader) {
    LogTable table;
    table.append(reading(1, "DC", "1.000", "V", "pass"));
    table.append(reading(2, "DC", "0.L", "V", "Fail"));
    LineProtocolRowFormat format("stdin");
    OutputBuffer out;
    format.writeHeader(out);
    format.writeRows(table, 0, 2, out);
    EXPECT_EQ(out.bytes(),
              "vxm90,device=stdin,function=DC,unit=V value=1,judge=\"pass\",overload=false "
              "1796916276250000000\n"
              "vxm90,device=stdin,function=DC,unit=V judge=\"Fail\",overload=true "
              "1796916276250000001\n");
    EXPECT_TRUE(hasLineProtocolExtension("x.lp"));
    EXPECT_FALSE(hasLineProtocolExtension("x.LP"));
    EXPECT_FALSE(hasLineProtocolExtension("x.lp.txt"));
}

TEST(LineProtocolFile, RowsWithinOneMillisecondGetTimesOneNanosecondApart) {
    LogTable table;
    table.append(reading(1, "DC", "1.000", "V", "pass"));
    table.append(reading(2, "DC", "1.001", "V", "pass"));
    table.append(reading(3, "DC", "1.002", "V", "pass"));
    table.append(reading(4, "DC", "1.003", "V", "pass", kMoment + 1));
    table.append(reading(5, "DC", "1.004", "V", "pass", kMoment + 1));
    PublishedRows rows;
    std::vector<std::int64_t> times;
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        times.push_back(rows.reading(table, row).utcNs.value_or(-1));
    const std::int64_t ns = kMoment * 1'000'000;
    EXPECT_EQ(times,
              (std::vector<std::int64_t>{ns, ns + 1, ns + 2, ns + 1'000'000, ns + 1'000'001}));
    // Read again out of order and in order: the same times, so a backfill overwrites nothing
    // it should keep and duplicates nothing it sent before.
    EXPECT_EQ(rows.reading(table, 0).utcNs, ns);
    EXPECT_EQ(rows.reading(table, 1).utcNs, ns + 1);
    EXPECT_EQ(rows.reading(table, 2).utcNs, ns + 2);
}

TEST(UtcTime, CalendarEdges) {
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951'782'400'000, "2000-02-29T00:00:00.000Z"},
        {4'107'542'399'999, "2100-02-28T23:59:59.999Z"},
        {-62'135'596'800'000, "0001-01-01T00:00:00.000Z"},
        {253'402'300'800'000, "+10000-01-01T00:00:00.000Z"},
    };
    for (const auto& [ms, text] : cases) {
        std::string out;
        appendUtcTime(ms, out);
        EXPECT_EQ(out, text) << ms;
    }
}

TEST(DeviceId, IsOneTopicLevel) {
    EXPECT_EQ(publishedDeviceId("/dev/ttyUSB0"), "dev_ttyUSB0");
    EXPECT_EQ(publishedDeviceId("stdin"), "stdin");
    EXPECT_EQ(publishedDeviceId("a+b#c d"), "a_b_c_d");
    EXPECT_EQ(publishedDeviceId("///"), "meter");
    EXPECT_EQ(publishedDeviceId(""), "meter");
}

struct MqttUrlCase {
    const char* url;
    bool ok;
    const char* host;
    int port;
    bool tls;
    const char* user;
    std::optional<std::string> password;
    const char* prefix;
};

TEST(Endpoints, MqttUrls) {
    const std::vector<MqttUrlCase> cases = {
        {"mqtt://127.0.0.1", true, "127.0.0.1", 1883, false, "", std::nullopt, "vxm90"},
        {"mqtt://broker:1884/lab", true, "broker", 1884, false, "", std::nullopt, "lab"},
        {"mqtts://u:p%40ss@broker/lab/bench/", true, "broker", 8883, true, "u", "p@ss",
         "lab/bench"},
        {"mqtt://[::1]:1883/x", true, "::1", 1883, false, "", std::nullopt, "x"},
        {"mqtt://u@h", true, "h", 1883, false, "u", std::nullopt, "vxm90"},
        {"http://h", false, "", 0, false, "", std::nullopt, ""},
        {"mqtt://h:0", false, "", 0, false, "", std::nullopt, ""},
        {"mqtt://h:99999", false, "", 0, false, "", std::nullopt, ""},
        {"mqtt://:1883", false, "", 0, false, "", std::nullopt, ""},
        {"mqtt://h/lab/#", false, "", 0, false, "", std::nullopt, ""},
        {"mqtt://h?x=1", false, "", 0, false, "", std::nullopt, ""},
        {"h:1883", false, "", 0, false, "", std::nullopt, ""},
    };
    for (const MqttUrlCase& c : cases) {
        std::string error;
        const auto endpoint = parseMqttUrl(c.url, error);
        ASSERT_EQ(endpoint.has_value(), c.ok) << c.url << ": " << error;
        if (!endpoint) {
            EXPECT_FALSE(error.empty()) << c.url;
            continue;
        }
        EXPECT_EQ(endpoint->host, c.host) << c.url;
        EXPECT_EQ(endpoint->port, c.port) << c.url;
        EXPECT_EQ(endpoint->tls, c.tls) << c.url;
        EXPECT_EQ(endpoint->user, c.user) << c.url;
        EXPECT_EQ(endpoint->password, c.password) << c.url;
        EXPECT_EQ(endpoint->prefix, c.prefix) << c.url;
    }
}

TEST(Endpoints, InfluxUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* target;
        bool v2;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8086/lab", true, "/write?db=lab&precision=ns", false},
        {"http://h/write?db=lab&rp=week", true, "/write?db=lab&rp=week&precision=ns", false},
        {"http://h/api/v2/write?org=o&bucket=b", true, "/api/v2/write?org=o&bucket=b&precision=ns",
         true},
        {"http://h/write", false, "", false},
        {"http://h/write?db=x&precision=ms", false, "", false},
        {"http://h/api/v2/write?org=o", false, "", true},
        {"https://h/lab", false, "", false},
        {"http://h/", false, "", false},
        {"http://h/a/b", false, "", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto endpoint = parseInfluxUrl(c.url, error);
        ASSERT_EQ(endpoint.has_value(), c.ok) << c.url << ": " << error;
        if (!endpoint) continue;
        EXPECT_EQ(endpoint->target, c.target) << c.url;
        EXPECT_EQ(endpoint->v2, c.v2) << c.url;
        EXPECT_EQ(endpoint->port, 8086) << c.url;
    }
    std::string error;
    const auto withUser = parseInfluxUrl("http://me:se%3Acret@h:9999/lab", error);
    ASSERT_TRUE(withUser);
    EXPECT_EQ(withUser->user, "me");
    EXPECT_EQ(withUser->password, "se:cret");
    EXPECT_EQ(withUser->port, 9999);
}

TEST(Endpoints, PercentDecoding) {
    EXPECT_EQ(percentDecoded("a%2Fb"), "a/b");
    EXPECT_EQ(percentDecoded("%"), std::nullopt);
    EXPECT_EQ(percentDecoded("%4"), std::nullopt);
    EXPECT_EQ(percentDecoded("%zz"), std::nullopt);
}

}  // namespace
