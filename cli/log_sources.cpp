/*
 * Runs the `log` command over one or more meters at once. Each Source holds one meter's session
 * and chart, its link, a LogTarget that counts rows, and either its own LogOutput file or a column
 * group in one shared CSV file, plus publishers that are created only after the meter opens. Every
 * source's writer callback sends new rows to all of its outputs, and link events together with
 * full targets call checkDone, which ends the CaptureLoop. Everything is wired up first, then
 * connected, then run; teardown clears the callbacks before saving the files, and publishers are
 * finished last.
 */
#include "cli/log_sources.h"

#include <chrono>
#include <memory>
#include <optional>

#include "cli/capture_loop.h"
#include "cli/commands.h"
#include "cli/device_csv.h"
#include "cli/log_output.h"
#include "cli/log_target.h"
#include "files/csv_file.h"
#include "files/data_files.h"
#include "link/hid/linux_hid_platform.h"
#include "link/meter_links.h"
#include "link/serial/serial_platform.h"
#include "log/memory_chart_surface.h"
#include "session/meter_session.h"
#include "timing/qt_timers.h"

namespace {

std::int64_t monotonicMs() {
    using namespace std::chrono;
    // A steady clock is used, so sync intervals are not thrown off when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/// One meter of the capture: its session, links, outputs and publishers.
struct Source {
    // Members are initialized in declaration order, so `chart` already exists when `session` is
    // built on it.
    Source(const LogSourceChoice& source, const Clock& clock, const LocaleInfo& locale,
           const PublishSettings& settings)
        : choice(source),
          publishing(settings),
          published(settings.device),
          session(chart, clock, locale) {}

    const LogSourceChoice choice;
    const PublishSettings publishing;
    const std::string published;  // the device id as published, also the tag of ".lp" lines
    MemoryChartSurface chart;
    MeterSession session;
    // Made once the source is open: a meter that never opened is never announced "online".
    std::optional<LogPublishers> publishers;
    std::unique_ptr<LogTarget> target;
    std::unique_ptr<LogOutput> output;  // TAB text, XML, line protocol: a file of its own
    std::unique_ptr<MeterLinks> links;
    MeterLink* link = nullptr;
    bool opened = false;  // connected at the start
    bool live = false;    // connected and not gone
    bool failed = false;
};

void linkSource(Source& source, bool simulatedCable, const SimulatedCableOptions& cable,
                Timers& timers) {
    if (source.choice.usb) {
        source.links = std::make_unique<MeterLinks>(
            source.session,
            LinkPlatforms{.hid = makeHidPlatform(simulatedCable, cable),
                          .hidMonitor = makeUdevHidMonitor()},
            timers);
        // USB sources pick their cable by the chosen name; serial ones make the chosen device the
        // only port, appearing as COM1.
        source.links->usb()->connection().setCableId(source.choice.name);
        source.link = source.links->usb();
        return;
    }
    const QString name = QString::fromStdString(source.choice.name);
    source.links = std::make_unique<MeterLinks>(
        source.session,
        LinkPlatforms{.serial = makeQtSerialPlatform(),
                      .comPorts =
                          [name](TComPortNumber port) {
                              // Every other port number maps to an empty name, so the serial link
                              // can only open the chosen device.
                              return port == TComPortNumber::pnCOM1 ? name : QString();
                          }},
        timers);
    source.link = source.links->serial();
}

}  // namespace

std::string fileNamePart(const std::string& id) {
    // For example "/dev/ttyUSB0" becomes "ttyUSB0" and "usb:1-2" becomes "usb_1-2"; every
    // character other than ASCII letters, digits, '.', '_' and '-' turns into '_'.
    std::string part = id.starts_with("/dev/") ? id.substr(5) : id;
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) c = '_';
    }
    return part;
}

std::string sourceFileName(const std::string& target, const std::string& id) {
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // For example "/data/run.txt" with "/dev/ttyUSB0" gives "/data/run-ttyUSB0.txt", and
    // "/data/run" gives "/data/run-ttyUSB0".
    std::size_t dot = target.rfind('.');
    // A name without an extension, or a leading dot only ("/tmp/.log"), takes the id at its end.
    if (dot == std::string::npos || dot <= base) dot = target.size();
    return target.substr(0, dot) + '-' + fileNamePart(id) + target.substr(dot);
}

