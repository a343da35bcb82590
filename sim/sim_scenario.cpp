/*
 * Builds the simulated meter's packets and what the program should make of them.
 * MeterSimulator::next takes a reading either from a RealisticMeter (realistic scenario) or from
 * coverageReading, which walks the fixed step table. It then counts the packet and encodes the
 * display into bytes. expectationFor turns such a packet back into the texts and numbers the
 * program is meant to show, taking most of them from the step the packet points at. hidReportLines
 * cuts a packet into report lines with a second random stream, so splitting never shifts the
 * values drawn for later packets.
 */
#include "sim/sim_scenario.h"

#include <array>
#include <cstdlib>

#include "sim/realistic_meter.h"

namespace {

using A = Annunciator;

// The table is a function-local static, so it is built once on first use and the SimStep pointers
// handed out in readings stay valid for the program's life. Each row follows SimStep's field
// order: name, annunciators, point, signed count, overload, jitter, function text, unit text, and
// the numeric kind where it is not InUnit. Rows with jitter 0 (both overloads, hold, MAX and MIN)
// repeat the same value on every packet of their step.
const std::vector<SimStep>& scenarioSteps() {
    // clang-format off
    static const std::vector<SimStep> kSteps = {
        {"DC 6 V",            annunciators({A::AutoRange, A::Dc, A::Volt}), 1, 5123, false, 4, "DC", "V"},
        {"DC 60 V",           annunciators({A::AutoRange, A::Dc, A::Volt}), 2, 1234, false, 3, "DC", "V"},
        {"DC 600 V",          annunciators({A::AutoRange, A::Dc, A::Volt}), 3, 2301, false, 2, "DC", "V"},
        {"DC 1000 V",         annunciators({A::Dc, A::Volt}),               0, 998,  false, 1, "DC", "V"},
        {"DC 60 V negative",  annunciators({A::AutoRange, A::Dc, A::Volt}), 2, -905, false, 3, "DC", "V"},
        {"DC 60 V overload",  annunciators({A::AutoRange, A::Dc, A::Volt}), 2, 0,    true,  0, "DC", "V", NumericKind::Overload},
        {"DC 600 mV",         annunciators({A::AutoRange, A::Dc, A::Milli, A::Volt}), 3, 1587, false, 5, "DC", "mV"},
        {"AC 6 V",            annunciators({A::AutoRange, A::Ac, A::Volt}), 1, 1414, false, 4, "AC", "V"},
        {"AC 60 V",           annunciators({A::AutoRange, A::Ac, A::Volt}), 2, 2400, false, 3, "AC", "V"},
        {"AC 600 V",          annunciators({A::AutoRange, A::Ac, A::Volt}), 3, 2300, false, 6, "AC", "V"},
        {"AC 750 V",          annunciators({A::Ac, A::Volt}),               0, 700,  false, 2, "AC", "V"},
        {"AC 600 V low battery", annunciators({A::AutoRange, A::Ac, A::Volt, A::Battery}), 3, 2290, false, 6, "AC", "V"},
        {"Ohm 600",           annunciators({A::AutoRange, A::Ohm}),          3, 2200, false, 2, "OHM", "*"},
        {"Ohm 6 k",           annunciators({A::AutoRange, A::Ohm, A::Kilo}), 1, 4700, false, 3, "OHM", "k*"},
        {"Ohm 60 k",          annunciators({A::AutoRange, A::Ohm, A::Kilo}), 2, 1000, false, 3, "OHM", "k*"},
        {"Ohm 600 k",         annunciators({A::AutoRange, A::Ohm, A::Kilo}), 3, 3300, false, 3, "OHM", "k*"},
        {"Ohm 6 M",           annunciators({A::AutoRange, A::Ohm, A::Mega}), 1, 1000, false, 5, "OHM", "M*"},
        {"Ohm 60 M",          annunciators({A::AutoRange, A::Ohm, A::Mega}), 2, 2200, false, 8, "OHM", "M*"},
        {"Ohm open circuit",  annunciators({A::AutoRange, A::Ohm, A::Mega}), 2, 0,    true,  0, "OHM", "M*", NumericKind::Overload},
        // The beeper range shows the resistance in ohms, so the ohm function wins.
        {"Continuity",        annunciators({A::Continuity, A::Ohm}),         3, 123,  false, 2, "OHM", "*"},
        {"Diode",             annunciators({A::Diode, A::Volt}),             1, 582,  false, 2, "Diode", "V", NumericKind::RawCount},
        {"Capacitance 40 nF", annunciators({A::AutoRange, A::Farad, A::Nano}),  2, 1000, false, 4, "CAP", "nF"},
        {"Capacitance 400 nF", annunciators({A::AutoRange, A::Farad, A::Nano}), 3, 2200, false, 4, "CAP", "nF"},
        {"Capacitance 4 uF",  annunciators({A::AutoRange, A::Farad, A::Micro}), 1, 4700, false, 6, "CAP", "uF"},
        {"Capacitance 40 uF", annunciators({A::AutoRange, A::Farad, A::Micro}), 2, 2200, false, 6, "CAP", "uF"},
        {"Capacitance 400 uF", annunciators({A::AutoRange, A::Farad, A::Micro}), 3, 1000, false, 6, "CAP", "uF"},
        {"Capacitance 4000 uF", annunciators({A::AutoRange, A::Farad, A::Micro}), 0, 2200, false, 6, "CAP", "uF"},
        {"Frequency 10 Hz",   annunciators({A::AutoRange, A::Hertz}),          1, 5000, false, 2, "Freq", "Hz"},
        {"Frequency 100 Hz",  annunciators({A::AutoRange, A::Hertz}),          2, 5000, false, 2, "Freq", "Hz"},
        {"Frequency 1 kHz",   annunciators({A::AutoRange, A::Hertz}),          3, 4400, false, 2, "Freq", "Hz"},
        {"Frequency 10 kHz",  annunciators({A::AutoRange, A::Hertz, A::Kilo}), 1, 1000, false, 2, "Freq", "kHz"},
        {"Frequency 100 kHz", annunciators({A::AutoRange, A::Hertz, A::Kilo}), 2, 3277, false, 2, "Freq", "kHz"},
        {"Frequency 1 MHz",   annunciators({A::AutoRange, A::Hertz, A::Kilo}), 3, 5000, false, 2, "Freq", "kHz"},
        {"Frequency 10 MHz",  annunciators({A::AutoRange, A::Hertz, A::Mega}), 1, 4000, false, 2, "Freq", "MHz"},
        {"Duty cycle",        annunciators({A::AutoRange, A::Percent}),        3, 500,  false, 3, "DutyCycle", "%"},
        {"Temperature C",     annunciators({A::Celsius}),                      0, 23,   false, 1, "TMP", "#"},
        {"Temperature F",     annunciators({A::Fahrenheit}),                   0, 73,   false, 1, "TMP", "?"},
        {"DC 600 uA",         annunciators({A::AutoRange, A::Dc, A::Micro, A::Ampere}), 3, 1234, false, 4, "DC", "uA"},
        {"DC 6000 uA",        annunciators({A::AutoRange, A::Dc, A::Micro, A::Ampere}), 0, 2500, false, 4, "DC", "uA"},
        {"AC 600 uA",         annunciators({A::AutoRange, A::Ac, A::Micro, A::Ampere}), 3, 812,  false, 4, "AC", "uA"},
        {"AC 6000 uA",        annunciators({A::AutoRange, A::Ac, A::Micro, A::Ampere}), 0, 1630, false, 4, "AC", "uA"},
        {"DC 60 mA",          annunciators({A::AutoRange, A::Dc, A::Milli, A::Ampere}), 2, 1850, false, 3, "DC", "mA"},
        {"DC 600 mA",         annunciators({A::AutoRange, A::Dc, A::Milli, A::Ampere}), 3, 2500, false, 3, "DC", "mA"},
        {"AC 60 mA",          annunciators({A::AutoRange, A::Ac, A::Milli, A::Ampere}), 2, 1234, false, 3, "AC", "mA"},
        {"AC 600 mA",         annunciators({A::AutoRange, A::Ac, A::Milli, A::Ampere}), 3, 3050, false, 3, "AC", "mA"},
        {"DC 6 A",            annunciators({A::AutoRange, A::Dc, A::Ampere}),  1, 1500, false, 3, "DC", "A"},
        {"DC 10 A",           annunciators({A::Dc, A::Ampere}),                2, 850,  false, 3, "DC", "A"},
        {"AC 6 A",            annunciators({A::AutoRange, A::Ac, A::Ampere}),  1, 2100, false, 3, "AC", "A"},
        {"AC 10 A",           annunciators({A::Ac, A::Ampere}),                2, 730,  false, 3, "AC", "A"},
        {"DC 6 V hold",       annunciators({A::Dc, A::Volt, A::Hold}),         1, 3300, false, 0, "DC", "V"},
        {"DC 6 V relative",   annunciators({A::Dc, A::Volt, A::Relative}),     1, 2,    false, 4, "DC", "V"},
        {"DC 6 V MAX",        annunciators({A::Dc, A::Volt, A::Max}),          1, 5210, false, 0, "DC", "V"},
        {"DC 6 V MIN",        annunciators({A::Dc, A::Volt, A::Min}),          1, 4980, false, 0, "DC", "V"},
    };
    // clang-format on
    return kSteps;
}

}  // namespace

