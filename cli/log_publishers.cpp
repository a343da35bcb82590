/*
 * Turns the publishing options into settings and runs one source's MQTT and InfluxDB publishers.
 * publishSettings() checks the options in order, reads secrets from the first line of their files
 * and, when any server was asked for, makes the spill folder. LogPublishers then ignores SIGPIPE
 * for as long as it lives and owns the publishers, which report from their own threads through
 * stderrReport(). update() turns each newly logged row into one JSON payload and one line-protocol
 * line. finish(), called once at the end, drains both queues against one shared deadline, closes
 * them and counts what was lost.
 */
#include "cli/log_publishers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "journal/journal_file.h"
#include "publish/device_id.h"
#include "publish/influx_writer.h"
#include "publish/line_protocol.h"
#include "publish/mqtt_publisher.h"
#include "publish/reading_payload.h"

namespace {

// A missing file and an empty file both fail, and the message then carries strerror(errno)
// whenever errno is nonzero; a trailing '\r' is dropped so that a file saved with CRLF endings
// yields the same secret.
std::optional<std::string> firstLineOf(const std::string& file, std::string& error) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "cannot read " + file + (errno ? std::string(": ") + std::strerror(errno) : "");
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// For an absolute folder such as "/home/u/x" this calls mkdir on "/", "/home" and "/home/u", then
// on the folder itself, each with mode 0700; a part that already exists (EEXIST) is not an error.
bool makeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// One line to stderr in one write, so that lines from several threads never mix.
PublishReport stderrReport(const std::string& command) {
    // The prefix is built once and captured by value, so the lambda stays valid after `command` is
    // gone; the result of write() is deliberately discarded.
    return [prefix = "vxm90-cli " + command + ": "](std::string_view line) {
        std::string text = prefix;
        text += line;
        text.push_back('\n');
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    };
}

// The process id keeps the spill files of two processes running at once apart, for example
// "<folder>/publish-1234-mqtt.spill".
std::string spillPath(const PublishSettings& settings, const char* what) {
    return settings.spillFolder + "/publish-" + std::to_string(::getpid()) + "-" + what + ".spill";
}

}  // namespace

std::optional<PublishSettings> publishSettings(const ParsedArgs& args, const std::string& source,
                                               double defaultWaitSeconds, std::string& error) {
    // On failure `error` is first set by the called parser or reader and then prefixed with the
    // option it belongs to, so one message names both.
    PublishSettings settings;
    settings.waitSeconds = defaultWaitSeconds;
    // With no --device, the capture's source id becomes the device id, and either one passes
    // through publishedDeviceId().
    settings.device = publishedDeviceId(args.value("device").value_or(source));
    if (const auto url = args.value("mqtt")) {
        settings.mqtt = parseMqttUrl(*url, error);
        if (!settings.mqtt) {
            error = "--mqtt " + *url + ": " + error;
            return std::nullopt;
        }
        if (const auto file = args.value("mqtt-password-file")) {
            const auto password = firstLineOf(*file, error);
            if (!password) return std::nullopt;
            settings.mqtt->password = *password;
        }
        if (const auto file = args.value("mqtt-ca")) {
            if (!settings.mqtt->tls) {
                error = "--mqtt-ca goes with an mqtts:// URL";
                return std::nullopt;
            }
            settings.mqtt->caFile = *file;
        }
    } else if (args.value("mqtt-password-file") || args.value("mqtt-ca")) {
        error = "--mqtt-password-file and --mqtt-ca go with --mqtt";
        return std::nullopt;
    }
    if (const auto url = args.value("influx")) {
        settings.influx = parseInfluxUrl(*url, error);
        if (!settings.influx) {
            error = "--influx " + *url + ": " + error;
            return std::nullopt;
        }
        if (const auto file = args.value("influx-token-file")) {
            const auto token = firstLineOf(*file, error);
            if (!token) return std::nullopt;
            settings.influx->token = *token;
        }
    } else if (args.value("influx-token-file")) {
        error = "--influx-token-file goes with --influx";
        return std::nullopt;
    }
    if (const auto text = args.value("publish-wait")) {
        // Only values from 0 to 86400 seconds (one day) are accepted; anything else, including
        // text that is not a number, is a usage error.
        const auto seconds = parseReal(*text, 0.0, 86400.0);
        if (!seconds) {
            error = "--publish-wait takes a number of seconds, 0 to 86400";
            return std::nullopt;
        }
        settings.waitSeconds = *seconds;
    }
    // Only a run that publishes needs the spill folder, so a run without --mqtt or --influx never
    // needs HOME or XDG_STATE_HOME and never creates a folder.
    if (settings.any()) {
        const auto folder = journalFolder(environment("XDG_STATE_HOME"), environment("HOME"));
        if (!folder || !makeFolders(*folder)) {
            error = "no folder for the readings a server cannot take yet (" +
                    folder.value_or("set HOME or XDG_STATE_HOME") + ")";
            return std::nullopt;
        }
        settings.spillFolder = *folder;
    }
    return settings;
}

