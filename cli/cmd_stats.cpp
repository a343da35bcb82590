/*
 * Runs the stats subcommand. It loads one FILE into a LogTable, fills a LogStatistics from it with
 * computeStatistics, and prints either the text table or one JSON line.
 */
#include <ostream>
#include <string_view>

#include "cli/commands.h"
#include "cli/load_input.h"
#include "log/log_table.h"
#include "stats/log_statistics.h"
#include "stats/statistics_text.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vxm90-cli stats FILE [--json]

Loads the data file FILE (TAB text, an XML data packet for a name ending in ".xml", or a
recovery journal the window kept) and prints the statistics of its records: one line per
function and SI unit over the whole log ("all"), then one per run of consecutive records
with the same function and unit ("run 1", "run 2", ...; the last 10000 runs of a log that
changes function that often). Each line gives the records, the
values among them (n), min, max, mean, sample standard deviation (sd), first and last value,
the slope per minute (records with date-times only: those a journal keeps), the overloads,
the pass and Fail verdicts and the yield, pass / (pass + Fail) in percent. Values are in the
SI unit, exactly as the CSV export writes them (4.700 kOhm is 4700).

Options:
  --json    one JSON object instead of the table:
            {"rows":N,"totals":[...],"first_run":F,"runs":[...]}
  --help    show this text

Exit status: 0 when the statistics were printed, 1 when loading failed, 2 on a usage error.
)";

}  // namespace

int runStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const OptionSpec accepted{{}, {"help", "json"}};
    std::string error;
    const auto parsed = parseArgs(args, accepted, error);
    // Help is answered before the operand count is checked, so it works with no FILE, but not when
    // parsing itself failed.
    if (parsed && parsed->has("help")) {
        out << kHelp;
        return kExitOk;
    }
    // A parse error and any operand count other than one both leave with the usage status and a
    // pointer to --help.
    if (!parsed || parsed->operands.size() != 1) {
        err << "vxm90-cli stats: " << (parsed ? "needs the operand FILE" : error)
            << "\nTry 'vxm90-cli stats --help'.\n";
        return kExitUsage;
    }
    LogTable table;
    if (!loadInput(parsed->operands[0], table, "stats", err)) return kExitFailure;
    LogStatistics statistics;
    computeStatistics(table, statistics);
    // The newline is added here after the single JSON object; the table text is written as it
    // comes.
    if (parsed->has("json")) {
        out << statisticsJson(statistics) << '\n';
    } else {
        out << statisticsTable(statistics);
    }
    return kExitOk;
}
