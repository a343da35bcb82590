#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"

/// What a subcommand takes on its command line.
struct CommandSyntax {
    std::string_view name;  ///< the word after vxm90-cli
    OptionSpec options;
    std::size_t operands = 0;                               ///< exactly this many
    std::string_view operandMisuse = "unexpected operand";  ///< the reason when that is not so
};

/// Reads a subcommand's words the way every subcommand does. --help shows the help through
/// `showHelp` (false: it could not be written); a misuse is reported as usageError() does.
/// std::nullopt when the command ends at once, with the exit status in `status` (kExitOk after
/// the help, kExitFailure when it could not be written, kExitUsage after a misuse).
std::optional<ParsedArgs> readCommandArgs(const CommandSyntax& syntax,
                                          const std::vector<std::string>& args,
                                          const std::function<bool()>& showHelp, std::ostream& err,
                                          int& status);

/// A showHelp that writes `help` to `out` (a failed write is reported by main(), which flushes
/// the output and fails then).
std::function<bool()> helpOn(std::ostream& out, std::string_view help);

/// "vxm90-cli NAME: reason" and "Try 'vxm90-cli NAME --help'." on err; returns kExitUsage.
int usageError(std::string_view command, std::string_view reason, std::ostream& err);

/// "vxm90-cli NAME: reason" on err, for a misuse of one option's value; returns kExitUsage.
int optionError(std::string_view command, std::string_view reason, std::ostream& err);
