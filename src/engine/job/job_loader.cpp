/*
 * Turns a job request into a loaded template, data sets and generator options, and carries
 * requests over a C entry point as name/value pairs. LoadJob sets the order: the request is
 * resolved into a JobFiles, checked, applied to the process settings, and then used to load data
 * and template. The JobFiles is shared by these steps, and AddTemplateDataSources fills its gaps
 * in place once the template is read. The settings must be in force before any data is read, since
 * they decide the code pages and the size limit. DescribeJob generates the report again from the
 * loaded job to give a text that can be compared.
 */
#include "engine/job/job_loader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "device/draw_command.h"
#include "device/page.h"
#include "engine/template/input_root.h"
#include "engine/template/rpttemp_config.h"
#include "engine/template/template_writer.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/settings.h"

namespace repex {

// The combination checks come before SetInputRoot and before the INI is read, so a refused request
// has touched neither. dataOptional changes just the wording of one message here; whether a master
// is really required is settled in RequireJobFiles and LoadJob.
JobFiles ResolveJobFiles(const JobRequest& a, bool dataOptional) {
    if (!a.Ini.empty() &&
        (!a.Template.empty() || !a.Data.empty() || !a.Detail.empty() || !a.Aux.empty()))
        throw JobRequestError("--ini names the template and data itself; leave out --template, "
                              "--data, --detail and --aux");
    // Without --data the template may name the data (checked once it is
    // read, by LoadJob).
    if (a.Ini.empty() && a.Template.empty())
        throw JobRequestError(dataOptional
                                  ? "give --ini FILE, or --template FILE"
                                  : "give --ini FILE, or --template FILE with --data FILE");
    if (!a.Ini.empty() && !a.Key.empty())
        throw JobRequestError("--key is for --data; with --ini the key is the file's \"Key\"");
    if (a.Ini.empty() && a.Data.empty() && (!a.Detail.empty() || !a.Aux.empty()))
        throw JobRequestError("--detail and --aux need --data, the master data file");
    // Standard input can be read through once, so two "-" inputs could not both get their content.
    // Each comparison adds 0 or 1: --template - with --data - gives 2 and is refused.
    int fromStandardInput = 0;
    for (const std::string* p : {&a.Ini, &a.Template, &a.Data, &a.Detail, &a.Aux})
        fromStandardInput += *p == "-";
    if (fromStandardInput > 1)
        throw JobRequestError("only one input can be read from standard input (\"-\")");
    if (a.Ini == "-")
        throw JobRequestError("--ini - is not supported: the INI names files beside itself");
    // Before the INI is read: the files it names are confined too.
    if (!a.InputRoot.empty()) SetInputRoot(a.InputRoot);
    JobFiles in;
    if (!a.Ini.empty()) {
        RptTempConfig config = ReadRptTempConfig(a.Ini);
        in.Data = DataSourcesOf(config);
        in.TemplateFile = config.TemplateFile;
        in.TemplateScope = InputScope::InputRoot;
        in.AnsiCodePage = config.CodePage;
        in.OemCodePage = config.OemCodePage;
        // Besides naming the source in a message, this text decides the exception type:
        // CheckCodePage looks for a leading "--" to tell a flag from an INI.
        in.AnsiCodePageFrom = "CodePage in " + a.Ini;
        in.OemCodePageFrom = "OemCodePage in " + a.Ini;
    } else {
        in.Data.Master = a.Data;
        in.Data.Detail = a.Detail;
        in.Data.Aux = a.Aux;
        // An empty key leaves the default that DataSourceFiles starts with.
        if (!a.Key.empty()) in.Data.Key = a.Key;
        in.TemplateFile = a.Template;
        // A template inside the input root (a service's template folder) is
        // opened beneath it, so a link swapped in after it was judged
        // cannot lead the open out; one outside stays the user's own.
        if (!a.InputRoot.empty() && a.Template != "-" && InsideInputRoot(a.Template))
            in.TemplateScope = InputScope::InputRoot;
    }
    // From here on the values apply to both branches. The dialect, queries, parameters and
    // password file come from the request even when an INI named the data.
    in.Data.Csv = a.Csv;
    in.Data.MasterQuery = a.Query;
    in.Data.DetailQuery = a.DetailQuery;
    in.Data.AuxQuery = a.AuxQuery;
    in.Data.Parameters = a.Parameters;
    in.Data.PasswordFile = a.PasswordFile;
    // A flag wins over the INI, and its origin must change along with the number. With CodePage
    // 1252 in the INI and --codepage 1250, the result is 1250 from "--codepage", so a failure is
    // reported as a usage error.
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

// Without an INI, ResolveJobFiles has already insisted on a template, and a missing master has to
// wait for LoadJob, because the template may still name one.
void RequireJobFiles(const JobFiles& files, const JobRequest& request, bool dataOptional) {
    if (request.Ini.empty()) return; // the combination checks have seen to it
    if (files.TemplateFile.empty())
        throw InputError(request.Ini, "\"path\" names no template: Report File not setting, yet");
    if (files.Data.Master.empty() && !dataOptional)
        throw InputError(request.Ini, "\"tempfile\" names no master data file");
}

namespace {

// A code page the converters lack would fail at the first text that needs
// it, far from where the number was given.
void CheckCodePage(int codePage, const std::string& from) {
    // Zero passes because it stands for a page not given, as with an OEM page that is to be paired
    // with the ANSI one.
    if (codePage <= 0 || IsSupportedCodePage(codePage)) return;
    std::string what = "the code page " + std::to_string(codePage) + " (" + from +
                       ") is not supported on this system";
    if (from.rfind("--", 0) == 0) throw JobRequestError(what);
    throw Error(what);
}

} // namespace

// Both pages are checked before the first setting is written, so a refused page leaves the
// settings as they were. A MaxInputSize of 0 keeps the limit already in force, including one set
// by an earlier job in the same process.
void ApplyJobSettings(const JobFiles& files, const JobRequest& request) {
    CheckCodePage(files.AnsiCodePage, files.AnsiCodePageFrom);
    CheckCodePage(files.OemCodePage, files.OemCodePageFrom);
    if (request.MaxInputSize > 0) Settings().MaxInputBytes = request.MaxInputSize;
    // The code page decides how undeclared 8-bit text in the data reads.
    Settings().AnsiCodePage = files.AnsiCodePage;
    // The printer file's code page; 0 pairs it with the ANSI one.
    Settings().OemCodePage = files.OemCodePage;
}

// For example, a master "sqlite:bills.db" without a query gives true, and the same master with a
// query gives false if the other two sets are complete.
bool WaitsForTemplateQueries(const JobFiles& files) {
    const DataSourceFiles& d = files.Data;
    auto queryless = [](const std::string& name, const std::string& query) {
        return IsSqlConnection(name) && query.empty();
    };
    return d.Master.empty() || queryless(d.Master, d.MasterQuery) ||
           queryless(d.Detail, d.DetailQuery) || queryless(d.Aux, d.AuxQuery);
}

// Goes through the template's pipelines and fills the matching slot of files.Data. DBPipeline2 is
// the auxiliary set and DBPipeline3 the detail; another name takes the master's slot. A slot
// filled by one pipeline counts as named for a later one that maps to it.
void AddTemplateDataSources(JobFiles& files, const ReportTemplate& report) {
    for (const TemplatePipeline& p : report.Pipelines) {
        const TemplateDataSource* d = nullptr;
        // The search runs to the end of the list, so of two sources with the same name the later
        // one would be taken.
        for (const TemplateDataSource& s : report.DataSources)
            if (s.Name == p.DataSource) d = &s;
        if (!d) continue; // the loader refuses such a template
        DataSourceFiles& data = files.Data;
        // These point into files.Data, so the assignments below change the caller's job directly.
        std::string* name = &data.Master;
        std::string* query = &data.MasterQuery;
        QueryParameters* defaults = &data.MasterDefaults;
        if (p.Name == "DBPipeline2") {
            name = &data.Aux;
            query = &data.AuxQuery;
            defaults = &data.AuxDefaults;
        } else if (p.Name == "DBPipeline3") {
            name = &data.Detail;
            query = &data.DetailQuery;
            defaults = &data.DetailDefaults;
        }
        // The command's or the INI's data comes first; a database it names
        // without a query runs the template's.
        if (!name->empty()) {
            // Query and defaults are taken together, since the defaults belong to the template's
            // query. A plain data file, or a database that came with its own query, keeps what it
            // has and gets no defaults.
            if (IsSqlConnection(*name) && query->empty()) {
                *query = d->Query;
                *defaults = d->Parameters;
            }
            continue;
        }
        std::string connection = d->Connection;
        // The file is resolved against the template's folder, so the result does not depend on the
        // working directory. In a template in /jobs, "sqlite:bills.db" loses its 7-character
        // prefix, becomes /jobs/bills.db and is stored as "sqlite:/jobs/bills.db". The root check
        // is made on the resolved path, while the message shows the name as written. Other
        // connections pass through unchanged.
        if (connection.rfind("sqlite:", 0) == 0) {
            const std::string file = connection.substr(std::strlen("sqlite:"));
            const std::string path = ResolveRelativeTo(report.File, file);
            if (!InsideInputRoot(path))
                throw InputError(report.File, d->Line,
                                 "<dataSource>: " + OutsideInputRoot("the database file", file));
            connection = "sqlite:" + path;
        }
        *name = connection;
        // A query flag may be given without a database: it then runs on the template's connection,
        // still with the template's parameter defaults.
        if (query->empty()) *query = d->Query;
        *defaults = d->Parameters;
    }
}

LoadedDataSets LoadJobData(const JobFiles& files) {
    // Without a master the detail and auxiliary files are not loaded either. The key and the
    // declared-fields mark are still handed on, because later steps read them from the data sets.
    if (files.Data.Master.empty()) {
        LoadedDataSets none;
        none.Key = files.Data.Key;
        none.DeclaredFields = files.Data.DeclaredFields;
        return none;
    }
    return LoadDataSets(files.Data);
}

ReportTemplate LoadJobTemplate(const JobFiles& files) {
    return LoadReportTemplate(files.TemplateFile, files.TemplateScope);
}

GeneratorOptions JobGeneratorOptions(const JobRequest& request) {
    GeneratorOptions options;
    options.Locale = request.Locale;
    return options;
}

// The order matters: the settings must be applied before the first load, and the template must be
// read before its data sources can be added or streaming decided. Data that needs nothing from the
// template is loaded first, so a fault in it is reported ahead of one in the template.
LoadedJob LoadJob(const JobRequest& request, bool dataOptional,
                  const std::function<ReportTemplate(const std::string&)>& loadTemplate) {
    LoadedJob job;
    job.Files = ResolveJobFiles(request, dataOptional);
    RequireJobFiles(job.Files, request, dataOptional);
    ApplyJobSettings(job.Files, request);
    // The data named by the flags or the INI first, as a job without
    // data sources in its template reads it; then the template's. A
    // database named without its query waits for the template's.
    const DataSourceFiles named = job.Files.Data;
    // Streaming depends on the main pipeline and on how the report reads its records, both known
    // from the template alone, so a streamed database master also waits.
    const bool templateFirst =
        WaitsForTemplateQueries(job.Files) || (request.StreamData && IsSqlConnection(named.Master));
    if (!templateFirst) job.Data = LoadJobData(job.Files);
    job.Template = loadTemplate ? loadTemplate(job.Files.TemplateFile) : LoadJobTemplate(job.Files);
    AddTemplateDataSources(job.Files, job.Template);
    // With an INI, RequireJobFiles has already refused an empty master, so this is reached for
    // jobs given by flags.
    if (job.Files.Data.Master.empty() && !dataOptional)
        throw JobRequestError("give --data FILE, or name the master data in the template (" +
                              job.Files.TemplateFile +
                              " has no <pipeline name=\"DBPipeline1\" dataSource=\"...\"/>)");
    // Only the master's pipeline is read as the report goes, and only when
    // the report runs through it (another pipeline shows its first record).
    job.Files.Data.StreamMaster = request.StreamData && IsSqlConnection(job.Files.Data.Master) &&
                                  EqualsIgnoringCase(job.Template.Main.Pipeline, "DBPipeline1") &&
                                  ReportGenerator::ReadsMainOnce(job.Template);
    // Comparing names is enough, because a database without its query has already made
    // templateFirst true. With --data bills.csv and a template that supplies DBPipeline3, the
    // master is loaded first, then Detail differs from the copy and all the sets are loaded again.
    // When nothing was added, the first load stands.
    if (templateFirst || job.Files.Data.Master != named.Master ||
        job.Files.Data.Detail != named.Detail || job.Files.Data.Aux != named.Aux)
        job.Data = LoadJobData(job.Files);
    job.Options = JobGeneratorOptions(request);
    return job;
}

// ---- over a C entry point -------------------------------------------------

namespace {

// The cast keeps bytes above 127 positive where char is signed: byte 0xE9 is written as 233, not
// -23, which the 0 to 255 check on the way back would refuse. A comma becomes "44".
std::string CharField(char c) {
    return std::to_string(static_cast<unsigned char>(c));
}

// The whole text must be the number. from_chars stops at the first character that does not fit, so
// "12x" fails on the end check; an empty text or an overflow fails through ec. "70000" for a code
// page parses but exceeds 65535. Number is deduced from the two limits, so they must have the same
// type unless it is given explicitly.
template <typename Number> Number NumberField(const JobRequestField& f, Number low, Number high) {
    Number n{};
    const char* end = f.second.data() + f.second.size();
    auto [at, ec] = std::from_chars(f.second.data(), end, n);
    if (ec != std::errc() || at != end || n < low || n > high)
        throw JobRequestError("the job's " + f.first + " \"" + f.second +
                              "\" is not a number from " + std::to_string(low) + " to " +
                              std::to_string(high));
    return n;
}

// The request's texts, named as the command's flags are; one table both
// ways, so a field is never handed over one way only.
using TextMember = std::string JobRequest::*;
constexpr std::pair<const char*, TextMember> kTextFields[] = {
    {"ini", &JobRequest::Ini},
    {"template", &JobRequest::Template},
    {"data", &JobRequest::Data},
    {"detail", &JobRequest::Detail},
    {"aux", &JobRequest::Aux},
    {"key", &JobRequest::Key},
    {"locale", &JobRequest::Locale},
    {"input-root", &JobRequest::InputRoot},
    {"query", &JobRequest::Query},
    {"detail-query", &JobRequest::DetailQuery},
    {"aux-query", &JobRequest::AuxQuery},
    {"db-password-file", &JobRequest::PasswordFile},
};

} // namespace

// Empty texts and zero numbers are written out too, and they read back as the same values. Each
// report parameter becomes its own "param" pair, in order. StreamData has no pair, so it is false
// in the request built on the other side.
std::vector<JobRequestField> JobRequestFields(const JobRequest& r) {
    std::vector<JobRequestField> fields;
    for (const auto& [name, member] : kTextFields)
        fields.emplace_back(name, r.*member);
    fields.insert(fields.end(), {{"codepage", std::to_string(r.CodePage)},
                                 {"oem-codepage", std::to_string(r.OemCodePage)},
                                 {"max-input-size", std::to_string(r.MaxInputSize)},
                                 {"csv-delimiter", CharField(r.Csv.Delimiter)},
                                 {"csv-quote", CharField(r.Csv.Quote)},
                                 {"decimal-comma", r.Csv.DecimalComma ? "1" : "0"},
                                 {"date-order", std::to_string(static_cast<int>(r.Csv.Dates))}});
    for (const auto& [name, value] : r.Parameters)
        fields.emplace_back("param", name + "=" + value);
    return fields;
}

// Starts from a default request, so a name left out keeps its default. A repeated name overwrites
// the earlier value, except "param", which adds another parameter. Inputs that exclude each other
// are accepted here and refused later by ResolveJobFiles.
JobRequest JobRequestFromFields(const std::vector<JobRequestField>& fields) {
    JobRequest r;
    for (const JobRequestField& f : fields) {
        const std::string& n = f.first;
        // Text fields are looked up first, and the numeric names follow. A "param" is split at its
        // first "=", so "filter=a=b" gives the name "filter" and the value "a=b"; one without "="
        // falls through to the last branch and is refused.
        const auto text = std::find_if(std::begin(kTextFields), std::end(kTextFields),
                                       [&](const auto& t) { return n == t.first; });
        if (text != std::end(kTextFields))
            r.*(text->second) = f.second;
        else if (n == "codepage")
            r.CodePage = NumberField(f, 0, 65535);
        else if (n == "oem-codepage")
            r.OemCodePage = NumberField(f, 0, 65535);
        else if (n == "max-input-size")
            r.MaxInputSize = NumberField<std::uint64_t>(f, 0, UINT64_MAX);
        else if (n == "csv-delimiter")
            r.Csv.Delimiter = static_cast<char>(NumberField(f, 0, 255));
        else if (n == "csv-quote")
            r.Csv.Quote = static_cast<char>(NumberField(f, 0, 255));
        else if (n == "decimal-comma")
            r.Csv.DecimalComma = NumberField(f, 0, 1) != 0;
        else if (n == "date-order")
            r.Csv.Dates = static_cast<DateOrder>(NumberField(f, 0, 2));
        else if (n == "param" && f.second.find('=') != std::string::npos)
            r.Parameters.emplace_back(f.second.substr(0, f.second.find('=')),
                                      f.second.substr(f.second.find('=') + 1));
        else
            throw JobRequestError("the job has no input \"" + n + "\"");
    }
    return r;
}

// ---- description ----------------------------------------------------------

namespace {

// Gives the source, the row count and each field with its type as the enum's number; the values
// themselves show up through the page texts.
void DescribeData(std::ostream& out, const char* role, const std::shared_ptr<const DataSet>& d) {
    out << role << ": ";
    if (!d) {
        out << "none\n";
        return;
    }
    out << d->Source() << ", " << d->RowCount() << " rows;";
    for (const FieldDef& f : d->Fields())
        out << ' ' << f.Name << ':' << static_cast<int>(f.Type);
    out << '\n';
}

} // namespace

// The code pages and the size limit are read from the settings in force at the time of the call,
// not from job.Files, so call this before another job changes them.
std::string DescribeJob(const LoadedJob& job) {
    std::ostringstream out;
    out << "template: " << job.Files.TemplateFile << '\n'
        << "ansi code page: " << Settings().AnsiCodePage << '\n'
        << "oem code page: " << OemCodePage() << '\n'
        << "max input bytes: " << Settings().MaxInputBytes << '\n'
        << "key: " << job.Data.Key << (job.Data.DeclaredFields ? " (declared fields)" : "") << '\n'
        << "locale: " << job.Options.Locale << '\n';
    DescribeData(out, job.Data.MasterStream ? "master (read as the report goes)" : "master",
                 job.Data.Master);
    DescribeData(out, "aux", job.Data.Aux);
    DescribeData(out, job.Data.DetailQuery ? "detail (a query per master record)" : "detail",
                 job.Data.Detail);
    out << "-- template\n" << TemplateXml(job.Template, job.Files.TemplateFile) << "\n-- pages\n";
    std::unique_ptr<PipelineSet> pipelines = BuildPipelines(job.Data);
    ReportGenerator generator(job.Template, *pipelines, job.Options);
    // Pages not marked Final add nothing. On the others the cast gives null for commands that are
    // not text, and each text is written as left, top and content, such as "1000,2500 Total".
    generator.Generate([&](TppPage& page) {
        if (!page.Final) return;
        out << "page " << page.AbsolutePageNo << '\n';
        for (int i = 0; i < page.DrawCommandCount(); ++i)
            if (auto* t = dynamic_cast<const TppDrawText*>(&page.DrawCommand(i)))
                out << t->Left << ',' << t->Top << ' ' << t->Text << '\n';
    });
    return out.str();
}

// The early return also saves the full generation that DescribeJob performs. Appending lets
// several programs write to one file in turn, and binary mode keeps line ends the same on each
// platform.
void TraceLoadedJob(const LoadedJob& job, const std::string& who) {
    const char* file = std::getenv("REPEX_JOB_TRACE");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << "== " << who << '\n' << DescribeJob(job);
}

} // namespace repex
