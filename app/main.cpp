// The program's entry. Of its own command line the window reads only --version and --help;
// Qt reads its options (such as -platform), and anything else is ignored.
#include <cstdio>
#include <string_view>

#include "app/program.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vxm90 [--help | --version]

The VXM-90 interface program: a live copy of the meter's LCD, a pass/Fail verdict against a
high and a low limit, the log of readings as a table and a paged chart, data files (TAB text
and XML), the chart saved as a bitmap, and the log printed as a report or written as PDF. The
meter reaches it over its serial cable ("COM Connection") or its USB cable ("USB Connection").

Options:
  --help      show this text
  --version   show the program's version

Environment:
  VXM90_COM1 to VXM90_COM4   the serial device bound to "COM 1" to "COM 4" (for example
                             /dev/ttyUSB0); without it the ports the system lists, USB
                             adapters first
  VXM90_SIMULATED_CABLE      when set and not 0, the simulated USB cable (the simulated
                             meter behind it) is listed before the system's HID devices
  XDG_STATE_HOME             the recovery journals go to $XDG_STATE_HOME/vxm90 (default
                             ~/.local/state/vxm90)

Exit status: 0 when the window closes; 1 when --help or --version cannot write its text.
)";

/// Writes text to standard output; false when it does not get there.
bool print(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? std::string_view(argv[1]) : std::string_view();
    if (first == "--version") return print("vxm90 " VXM90_VERSION "\n") ? 0 : 1;
    if (first == "--help") return print(kHelp) ? 0 : 1;
    return runProgram(argc, argv);
}
