/*
 * Turns the named files and database queries into data sets, then wires those sets into the
 * master, auxiliary and detail pipelines. Loading and wiring are separate steps, so sets loaded
 * once can feed several pipeline sets; LoadDataSources runs both in turn. The master is loaded
 * before the detail, because a detail query is checked against the master's fields. A detail is
 * tied to its master either by a query run per master record or by matching a key field.
 */
#include "engine/data/report_data_sources.h"

#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {

const std::vector<std::string>& MasterPipelineFields() {
    static const std::vector<std::string> fields = {
        "FLAG",          "MASTERBILLID", "BILL_DATE", "PROVIDER_ID",   "TOTAL_AMT",
        "TOTAL_TAX",     "TOTAL_MONEY",  "SURPLUS",   "PROVIDER_ID_1", "PROVIDER_NAME",
        "BEFORE_NOTPAY", "T_PAY",        "T_HPAY",    "T_NPAY",        "T_SURPLUS"};
    return fields;
}

const std::vector<std::string>& DetailPipelineFields() {
    static const std::vector<std::string> fields = {
        "INVOICE_DATE", "BILL_FLAG",     "INVOICE_ID",  "INVOICE_AMT",
        "INVOICE_TAX",  "INVOICE_MONEY", "PROVIDER_ID", "PROVIDER_NAME",
        "NOTE",         "CHG_DATE",      "CHG_USER"};
    return fields;
}

std::unique_ptr<PipelineSet> BuildPipelines(const LoadedDataSets& data) {
    auto set = std::make_unique<PipelineSet>();
    // An empty list stands for no restriction to the host's fields.
    auto declared = [&](const std::vector<std::string>& list) {
        return data.DeclaredFields ? list : std::vector<std::string>{};
    };
    // The master goes in first because the first pipeline is the main one. The reference is kept
    // for the detail, which is attached to it below.
    DataPipeline& master = set->Add(
        data.MasterStream
            ? DataPipeline::Streamed("DBPipeline1", data.MasterStream->Schema(),
                                     data.MasterStream->Reader(), declared(MasterPipelineFields()))
            : std::make_unique<DataPipeline>("DBPipeline1", data.Master,
                                             declared(MasterPipelineFields())));
    set->Add(std::make_unique<DataPipeline>("DBPipeline2", data.Aux));
    // A bound query fetches the rows of the current master record itself, so this path returns
    // before the key link is set up.
    if (data.DetailQuery) {
        set->Add(DataPipeline::PerMaster("DBPipeline3", master, data.DetailQuery->Schema(),
                                         data.DetailQuery->Fetcher(),
                                         declared(DetailPipelineFields())));
        return set;
    }
    DataPipeline& detail = set->Add(std::make_unique<DataPipeline>(
        "DBPipeline3", data.Detail, declared(DetailPipelineFields())));
    // The field has the same name on both sides. RecordSplit falls back to the same name for an
    // empty key, and the two must agree or a split view would link differently from the whole
    // report.
    std::string key = data.Key.empty() ? "PROVIDER_ID" : data.Key;
    detail.SetMaster(master, key, key);
    return set;
}

namespace {

// The report parameters, then the query's defaults.
QueryParameters ParametersWith(const DataSourceFiles& files, const QueryParameters& defaults) {
    // The order decides precedence, since FindParameter returns the first match. A report
    // parameter year=2026 placed before a default YEAR=2020 yields 2026, as names are compared
    // without regard to case.
    QueryParameters all = files.Parameters;
    all.insert(all.end(), defaults.begin(), defaults.end());
    return all;
}

// A data file, or a database and its query.
std::shared_ptr<const DataSet> LoadSource(const DataSourceFiles& files, const std::string& name,
                                          const std::string& query,
                                          const QueryParameters& defaults) {
    if (IsSqlConnection(name))
        return ReadSqlDataSet({name, query, files.PasswordFile}, ParametersWith(files, defaults));
    // A query given with a plain file is refused instead of being silently ignored.
    if (!query.empty())
        throw InputError(InputName(name), "a query is for a database data source (sqlite:FILE, "
                                          "postgresql://...), not a data file");
    return LoadDataSet(name, files.Csv, files.Scope);
}

} // namespace

LoadedDataSets LoadDataSets(const DataSourceFiles& files) {
    if (files.Master.empty())
        throw InputError("", "no master data file is named (\"tempfile\" is empty)");
    LoadedDataSets data;
    // Streaming applies to a database master alone; for a data file the flag has no effect and the
    // file is loaded whole.
    if (files.StreamMaster && IsSqlConnection(files.Master)) {
        data.MasterStream =
            StreamedQuery::Open({files.Master, files.MasterQuery, files.PasswordFile},
                                ParametersWith(files, files.MasterDefaults));
        // The schema stands in for the rows, so the detail query below can still look up the
        // master's fields.
        data.Master = data.MasterStream->Schema();
    } else {
        data.Master = LoadSource(files, files.Master, files.MasterQuery, files.MasterDefaults);
    }
    if (!files.Aux.empty())
        data.Aux = LoadSource(files, files.Aux, files.AuxQuery, files.AuxDefaults);
    // A detail query naming master fields runs for each master record;
    // one naming none is read once and linked by the key.
    if (!files.Detail.empty() && IsSqlConnection(files.Detail)) {
        data.DetailQuery =
            MasterBoundQuery::Open({files.Detail, files.DetailQuery, files.PasswordFile},
                                   ParametersWith(files, files.DetailDefaults), *data.Master);
        // Open gives null for a query that names no master field. Detail then stays null too, and
        // the next step reads it whole, as it does a data file.
        if (data.DetailQuery) data.Detail = data.DetailQuery->Schema();
    }
    if (!files.Detail.empty() && !data.Detail)
        data.Detail = LoadSource(files, files.Detail, files.DetailQuery, files.DetailDefaults);
    data.Key = files.Key;
    data.DeclaredFields = files.DeclaredFields;
    return data;
}

std::unique_ptr<PipelineSet> LoadDataSources(const DataSourceFiles& files) {
    return BuildPipelines(LoadDataSets(files));
}

} // namespace repex
