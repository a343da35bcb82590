/*
 * Tests how device paths are ordered, bound to COM numbers and shown in a tool tip. The
 * environment lookup and the check for which paths sit on USB are passed in as functions, so no
 * case depends on the real system. The order found by orderSerialPorts is the list that
 * comPortDevice counts through.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <map>

#include "link/serial/port_naming.h"

namespace {

TEST(PortNaming, AdaptersFirstThenTheRestCountingNumbersAsNumbers) {
    // ttyS10 lands after ttyS2 because 10 is compared as a number. The ACM and USB adapters come
    // first, then the rest.
    const QStringList listed = {"/dev/ttyS10",  "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyUSB1",
                                "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyAMA0"};
    const QStringList expected = {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyAMA0",
                                  "/dev/ttyS0",   "/dev/ttyS2",   "/dev/ttyS10"};
    EXPECT_EQ(orderSerialPorts(listed), expected);
}

TEST(PortNaming, AnAdapterTheSystemPutsOnUsbCountsAsOneWhateverItsName) {
    const QStringList listed = {"/dev/ttyS0", "/dev/ttyXRUSB0", "/dev/ttyUSB0", "/dev/ttyS1"};
    // Only ttyXRUSB0 is reported as on USB, so it joins the adapter group after ttyUSB0 despite
    // its name.
    const UsbPortLookup onUsb = [](const QString& path) { return path == "/dev/ttyXRUSB0"; };
    const QStringList expected = {"/dev/ttyUSB0", "/dev/ttyXRUSB0", "/dev/ttyS0", "/dev/ttyS1"};
    EXPECT_EQ(orderSerialPorts(listed, onUsb), expected);
    // COM 2 picks the second path of that order. The empty environment lookup leaves the choice to
    // the list.
    EXPECT_EQ(comPortDevice(2, {}, listed, onUsb), "/dev/ttyXRUSB0");
}

struct BindingCase {
    const char* name;
    int port;
    std::map<QString, QString> env;
    QStringList system;
    QString expected;
};
void PrintTo(const BindingCase& c, std::ostream* os) {
    *os << c.name;
}

class PortBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(PortBinding, ResolvesTheDevice) {
    const BindingCase& c = GetParam();
    // Names missing from the map give an empty string, which EmptyVariableFallsBack shows counts
    // as no variable.
    const EnvironmentLookup env = [&](const QString& name) {
        const auto it = c.env.find(name);
        return it == c.env.end() ? QString() : it->second;
    };
    EXPECT_EQ(comPortDevice(c.port, env, c.system), c.expected);
}

// NthListedPort orders ttyS1, ttyS0, ttyUSB0 as ttyUSB0, ttyS0, ttyS1, so COM 3 is ttyS1.
// EmptyVariableFallsBack puts ttyUSB0 first, so COM 2 is ttyS0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortBinding,
    ::testing::Values(
        BindingCase{
            "VariableWins", 1, {{"VXM90_COM1", "/dev/pts/7"}}, {"/dev/ttyUSB0"}, "/dev/pts/7"},
        BindingCase{"VariableOfAnotherPortIgnored",
                    1,
                    {{"VXM90_COM2", "/dev/pts/7"}},
                    {"/dev/ttyUSB0"},
                    "/dev/ttyUSB0"},
        BindingCase{"EmptyVariableFallsBack",
                    2,
                    {{"VXM90_COM2", ""}},
                    {"/dev/ttyS0", "/dev/ttyUSB0"},
                    "/dev/ttyS0"},
        BindingCase{
            "NthListedPort", 3, {}, {"/dev/ttyS1", "/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyS1"},
        BindingCase{"BeyondTheList", 4, {}, {"/dev/ttyS0"}, ""},
        BindingCase{"NothingListed", 1, {}, {}, ""}),
    [](const ::testing::TestParamInfo<BindingCase>& p) { return p.param.name; });

TEST(PortNaming, ToolTipNamesTheDeviceOrItsAbsence) {
    EXPECT_EQ(comPortToolTip(1, "/dev/ttyUSB0"), "COM 1: /dev/ttyUSB0");
    EXPECT_EQ(comPortToolTip(4, ""), "COM 4: no serial port present");
}

}  // namespace
