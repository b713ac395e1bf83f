// The sample report's data sets (samples/bills/data) as the command loads
// them, and a data set's fields as one text, for tests that read the same
// data in other forms (JSON, SQLite, PostgreSQL) and compare.
#pragma once

#include <memory>
#include <string>

#include "engine/data/data_set.h"

namespace repex::test {

inline const char* const kSampleDataFiles[] = {"bills.xml", "company.csv", "invoices.xml"};

inline std::shared_ptr<const DataSet> SampleDataSet(const std::string& name) {
    return LoadDataSet(std::string(REPEX_SOURCE_DIR) + "/samples/bills/data/" + name);
}

// "NAME:type ..." for each field.
inline std::string FieldSignature(const DataSet& set) {
    std::string out;
    for (const FieldDef& f : set.Fields())
        out += (out.empty() ? "" : " ") + f.Name + ":" + FieldTypeName(f.Type);
    return out;
}

} // namespace repex::test
