/*
 * Parses a subcommand's words against its CommandSyntax and turns each early end into an exit
 * status. A --help is handed to a showHelp callback, such as the one helpOn builds. A parse
 * failure or a wrong operand count is reported by usageError with a pointer to --help. optionError
 * is the same report without that pointer.
 */
#include "cli/command_args.h"

#include <ostream>
#include <string>

#include "cli/commands.h"

std::optional<ParsedArgs> readCommandArgs(const CommandSyntax& syntax,
                                          const std::vector<std::string>& args,
                                          const std::function<bool()>& showHelp, std::ostream& err,
                                          int& status) {
    std::string error;
    auto parsed = parseArgs(args, syntax.options, error);
    // --help is checked before the operand count, so a command given --help with stray operands
    // still shows its help.
    if (parsed && parsed->has("help")) {
        status = showHelp() ? kExitOk : kExitFailure;
        return std::nullopt;
    }
    if (!parsed || parsed->operands.size() != syntax.operands) {
        // A parse that worked but has the wrong number of operands reports the syntax's own
        // reason; a failed parse reports the parser's error.
        status =
            usageError(syntax.name, parsed ? syntax.operandMisuse : std::string_view(error), err);
        return std::nullopt;
    }
    return parsed;
}

int usageError(std::string_view command, std::string_view reason, std::ostream& err) {
    err << "vxm90-cli " << command << ": " << reason << "\nTry 'vxm90-cli " << command
        << " --help'.\n";
    return kExitUsage;
}

int optionError(std::string_view command, std::string_view reason, std::ostream& err) {
    err << "vxm90-cli " << command << ": " << reason << '\n';
    return kExitUsage;
}

std::function<bool()> helpOn(std::ostream& out, std::string_view help) {
    // The lambda holds a reference to out and a view of help, so both must outlive every call of
    // it.
    return [&out, help] {
        out << help;
        return true;
    };
}
