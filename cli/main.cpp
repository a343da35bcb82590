/*
 * Sends the first argument to a command's run function and handles help, version and unknown
 * commands itself. Out-of-memory and a failed flush of standard output become a failure status.
 * Otherwise the status the command returns passes through unchanged.
 */
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vxm90-cli COMMAND [OPTIONS]

Command-line tools of the VXM-90 interface program.

Commands:
  decode    decode meter packets from standard input into JSON lines
  sim       the simulated meter: emit packets (raw, as cable reports, or on a pty)
  log       log decoded readings with the program's rules and save them to a file, from
            standard input, the USB cable or a serial device
  convert   load a data file and save it in the format another name chooses
  report    load a data file and write its printed report as a PDF
  usb       list the HID devices the program sees ('usb list')
  publish   send a data file's or a journal's readings to an MQTT broker or InfluxDB
  stats     the statistics of a data file: min, max, mean, deviation, yield per function

Options:
  --help      show this text
  --version   show the program's version

'vxm90-cli COMMAND --help' describes each command.
)";

/// Writes text to standard output; a write that fails is an error, not a success.
int print(std::string_view text) {
    // Cleared so that errno after the write belongs to this write, letting writeErrorText name its
    // cause.
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return kExitOk;
    std::cerr << "vxm90-cli: " << writeErrorText(errno) << '\n';
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Lets std::cout buffer on its own instead of going through C stdio.
    std::ios::sync_with_stdio(false);
    // Skips the program name; with argc 0 the start stays at argv itself, so the range is empty
    // rather than inverted.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (words.empty()) {
        std::cerr << kHelp;
        // No command at all: help goes to standard error with a usage status, unlike an explicit
        // --help, which prints to standard output.
        return kExitUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") return print(kHelp);
    if (words[0] == "--version") return print("vxm90-cli " VXM90_VERSION "\n");
    const std::vector<std::string> args(words.begin() + 1, words.end());
    const std::string& command = words[0];
    int status = kExitUsage;
    try {
        if (command == "decode") {
            status = runDecode(args, STDIN_FILENO, std::cout, std::cerr);
        } else if (command == "sim") {
            status = runSim(args, STDOUT_FILENO, std::cerr);
        } else if (command == "log") {
            status = runLog(args, STDIN_FILENO, std::cout, std::cerr);
        } else if (command == "convert") {
            status = runConvert(args, std::cout, std::cerr);
        } else if (command == "report") {
            status = runReport(args, std::cout, std::cerr);
        } else if (command == "publish") {
            status = runPublish(args, std::cout, std::cerr);
        } else if (command == "stats") {
            status = runStats(args, std::cout, std::cerr);
        } else if (command == "usb") {
            status = runUsb(args, std::cout, std::cerr);
        } else {
            std::cerr << "vxm90-cli: unknown command '" << command << "'\n" << kHelp;
            return kExitUsage;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "vxm90-cli " << command << ": out of memory\n";
        return kExitFailure;
    }
    // A text of 1 KiB or more is written at once, not buffered: its failure is already here.
    const bool failedBefore = !std::cout;
    // Saves the errno of an earlier failed write before the flush below clears it.
    const int errorBefore = errno;
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        // A command that failed has said why; one that succeeded has lost its output.
        if (status == kExitOk) {
            // When the stream was already bad, the saved errno is used, because the flush of a bad
            // stream writes nothing and leaves errno at zero.
            std::cerr << "vxm90-cli " << command << ": "
                      << writeErrorText(failedBefore ? errorBefore : errno) << '\n';
        }
        return kExitFailure;
    }
    // After a clean flush the command's own status is returned, a usage error included.
    return status;
}
