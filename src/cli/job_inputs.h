// The template and data of a command: from an rpttemp.ini, or from the
// template and data files named on the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/data/pipeline.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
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
};

// --ini, --template, --data, --detail, --aux and --key on a command.
void AddInputOptions(CLI::App& cmd, InputArgs& args);

// --max-input-size on a command that reads inputs.
void AddMaxInputSizeOption(CLI::App& cmd, InputArgs& args);

// The files a command works on, and the code pages to read them with.
struct InputFiles {
    std::string TemplateFile;
    DataSourceFiles Data; // Master empty: no data named (dataOptional)
    int AnsiCodePage = 1252;
    int OemCodePage = 0;
    // Where each code page came from, for a message naming it: a flag, or
    // the INI file; empty for the default.
    std::string AnsiCodePageFrom, OemCodePageFrom;
};

// Throws UsageError for flags that do not go together, InputError for an
// INI file that is missing or malformed. With dataOptional a template alone
// will do.
InputFiles ResolveInputs(const InputArgs& a, bool dataOptional = false);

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

// Resolves, sets the code pages and loads; InputError for files that are
// missing or malformed.
JobInputs LoadInputs(const InputArgs& a);

// What the input flags ask of the generator (--locale), the same for a
// single export and for each report of a burst.
GeneratorOptions GenerationOptions(const InputArgs& a);

} // namespace repex::cli
