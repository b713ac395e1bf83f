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
#include "job_inputs.h"
#include "platform/errors.h"

namespace repex::cli {

namespace {

using RepexPreviewFunction = int32_t (*)(int32_t, const char* const*, const char* const*);

// The flags are checked here, so a usage error needs no display; an INI
// naming no template or data opens the window, which says so itself.
void RunPreview(const InputArgs& a) {
    CheckInputFlags(a);
    std::string error;
    void* handle = LoadHostLibrary(error);
    if (!handle)
        throw UsageError("preview is not available in this build: the window library "
                         "librepexhost.so cannot be loaded (" +
                         error + ")");
    auto preview = reinterpret_cast<RepexPreviewFunction>(dlsym(handle, "RepexPreview"));
    if (!preview) throw UsageError("librepexhost.so has no RepexPreview entry");
    const JobRequestArrays request(RequestOf(a));
    const int32_t result = preview(request.Count(), request.Names(), request.Values());
    // The library has said why on standard error: the display it needs, or
    // the inputs it could not read.
    if (result == 2) throw ReportedFailure(kExitUsage);
    if (result == 3) throw ReportedFailure();
    // The library stays loaded: its threads and GTK live to the end.
}

} // namespace

void AddPreviewCommand(CLI::App& app) {
    auto args = std::make_shared<InputArgs>();
#ifdef REPEX_HOST_LIBRARY_PATH
    const char* what = "Show a report in the preview window";
#else
    // A build without the window can still load an installed one.
    const char* what = "Show a report in the preview window (the window library "
                       "librepexhost.so is not part of this build)";
#endif
    CLI::App* cmd = app.add_subcommand("preview", what);
    // The same inputs as export, read by the same job loader.
    AddJobOptions(*cmd, *args);
    cmd->callback([args] { RunPreview(*args); });
}

} // namespace repex::cli
