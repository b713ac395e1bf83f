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

using RepexDesignFunction = int32_t (*)(const char*, const char*, const char*, const char*,
                                        const char*, int32_t, int32_t, int32_t);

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
    switch (design(files.TemplateFile.c_str(), files.Data.Master.c_str(), files.Data.Detail.c_str(),
                   files.Data.Aux.c_str(), files.Data.Key.c_str(),
                   files.Data.DeclaredFields ? 1 : 0, files.AnsiCodePage, files.OemCodePage)) {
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
    AddInputOptions(*cmd, *args);
    cmd->add_option("--codepage", args->CodePage, "The ANSI code page of the data")
        ->check(CLI::Range(1, 65535));
    cmd->callback([args] { RunDesign(*args); });
}

} // namespace repex::cli
