// RepexDesign: the report designer on its own, for the repex command's
// `design` (which loads this library only then, so the command needs no
// GTK otherwise). The template and data files come resolved by the
// command; errors are told on standard error in the command's form.
#include <cstdint>
#include <cstdio>
#include <string>

#include "designer/designer_window.h"
#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"
#include "platform/settings.h"

// Null or empty strings are left out. 0 after the designer closed, 1 when
// the template or data could not be loaded (nothing opens; told here), 2
// when there is no display (told by the caller).
extern "C" __attribute__((visibility("default"))) int32_t
RepexDesign(const char* templateFile, const char* dataFile, const char* detailFile,
            const char* auxFile, const char* key, int32_t declaredFields, int32_t ansiCodePage,
            int32_t oemCodePage) {
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    try {
        if (ansiCodePage > 0) repex::Settings().AnsiCodePage = ansiCodePage;
        if (oemCodePage >= 0) repex::Settings().OemCodePage = oemCodePage;
        repex::ReportTemplate report = repex::LoadReportTemplate(text(templateFile));
        repex::LoadedDataSets data;
        if (!text(dataFile).empty()) {
            repex::DataSourceFiles files;
            files.Master = text(dataFile);
            files.Detail = text(detailFile);
            files.Aux = text(auxFile);
            if (!text(key).empty()) files.Key = text(key);
            files.DeclaredFields = declaredFields != 0;
            data = repex::LoadDataSets(files);
        }
        if (!repex::designer::InitToolkit()) return 2; // the command says so
        repex::designer::RunDesigner(nullptr, report, data, text(templateFile),
                                     /*askToSave=*/true);
        return 0;
    } catch (const std::exception& e) {
        // An exception cannot cross the C entry point: it is reported here.
        std::fprintf(stderr, "repex: %s\n", e.what());
        return 1;
    }
}
