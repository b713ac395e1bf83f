#include "job_inputs.h"

#include "cli_error.h"
#include "engine/rpttemp_config.h"
#include "platform/errors.h"
#include "platform/settings.h"

namespace repex::cli {

JobInputs LoadInputs(const InputArgs& a, bool buildPipelines) {
    const bool dataOptional = !buildPipelines;
    if (!a.Ini.empty() &&
        (!a.Template.empty() || !a.Data.empty() || !a.Detail.empty() || !a.Aux.empty()))
        throw UsageError("--ini names the template and data itself; leave out --template, --data, "
                         "--detail and --aux");
    if (a.Ini.empty() && (a.Template.empty() || (a.Data.empty() && !dataOptional)))
        throw UsageError(dataOptional ? "give --ini FILE, or --template FILE"
                                      : "give --ini FILE, or --template FILE with --data FILE");
    if (!a.Ini.empty() && !a.Key.empty())
        throw UsageError("--key is for --data; with --ini the key is the file's \"Key\"");
    if (a.Data.empty() && (!a.Detail.empty() || !a.Aux.empty()))
        throw UsageError("--detail and --aux need --data, the master data file");
    JobInputs in;
    DataSourceFiles files;
    int codePage = 1252;
    int oemCodePage = 0;
    if (!a.Ini.empty()) {
        RptTempConfig config = ReadRptTempConfig(a.Ini);
        if (config.TemplateFile.empty())
            throw InputError(a.Ini, "\"path\" names no template: Report File not setting, yet");
        if (config.MasterFile.empty() && !dataOptional)
            throw InputError(a.Ini, "\"tempfile\" names no master data file");
        files = DataSourcesOf(config);
        in.TemplateFile = config.TemplateFile;
        codePage = config.CodePage;
        oemCodePage = config.OemCodePage;
    } else {
        files.Master = a.Data;
        files.Detail = a.Detail;
        files.Aux = a.Aux;
        if (!a.Key.empty()) files.Key = a.Key;
        in.TemplateFile = a.Template;
    }
    // The code page decides how undeclared 8-bit text in the data reads.
    Settings().AnsiCodePage = a.CodePage > 0 ? a.CodePage : codePage;
    // The printer file's code page; 0 pairs it with the ANSI one.
    Settings().OemCodePage = a.OemCodePage > 0 ? a.OemCodePage : oemCodePage;
    if (buildPipelines)
        in.Pipelines = LoadDataSources(files);
    else if (!files.Master.empty())
        in.Data = LoadDataSets(files);
    in.Template = LoadReportTemplate(in.TemplateFile);
    return in;
}

} // namespace repex::cli
