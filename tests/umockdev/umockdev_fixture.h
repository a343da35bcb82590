#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulated_hid_device.h"
#include "sim/sim_scenario.h"
#include "testbed.h"

/// One testbed for a whole suite; each test plugs in devices of its own (a fresh USB port and
/// hidraw number each) and they are unplugged when the test ends.
class TestbedSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Testbed::isActive()) s_testbed = std::make_unique<Testbed>();
    }
    static void TearDownTestSuite() { s_testbed.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_testbed) << "the suite runs under umockdev's preload (run_in_testbed.sh)";
    }

    EmulatedHidDevice& plugIn(UsbHidIdentity identity = {}) {
        m_devices.push_back(
            std::make_unique<EmulatedHidDevice>(*s_testbed, ++s_number, std::move(identity)));
        m_devices.back()->plugIn();
        return *m_devices.back();
    }

    static Testbed& testbed() { return *s_testbed; }

    static constexpr std::chrono::milliseconds kPatience{10000};

private:
    static inline std::unique_ptr<Testbed> s_testbed;
    static inline int s_number = 0;
    std::vector<std::unique_ptr<EmulatedHidDevice>> m_devices;
};

/// The values the simulated meter with `seed` shows for its first `count` packets.
inline std::vector<std::string> scenarioValues(std::uint64_t seed, std::size_t count) {
    MeterSimulator meter(seed);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(expectationFor(meter.next()).value);
    return values;
}

/// The speed report of 2400 baud as the cable takes it: report ID 0, the rate as 32-bit
/// little-endian, 0x03, padded to the descriptor's 9 feature bytes.
inline const std::vector<std::uint8_t> kSpeedReport2400 = {0x00, 0x60, 0x09, 0x00, 0x00,
                                                           0x03, 0x00, 0x00, 0x00, 0x00};
