#include "job_inputs.h"

#include "cli_error.h"
#include "engine/rpttemp_config.h"
#include "platform/errors.h"
#include "platform/settings.h"

namespace repex::cli {

void AddInputOptions(CLI::App& cmd, InputArgs& args) {
    cmd.add_option("--ini", args.Ini, "rpttemp.ini naming the template and data files");
    cmd.add_option("--template", args.Template, "The report template (XML)");
    cmd.add_option("--data", args.Data, "The master data file (DBPipeline1)");
    cmd.add_option("--detail", args.Detail,
                   "The detail data file (DBPipeline3), linked by the key");
    cmd.add_option("--aux", args.Aux, "The auxiliary data file (DBPipeline2)");
    cmd.add_option("--key", args.Key, "The master-detail link field (default PROVIDER_ID)");
}

InputFiles ResolveInputs(const InputArgs& a, bool dataOptional) {
    if (!a.Ini.empty() &&
        (!a.Template.empty() || !a.Data.empty() || !a.Detail.empty() || !a.Aux.empty()))
        throw UsageError("--ini names the template and data itself; leave out --template, --data, "
                         "--detail and --aux");
    if (a.Ini.empty() && (a.Template.empty() || (a.Data.empty() && !dataOptional)))
        throw UsageError(dataOptional ? "give --ini FILE, or --template FILE"
                                      : "give --ini FILE, or --template FILE with --data FILE");
    if (!a.Ini.empty() && !a.Key.empty())
        throw UsageError("--key is for --data; with --ini the key is the file's \"Key\"");
    if (a.Ini.empty() && a.Data.empty() && (!a.Detail.empty() || !a.Aux.empty()))
        throw UsageError("--detail and --aux need --data, the master data file");
    InputFiles in;
    if (!a.Ini.empty()) {
        RptTempConfig config = ReadRptTempConfig(a.Ini);
        if (config.TemplateFile.empty())
            throw InputError(a.Ini, "\"path\" names no template: Report File not setting, yet");
        if (config.MasterFile.empty() && !dataOptional)
            throw InputError(a.Ini, "\"tempfile\" names no master data file");
        in.Data = DataSourcesOf(config);
        in.TemplateFile = config.TemplateFile;
        in.AnsiCodePage = config.CodePage;
        in.OemCodePage = config.OemCodePage;
    } else {
        in.Data.Master = a.Data;
        in.Data.Detail = a.Detail;
        in.Data.Aux = a.Aux;
        if (!a.Key.empty()) in.Data.Key = a.Key;
        in.TemplateFile = a.Template;
    }
    if (a.CodePage > 0) in.AnsiCodePage = a.CodePage;
    if (a.OemCodePage > 0) in.OemCodePage = a.OemCodePage;
    return in;
}

JobInputs LoadInputs(const InputArgs& a) {
    const InputFiles files = ResolveInputs(a);
    // The code page decides how undeclared 8-bit text in the data reads.
    Settings().AnsiCodePage = files.AnsiCodePage;
    // The printer file's code page; 0 pairs it with the ANSI one.
    Settings().OemCodePage = files.OemCodePage;
    JobInputs in;
    in.Pipelines = LoadDataSources(files.Data);
    in.Template = LoadReportTemplate(files.TemplateFile);
    return in;
}

} // namespace repex::cli
