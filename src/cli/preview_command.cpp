// The window lives in librepexhost.so, which carries its own copy of the
// engine and the writers; the command loads it only when asked to preview,
// so the command works on machines without a display or GTK.
#include "preview_command.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli_error.h"
#include "host_library.h"
#include "platform/errors.h"

namespace repex::cli {

namespace {

struct PreviewArgs {
    std::string Ini, Template, Data, Detail, Aux;
};

using RepexPreviewFunction = int32_t (*)(const char*, const char*, const char*, const char*,
                                         const char*);

void RunPreview(const PreviewArgs& a) {
    if (!a.Ini.empty() &&
        (!a.Template.empty() || !a.Data.empty() || !a.Detail.empty() || !a.Aux.empty()))
        throw UsageError("--ini names the template and data itself; leave out --template, --data, "
                         "--detail and --aux");
    if (a.Ini.empty() && (a.Template.empty() || a.Data.empty()))
        throw UsageError("give --ini FILE, or --template FILE with --data FILE");
    std::string error;
    void* handle = LoadHostLibrary(error);
    if (!handle)
        throw UsageError("preview is not available in this build: the window library "
                         "librepexhost.so cannot be loaded (" +
                         error + ")");
    auto preview = reinterpret_cast<RepexPreviewFunction>(dlsym(handle, "RepexPreview"));
    if (!preview) throw UsageError("librepexhost.so has no RepexPreview entry");
    if (preview(a.Ini.c_str(), a.Template.c_str(), a.Data.c_str(), a.Detail.c_str(),
                a.Aux.c_str()) == 2)
        throw ReportedFailure(kExitUsage); // the window library said it needs a display
    // The library stays loaded: its threads and GTK live to the end.
}

} // namespace

void AddPreviewCommand(CLI::App& app) {
    auto args = std::make_shared<PreviewArgs>();
#ifdef REPEX_HOST_LIBRARY_PATH
    const char* what = "Show a report in the preview window";
#else
    // A build without the window can still load an installed one.
    const char* what = "Show a report in the preview window (the window library "
                       "librepexhost.so is not part of this build)";
#endif
    CLI::App* cmd = app.add_subcommand("preview", what);
    cmd->add_option("--ini", args->Ini, "rpttemp.ini naming the template and data files");
    cmd->add_option("--template", args->Template, "The report template (XML)");
    cmd->add_option("--data", args->Data, "The master data file (DBPipeline1)");
    cmd->add_option("--detail", args->Detail,
                    "The detail data file (DBPipeline3), linked by PROVIDER_ID");
    cmd->add_option("--aux", args->Aux, "The auxiliary data file (DBPipeline2)");
    cmd->callback([args] { RunPreview(*args); });
}

} // namespace repex::cli
