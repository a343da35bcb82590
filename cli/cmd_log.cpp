/*
 * Implements the log command. runLog first takes the --usb and --port sources out of the words,
 * since --usb has an optional value. It then parses and cross-checks the other options and makes
 * sure the output folder can be written. Several sources go whole to logSources. One source runs a
 * MeterSession through a LogTarget whose writer updates the output, the publishers and the alarms
 * while the chosen capture function serves it. Afterwards the log is finished and publishing is
 * flushed. The exit status joins a failed or lost source, a failed save and a failed publish.
 */
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <set>
#include <string_view>

#include "cli/capture.h"
#include "cli/capture_port.h"
#include "cli/capture_usb.h"
#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/input_reader.h"
#include "cli/log_alarms.h"
#include "cli/log_output.h"
#include "cli/log_publishers.h"
#include "cli/log_sources.h"
#include "cli/log_target.h"
#include "cli/stop_signals.h"
#include "decode/integer_text.h"
#include "files/csv_file.h"
#include "files/data_files.h"
#include "log/clock.h"
#include "log/memory_chart_surface.h"
#include "publish/line_protocol.h"
#include "session/meter_session.h"

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vxm90-cli log [SOURCE] [--count N] [--seconds S] [--no-repeat] [--limit N]
                      [--high H] [--low L] --out FILE

A headless logger. Passes every decoded reading through the program's log rules in the
normal mode and writes the log to FILE: CSV when FILE ends in ".csv", an XML data packet
when it ends in ".xml", TAB-separated text otherwise.

TAB text and CSV are written to FILE as the rows arrive: FILE is emptied at the first write
(an earlier FILE is replaced then), the header goes first, every row reaches FILE as soon as
it is logged, and it is forced onto the disk at least once a second. An XML data packet can
only be written whole: it is saved when the capture ends (an earlier FILE is only replaced
once the new one is complete), and until then every row is journalled as it arrives in the
TAB text file FILE.partial.txt (FILE.partial-2.txt and on when that name is taken), which
is removed once FILE is saved. So when the capture is killed (SIGKILL, a crash, a power
cut), FILE (TAB text, CSV) or FILE.partial.txt (XML) holds every row logged up to the last
second, the last line at most torn; the window's Open command and `vxm90-cli convert` load
the TAB text, e.g. `vxm90-cli convert FILE.partial.txt FILE`.

Sources (standard input when none is given):
  (none)            the meter's raw serial byte stream on standard input, as decode reads it
  --usb [ID]        the meter's USB cable, connected as the window's "USB Connection" does:
                    the last HID device named "USB to Serial" gets the speed report and its
                    input reports are read on their own thread; with an ID, the cable of
                    that node, serial number or USB path (e.g. /dev/hidraw3, A1B2, 1-2.4;
                    `vxm90-cli usb list` shows nodes and serial numbers)
  --simulated-cable   with --usb: the simulated cable (the simulated meter behind it, in
                    real time) is listed before the system's devices, so it is the one used
                    when no real cable is plugged in; its ID is simulated:/dev/usb-cable
  --scenario S      with --simulated-cable: realistic (default) or coverage, as for
                    `vxm90-cli sim`
  --seed N          with --simulated-cable: the simulated meter's seed (default 1)
  --rate R          with --simulated-cable: packets per second (default 2.5; at most 12,
                    the fastest pace at which the cable delivers every packet; 0 = 12)
  --port DEVICE     a serial device or pseudo-terminal, opened and polled as the window's
                    "COM Connection" does (2400 baud, 8 data bits, no parity, 1 stop bit)

