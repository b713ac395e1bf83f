// The template and data of a command: from an rpttemp.ini, or from the
// template and data files named on the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/data/pipeline.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/job/job_loader.h"
#include "engine/template/report_template.h"

namespace repex::cli {

struct InputArgs {
    std::string Ini, Template, Data, Detail, Aux, Key;
    int CodePage = 0;               // 0: the INI's, else 1252
    int OemCodePage = 0;            // 0: the INI's, else the one paired with the ANSI code page
    std::uint64_t MaxInputSize = 0; // bytes; 0: the default (Settings().MaxInputBytes)
    // Number separators ("de_DE"; empty: the template's) and how CSV data
    // is written (empty: sniffed delimiter, double quotes, year first).
    std::string Locale, CsvDelimiter, CsvQuote, DateOrderName;
    bool DecimalComma = false;
    // The folder every file the template or the INI names must lie in
    // (input_root.h); empty: anywhere.
    std::string InputRoot;
    // Database data sources: the queries, the report parameters as
    // NAME=VALUE, a file holding the PostgreSQL password.
    std::string Query, DetailQuery, AuxQuery, PasswordFile;
    std::vector<std::string> Parameters;
};

// --ini, --template, --data, --detail, --aux and --key on a command.
void AddInputOptions(CLI::App& cmd, InputArgs& args);

// --max-input-size on a command that reads inputs.
void AddMaxInputSizeOption(CLI::App& cmd, InputArgs& args);

// The request the flags make, for the job loader (engine/job/job_loader.h).
JobRequest RequestOf(const InputArgs& a);

// The files a command works on, and the code pages to read them with.
using InputFiles = JobFiles;

// Throws UsageError for flags that do not go together, InputError for an
// INI file that is missing or malformed, or that names no template (or,
// unless dataOptional, no master data file).
InputFiles ResolveInputs(const InputArgs& a, bool dataOptional = false);
// The same without refusing an INI whose "path" or "tempfile" is empty (the
// preview window says so itself).
InputFiles CheckInputFlags(const InputArgs& a);

// Throws PrintError "Unable to open file: <path>. (It is the job's input
// file <input>)" when `path` is one of the job's input files (the INI, the
// template, the data files): writing it would destroy it before (or while)
// it is read.
void RefuseJobInputAsOutput(const std::string& path, const InputArgs& a);

struct JobInputs {
    ReportTemplate Template;
    LoadedDataSets Data; // what the pipelines read, for more runs over it
    std::unique_ptr<PipelineSet> Pipelines;
};

// The job loader's LoadJob; UsageError for flags that do not go together,
// InputError for files that are missing or malformed. `streamData`: a
// database master may be read as the report goes (JobRequest::StreamData).
JobInputs LoadInputs(const InputArgs& a, bool streamData = false);

// What the input flags ask of the generator (--locale), the same for a
// single export and for each report of a burst.
GeneratorOptions GenerationOptions(const InputArgs& a);

// The input flags of export, preview and design alike: AddInputOptions,
// --codepage, --oem-codepage, --max-input-size and --locale.
void AddJobOptions(CLI::App& cmd, InputArgs& args);

// The flags as name/value arrays for a C entry point of the window library;
// the strings live as long as the object.
class JobRequestArrays {
public:
    explicit JobRequestArrays(const JobRequest& request);
    int32_t Count() const { return static_cast<int32_t>(names_.size()); }
    const char* const* Names() const { return names_.data(); }
    const char* const* Values() const { return values_.data(); }

private:
    std::vector<JobRequestField> fields_;
    std::vector<const char*> names_, values_;
};

} // namespace repex::cli
