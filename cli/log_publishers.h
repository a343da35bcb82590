#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "cli/cli_args.h"
#include "log/log_table.h"
#include "publish/endpoints.h"
#include "publish/published_reading.h"

class MqttLibrary;
class MqttPublisher;
class InfluxWriter;

/// The options of `log` and `publish` that send readings to the lab's systems (all take a value).
inline const std::set<std::string, std::less<>> kPublishOptions = {
    "mqtt",   "mqtt-ca",     "mqtt-password-file", "influx", "influx-token-file",
    "device", "publish-wait"};

/// The help of the publishing options, shared by `log --help` and `publish --help`.
inline constexpr std::string_view kPublishHelp = R"(
Publishing (to the systems a lab runs; see README "A lab setup"):
  --mqtt URL    mqtt://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX] or mqtts://...: every reading
                as JSON on PREFIX/DEVICE/reading with QoS 1 (PREFIX "vxm90" when the URL has
                no path); PREFIX/DEVICE/status is "online" (retained) while connected and
                "offline" by the last will or at the end
  --mqtt-password-file FILE   the password, the file's first line
  --mqtt-ca FILE              with mqtts://: the CA certificates (default: the system's)
  --influx URL  InfluxDB 1.x http://[USER:PASSWORD@]HOST[:PORT]/DATABASE (or .../write?db=DB),
                or 2.x http://HOST:PORT/api/v2/write?org=ORG&bucket=BUCKET: line protocol
                (measurement vxm90), in batches at least once a second
  --influx-token-file FILE    2.x: the token, the file's first line
  --device ID   the device id in topics, tags and payloads (default: the source's)
  --publish-wait S   at the end, wait up to S seconds for the servers to take what is
                queued (default 10 for log, 600 for publish)
Readings a server cannot take wait in memory (4 MiB each for MQTT and InfluxDB), then in
a spill file under $XDG_STATE_HOME/vxm90/ (~/.local/state/vxm90/), and are sent in order
once it answers again; publishing never holds up the capture.
)";

/// What the publishing options asked for.
struct PublishSettings {
    std::optional<MqttEndpoint> mqtt;
    std::optional<InfluxEndpoint> influx;
    std::string device;         ///< as published (publishedDeviceId)
    double waitSeconds = 10.0;  ///< how long the end waits for the servers to take the rest
    std::string spillFolder;    ///< $XDG_STATE_HOME/vxm90 or ~/.local/state/vxm90

    bool any() const { return mqtt || influx; }
};

/// Reads --mqtt URL, --mqtt-ca FILE, --mqtt-password-file FILE, --influx URL,
/// --influx-token-file FILE, --device ID and --publish-wait S. `source` is the device id of the
/// capture's source ("stdin", the port's device, the cable's serial number or node), used when
/// --device is not given. std::nullopt with error set on a misuse or an unreadable file.
std::optional<PublishSettings> publishSettings(const ParsedArgs& args, const std::string& source,
                                               double defaultWaitSeconds, std::string& error);

/// The publishers of one source: every row appended to its log goes, as it is logged, to the
/// MQTT broker and to InfluxDB (those that were asked for), under the settings' device id.
/// Rows leave only through queues; nothing here waits for a server until finish(). A capture
/// of several sources makes one per source (with the source's device id): MQTT's last will
/// belongs to a connection, so each device's "offline" needs a connection of its own. Main
/// thread only.
class LogPublishers {
public:
    /// Problems of the publishers are written to stderr (with one write each, from their own
    /// threads), prefixed with "vxm90-cli <command>: ".
    LogPublishers(const PublishSettings& settings, const std::string& command);
    ~LogPublishers();
    LogPublishers(const LogPublishers&) = delete;
    LogPublishers& operator=(const LogPublishers&) = delete;

    /// Queues the rows appended to `table` since the last call.
    void update(const LogTable& table);
    /// Queues the rows [first, last) of `table`. With `paced` (a file, not a live capture) it
    /// waits for a server that takes the readings slower than they are queued, rather than
    /// spilling them; a server that takes nothing for a second is not waited for.
    void publishRows(const LogTable& table, std::size_t first, std::size_t last,
                     bool paced = false);
    /// Waits up to the settings' wait for the servers to take what is queued, ends the
    /// connections (MQTT status "offline") and tells `err` what was not sent. True when
    /// everything was.
    bool finish(std::ostream& err);

private:
    /// A broker or server that goes away turns the next write to its socket into SIGPIPE,
    /// which would end the capture; while the publishers live it shows as EPIPE instead.
    class IgnoreBrokenPipe {
    public:
        IgnoreBrokenPipe();
        ~IgnoreBrokenPipe();
        IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
        IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

    private:
        struct sigaction m_previous {};
    };

    const PublishSettings m_settings;
    std::optional<IgnoreBrokenPipe> m_ignoreBrokenPipe;
    const std::string m_command;
    std::unique_ptr<MqttLibrary> m_library;
    std::unique_ptr<MqttPublisher> m_mqtt;
    std::unique_ptr<InfluxWriter> m_influx;
    PublishedRows m_rows;
    std::string m_text;
    std::size_t m_next = 0;
    std::uint64_t m_generation = 0;
    bool m_finished = false;
};
