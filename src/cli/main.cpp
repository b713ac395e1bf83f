// The repex command: runs report jobs without a window.
//   repex export ...   generate and export a report
//   repex devices      list the registered devices
//   repex preview ...  show a report in the preview window
//   repex design ...   open the report designer on a template
//   repex help [COMMAND]
// Exit status: 0 done, 1 the job failed, 2 wrong usage, 128 + the signal's
// number when SIGINT, SIGTERM or SIGHUP stopped it (signals.h).
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "cli_error.h"
#include "design_command.h"
#include "device/null_file_device.h"
#include "devices_command.h"
#include "export_command.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/version.h"
#include "preview_command.h"
#include "signals.h"

namespace repex::cli {
namespace {

constexpr const char* kFooter = R"(Examples:
  repex export --ini rpttemp.ini --format pdf -o bills.pdf
  repex export --template bills.xml --data bills.csv --format xls -o bills.xls
  producer | repex export --template bills.xml --data - --format txt -o bills.txt
  repex export --ini rpttemp.ini --format pdf --option-file pdf.UserPassword=pw.txt -o s.pdf
  repex devices
  repex help export

Exit status:
  0  the command did its work (the file is written)
  1  the job failed: a missing or malformed input, an output that cannot be written
  2  wrong usage: an unknown command or option, options that do not go together
  130, 143, 129  SIGINT, SIGTERM or SIGHUP stopped the job (its temporary files removed)

repex COMMAND --help shows the options of a command; man repex has the rest.)";

std::string CommandList(const CLI::App& app) {
    std::string list;
    for (const CLI::App* sub : app.get_subcommands({}))
        list += (list.empty() ? "" : ", ") + sub->get_name();
    return list;
}

// `repex help [COMMAND]`: the same text as --help.
void AddHelpCommand(CLI::App& app) {
    auto command = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("help", "Show the help of repex or of one command");
    cmd->add_option("COMMAND", *command, "The command to show the help of");
    cmd->callback([&app, command] {
        if (command->empty()) {
            std::fputs(app.help().c_str(), stdout);
            return;
        }
        for (CLI::App* sub : app.get_subcommands({}))
            if (sub->get_name() == *command && *command != "help") {
                std::fputs(sub->help().c_str(), stdout);
                return;
            }
        throw UsageError("unknown command " + QuotedExcerpt(*command) + " (the commands are " +
                         CommandList(app) + ")");
    });
}

// The first word that is no option must be a command: CLI11 alone would say
// only that the argument "was not expected".
void CheckCommand(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return;
    std::string word = argv[1];
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == word) return;
    throw UsageError("unknown command " + QuotedExcerpt(word) + " (the commands are " +
                     CommandList(app) + ")\nRun repex help for the usage.");
}

} // namespace
} // namespace repex::cli

int main(int argc, char** argv) {
    using namespace repex::cli;
    InstallSignalHandlers();
    // For timing a report's generation alone; the library leaves it out.
    repex::DeviceRegistry::Instance().Register(repex::NullFileDeviceClass());
    CLI::App app{"repex: generates reports from a template and data files and exports them"};
    app.require_subcommand(1);
    app.set_version_flag("-v,-V,--version",
                         std::string(repex::kProductName) + " " + repex::ProductVersion());
    app.footer(kFooter);
    AddExportCommand(app);
    AddDevicesCommand(app);
    AddPreviewCommand(app);
    AddDesignCommand(app);
    AddHelpCommand(app);
    try {
        CheckCommand(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError&) {
        // CLI11 lists them last first; the user typed them first first.
        std::string extras;
        for (const std::string& arg : app.remaining(/*recurse=*/true))
            extras += " " + repex::QuotedExcerpt(arg);
        std::fprintf(stderr,
                     "repex: arguments that no option takes:%s\nRun repex --help for the usage.\n",
                     repex::PrintableMessage(extras).c_str());
        return kExitUsage;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "repex: %s\nRun repex --help for the usage.\n",
                     repex::PrintableMessage(e.what()).c_str());
        return kExitUsage;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "repex: %s\n", repex::PrintableMessage(e.what()).c_str());
        return kExitUsage;
    } catch (const ReportedFailure& e) {
        return e.Status();
    } catch (const repex::Error& e) {
        std::fprintf(stderr, "repex: %s\n", repex::PrintableMessage(e.what()).c_str());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "repex: out of memory: the report is too large for this machine\n");
        return kExitFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "repex: internal error: %s\n",
                     repex::PrintableMessage(e.what()).c_str());
        return kExitFailed;
    }
    return kExitOk;
}
