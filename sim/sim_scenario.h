#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_packet.h"
#include "sim/sim_random.h"

class RealisticMeter;
struct SimReading;

/// How the program turns a step's reading into its number (the value it logs and plots).
enum class NumericKind : std::uint8_t {
    InUnit,    ///< the displayed value in the shown unit (5.123 for "5.123")
    RawCount,  ///< the signed count without point (the ranges table has no row for it)
    Overload,  ///< over limit: a count just beyond full scale
};

/// One situation of the simulated meter: a function on one range with a nominal reading,
/// and the function and unit texts the program is meant to show for it.
struct SimStep {
    std::string_view name;
    AnnunciatorSet flags;
    int point = 0;
    std::int32_t value = 0;  ///< signed count, without point
    bool overload = false;
    std::int32_t jitter = 0;  ///< the later packets of a step wander by up to this many counts
    std::string_view function;
    std::string_view unit;
    NumericKind numeric = NumericKind::InUnit;
};

/// The meter's walk through its functions and ranges, in order.
std::span<const SimStep> simScenario();

/// One packet of the simulated meter, with what the program should make of it.
struct SimPacket {
    const SimStep* step = nullptr;
    MeterDisplay display;
    MeterPacket bytes{};
};

/// What the program should show for a packet (decimal separator ".").
struct SimExpectation {
    std::string value;
    std::string_view function;
    std::string_view unit;
    NumericKind numericKind = NumericKind::InUnit;
    double numeric = 0.0;  ///< for InUnit and RawCount
    double count = 0.0;    ///< signed count, for InUnit and RawCount
};

SimExpectation expectationFor(const SimPacket& packet);

/// What the simulated meter does.
enum class SimScenario : std::uint8_t {
    /// The meter on a bench: minutes per function, drifting values (RealisticMeter).
    Realistic,
    /// Every function, range and flag in turn, two packets each (simScenario()): for tests.
    Coverage,
};

/// "realistic" or "coverage".
std::optional<SimScenario> simScenarioNamed(std::string_view name);

/// The simulated meter. The coverage scenario walks simScenario(), each step for
/// kPacketsPerStep packets (the first at the nominal value, the others wandering by the step's
/// jitter); the realistic one is RealisticMeter. Both start over at their end. The same seed
/// gives the same packets and the same report splits.
class MeterSimulator {
public:
    static constexpr int kPacketsPerStep = 2;

    explicit MeterSimulator(std::uint64_t seed, SimScenario scenario = SimScenario::Coverage);
    ~MeterSimulator();
    MeterSimulator(MeterSimulator&&) noexcept;
    MeterSimulator& operator=(MeterSimulator&&) noexcept;

    SimPacket next();

    /// The cable's report lines for a packet: random payload sizes of 1 to 7 bytes and one to
    /// three empty reports after it. Uses its own random stream, so the packets do not depend
    /// on whether they are sent as reports.
    std::string hidReportLines(const SimPacket& packet);

    std::uint64_t packetsMade() const { return m_packets; }

private:
    /// The coverage walk's reading for the packet about to be made.
    SimReading coverageReading();

    SimRandom m_values;
    SimRandom m_splits;
    std::unique_ptr<RealisticMeter> m_realistic;  ///< null for the coverage scenario
    std::uint64_t m_packets = 0;
};
