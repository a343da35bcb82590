/*
 * Runs the sim subcommand. It validates scenario, rate, count and seed, then asks MeterSimulator
 * for one packet after another and writes each one as raw meter bytes or as HID report lines.
 * Output goes to the given descriptor, or, with --pty, to the master side of a new pseudo-terminal
 * whose path is printed first. PacketWriter hides the difference: on stdout it waits for room, and
 * on the terminal it drops packets that find no reader. StopSignals serves both the pacing sleep
 * and the writer's wait, so SIGINT or SIGTERM ends the run without an error status, and SIGPIPE
 * stays ignored so that a departed reader shows as EPIPE.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/pseudo_terminal.h"
#include "cli/stop_signals.h"
#include "decode/integer_text.h"
#include "sim/sim_scenario.h"

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vxm90-cli sim [--scenario S] [--rate R] [--count N] [--seed S] [--hid | --pty]

The simulated meter. By default it is used as on a bench: three minutes on each function
(a 6 V battery on charge that crosses into the 60 V range, the mains, a warming 4.7 kohm
resistor whose leads open for a few readings, the mains frequency, the room's temperature,
a circuit's current in mA), with values that drift slowly and a little noise, then starts
over. The coverage scenario walks through DC and AC volts on every range, millivolts, ohms,
continuity, diode, capacitance, frequency, duty cycle, temperature in C and F, micro-,
milli- and ampere current, overloads and the hold, relative, MIN, MAX, battery and
auto-range flags, two packets per step, and starts over at the end. Each packet is the
meter's 14 bytes ending in CR LF; a line feed goes first, as if the meter had been sending
before, so that the first packet is complete for a reader.

Options:
  --scenario S  realistic (default) or coverage
  --rate R      packets per second (default 2.5; 0 = as fast as possible)
  --count N     stop after N packets (default: run until SIGINT/SIGTERM)
  --seed S      seed of the readings' wander and the report splits (default 1); the same
                seed gives the same output
  --hid         write the USB cable's input reports instead, one per line as hex bytes
                (report ID 00 first; 8 data bytes: F0 + payload count, up to 7 payload
                bytes, zero padding), with one to three empty reports after each packet
  --pty         create a pseudo-terminal that stands in for a serial port, print its path
                as the first line, and write the packets to it; packets that find its buffer
                full (nobody reading) are dropped, so a reader that opens it late may first
                see older packets
  --help        show this text

Exit status: 0 when done, stopped or when the reader goes away, 1 when writing fails,
2 on a usage error.
)";

/// Where the packets go: stdout (waits while the reader is slow) or the pseudo-terminal
/// (never waits; a packet that does not fit is dropped whole, so the stream stays aligned).
class PacketWriter {
public:
    // Written also covers a packet left partly in the terminal. Dropped means the packet was
    // discarded, Closed ends the run without an error, and Failed leaves a message in error().
    enum class Result { Written, Dropped, Closed, Failed };

    PacketWriter(int fd, bool dropWhenFull, StopSignals& stop)
        : m_fd(fd), m_dropWhenFull(dropWhenFull), m_stop(stop) {}

    // In terminal mode, a packet that finds an earlier remainder it cannot finish is discarded
    // whole, so a reader never sees a packet cut in two. Otherwise the packet becomes the new
    // remainder: if the terminal takes 5 of its bytes, the rest stays pending, the call still
    // reports Written, and the next call sends that rest first.
    Result write(std::string_view bytes) {
        if (m_dropWhenFull) {
            const Result tail = drainPending();
            if (tail != Result::Written) return tail;
            m_pending.assign(bytes);
            const Result now = drainPending();
            // What is already partly in the terminal must still go out whole, later.
            return now == Result::Dropped ? Result::Written : now;
        }
        while (!bytes.empty()) {
            // Waiting through StopSignals lets a stop request end a write that a slow reader has
            // stalled; Stopped maps to Closed, so stopping is not a failure.
            switch (m_stop.waitFor(m_fd, POLLOUT)) {
                case StopSignals::Wait::Stopped:
                    return Result::Closed;
                case StopSignals::Wait::Failed:
                    return Result::Failed;
                case StopSignals::Wait::Ready:
                case StopSignals::Wait::TimedOut:  // no deadline here
                    break;
            }
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                // EAGAIN loops back to the poll instead of retrying at once; EPIPE, seen because
                // SIGPIPE is ignored, means the reader has gone.
                if (errno == EINTR || errno == EAGAIN) continue;
                if (errno == EPIPE) return Result::Closed;
                m_error = std::strerror(errno);
                return Result::Failed;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return Result::Written;
    }

    const std::string& error() const { return m_error; }

private:
    // Writes the remainder until it is gone. EAGAIN stops it with the unsent bytes still in
    // m_pending, and EINTR just retries.
    Result drainPending() {
        while (!m_pending.empty()) {
            const ssize_t n = ::write(m_fd, m_pending.data(), m_pending.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) return Result::Dropped;
                m_error = std::strerror(errno);
                return Result::Failed;
            }
            m_pending.erase(0, static_cast<std::size_t>(n));
        }
        return Result::Written;
    }

    int m_fd;
    bool m_dropWhenFull;
    StopSignals& m_stop;
    // Unsent tail of the last packet accepted in terminal mode; empty once the terminal has caught
    // up.
    std::string m_pending;
    std::string m_error;
};

/// Ignores SIGPIPE while it lives, so that a reader going away shows as EPIPE.
class IgnoreBrokenPipe {
public:
    // The old action is saved in m_previous and restored by the destructor; copying is deleted so
    // that only one object restores it.
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &m_previous);
    }
    ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &m_previous, nullptr); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

private:
    struct sigaction m_previous {};
};

// Retries on EINTR and EAGAIN without waiting and gives up on any other error. It is used for the
// help text and the terminal's path, which must arrive whole and before any packet.
bool writeAllBlocking(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int runSim(const std::vector<std::string>& args, int outFd, std::ostream& err) {
    int ended = kExitOk;
    const auto parsed = readCommandArgs(
        {"sim", {{"scenario", "rate", "count", "seed"}, {"hid", "pty", "help"}}}, args,
        [outFd] { return writeAllBlocking(outFd, kHelp); }, err, ended);
    if (!parsed) return ended;
    const auto usage = [&err](std::string_view message) {
        return optionError("sim", message, err);
    };
    SimScenario scenario = SimScenario::Realistic;
    if (const auto text = parsed->value("scenario")) {
        const auto named = simScenarioNamed(*text);
        if (!named) return usage("--scenario takes realistic or coverage");
        scenario = *named;
    }
    double rate = 2.5;
    if (const auto text = parsed->value("rate")) {
        // Below one packet in 1000 s the schedule would outgrow the clock's range.
        const auto value = parseReal(*text, 0.0, 1e9);
        if (!value || (*value > 0.0 && *value < 0.001)) {
            return usage("--rate takes packets per second: 0, or 0.001 to 1e9");
        }
        rate = *value;
    }
    std::optional<std::int64_t> count;
    if (const auto text = parsed->value("count")) {
        // 0 is accepted and writes no packets; no --count means running until a stop signal or a
        // closed reader.
        count = parseInteger(*text, 0, INT64_MAX);
        if (!count) return usage("--count takes a whole number, 0 or more");
    }
    std::uint64_t seed = 1;
    if (const auto text = parsed->value("seed")) {
        const auto value = parseInteger(*text, 0, INT64_MAX);
        if (!value) return usage("--seed takes a whole number, 0 or more");
        seed = static_cast<std::uint64_t>(*value);
    }
    const bool hid = parsed->has("hid");
    const bool pty = parsed->has("pty");
    if (hid && pty) return usage("--hid and --pty exclude each other (the cable is no tty)");

    // Set up before the terminal is opened or anything is written, so every later write reports a
    // departed reader as EPIPE.
    IgnoreBrokenPipe ignoreBrokenPipe;
    StopSignals stop;
    PseudoTerminal terminal;
    int packetFd = outFd;
    if (pty) {
        std::string error;
        if (!terminal.open(error)) {
            err << "vxm90-cli sim: cannot create a pseudo-terminal: " << error << '\n';
            return kExitFailure;
        }
        if (!writeAllBlocking(outFd, terminal.path() + "\n")) {
            err << "vxm90-cli sim: cannot write the terminal's path\n";
            return kExitFailure;
        }
        packetFd = terminal.masterFd();
    }

    PacketWriter writer(packetFd, pty, stop);
    MeterSimulator simulator(seed, scenario);
    std::uint64_t dropped = 0;
    int status = kExitOk;
    // As fast as possible into a pipe or file: hand over packets in batches, not one by one.
    // Paced output and the terminal take each packet as it is made.
    const bool batched = rate == 0.0 && !pty;
    constexpr std::size_t kBatchBytes = 16384;
    std::string bytes;
    bool open = true;
    // bytes is cleared whatever the result. open turns false on Closed or Failed, which ends the
    // loop and skips the final flush.
    auto send = [&]() {
        const PacketWriter::Result result = writer.write(bytes);
        bytes.clear();
        if (result == PacketWriter::Result::Dropped) ++dropped;
        if (result == PacketWriter::Result::Failed) {
            err << "vxm90-cli sim: write error: " << writer.error() << '\n';
            status = kExitFailure;
        }
        open = result == PacketWriter::Result::Written || result == PacketWriter::Result::Dropped;
    };
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; open && (!count || i < *count); ++i) {
        if (rate > 0.0) {
            // Each due time counts from start, not from the previous packet, so sleep overshoot
            // does not pile up: at 2.5 per second, packet 5 is due 2 s after the start.
            const auto due =
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(double(i) / rate));
            bool stopped = false;
            // sleepFor may return early, so the loop sleeps again until the due time has passed or
            // a stop is reported.
            for (auto now = std::chrono::steady_clock::now(); now < due && !stopped;
                 now = std::chrono::steady_clock::now()) {
                stopped = stop.sleepFor(std::chrono::duration<double>(due - now).count());
            }
            if (stopped) break;
        } else if (i % 64 == 0 && stop.requested()) {
            break;
        }

        const SimPacket packet = simulator.next();
        if (hid) {
            bytes += simulator.hidReportLines(packet);
        } else {
            if (i == 0) bytes.push_back('\n');  // bytes is empty before the first packet
            bytes.append(packet.bytes.begin(), packet.bytes.end());
        }
        // Unbatched modes send every packet at once; a batch goes out once it holds at least 16384
        // bytes.
        if (!batched || bytes.size() >= kBatchBytes) send();
    }
    // Flushes a batch shorter than kBatchBytes; skipped when the reader has gone or writing
    // failed.
    if (open && !bytes.empty()) send();
    if (pty && dropped > 0) {
        err << "vxm90-cli sim: " << dropped << " packets dropped while nobody was reading\n";
    }
    return status;
}
