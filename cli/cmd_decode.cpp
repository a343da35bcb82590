/*
 * Implements the decode command. Standard input goes into a MeterSession that logs nothing, either
 * as raw serial bytes or, with --hid, as parsed report lines. Every reading the session displays
 * becomes one JSON line. The lines gather in one buffer that emit writes after each slice of input
 * and once more at the end, and a failed write ends reading. limitOptions also serves the log
 * command.
 */
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/hid_line.h"
#include "cli/input_reader.h"
#include "cli/reading_json.h"
#include "cli/stop_signals.h"
#include "log/clock.h"
#include "log/memory_chart_surface.h"
#include "session/meter_session.h"
#include "session/reading_callback.h"

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vxm90-cli decode [--hid] [--high H] [--low L] [--decimal-separator C]

Decodes the meter's packets from standard input, as the program does, and prints one JSON
object per decoded packet, one per line, with the keys value, function, unit, range, judge,
count, numeric, axis_min, axis_max, point, max, min and lit (the shown LCD elements, sorted).

Input:
  (default)  the meter's raw serial byte stream (a packet counts from the line feed that
             ends the one before it, so the very first packet needs a line feed before it)
  --hid      one cable input report per line: hex bytes separated by blanks, report ID
             first; a malformed line is reported on standard error with its number and
             skipped

Options:
  --high H                high limit (default 6000)
  --low L                 low limit (default -6000)
  --decimal-separator C   the locale's decimal separator, one character (default ".")
  --help                  show this text

Exit status: 0 at the end of input or when stopped by SIGINT/SIGTERM, 1 when reading
fails, 2 on a usage error.
)";

// A report line holds at most the ID and 65535 data bytes, three characters each.
constexpr std::size_t kMaxReportLine = 3 * (kMaxHidLineDataBytes + 1) + 64;

// Input bytes decoded between two writes of the output.
constexpr std::size_t kInputSlice = 4096;

}  // namespace

// Copies --high and --low as given and leaves their checks to applyLimits. A separator is accepted
// only as one character above the blank that is no sign or digit: "," passes, while "-", "5", " "
// or ".." fails.
std::optional<LimitOptions> limitOptions(const ParsedArgs& args, std::string& error) {
    LimitOptions options;
    if (const auto high = args.value("high")) options.high = *high;
    if (const auto low = args.value("low")) options.low = *low;
    if (const auto separator = args.value("decimal-separator")) {
        const std::string& s = *separator;
        const bool usable = s.size() == 1 && s[0] > ' ' && s[0] != '+' && s[0] != '-' &&
                            !(s[0] >= '0' && s[0] <= '9');
        if (!usable) {
            error =
                "--decimal-separator takes one character other than a digit, a sign or a "
                "blank";
            return std::nullopt;
        }
        options.decimalSeparator = s[0];
    }
    return options;
}

int runDecode(const std::vector<std::string>& args, int inFd, std::ostream& out,
              std::ostream& err) {
    int ended = kExitOk;
    const auto parsed =
        readCommandArgs({"decode", {{"high", "low", "decimal-separator"}, {"hid", "help"}}}, args,
                        helpOn(out, kHelp), err, ended);
    if (!parsed) return ended;
    std::string error;
    const auto options = limitOptions(*parsed, error);
    if (!options) return optionError("decode", error, err);

    // A decode shows readings and logs none.
    const FixedLocale locale = localeFor(*options);
    const SystemClock clock;
    MemoryChartSurface chart;
    SessionSettings settings;
    settings.logReadings = false;
    MeterSession session(chart, clock, locale, nullptr, settings);
    std::string lines;
    ReadingJsonWriter json;
    // Each displayed reading is appended as JSON, with the session's decoder passed along, and
    // ends its line; the callback's second argument is not used.
    ReadingCallback display([&lines, &json, &session](const TMeterReading& reading, double) {
        json.append(session.decoder(), reading, lines);
        lines += '\n';
    });
    session.setDisplay(&display);
    // Limits the session refuses are a usage error, exit status 2.
    if (const auto limitError = applyLimits(session.limits(), *options)) {
        err << "vxm90-cli decode: " << *limitError << '\n';
        return kExitUsage;
    }
    // A failed write (a full disk, a closed pipe) is reported once and ends the command.
    bool writeFailed = false;
    auto emit = [&] {
        if (lines.empty()) return true;
        // errno is cleared so that the value read after a failed write is the write's own, or 0
        // when the write set none.
        errno = 0;
        out << lines;
        out.flush();
        // The buffer is cleared even when the write fails; the command ends then anyway.
        lines.clear();
        if (out) return true;
        err << "vxm90-cli decode: " << writeErrorText(errno) << '\n';
        writeFailed = true;
        return false;
    };

    const bool hid = parsed->has("hid");
    LineSplitter splitter(
        kMaxReportLine, [&](std::string_view line, std::size_t number, bool truncated) {
            // A line longer than kMaxReportLine arrives truncated and is skipped whole, reported
            // with its line number.
            if (truncated) {
                err << "vxm90-cli decode: line " << number << ": line too long, skipped\n";
                return;
            }
            const HidLineResult result = parseHidReportLine(line);
            if (!result.error.empty()) {
                err << "vxm90-cli decode: line " << number << ": " << result.error << ", skipped\n";
            } else if (result.report) {
                const HidReportLine& report = *result.report;
                // Empty data is passed as a null pointer with length 0.
                session.receiveHidReport(report.reportId,
                                         report.data.empty() ? nullptr : report.data.data(),
                                         static_cast<std::uint16_t>(report.data.size()));
            }
        });

    StopSignals stop;
    const InputEnd end = readChunks(
        inFd, stop,
        [&](std::string_view chunk) {
            // A slice at a time, so that its JSON lines stay in the cache until they are
            // written: a whole chunk's lines are twenty times its size.
            while (!chunk.empty()) {
                // A 10000-byte chunk goes as slices of 4096, 4096 and 1808 bytes, each followed by
                // a write of the lines it produced.
                const std::string_view slice = chunk.substr(0, kInputSlice);
                chunk.remove_prefix(slice.size());
                if (hid) {
                    splitter.feed(slice);
                } else {
                    session.receiveSerial(reinterpret_cast<const std::uint8_t*>(slice.data()),
                                          slice.size());
                }
                // False ends the handling of this chunk, and writeFailed then ends the command.
                if (!emit()) return false;
            }
            return true;
        },
        error);
    // Checked first, so after a write failure the splitter is not finished and nothing more is
    // written.
    if (writeFailed) return kExitFailure;
    // Hands over a last line that has no line feed after it; its readings go out with the final
    // emit.
    if (hid) splitter.finish();
    if (!emit()) return kExitFailure;
    // A read failure is reported only after that final write, so the readings decoded before it
    // still reach the output.
    if (end == InputEnd::Failed) {
        err << "vxm90-cli decode: cannot read input: " << error << '\n';
        return kExitFailure;
    }
    return kExitOk;
}
