// The report command: the only subcommand that needs Qt. It makes its own application object
// on the offscreen platform, so it runs without a display and the other commands never load
// a platform at all.
#include <QGuiApplication>
#include <QString>

#include <array>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/load_input.h"
#include "files/data_files.h"
#include "log/log_table.h"
#include "report/report_pdf.h"
#include "stats/log_statistics.h"
#include "ui/fonts.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: vxm90-cli report IN OUT.pdf [--summary]

Loads the data file IN (TAB text, an XML data packet for a name ending in ".xml", or a
recovery journal the window kept) and
writes the printed report of its records to OUT.pdf: A4 portrait pages with the title, the
column headings, one line per record and the footer, as the window prints them. A log without
records gives a PDF of one blank page. No display is needed.

Options:
  --summary   add a last page with the statistics table, as 'vxm90-cli stats IN' prints it
              (more pages when the table is long)

Exit status: 0 when OUT.pdf was written, 1 when loading or writing failed, 2 on a usage error.
)";

}  // namespace

// Loads IN before Qt is started, so a missing or unreadable file fails without creating an
// application. The PDF is written only after the offscreen application exists and the font
// substitutions are installed.
int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int ended = kExitOk;
    const auto parsed =
        readCommandArgs({"report", {{}, {"help", "summary"}}, 2, "needs the operands IN and OUT.pdf"},
                        args, helpOn(out, kHelp), err, ended);
    // ended holds the exit status readCommandArgs chose, for printed help or a usage error.
    if (!parsed) return ended;
    const std::string& in = parsed->operands[0];
    const std::string& pdf = parsed->operands[1];

    LogTable table;
    if (!loadInput(in, table, "report", err)) return kExitFailure;

    // The platform comes on the application's own argument list, not from the environment.
    int argc = 3;
    // The array ends in nullptr as a C argument vector must, while argc counts only the three
    // strings. Both live on this frame for as long as the application, which QGuiApplication
    // requires of its arguments.
    std::array<char*, 4> argv{const_cast<char*>("vxm90-cli"), const_cast<char*>("-platform"),
                              const_cast<char*>("offscreen"), nullptr};
    const QGuiApplication app(argc, argv.data());
    installFontSubstitutions();
    std::optional<LogStatistics> summary;
    // Statistics are computed only for --summary; without it, a null pointer is passed in their
    // place.
    if (parsed->has("summary")) computeStatistics(table, summary.emplace());
    const ReportPdfResult written =
        writeReportPdf(table, QString::fromLocal8Bit(pdf.c_str()), summary ? &*summary : nullptr);
    if (!written.ok) {
        err << "vxm90-cli report: " << pdf << ": " << written.error.toLocal8Bit().constData()
            << '\n';
        return kExitFailure;
    }
    // Both empty cases print a "no records" line: a PDF reported with zero pages, or a summary
    // requested for an empty table, where the page holds the statistics.
    if (written.pages == 0 || (summary && table.empty())) {
        out << pdf
            << (summary ? ": no records, one page of statistics\n"
                        : ": no records, one blank page\n");
    } else {
        out << pdf << ": " << written.pages << (written.pages == 1 ? " page, " : " pages, ")
            << table.rowCount() << (table.rowCount() == 1 ? " record\n" : " records\n");
    }
    return kExitOk;
}
