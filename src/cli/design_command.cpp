// The designer lives in librepexhost.so with the preview window; the
// command loads it only for `design`, so it needs GTK and a display only
// then.
#include "design_command.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli_error.h"
#include "host_library.h"
#include "job_inputs.h"

namespace repex::cli {

namespace {

using RepexDesignFunction = int32_t (*)(int32_t, const char* const*, const char* const*);

void RunDesign(const InputArgs& a) {
    const InputFiles files = ResolveInputs(a, /*dataOptional=*/true);
    // The designer saves the template where it came from.
    if (files.TemplateFile == "-")
        throw UsageError("the designer cannot edit a template from standard input: name its file");
    std::string error;
    void* handle = LoadHostLibrary(error);
    if (!handle)
        throw UsageError("design is not available in this build: the window library "
                         "librepexhost.so cannot be loaded (" +
                         error + ")");
    auto design = reinterpret_cast<RepexDesignFunction>(dlsym(handle, "RepexDesign"));
    if (!design) throw UsageError("librepexhost.so has no RepexDesign entry");
    // A template that does not load opens nothing; the library has said
    // which file and line.
    const JobRequestArrays request(RequestOf(a));
    switch (design(request.Count(), request.Names(), request.Values())) {
    case 0:
        return;
    case 2: {
        const char* display = std::getenv("DISPLAY");
        throw UsageError(display && *display
                             ? "the designer needs a display: DISPLAY=" + std::string(display) +
                                   " cannot be opened"
                             : std::string("the designer needs a display: DISPLAY is not set"));
    }
    default:
        throw ReportedFailure();
    }
}

} // namespace

void AddDesignCommand(CLI::App& app) {
    auto args = std::make_shared<InputArgs>();
    CLI::App* cmd = app.add_subcommand("design", "Open the report designer on a template");
    AddJobOptions(*cmd, *args);
    cmd->callback([args] { RunDesign(*args); });
}

} // namespace repex::cli