Several meters: give --usb [ID] and --port DEVICE as often as there are meters, each cable
with its ID (the ID, or the DEVICE, is the source's device id). All are logged at once, each
through a session of its own (decoding, log rules, limits, --count); CSV gets one file with a
"device" column first, TAB text, XML and line protocol one file per source named FILE-ID
before the extension (log.txt and /dev/ttyUSB0: log-ttyUSB0.txt). A source that cannot be
opened or goes away is reported and the others go on; the capture ends when every source has
ended or logged its --count, after --seconds or on a signal. Each source is published under
its own device id. The exit status is 1 when any source failed.

The capture ends at the end of standard input, after --count N logged rows, after
--seconds S, on SIGINT (Ctrl+C), SIGTERM, SIGHUP (the terminal closed), SIGPIPE, SIGUSR1 or
SIGUSR2, or when the source fails or the cable or device goes away; the log is written out
in every case. A source that fails before the first row leaves FILE untouched.

Options:
  --count N     stop once N rows are logged
  --seconds S   stop after S seconds (up to 2000000)
  --no-repeat   drop a reading that repeats the last logged one (value, function, unit
                and range mode)
  --limit N     record limit, one of the program's choices: 1000, 5000, 10000, 50000,
                100000, or limitless (10000000, the log's own maximum; the default);
                logging stops there, and standard error says so
  --high H      high limit (default 6000)
  --low L       low limit (default -6000)
  --out FILE    where to write the log (required)
  --help        show this text

Exit status: 0 when the log was saved, 1 when the source could not be opened or failed
before the first row (FILE is not touched then), went away or failed later, or saving failed,
2 on a usage error.
)";

// Which capture function the one-source path runs.
enum class Source { Stdin, Usb, Port };

/// Takes the sources (--usb [ID], --port DEVICE; each may be given several times) out of args,
/// in their order. A word after --usb that is no option is its ID: the command has no operands.
std::optional<std::vector<LogSourceChoice>> takeSources(std::vector<std::string>& args,
                                                        std::string& error) {
    std::vector<LogSourceChoice> sources;
    std::vector<std::string> rest;
    // --usb=ID and --port=DEVICE take the text after the sign. Otherwise --port always takes the
    // next word, even one starting with "-", while --usb takes it only when it does not. So "--usb
    // --out f" is a bare --usb, and "--usb A1B2" names the cable A1B2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") {
            // "--" and every word after it, itself included, go to the remaining words untouched,
            // so no source is read from there.
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const bool usb = word == "--usb" || word.starts_with("--usb=");
        const bool port = word == "--port" || word.starts_with("--port=");
        if (!usb && !port) {
            rest.push_back(word);
            continue;
        }
        std::optional<std::string> value;
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < args.size() && (port || !args[i + 1].starts_with("-"))) {
            value = args[++i];
        }
        // A trailing --port has no value; "--port=" gives an empty one, which runLog refuses.
        if (port && !value) {
            error = "option --port needs a value";
            return std::nullopt;
        }
        // Both "--usb=" and an empty word after --usb give an empty ID, refused here; a bare --usb
        // has no value at all.
        if (usb && value && value->empty()) {
            error = "--usb takes a cable's node, serial number or USB path (vxm90-cli usb list)";
            return std::nullopt;
        }
        // A bare --usb is kept with an empty name, which captureUsb takes as no chosen cable.
        sources.push_back({usb, value.value_or(std::string())});
    }
    // Only the words that are not source options are left for readCommandArgs.
    args = std::move(rest);
    return sources;
}

std::optional<RecordLimitChoice> limitChoice(std::string_view text) {
    // "limitless" is named here; any other text must equal one of kRecordLimitItems' captions
    // exactly, e.g. "5000", or nothing is returned.
    if (text == "limitless") return RecordLimitChoice::limitess;
    for (const RecordLimitItem& item : kRecordLimitItems) {
        if (item.caption == text) return item.choice;
    }
    return std::nullopt;
}

std::string folderOf(const std::string& fileName) {
    // Examples: "log.txt" gives ".", "/log.txt" gives "/", and "data/run/log.txt" gives
    // "data/run".
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return fileName.substr(0, slash);
}

/// Standard input: the byte stream as it arrives, until its end.
CaptureEnd captureStdin(int fd, LogTarget& target, StopSignals& stop,
                        StopSignals::Deadline deadline, std::ostream& err) {
    std::string error;
    const InputEnd end = readChunks(
        fd, stop,
        [&target](std::string_view chunk) {
            return target.receiveSerial(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                        chunk.size());
        },
        error, deadline,
        InputTick{std::chrono::milliseconds(LogTarget::kWakeMs), [&target] { target.wake(); }});
    switch (end) {
        case InputEnd::EndOfInput:
            return CaptureEnd::SourceEnded;
        case InputEnd::Stopped:
            // A stop with the target full means the count was reached; otherwise the stop came
            // from a signal.
            return target.full() ? CaptureEnd::CountReached : CaptureEnd::Stopped;
        case InputEnd::TimeUp:
            return CaptureEnd::TimeUp;
        case InputEnd::Failed:
            // Failed leaves the switch for the error report below.
            break;
    }
    err << "vxm90-cli log: cannot read input: " << error << '\n';
    return CaptureEnd::Failed;
}

}  // namespace

