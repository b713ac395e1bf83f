// RepexDesign: the report designer on its own, for the repex command's
// `design` (which loads this library only then, so the command needs no
// GTK otherwise). The inputs come as the command was given them and are
// loaded by the job loader, as the command's export and the preview window
// load them; errors are told on standard error in the command's form.
#include <cstdint>
#include <cstdio>
#include <string>

#include "designer/designer_window.h"
#include "designer/new_report.h"
#include "engine/job/job_loader.h"
#include "window/job_fields.h"

// The job's inputs as name/value pairs (engine/job/job_loader.h). 0 after
// the designer closed, 1 when the template or data could not be loaded
// (nothing opens; told here), 2 when there is no display (told by the
// caller).
extern "C" __attribute__((visibility("default"))) int32_t
RepexDesign(int32_t count, const char* const* names, const char* const* values) {
    try {
        // A template file that does not exist yet, or an empty <report/>,
        // starts a new report there.
        repex::LoadedJob job =
            repex::LoadJob(repex::JobRequestFromFields(repex::host::FieldsOf(count, names, values)),
                           /*dataOptional=*/true, repex::designer::OpenDesignTemplate);
        repex::TraceLoadedJob(job, "designer");
        if (!repex::designer::InitToolkit()) return 2; // the command says so
        repex::designer::RunDesigner(nullptr, job.Template, job.Data, job.Files.TemplateFile,
                                     /*askToSave=*/true);
        return 0;
    } catch (const std::exception& e) {
        // An exception cannot cross the C entry point: it is reported here.
        std::fprintf(stderr, "repex: %s\n", e.what());
        return 1;
    }
}
