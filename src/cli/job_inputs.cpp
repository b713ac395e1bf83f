#include "job_inputs.h"

#include <filesystem>

#include "cli_error.h"
#include "engine/template/input_root.h"
#include "engine/template/rpttemp_config.h"
#include "export/framework/export_warning.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/settings.h"

namespace repex::cli {

namespace {

CsvDialect CsvDialectOf(const InputArgs& a) {
    CsvDialect d;
    const std::string& delim = a.CsvDelimiter;
    d.Delimiter = delim.empty() || delim == "auto" ? 0
                  : delim == "comma"               ? ','
                  : delim == "semicolon"           ? ';'
                  : delim == "tab"                 ? '\t'
                                                   : delim[0];
    d.Quote = a.CsvQuote == "single" ? '\'' : a.CsvQuote == "none" ? 0 : '"';
    d.DecimalComma = a.DecimalComma;
    d.Dates = a.DateOrderName == "dmy"   ? DateOrder::DMY
              : a.DateOrderName == "mdy" ? DateOrder::MDY
                                         : DateOrder::YMD;
    return d;
}

} // namespace

void AddInputOptions(CLI::App& cmd, InputArgs& args) {
    cmd.add_option("--ini", args.Ini, "rpttemp.ini naming the template and data files");
    cmd.add_option("--template", args.Template,
                   "The report template (XML); - reads standard input");
    cmd.add_option("--data", args.Data,
                   "The master data file (DBPipeline1); - reads standard input");
    cmd.add_option("--detail", args.Detail,
                   "The detail data file (DBPipeline3), linked by the key");
    cmd.add_option("--aux", args.Aux, "The auxiliary data file (DBPipeline2)");
    cmd.add_option("--key", args.Key, "The master-detail link field (default PROVIDER_ID)");
    cmd.add_option("--input-root", args.InputRoot,
                   "Every file the template or the INI names (pictures, rich text, data) must "
                   "lie inside this folder, links followed");
    cmd.add_option("--csv-delimiter", args.CsvDelimiter,
                   "CSV field delimiter: comma, semicolon, tab or a character (default: sniffed)")
        ->check([](const std::string& v) -> std::string {
            if (v == "comma" || v == "semicolon" || v == "tab" || v == "auto") return {};
            if (v.size() == 1 && v[0] != '"' && v[0] != '\'' && v[0] != '\n' && v[0] != '\r')
                return {};
            return "\"" + v + "\" is not comma, semicolon, tab or one character other than a quote";
        });
    cmd.add_option("--csv-quote", args.CsvQuote, "CSV quoting: double (default), single or none")
        ->check(CLI::IsMember({"double", "single", "none"}));
    cmd.add_flag("--decimal-comma", args.DecimalComma, "CSV numbers are written 1.234,5");
    cmd.add_option("--date-order", args.DateOrderName,
                   "CSV dates other than year first: dmy (28/02/2026) or mdy (02/28/2026)")
        ->check(CLI::IsMember({"ymd", "dmy", "mdy"}));
}

void RefuseJobInputAsOutput(const std::string& path, const InputArgs& a) {
    const InputFiles in = ResolveInputs(a);
    for (const std::string& file :
         {a.Ini, in.TemplateFile, in.Data.Master, in.Data.Detail, in.Data.Aux}) {
        std::error_code ec;
        if (!file.empty() && file != "-" && std::filesystem::equivalent(path, file, ec))
            throw PrintError("Unable to open file: " + path + ". (It is the job's input file " +
                             file + ")");
    }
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
    int fromStandardInput = 0;
    for (const std::string* p : {&a.Ini, &a.Template, &a.Data, &a.Detail, &a.Aux})
        fromStandardInput += *p == "-";
    if (fromStandardInput > 1)
        throw UsageError("only one input can be read from standard input (\"-\")");
    if (a.Ini == "-")
        throw UsageError("--ini - is not supported: the INI names files beside itself");
    if (!a.InputRoot.empty()) SetInputRoot(a.InputRoot);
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
        in.AnsiCodePageFrom = "CodePage in " + a.Ini;
        in.OemCodePageFrom = "OemCodePage in " + a.Ini;
    } else {
        in.Data.Master = a.Data;
        in.Data.Detail = a.Detail;
        in.Data.Aux = a.Aux;
        if (!a.Key.empty()) in.Data.Key = a.Key;
        in.TemplateFile = a.Template;
    }
    in.Data.Csv = CsvDialectOf(a);
    if (a.CodePage > 0) {
        in.AnsiCodePage = a.CodePage;
        in.AnsiCodePageFrom = "--codepage";
    }
    if (a.OemCodePage > 0) {
        in.OemCodePage = a.OemCodePage;
        in.OemCodePageFrom = "--oem-codepage";
    }
    return in;
}

void AddMaxInputSizeOption(CLI::App& cmd, InputArgs& args) {
    cmd.add_option("--max-input-size", args.MaxInputSize,
                   "The largest template, data, picture or rich-text file read, such as 500MB "
                   "(default 1GB)")
        ->transform(CLI::AsSizeValue(/*kb_is_1000=*/false))
        ->check(CLI::PositiveNumber);
}

namespace {

// A code page the converters lack would fail at the first text that needs
// it, far from where the number was given.
void CheckCodePage(int codePage, const std::string& from) {
    if (codePage <= 0 || IsSupportedCodePage(codePage)) return;
    std::string what = "the code page " + std::to_string(codePage) + " (" + from +
                       ") is not supported on this system";
    if (from.rfind("--", 0) == 0) throw UsageError(what);
    throw Error(what);
}

} // namespace

JobInputs LoadInputs(const InputArgs& a) {
    const InputFiles files = ResolveInputs(a);
    CheckCodePage(files.AnsiCodePage, files.AnsiCodePageFrom);
    CheckCodePage(files.OemCodePage, files.OemCodePageFrom);
    if (a.MaxInputSize > 0) Settings().MaxInputBytes = a.MaxInputSize;
    // The code page decides how undeclared 8-bit text in the data reads.
    Settings().AnsiCodePage = files.AnsiCodePage;
    // The printer file's code page; 0 pairs it with the ANSI one.
    Settings().OemCodePage = files.OemCodePage;
    JobInputs in;
    in.Data = LoadDataSets(files.Data);
    in.Pipelines = BuildPipelines(in.Data);
    in.Template = LoadReportTemplate(files.TemplateFile);
    return in;
}

GeneratorOptions GenerationOptions(const InputArgs& a) {
    GeneratorOptions options;
    options.Locale = a.Locale;
    // The engine's warnings (control characters left out, a group out of
    // order) are the job's as the writers' are: --strict fails on them too.
    options.Warn = [](const std::string& message) { ExportWarning(message); };
    return options;
}

} // namespace repex::cli