int runLog(const std::vector<std::string>& words, int inFd, std::ostream& out, std::ostream& err) {
    // A copy, since takeSources rewrites the words it gets.
    std::vector<std::string> args = words;
    std::string sourceError;
    const auto sources = takeSources(args, sourceError);
    if (!sources) return usageError("log", sourceError, err);
    CommandSyntax syntax{
        "log",
        {{"limit", "high", "low", "out", "count", "seconds", "scenario", "seed", "rate"},
         {"no-repeat", "help", "simulated-cable"}}};
    // The publish and alarm options all take values, so they are added to the syntax for
    // readCommandArgs to accept them.
    syntax.options.withValue.insert(kPublishOptions.begin(), kPublishOptions.end());
    syntax.options.withValue.insert(std::begin(kLogAlarmOptionNames),
                                    std::end(kLogAlarmOptionNames));
    int ended = kExitOk;
    const auto parsed = readCommandArgs(
        syntax, args,
        [&out] {
            // Help prints the log text, then the publish and alarm texts.
            out << kHelp << kPublishHelp << '\n' << kLogAlarmHelp;
            return true;
        },
        err, ended);
    if (!parsed) return ended;
    const auto usage = [&err](std::string_view message) {
        return optionError("log", message, err);
    };
    std::string error;
    const auto outFile = parsed->value("out");
    // An empty --out= counts as missing, the same as no --out.
    if (!outFile || outFile->empty()) return usage("--out FILE is required");
    std::optional<RecordLimitChoice> limit;
    if (const auto text = parsed->value("limit")) {
        limit = limitChoice(*text);
        if (!limit) return usage("--limit takes 1000, 5000, 10000, 50000, 100000 or limitless");
    }
    const auto options = limitOptions(*parsed, error);
    if (!options) return usage(error);
    const auto alarmOptions = logAlarmOptions(*parsed, error);
    // logAlarmOptions reports a bad option through error, not through its result, which may be
    // empty without any error.
    if (!error.empty()) return usage(error);

    const bool several = sources->size() > 1;
    bool usb = false;
    std::optional<std::string> port;
    std::set<std::string> ids;
    // usb records whether any source is a cable, port holds the name of the last --port, and ids
    // refuses a name given twice.
    for (const LogSourceChoice& source : *sources) {
        usb = usb || source.usb;
        if (!source.usb) port = source.name;
        // This catches "--port=" with nothing after it.
        if (!source.usb && source.name.empty())
            return usage("--port takes a device, e.g. /dev/ttyUSB0");
        // The last cable of the moment is no stable id to tell one meter's rows by.
        if (several && source.usb && source.name.empty()) {
            return usage(
                "with several sources, give each --usb its cable's ID (vxm90-cli usb "
                "list shows their nodes and serial numbers)");
        }
        // Names are compared as text, so /dev/ttyUSB0 given twice fails, while two different
        // spellings of one device pass.
        if (!ids.insert(source.name).second)
            return usage("the source " + source.name + " is given twice");
    }
    const bool simulatedCable = parsed->has("simulated-cable");
    if (simulatedCable && !usb) return usage("--simulated-cable goes with --usb");
    // With one source, a cable makes it Usb and a port makes it Port; with none, standard input is
    // read.
    const Source source = usb ? Source::Usb : port ? Source::Port : Source::Stdin;
    SimulatedCableOptions cable;
    // Each simulated-cable option is refused without --simulated-cable, and the scenario is
    // Realistic unless --scenario names another.
    cable.scenario = SimScenario::Realistic;
    if (const auto text = parsed->value("scenario")) {
        if (!simulatedCable) return usage("--scenario goes with --usb --simulated-cable");
        const auto named = simScenarioNamed(*text);
        if (!named) return usage("--scenario takes realistic or coverage");
        cable.scenario = *named;
    }
    if (const auto text = parsed->value("seed")) {
        if (!simulatedCable) return usage("--seed goes with --usb --simulated-cable");
        // The seed takes 0 up to INT64_MAX and is stored unsigned.
        const auto value = parseInteger(*text, 0, INT64_MAX);
        if (!value) return usage("--seed takes a whole number, 0 or more");
        cable.seed = static_cast<std::uint64_t>(*value);
    }
    if (const auto text = parsed->value("rate")) {
        if (!simulatedCable) return usage("--rate goes with --usb --simulated-cable");
        constexpr double kFastest = SimulatedCableOptions::kMaxFramedPacketsPerSecond;
        const auto value = parseReal(*text, 0.0, kFastest);
        // Values from 0 to kFastest parse; those above 0 but under 0.001 are refused, and 0 means
        // kFastest, so "0" asks for the fastest pace.
        if (!value || (*value > 0.0 && *value < 0.001)) {
            return usage("--rate takes packets per second: 0 (the fastest, 12), or 0.001 to 12");
        }
        cable.packetsPerSecond = *value > 0.0 ? *value : kFastest;
    }
    std::optional<std::size_t> count;
    if (const auto text = parsed->value("count")) {
        // --count is at least 1, so a capture does not end on its count before a row is logged.
        const auto value = parseInteger(*text, 1, INT64_MAX);
        if (!value) return usage("--count takes a whole number, 1 or more");
        count = static_cast<std::size_t>(*value);
    }
    std::optional<double> seconds;
    if (const auto text = parsed->value("seconds")) {
        // Fractions are allowed, e.g. 0.5 for half a second.
        seconds = parseReal(*text, 0.001, 2e6);
        if (!seconds) return usage("--seconds takes a number of seconds, 0.001 to 2000000");
    }
    // The publishing device id: the first source's name when it has one, "usb" for a bare --usb,
    // and "stdin" with no source.
    const std::string device = !sources->empty() && !sources->front().name.empty()
                                   ? sources->front().name
                               : usb ? "usb"
                                     : "stdin";
    const auto publishing = publishSettings(*parsed, device, 10.0, error);
    if (!publishing) return usage(error);
    // A --device value names a single source, so it cannot be given with several.
    if (several && parsed->value("device"))
        return usage(
            "--device names the one source; several sources are published under their own ids");
    if (several && alarmOptions)
        return usage("the alarm options take one source; run one capture per meter for them");
    // Hours of logging must not end in a save that could never work.
    if (access(folderOf(*outFile).c_str(), W_OK | X_OK) != 0) {
        // access() asks for write and search rights on the folder, where the output files are
        // created.
        err << "vxm90-cli log: cannot write into the folder of " << *outFile << '\n';
        return kExitFailure;
    }

    const FixedLocale locale = localeFor(*options);
    StopSignals::Deadline deadline;
    // Without --seconds the deadline stays default-constructed; otherwise 1.5 seconds, say,
    // becomes a point 1.5 s after now on the steady clock.
    if (seconds) {
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(*seconds));
    }
    if (several) {
        StopSignals stop;
        LogSourcesSetup setup;
        setup.sources = *sources;
        setup.outFile = *outFile;
        setup.count = count;
        setup.deadline = deadline;
        setup.simulatedCable = simulatedCable;
        setup.cable = cable;
        setup.locale = &locale;
        // Each session of several gets the same repeat rule, record limit and high and low limits
        // as the one-source path; a limit error comes back as the result.
        setup.configure = [&](MeterSession& session) {
            session.log().setRepeatSet(!parsed->has("no-repeat"));
            session.log().selectRecordLimit(limit.value_or(RecordLimitChoice::limitess));
            return applyLimits(session.limits(), *options);
        };
        // Each source is published under its own id; if reading the settings fails, the settings
        // of the first device id are used.
        setup.publishing = [&](const std::string& id) {
            std::string ignored;  // the same options were read without error above
            return publishSettings(*parsed, id, 10.0, ignored).value_or(*publishing);
        };
        return logSources(setup, stop, out, err);
    }
    const SystemClock clock;
    MemoryChartSurface chart;
    // Built without settings, unlike decode's session, which turns logReadings off.
    MeterSession session(chart, clock, locale);
    session.log().setRepeatSet(!parsed->has("no-repeat"));
    // Unattended logging has no one to notice a limit it did not ask for.
    session.log().selectRecordLimit(limit.value_or(RecordLimitChoice::limitess));
    if (const auto limitError = applyLimits(session.limits(), *options)) return usage(*limitError);

    // Before any thread starts, so that every thread leaves the two signals to it.
    StopSignals stop;
    // The target takes the --count limit; a full target ends the capture through setOnFull or
    // through captureStdin's check.
    LogTarget target(session, count);
    // The output and the alarms work in the system time zone.
    const SystemTimeZone zone;
    LogOutput output(*outFile, zone, err, publishing->device);
    LogPublishers publishers(*publishing, "log");
    std::optional<LogAlarms> alarms;
    // With alarm options, the alarms become the session's display; they are told connected before
    // the capture and disconnected and finished after it.
    if (alarmOptions) session.setDisplay(&alarms.emplace(*alarmOptions, clock, zone, err));
    if (alarms) alarms->connected(true);
    bool toldFull = false;
    // Runs each time the target calls its writer: the full notice is written once, then the output
    // and the publishers see the whole log cds1, the output with the steady clock in milliseconds.
    target.setWriter([&output, &session, &publishers, &alarms, &toldFull, &err] {
        using namespace std::chrono;
        if (!toldFull && session.log().full()) {
            toldFull = true;
            err << "vxm90-cli log: the log is full (" << session.log().LoggedCount()
                << " readings): logging has stopped\n";
        }
        output.update(session.cds1(),
                      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        publishers.update(session.cds1());
        if (alarms) alarms->tick();
    });
    // Every case of the switch overwrites this.
    CaptureEnd end = CaptureEnd::SourceEnded;
    switch (source) {
        case Source::Stdin:
            end = captureStdin(inFd, target, stop, deadline, err);
            break;
        case Source::Usb:
            // The first source's name is the cable ID, empty for a bare --usb.
            end = captureUsb(simulatedCable, cable, sources->front().name, target, stop, deadline,
                             err);
            break;
        case Source::Port:
            end = capturePort(*port, target, stop, deadline, err);
            break;
    }
    if (alarms) {
        alarms->connected(false);
        alarms->finish();
    }
    // A source that failed before the first row leaves nothing to save: the target stays.
    if (end == CaptureEnd::Failed && !output.started() && session.cds1().empty()) {
        // A cable or device that could not be opened has said so in its own words.
        if (source == Source::Stdin)
            err << "vxm90-cli log: nothing was logged; " << *outFile << " is left as it was\n";
        // Exit status 1 without calling finish, so FILE is never touched.
        return kExitFailure;
    }
    // A failure after rows were logged still saves them.
    if (end == CaptureEnd::Failed) err << "vxm90-cli log: saving what was logged\n";

    // finish writes out or completes the log from every row in cds1; on success its message goes
    // to standard output.
    const FileResult saved = output.finish(session.cds1());
    if (!saved.ok) {
        err << saved.message << '\n';
        if (!saved.reason.empty()) err << "vxm90-cli log: " << saved.reason << '\n';
        return kExitFailure;
    }
    out << saved.message << '\n';
    // A publish failure makes the exit status 1 even though FILE was saved; the hint to publish
    // FILE later is left out for CSV and line-protocol files.
    if (!publishers.finish(err)) {
        if (!hasCsvExtension(*outFile) && !hasLineProtocolExtension(*outFile)) {
            err << "vxm90-cli log: " << *outFile << " holds every reading; `vxm90-cli publish "
                << *outFile << "` sends them once the servers answer\n";
        }
        return kExitFailure;
    }
    // A saved log still exits 1 after a failure or a lost link; SourceEnded, CountReached, TimeUp
    // and Stopped exit 0.
    return end == CaptureEnd::Failed || end == CaptureEnd::LinkLost ? kExitFailure : kExitOk;
}
