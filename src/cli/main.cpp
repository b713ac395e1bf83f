// The repex command: runs report jobs without a window.
//   repex export ...   generate and export a report
//   repex devices      list the registered devices
//   repex preview ...  show a report in the preview window
//   repex design ...   open the report designer on a template
// Exit status: 0 done, 1 the job failed, 2 wrong usage.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli_error.h"
#include "design_command.h"
#include "devices_command.h"
#include "export_command.h"
#include "platform/errors.h"
#include "preview_command.h"

int main(int argc, char** argv) {
    using namespace repex::cli;
    CLI::App app{"repex: generates reports from a template and data files and exports them"};
    app.require_subcommand(1);
    AddExportCommand(app);
    AddDevicesCommand(app);
    AddPreviewCommand(app);
    AddDesignCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "repex: %s\nRun repex --help for the usage.\n", e.what());
        return kExitUsage;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "repex: %s\n", e.what());
        return kExitUsage;
    } catch (const ReportedFailure&) {
        return kExitFailed;
    } catch (const repex::Error& e) {
        std::fprintf(stderr, "repex: %s\n", e.what());
        return kExitFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "repex: internal error: %s\n", e.what());
        return kExitFailed;
    }
    return kExitOk;
}
