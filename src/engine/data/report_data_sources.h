// The data of a report job: the three data sets of the host and their
// pipelines "DBPipeline1" (master bills), "DBPipeline2" (auxiliary) and
// "DBPipeline3" (invoices, linked to the master by the key field).
#pragma once

#include <memory>
#include <string>

#include "engine/data/detail_query.h"
#include "engine/data/pipeline.h"
#include "engine/data/sql_data_source.h"
#include "engine/data/streamed_query.h"

namespace repex {

struct DataSourceFiles {
    std::string Master; // required
    std::string Detail; // optional: without it masters still print
    std::string Aux;    // optional
    std::string Key = "PROVIDER_ID";
    // Restrict the pipelines to the host's declared field lists.
    bool DeclaredFields = false;
    // How CSV files among them are written.
    CsvDialect Csv;
    // Database data sources (sql_data_source.h): the query of each set whose
    // name is a connection (sqlite:FILE, postgresql://...), the report
    // parameters the queries name, and a file holding the PostgreSQL password.
    std::string MasterQuery, DetailQuery, AuxQuery;
    QueryParameters Parameters;
    std::string PasswordFile;
    // Default values of the parameters of each set's query (a template's
    // <parameter>s), for the names Parameters does not give.
    QueryParameters MasterDefaults, DetailDefaults, AuxDefaults;
    // Read a database master as the report goes (a report that reads its
    // records once: ReportGenerator::ReadsMainOnce), not whole first.
    bool StreamMaster = false;
    // InputScope::InputRoot for data files a job's configuration names: they
    // are opened beneath the input root when one is set.
    InputScope Scope = InputScope::Anywhere;
};

// The host's field lists of the master and detail pipelines.
const std::vector<std::string>& MasterPipelineFields();
const std::vector<std::string>& DetailPipelineFields();

// Loads the files and builds the pipelines; the main pipeline is the first.
// Throws InputError naming the file for a file that is missing or malformed.
std::unique_ptr<PipelineSet> LoadDataSources(const DataSourceFiles& files);

// The data sets of a report, loaded once and shared by every run over them
// (a preview window generates and exports the same data many times).
struct LoadedDataSets {
    std::shared_ptr<const DataSet> Master, Aux, Detail; // null when not loaded
    // A detail query bound to the master's fields, run for each master
    // record (Detail then holds its fields and no rows); null when the
    // detail is read once and linked by the key.
    std::shared_ptr<const MasterBoundQuery> DetailQuery;
    // A master read as the report goes (Master then holds its fields and no
    // rows); null when the master is read whole.
    std::shared_ptr<const StreamedQuery> MasterStream;
    std::string Key = "PROVIDER_ID";
    bool DeclaredFields = false;
};

// Loads the files named (the master is required); throws as LoadDataSources.
LoadedDataSets LoadDataSets(const DataSourceFiles& files);

// Fresh pipelines over loaded data sets, linked as LoadDataSources links
// them; a null master gives a closed main pipeline.
std::unique_ptr<PipelineSet> BuildPipelines(const LoadedDataSets& data);

} // namespace repex