// The span views the static table, so it stays valid after the call.
std::span<const SimStep> simScenario() {
    return scenarioSteps();
}

// Function, unit and numeric kind come from the packet's step, so packet.step must not be null;
// the value text uses '.' as its decimal separator.
SimExpectation expectationFor(const SimPacket& packet) {
    SimExpectation e;
    e.value = displayValueText(packet.display, '.');
    e.function = packet.step->function;
    e.unit = packet.step->unit;
    e.numericKind = packet.step->numeric;
    // The display stores a magnitude and a sign, so the signed count is rebuilt from them: count
    // 905 with negative set gives -905.
    const double count =
        packet.display.negative ? -double(packet.display.count) : double(packet.display.count);
    e.count = count;
    // Only InUnit goes through displayNumber; RawCount and Overload use the signed count itself,
    // so the diode step's 582 gives the number 582.
    e.numeric = e.numericKind == NumericKind::InUnit ? displayNumber(packet.display) : count;
    return e;
}

// The match is exact and case-sensitive; any other name gives nullopt.
std::optional<SimScenario> simScenarioNamed(std::string_view name) {
    if (name == "realistic") return SimScenario::Realistic;
    if (name == "coverage") return SimScenario::Coverage;
    return std::nullopt;
}

// m_values starts from the seed and m_splits from the seed XORed with a constant, so the two
// streams do not repeat each other. Only the realistic scenario owns a RealisticMeter, seeded with
// the same seed.
MeterSimulator::MeterSimulator(std::uint64_t seed, SimScenario scenario)
    : m_values(seed),
      m_splits(seed ^ 0x9E3779B97F4A7C15ULL),
      m_realistic(scenario == SimScenario::Realistic ? std::make_unique<RealisticMeter>(seed)
                                                     : nullptr) {}