LogPublishers::IgnoreBrokenPipe::IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The handler that was in place is stored in m_previous, and the destructor puts it back.
    sigaction(SIGPIPE, &ignore, &m_previous);
}

LogPublishers::IgnoreBrokenPipe::~IgnoreBrokenPipe() {
    sigaction(SIGPIPE, &m_previous, nullptr);
}

LogPublishers::LogPublishers(const PublishSettings& settings, const std::string& command)
    : m_settings(settings), m_command(command) {
    // SIGPIPE is ignored only when some server will be written to.
    if (m_settings.any()) m_ignoreBrokenPipe.emplace();
    if (m_settings.mqtt) {
        // m_library is declared before m_mqtt and the publisher holds a reference to it, so the
        // library must exist first and be destroyed last, which is also the order finish() resets
        // them in.
        m_library = std::make_unique<MqttLibrary>();
        m_mqtt = std::make_unique<MqttPublisher>(
            *m_library, *m_settings.mqtt, m_settings.device,
            PublisherOptions{.spillPath = spillPath(m_settings, "mqtt"),
                             .report = stderrReport(command)});
    }
    if (m_settings.influx) {
        m_influx = std::make_unique<InfluxWriter>(
            *m_settings.influx, PublisherOptions{.spillPath = spillPath(m_settings, "influx"),
                                                 .report = stderrReport(command)});
    }
}

LogPublishers::~LogPublishers() = default;

void LogPublishers::update(const LogTable& table) {
    // A new generation means the table was replaced or emptied, so the count of rows already sent
    // no longer applies and publishing restarts at row 0.
    if (table.generation() != m_generation) {
        m_generation = table.generation();
        m_next = 0;
    }
    publishRows(table, m_next, table.rowCount());
    m_next = table.rowCount();
}

void LogPublishers::publishRows(const LogTable& table, std::size_t first, std::size_t last,
                                bool paced) {
    for (std::size_t row = first; row < last; ++row) {
        // Pacing waits at most a second on each server before every row, which keeps a fast file
        // replay from filling the queues and spill files.
        if (paced) {
            if (m_mqtt) m_mqtt->pace(std::chrono::seconds(1));
            if (m_influx) m_influx->pace(std::chrono::seconds(1));
        }
        const PublishedReading reading = m_rows.reading(table, row);
        if (m_mqtt) {
            // The same buffer is reused for every payload; it is cleared each time because both
            // append functions add to whatever it already holds.
            m_text.clear();
            appendReadingJson(reading, m_settings.device, m_text);
            m_mqtt->publish(m_text);
        }
        if (m_influx) {
            m_text.clear();
            appendLineProtocol(reading, m_settings.device, m_text);
            m_influx->write(m_text);
        }
    }
}

bool LogPublishers::finish(std::ostream& err) {
    // A second call does nothing and returns true, because the publishers have already been reset.
    if (m_finished) return true;
    m_finished = true;
    // For example, a wait of 10 seconds gives a 10000 ms budget; both drains use the same
    // deadline, so InfluxDB only gets whatever time MQTT's drain left over, and left() never goes
    // below 0.
    const auto wait = std::chrono::milliseconds(static_cast<long>(m_settings.waitSeconds * 1000));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto left = [&deadline] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    bool complete = true;
    const std::string prefix = "vxm90-cli " + m_command + ": ";
    if (m_mqtt) m_mqtt->drain(left());
    if (m_influx) m_influx->drain(left());
    if (m_mqtt) {
        // close() returns the number of readings that were never acknowledged, waiting up to 2 s
        // in addition to the drain.
        const std::uint64_t lost = m_mqtt->close(std::chrono::milliseconds(2000));
        if (lost > 0) {
            err << prefix << lost << " readings were not acknowledged by the MQTT broker\n";
            complete = false;
        }
        if (m_mqtt->queue().dropped() > 0) {
            err << prefix << m_mqtt->queue().dropped()
                << " readings for MQTT were lost: the spill file failed ("
                << m_mqtt->queue().spillFailure() << ")\n";
            complete = false;
        }
    }
    if (m_influx) {
        const std::uint64_t lost = m_influx->close();
        if (lost > 0) {
            err << prefix << lost << " points were not taken by InfluxDB\n";
            complete = false;
        }
        if (m_influx->rejected() > 0) {
            err << prefix << m_influx->rejected() << " points were rejected by InfluxDB\n";
            complete = false;
        }
        if (m_influx->queue().dropped() > 0) {
            err << prefix << m_influx->queue().dropped()
                << " points for InfluxDB were lost: the spill file failed ("
                << m_influx->queue().spillFailure() << ")\n";
            complete = false;
        }
    }
    // The publishers are destroyed before the library they depend on.
    m_mqtt.reset();
    m_influx.reset();
    m_library.reset();
    return complete;
}
