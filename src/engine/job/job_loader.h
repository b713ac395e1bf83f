// The one way a report job is loaded, for the repex command, the preview
// window and the designer alike: the inputs named (an rpttemp.ini, or the
// template and data files themselves, with the link key, the CSV dialect,
// the code pages and the number locale) resolved into files, the process
// settings they decide, and the template and data sets loaded. Each of the
// three takes its inputs its own way (flags, the host's rpttemp.ini, a C
// entry point) and hands them here, so none of them reads a file or sets a
// code page the others would not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/template/report_template.h"
#include "platform/errors.h"

namespace repex {

// What a job is asked to load. Either Ini, or Template with Data (and the
// detail and auxiliary files, the key); the rest goes with either.
struct JobRequest {
    std::string Ini; // rpttemp.ini naming the template and data files
    std::string Template, Data, Detail, Aux;
    std::string Key;                // the master-detail link field; empty: PROVIDER_ID
    int CodePage = 0;               // 0: the INI's CodePage, else 1252
    int OemCodePage = 0;            // 0: the INI's OemCodePage, else paired with CodePage
    std::uint64_t MaxInputSize = 0; // bytes; 0: Settings().MaxInputBytes as it is
    CsvDialect Csv;                 // how CSV data files are written
    std::string Locale;             // number separators over the template's ("de_DE")
    // Every file the INI or the template names must lie inside this folder
    // (engine/template/input_root.h); empty: no confinement.
    std::string InputRoot;
    // Database data sources (engine/data/sql_data_source.h): the queries of
    // a master, detail and auxiliary set named by a connection
    // ("sqlite:FILE", "postgresql://..."), the report parameters they name,
    // and a file holding the PostgreSQL password.
    std::string Query, DetailQuery, AuxQuery;
    QueryParameters Parameters;
    std::string PasswordFile;
    // Read a database master as the report goes when the report reads its
    // records once (an export; not a window, which generates again and
    // again, nor a burst, which splits the records first).
    bool StreamData = false;
};

// Inputs that do not go together (an INI and data files, a key with an INI,
// two inputs from standard input), or a code page given that this system
// cannot convert. The command reports it as a usage error.
class JobRequestError : public Error {
public:
    using Error::Error;
};

// The files a job works on and the code pages to read them with.
struct JobFiles {
    std::string TemplateFile; // empty: the INI's "path" is empty
    // InputRoot for the INI's template: opened beneath the input root.
    InputScope TemplateScope = InputScope::Anywhere;
    DataSourceFiles Data; // Master empty: no master named
    int AnsiCodePage = 1252;
    int OemCodePage = 0;
    // Where each code page came from, for a message naming it: "--codepage",
    // "CodePage in FILE"; empty for the default.
    std::string AnsiCodePageFrom, OemCodePageFrom;
};

// Resolves the request: reads the INI (InputError when it is missing or
// malformed), checks the combination (JobRequestError). An INI whose "path"
// or "tempfile" is empty resolves; RequireJobFiles refuses it.
JobFiles ResolveJobFiles(const JobRequest& request, bool dataOptional = false);

// InputError for an INI naming no template, or (unless dataOptional) no
// master data file.
void RequireJobFiles(const JobFiles& files, const JobRequest& request, bool dataOptional = false);

// The data sets the template names (<pipeline name="DBPipeline1"
// dataSource="bills"/>) for the pipelines the flags or the INI give no data:
// the connection (an SQLite file relative to the template's folder, inside
// the input root), the query unless a flag gives one, the parameters'
// defaults. A database the flags name without a query takes the template's
// query and defaults. InputError naming the template's line for a database file
// outside the input root.
void AddTemplateDataSources(JobFiles& files, const ReportTemplate& report);
// True when the data named so far lacks what the template may give: no
// master, or a database named without its query.
bool WaitsForTemplateQueries(const JobFiles& files);

// The process settings the job reads its files with: the ANSI and OEM code
// pages (JobRequestError for a flag's code page this system cannot convert,
// Error for the INI's) and the largest input file.
void ApplyJobSettings(const JobFiles& files, const JobRequest& request);

// The data sets named; none when no master is named. InputError naming the
// file for one that is missing or malformed.
LoadedDataSets LoadJobData(const JobFiles& files);

// The template named; InputError naming the file and line when it does not load.
ReportTemplate LoadJobTemplate(const JobFiles& files);

// What the request asks of the generator (the number locale).
GeneratorOptions JobGeneratorOptions(const JobRequest& request);

struct LoadedJob {
    JobFiles Files;
    ReportTemplate Template;
    LoadedDataSets Data;
    GeneratorOptions Options;
};

// All of the above in order: resolve, require, settings, data, template,
// and the template's data sources (the data read again with them). Without an INI, a master named
// neither by
// --data nor by the template is a JobRequestError (unless dataOptional).
// loadTemplate: how the template file is read (the designer also starts a
// new report where the file does not exist yet); empty: LoadJobTemplate.
LoadedJob LoadJob(const JobRequest& request, bool dataOptional = false,
                  const std::function<ReportTemplate(const std::string&)>& loadTemplate = {});

// The request as name/value pairs and back, for the C entry points of the
// window library (the command's preview and design hand their flags over
// this way). An unknown name or a value out of range is a JobRequestError.
using JobRequestField = std::pair<std::string, std::string>;
std::vector<JobRequestField> JobRequestFields(const JobRequest& request);
JobRequest JobRequestFromFields(const std::vector<JobRequestField>& fields);

// A text that two loads of the same job give alike and two different jobs
// do not: the files, the code pages in force, the key, the options, the
// template as the writer writes it, the data sets' fields and rows, and
// every text the generated pages hold where they hold it.
std::string DescribeJob(const LoadedJob& job);

// With REPEX_JOB_TRACE naming a file, appends "== who" and the job's
// description to it: how the tests see that the command, the window and the
// designer load a job alike. Does nothing otherwise.
void TraceLoadedJob(const LoadedJob& job, const std::string& who);

} // namespace repex
