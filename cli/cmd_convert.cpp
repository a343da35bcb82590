/*
 * Implements the convert command: it reads exactly two operands, loads IN into a new LogTable and
 * saves that table as OUT. loadInput and saveTableFile choose each format from the file's name.
 */
#include <cstring>
#include <ostream>
#include <string_view>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/load_input.h"
#include "files/data_files.h"
#include "log/log_table.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vxm90-cli convert IN OUT

Loads the data file IN into an empty log and saves the log as OUT, each in the format its
name chooses: an XML data packet for a name ending in ".xml", TAB-separated text otherwise;
IN may also be a recovery journal the window kept ("readings-<date>_<time>.journal");
OUT may also end in ".csv" for the CSV export (times of logged rows in the local time zone;
rows loaded from a file keep their time text). A CSV file is not loaded back: as IN it
fails. When IN fails to load, "Failed to Load File!" is printed and OUT is left untouched.

Exit status: 0 when OUT was written, 1 when loading or saving failed, 2 on a usage error.
)";

}  // namespace

// Words a failed write from its errno. An errno of 0, a failure with no system error behind it,
// gets a general text instead; decode uses this too.
std::string writeErrorText(int error) {
    return std::string("write error: ") +
           (error != 0 ? std::strerror(error) : "the output could not be written");
}

int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int ended = kExitOk;
    // No value options and exactly two operands; on --help or a usage error parsed is empty and
    // ended holds the exit status to return.
    const auto parsed =
        readCommandArgs({"convert", {{}, {"help"}}, 2, "needs the operands IN and OUT"}, args,
                        helpOn(out, kHelp), err, ended);
    if (!parsed) return ended;
    const std::string& in = parsed->operands[0];
    const std::string& outFile = parsed->operands[1];

    LogTable table;
    // A failed load returns before OUT is opened, so OUT stays as it was.
    if (!loadInput(in, table, "convert", err)) return kExitFailure;
    const FileResult saved = saveTableFile(table, outFile);
    if (!saved.ok) {
        err << saved.message << '\n';
        if (!saved.reason.empty()) err << "vxm90-cli convert: " << saved.reason << '\n';
        return kExitFailure;
    }
    out << saved.message << '\n';
    return kExitOk;
}
