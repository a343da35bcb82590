/*
 * Runs the publish subcommand. It parses one FILE and the shared publish options, and takes the
 * device id from FILE's stem unless an option overrides it. It then loads the file into a
 * LogTable. Before anything is sent, it counts rows without a UTC date-time and refuses the run
 * when InfluxDB is a target and any such row exists. The whole table then goes to LogPublishers in
 * one call, and the result of finish decides the exit status.
 */
#include <ostream>
#include <string_view>

#include "cli/commands.h"
#include "cli/load_input.h"
#include "cli/log_publishers.h"
#include "log/log_table.h"

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vxm90-cli publish FILE [--mqtt URL] [--influx URL] [--device ID] ...

Sends the readings of a saved data file (TAB text or XML) or of a recovery journal the
window kept to an MQTT broker and/or InfluxDB, in the same formats as `vxm90-cli log`
publishes them live: a backfill after an outage. Waits until the servers took every
reading (up to --publish-wait, default 600 seconds).

A journal keeps each reading's date-time. A data file keeps only the time of day: its
readings can go to MQTT (their JSON "time" is the time of day), but not to InfluxDB, which
needs dates; publish refuses it then.

The device id is --device, else FILE's name without folder and extension.
)";

// Drops everything up to the last '/' and then everything from the name's first dot, so
// "logs/run.data.txt" gives "run". A leading dot is kept, so ".cfg" stays ".cfg", and a name
// without a dot comes back unchanged.
std::string stemOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

int runPublish(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Only --help is a flag here; every option in kPublishOptions is added as one that takes a
    // value.
    OptionSpec accepted{{}, {"help"}};
    accepted.withValue.insert(kPublishOptions.begin(), kPublishOptions.end());
    std::string error;
    const auto parsed = parseArgs(args, accepted, error);
    // Help is answered before the operand count is checked, so it works without FILE, but not when
    // parsing itself failed.
    if (parsed && parsed->has("help")) {
        out << kHelp << kPublishHelp;
        return kExitOk;
    }
    // A parse error and a wrong operand count share the usage exit; with zero or two operands the
    // message asks for one FILE.
    if (!parsed || parsed->operands.size() != 1) {
        err << "vxm90-cli publish: " << (parsed ? "one FILE is needed" : error)
            << "\nTry 'vxm90-cli publish --help'.\n";
        return kExitUsage;
    }
    const std::string& in = parsed->operands[0];
    // 600.0 is the default wait in seconds that the help text gives for --publish-wait.
    const auto settings = publishSettings(*parsed, stemOf(in), 600.0, error);
    if (!settings) {
        err << "vxm90-cli publish: " << error << '\n';
        return kExitUsage;
    }
    if (!settings->any()) {
        err << "vxm90-cli publish: --mqtt URL or --influx URL is needed\n";
        return kExitUsage;
    }
    LogTable table;
    if (!loadInput(in, table, "publish", err)) return kExitFailure;
    // InfluxDB would stamp dateless points with their time of arrival, the same for a whole
    // batch, and keep only one point of each batch and tag set: refuse rather than lose them.
    std::size_t dateless = 0;
    // Counts the rows for which dateTimeUtcMs yields nothing; one such row is enough to refuse
    // InfluxDB below.
    for (std::size_t row = 0; row < table.rowCount(); ++row)
        dateless += table.dateTimeUtcMs(row) ? 0 : 1;
    if (settings->influx && dateless > 0) {
        err << "vxm90-cli publish: " << in << " keeps no dates for " << dateless
            << " readings (a data file keeps the time of day only); InfluxDB needs them: "
               "publish the journal the window kept, or send this file with --mqtt alone\n";
        return kExitFailure;
    }
    LogPublishers publishers(*settings, "publish");
    publishers.publishRows(table, 0, table.rowCount(), true);
    if (!publishers.finish(err)) return kExitFailure;
    out << "Published " << table.rowCount() << " readings of " << in << " as device "
        << settings->device << '\n';
    return kExitOk;
}