// These are defined here, where RealisticMeter is a complete type, because the unique_ptr's
// deleter needs the full type and the header only declares it.
MeterSimulator::~MeterSimulator() = default;
MeterSimulator::MeterSimulator(MeterSimulator&&) noexcept = default;
MeterSimulator& MeterSimulator::operator=(MeterSimulator&&) noexcept = default;

// The step index is m_packets / kPacketsPerStep, wrapped by the table size. With 2 packets per
// step, packets 0 and 1 show step 0 and packets 2 and 3 show step 1, and after the last step the
// walk begins again. m_packets is not advanced here; next() does that after the reading.
SimReading MeterSimulator::coverageReading() {
    const std::span<const SimStep> steps = simScenario();
    const SimStep& step = steps[(m_packets / kPacketsPerStep) % steps.size()];
    std::int32_t value = step.value;
    // The first packet of each step shows the nominal value, so it can be expected exactly. Later
    // packets draw from m_values only when the step has jitter, so zero-jitter steps use no random
    // numbers.
    const bool firstOfStep = m_packets % kPacketsPerStep == 0;
    if (!firstOfStep && step.jitter > 0) value += m_values.between(-step.jitter, step.jitter);
    SimReading reading;
    reading.step = &step;
    reading.display.flags = step.flags;
    reading.display.point = step.point;
    reading.display.overload = step.overload;
    // Jitter can carry a value across zero. For example, the relative step's 2 with jitter 4
    // ranges over -2 to 6, and -2 becomes count 2 with negative set.
    reading.display.negative = value < 0;
    reading.display.count = std::abs(value);
    return reading;
}

// The reading is taken before m_packets is incremented, because coverageReading needs the number
// of the packet about to be made. The bytes are encoded from the display just copied, so step,
// display and bytes describe one reading.
SimPacket MeterSimulator::next() {
    const SimReading reading = m_realistic ? m_realistic->next() : coverageReading();
    ++m_packets;
    SimPacket packet;
    packet.step = reading.step;
    packet.display = reading.display;
    packet.bytes = encodePacket(packet.display);
    return packet;
}

// Draws one payload size in 1..kHidMaxPayload for each of the kPacketSize slots, then 1 to 3 empty
// reports, all from m_splits. m_values is left untouched, so calling this or not leaves later
// packets the same.
std::string MeterSimulator::hidReportLines(const SimPacket& packet) {
    std::array<int, kPacketSize> sizes{};
    for (int& size : sizes)
        size = m_splits.between(1, int{kHidMaxPayload});
    const int empties = m_splits.between(1, 3);
    std::string lines;
    appendHidReportLines(packet.bytes, sizes, empties, lines);
    return lines;
}
