#include "design_command.h"

#include <memory>

#include "cli_error.h"
#include "job_inputs.h"

#ifdef REPEX_WITH_DESIGNER
#include "designer/designer_window.h"
#endif

namespace repex::cli {

namespace {

void RunDesign(const InputArgs& a) {
#ifdef REPEX_WITH_DESIGNER
    // A template that does not load opens nothing: the error names the file
    // and the line.
    JobInputs in = LoadInputs(a, /*buildPipelines=*/false);
    if (!designer::InitToolkit())
        throw UsageError("the designer needs a display: DISPLAY is not set or cannot be opened");
    designer::RunDesigner(nullptr, in.Template, in.Data, in.TemplateFile, /*askToSave=*/true);
#else
    (void)a;
    throw UsageError("design is not available in this build: it has no window (built without "
                     "GTK)");
#endif
}

} // namespace

void AddDesignCommand(CLI::App& app) {
    auto args = std::make_shared<InputArgs>();
    CLI::App* cmd = app.add_subcommand("design", "Open the report designer on a template");
    cmd->add_option("--ini", args->Ini, "rpttemp.ini naming the template and data files");
    cmd->add_option("--template", args->Template, "The report template (XML) to design");
    cmd->add_option("--data", args->Data,
                    "The master data file (DBPipeline1), whose fields the designer offers");
    cmd->add_option("--detail", args->Detail, "The detail data file (DBPipeline3)");
    cmd->add_option("--aux", args->Aux, "The auxiliary data file (DBPipeline2)");
    cmd->add_option("--key", args->Key, "The master-detail link field (default PROVIDER_ID)");
    cmd->add_option("--codepage", args->CodePage, "The ANSI code page of the data")
        ->check(CLI::Range(1, 65535));
    cmd->callback([args] { RunDesign(*args); });
}

} // namespace repex::cli
