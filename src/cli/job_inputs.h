// The template and data of a command: from an rpttemp.ini, or from the
// template and data files named on the command line.
#pragma once

#include <memory>
#include <string>

#include "engine/pipeline.h"
#include "engine/report_data_sources.h"
#include "engine/report_template.h"

namespace repex::cli {

struct InputArgs {
    std::string Ini, Template, Data, Detail, Aux, Key;
    int CodePage = 0;    // 0: the INI's, else 1252
    int OemCodePage = 0; // 0: the INI's, else the one paired with the ANSI code page
};

struct JobInputs {
    ReportTemplate Template;
    std::string TemplateFile;
    std::unique_ptr<PipelineSet> Pipelines; // with buildPipelines
    LoadedDataSets Data;                    // without: the master is null when none is named
};

// Throws UsageError for flags that do not go together, InputError for files
// that are missing or malformed. For the designer (buildPipelines false) a
// template alone will do, and the data sets are left unbound.
JobInputs LoadInputs(const InputArgs& a, bool buildPipelines = true);

} // namespace repex::cli
