/*
 * Binds the input flags of a command to an InputArgs, turns that into a JobRequest and has the job
 * loader resolve or load it. CLI11 fills the InputArgs while parsing, so the functions that take
 * it const are for use after the parse. Resolving and loading both go through RequestOf, so a flag
 * means the same in each, and both rethrow JobRequestError as UsageError.
 */
#include "job_inputs.h"

#include <filesystem>

#include "cli_error.h"
#include "engine/data/display_format.h"
#include "export/framework/export_warning.h"

namespace repex::cli {

namespace {

// Delimiter 0 asks for sniffing, Quote 0 for no quoting. An empty quote or date order falls
// through to the last arm, double quotes and year first. "tab" gives '\t', while "|" matches no
// name and is taken as its own first character.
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

// The options keep references to the fields of args, so it must outlive the parse of cmd. A flag
// that is not given leaves its field at the default.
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
            // A CLI11 check returns an empty string to accept a value and a message to refuse it.
            // Longer words are refused here, so CsvDialectOf loses nothing by taking only the
            // first character of an unnamed delimiter.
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
    cmd.add_option("--query", args.Query,
                   "The SELECT of a master data source named by a connection, such as "
                   "--data sqlite:orders.db or --data postgresql://host/sales");
    cmd.add_option("--detail-query", args.DetailQuery,
                   "The SELECT of the detail data source; naming master fields (:ID), it runs "
                   "once per master record");
    cmd.add_option("--aux-query", args.AuxQuery, "The SELECT of the auxiliary data source");
    cmd.add_option("--param", args.Parameters,
                   "A report parameter the queries name as :NAME, such as FROM=2026-01-01 "
                   "(bound, never pasted into the SQL)")
        ->check([](const std::string& v) -> std::string {
            const size_t eq = v.find('=');
            // An empty name such as "=5" is refused, while "FROM=" passes with an empty value.
            if (eq == std::string::npos || eq == 0) return "give a parameter as NAME=VALUE";
            return {};
        });
    cmd.add_option("--db-password-file", args.PasswordFile,
                   "A file holding the PostgreSQL password (besides ~/.pgpass, the service file "
                   "and PGPASSWORD)");
}

JobRequest RequestOf(const InputArgs& a) {
    JobRequest r;
    r.Ini = a.Ini;
    r.Template = a.Template;
    r.Data = a.Data;
    r.Detail = a.Detail;
    r.Aux = a.Aux;
    r.Key = a.Key;
    r.CodePage = a.CodePage;
    r.OemCodePage = a.OemCodePage;
    r.MaxInputSize = a.MaxInputSize;
    r.Csv = CsvDialectOf(a);
    r.Locale = a.Locale;
    r.InputRoot = a.InputRoot;
    r.Query = a.Query;
    r.DetailQuery = a.DetailQuery;
    r.AuxQuery = a.AuxQuery;
    r.PasswordFile = a.PasswordFile;
    // Splits at the first '=', so "F=a=b" gives the name F and the value a=b. The check on --param
    // has made sure there is one; without it both halves would be the whole text.
    for (const std::string& p : a.Parameters)
        r.Parameters.emplace_back(p.substr(0, p.find('=')), p.substr(p.find('=') + 1));
    return r;
}

InputFiles CheckInputFlags(const InputArgs& a) {
    try {
        return ResolveJobFiles(RequestOf(a));
    } catch (const JobRequestError& e) {
        throw UsageError(e.what());
    }
}

InputFiles ResolveInputs(const InputArgs& a, bool dataOptional) {
    const JobRequest request = RequestOf(a);
    try {
        InputFiles files = ResolveJobFiles(request, dataOptional);
        RequireJobFiles(files, request, dataOptional);
        return files;
    } catch (const JobRequestError& e) {
        throw UsageError(e.what());
    }
}

void RefuseJobInputAsOutput(const std::string& path, const InputArgs& a) {
    const InputFiles in = ResolveInputs(a);
    // The loop copies each name because the prefix is cut off below: "sqlite:orders.db" is
    // compared as orders.db.
    for (std::string file : {a.Ini, in.TemplateFile, in.Data.Master, in.Data.Detail, in.Data.Aux}) {
        // An SQLite database is a file too.
        if (file.rfind("sqlite:", 0) == 0) file.erase(0, 7);
        // equivalent compares the files themselves, not their names, so a link to an input is
        // caught too. With ec it returns false instead of throwing on an error, such as an output
        // that does not exist yet.
        std::error_code ec;
        if (!file.empty() && file != "-" && std::filesystem::equivalent(path, file, ec))
            throw PrintError("Unable to open file: " + path + ". (It is the job's input file " +
                             file + ")");
    }
}

void AddMaxInputSizeOption(CLI::App& cmd, InputArgs& args) {
    // The transform runs before the check, so PositiveNumber sees bytes: 500MB becomes 500 * 1024
    // * 1024 = 524288000. A 0 is refused, which leaves MaxInputSize 0 to mean that the flag was
    // not given.
    cmd.add_option("--max-input-size", args.MaxInputSize,
                   "The largest template, data, picture or rich-text file read, such as 500MB "
                   "(default 1GB)")
        ->transform(CLI::AsSizeValue(/*kb_is_1000=*/false))
        ->check(CLI::PositiveNumber);
}

JobInputs LoadInputs(const InputArgs& a, bool streamData) {
    LoadedJob job;
    try {
        JobRequest request = RequestOf(a);
        request.StreamData = streamData;
        job = LoadJob(request);
    } catch (const JobRequestError& e) {
        throw UsageError(e.what());
    }
    // The trace comes before the moves below, which take the template and the data out of job.
    TraceLoadedJob(job, "command");
    JobInputs in;
    in.Template = std::move(job.Template);
    in.Data = std::move(job.Data);
    try {
        in.Pipelines = BuildPipelines(in.Data);
    } catch (const KeyFieldError& e) {
        // The hint names the place where the user can set the key: --key for files named directly,
        // the Key entry when there is an INI.
        throw InputError(e.File(), e.Line(),
                         e.Problem() + (a.Ini.empty()
                                            ? " (--key FIELD names the field linking the master "
                                              "and the detail data)"
                                            : " (the Key of " + a.Ini +
                                                  " names the field linking the master and the "
                                                  "detail data)"));
    }
    return in;
}

GeneratorOptions GenerationOptions(const InputArgs& a) {
    // Starts from what the job loader derives from the request and sets only the warning sink on
    // top.
    GeneratorOptions options = JobGeneratorOptions(RequestOf(a));
    // The engine's warnings (control characters left out, a group out of
    // order) are the job's as the writers' are: --strict fails on them too.
    options.Warn = [](const std::string& message) { ExportWarning(message); };
    return options;
}

void AddJobOptions(CLI::App& cmd, InputArgs& args) {
    AddInputOptions(cmd, args);
    // Both code page ranges start at 1, so 0 stays reserved for a flag that was not given.
    cmd.add_option("--codepage", args.CodePage,
                   "The ANSI code page, such as 950 (default: the INI's CodePage, else 1252)")
        ->check(CLI::Range(1, 65535));
    cmd.add_option("--oem-codepage", args.OemCodePage,
                   "The OEM code page of the printer file, such as 866 (default: the INI's "
                   "OemCodePage, else the one Windows pairs with the ANSI code page)")
        ->check(CLI::Range(1, 65535));
    AddMaxInputSizeOption(cmd, args);
    cmd.add_option("--locale", args.Locale,
                   "Number separators of a locale, such as de_DE (default: the template's)")
        ->check([](const std::string& v) -> std::string {
            if (LocaleSeparators(v)) return {};
            return "the locale \"" + v + "\" is not known (the locales are " + KnownLocales() + ")";
        });
}

// The two arrays point into the strings of fields_, so it is filled first, in the initializer
// list, and must not change afterwards, or the pointers would dangle. Both get one entry per
// field, so one Count serves both.
JobRequestArrays::JobRequestArrays(const JobRequest& request) : fields_(JobRequestFields(request)) {
    for (const JobRequestField& f : fields_) {
        names_.push_back(f.first.c_str());
        values_.push_back(f.second.c_str());
    }
}

} // namespace repex::cli
