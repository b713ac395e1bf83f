#include "engine/data/report_data_sources.h"

#include "platform/errors.h"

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
    auto declared = [&](const std::vector<std::string>& list) {
        return data.DeclaredFields ? list : std::vector<std::string>{};
    };
    DataPipeline& master = set->Add(std::make_unique<DataPipeline>(
        "DBPipeline1", data.Master, declared(MasterPipelineFields())));
    set->Add(std::make_unique<DataPipeline>("DBPipeline2", data.Aux));
    DataPipeline& detail = set->Add(std::make_unique<DataPipeline>(
        "DBPipeline3", data.Detail, declared(DetailPipelineFields())));
    std::string key = data.Key.empty() ? "PROVIDER_ID" : data.Key;
    detail.SetMaster(master, key, key);
    return set;
}

LoadedDataSets LoadDataSets(const DataSourceFiles& files) {
    if (files.Master.empty())
        throw InputError("", "no master data file is named (\"tempfile\" is empty)");
    LoadedDataSets data;
    data.Master = LoadDataSet(files.Master, files.Csv);
    if (!files.Aux.empty()) data.Aux = LoadDataSet(files.Aux, files.Csv);
    if (!files.Detail.empty()) data.Detail = LoadDataSet(files.Detail, files.Csv);
    data.Key = files.Key;
    data.DeclaredFields = files.DeclaredFields;
    return data;
}

std::unique_ptr<PipelineSet> LoadDataSources(const DataSourceFiles& files) {
    return BuildPipelines(LoadDataSets(files));
}

} // namespace repex