int logSources(const LogSourcesSetup& setup, StopSignals& stop, std::ostream& out,
               std::ostream& err) {
    const CommandApplication app;
    const SystemClock clock;
    const SystemTimeZone zone;
    QtTimers timers;
    const bool csv = hasCsvExtension(setup.outFile);

    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::string> devices;
    for (const LogSourceChoice& choice : setup.sources) {
        devices.push_back(choice.id());
        auto source =
            std::make_unique<Source>(choice, clock, *setup.locale, setup.publishing(choice.id()));
        // A configuration error stops the run before any link or file is made.
        if (const auto error = setup.configure(source->session)) {
            err << "vxm90-cli log: " << *error << '\n';
            return kExitUsage;
        }
        sources.push_back(std::move(source));
    }
    std::optional<DeviceCsvFile> shared;
    // CSV writes every device into one file, one group of columns per device id in source order;
    // all other formats get one file per source.
    if (csv) shared.emplace(setup.outFile, devices, zone);
    bool sharedFailed = false;

    CaptureLoop loop(stop, setup.deadline, [&sources] {
        for (const auto& source : sources)
            source->target->wake();
    });
    // The capture goes on while any source is connected and still wants rows.
    const auto checkDone = [&sources, &loop] {
        bool anyLive = false, anyWanting = false;
        for (const auto& source : sources) {
            anyLive = anyLive || source->live;
            anyWanting = anyWanting || (source->live && !source->target->full());
        }
        if (!anyLive)
            loop.end(CaptureEnd::LinkLost);
        else if (!anyWanting)
            loop.end(CaptureEnd::CountReached);
    };
    for (std::size_t index = 0; index < sources.size(); ++index) {
        Source& source = *sources[index];
        source.target = std::make_unique<LogTarget>(source.session, setup.count);
        if (!csv) {
            source.output = std::make_unique<LogOutput>(
                sourceFileName(setup.outFile, source.choice.id()), zone, err, source.published);
        }
        // `index` is the source's position in `devices`, which is how the shared CSV finds its
        // columns.
        source.target->setWriter([&source, &shared, &sharedFailed, &setup, &err, index] {
            if (!source.opened) return;  // its file stays as it was
            const std::int64_t now = monotonicMs();
            if (source.output) source.output->update(source.session.cds1(), now);
            // std::exchange makes sure a failing shared file is reported only once across all
            // sources and calls.
            if (shared && !shared->update(index, source.session.cds1(), now) &&
                !std::exchange(sharedFailed, true)) {
                err << "vxm90-cli log: cannot write " << setup.outFile << ": "
                    << shared->failure().value_or("write error") << '\n'
                    << std::flush;
            }
            if (source.publishers) source.publishers->update(source.session.cds1());
        });
        source.target->setOnFull(checkDone);
        linkSource(source, setup.simulatedCable, setup.cable, timers);
        source.link->setEventHandler([&source, &err, &checkDone](const LinkEvent& event) {
            // The initial connect is judged by connected() after connect() below, so Connected and
            // Closed need no action here.
            if (event.kind == LinkEventKind::Connected || event.kind == LinkEventKind::Closed)
                return;
            const std::string device = source.choice.id();
            const std::string reason =
                (event.reason.isEmpty() ? event.text : event.reason).toStdString();
            // An open failure is only reported: the connect loop below marks such a source failed
            // itself.
            if (event.kind == LinkEventKind::Failed) {
                err << "vxm90-cli log: cannot open " << device
                    << (reason.empty() ? "" : ": " + reason) << '\n'
                    << std::flush;
                return;
            }
            err << "vxm90-cli log: " << device << " was lost"
                << (reason.empty() ? "" : ": " + reason) << "; the other sources go on\n"
                << std::flush;
            // Losing one source never ends the capture by itself; checkDone ends it once no source
            // is live any more.
            source.live = false;
            source.failed = true;
            checkDone();
        });
    }

    bool anyConnected = false;
    for (const auto& source : sources) {
        source->link->connect();
        source->live = source->link->connected();
        // Only a source connected at this point counts as opened, and only opened sources get
        // written or announced through publishers.
        source->opened = source->live;
        if (!source->live) {
            source->failed = true;
            continue;
        }
        anyConnected = true;
        source->publishers.emplace(source->publishing, "log");
        err << "vxm90-cli log: logging from " << source->choice.id() << '\n';
    }
    if (!anyConnected) {
        // No publisher was made and the writers are skipped for unopened sources; the handlers are
        // cleared before the sources go.
        err << "vxm90-cli log: no source could be opened; " << setup.outFile
            << " is left as it was\n";
        for (const auto& source : sources)
            source->link->setEventHandler({});
        return kExitFailure;
    }
    err << "vxm90-cli log: Ctrl+C ends the capture and saves\n" << std::flush;
    const std::unique_ptr<Timer> tick = timers.create([&sources] {
        for (const auto& source : sources)
            source->links->tick();
    });
    tick->setInterval(MeterLinks::kTickMs);
    tick->start();
    // This call ends the loop at once if no connected source still wants rows, so the run does not
    // hang.
    checkDone();
    const CaptureEnd end = loop.run();
    tick->stop();

    // Success needs an end other than LinkLost and no source that failed to open or was lost.
    bool ok = end != CaptureEnd::LinkLost;
    std::vector<const LogTable*> tables;
    for (const auto& source : sources) {
        if (source->link->connected()) source->link->disconnect();
        source->link->setEventHandler({});
        source->target->setOnFull({});
        source->target->setWriter({});  // what it writes into goes before the sources
        tables.push_back(&source->session.cds1());
        ok = ok && !source->failed;
    }
    // A failed save turns the result into failure and prints its message, plus the reason when
    // there is one, to `err`.
    const auto report = [&out, &err, &ok](const FileResult& saved) {
        if (saved.ok) {
            out << saved.message << '\n';
            return;
        }
        ok = false;
        err << saved.message << '\n';
        if (!saved.reason.empty()) err << "vxm90-cli log: " << saved.reason << '\n';
    };
    if (shared) report(shared->finish(tables));
    for (const auto& source : sources) {
        // A source that never opened leaves its file as it was, as a single capture does.
        if (source->output && source->opened)
            report(source->output->finish(source->session.cds1()));
    }
    // Publishers are finished after every file has been saved, so their wait, up to the publish
    // wait for each source, cannot delay the saving.
    for (const auto& source : sources) {
        if (source->publishers && !source->publishers->finish(err)) ok = false;
    }
    return ok ? kExitOk : kExitFailure;
}
