// Cutting a report's data into one view per value of a master field: each
// view holds only that value's master records and the detail records linked
// to them, so a report generated over it has its own page numbers, page
// count and totals, as if the data held nothing else. The loaded data sets
// are read once and shared; a view copies only its own rows.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/report_data_sources.h"

namespace repex {

struct RecordGroup {
    std::optional<std::string> Key; // the field's value as text; empty: NULL
    std::vector<int> MasterRows;    // in file order
};

class RecordSplit {
public:
    // Groups the master records by `field`, in the order the values first
    // appear. Throws InputError naming the master file when the master
    // pipeline has no such field.
    RecordSplit(const LoadedDataSets& data, const std::string& field);

    const std::vector<RecordGroup>& Groups() const { return groups_; }
    // The data of one group: its master rows and their linked detail rows.
    LoadedDataSets ViewOf(const RecordGroup& group) const;
    // The index of a master pipeline field, -1 when the pipeline lacks it
    // (also for a field the data has but the pipeline does not declare).
    int MasterFieldIndex(const std::string& field) const;
    // A master field's value in the group's first record, as text (empty
    // for NULL).
    std::string FieldText(const RecordGroup& group, int fieldIndex) const;

private:
    const LoadedDataSets& data_;
    std::vector<RecordGroup> groups_;
    int masterKey_ = -1; // the link field in the master, -1: no detail link
    std::unordered_map<std::string, std::vector<int>> detailByKey_;
};

} // namespace repex
