/*
 * Sorts the master rows into groups by the text of one field, and copies out the rows of a group
 * together with the detail rows that share its link keys. The constructor reads the rows once and
 * fills two structures: the groups, and an index from key text to detail rows. ViewOf then works
 * from those without scanning either set again. The object keeps a reference to the loaded data it
 * was built from, so that data must outlive it.
 */
#include "engine/data/record_split.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "platform/ascii.h"
#include "platform/errors.h"

namespace repex {

namespace {

std::shared_ptr<const DataSet> Subset(const DataSet& data, const std::vector<int>& rows) {
    auto subset = std::make_shared<DataSet>(data.Source(), data.Fields());
    // The constructor is given just the source name and the fields, so the parameters have to be
    // carried over separately.
    subset->Params = data.Params;
    for (int row : rows)
        subset->AddRowFrom(data, row);
    return subset;
}

} // namespace

RecordSplit::RecordSplit(const LoadedDataSets& data, const std::string& field) : data_(data) {
    if (!data.Master) throw InputError("", "there is no master data to split");
    const int index = MasterFieldIndex(field);
    if (index < 0)
        throw InputError(data.Master->Source(),
                         "the master pipeline has no field \"" + field + "\" to split by");
    std::unordered_map<std::string, size_t> byText;
    // NULL is kept outside byText, so it cannot merge with a value of any text.
    std::optional<size_t> nullGroup;
    for (int row = 0; row < data.Master->RowCount(); ++row) {
        std::optional<std::string> key = LinkKeyText(data.Master->Value(row, index));
        size_t g;
        if (!key) {
            if (!nullGroup) {
                nullGroup = groups_.size();
                groups_.push_back({std::nullopt, {}});
            }
            g = *nullGroup;
        } else {
            // emplace leaves an existing entry alone, so the values A, B, A give the groups 0, 1,
            // 0. The index stored is the one the next push_back fills, so the two must stay
            // together.
            auto [it, added] = byText.emplace(*key, groups_.size());
            if (added) groups_.push_back({*key, {}});
            g = it->second;
        }
        groups_[g].MasterRows.push_back(row);
    }
    const std::string link = data.Key.empty() ? "PROVIDER_ID" : data.Key;
    masterKey_ = data.Master->FieldIndex(link);
    // A master without the link field is no error: the index stays empty and ViewOf leaves the
    // detail set whole. Detail rows with a NULL key are not indexed and so reach no view.
    if (data.Detail && masterKey_ >= 0) {
        const int detailKey = data.Detail->FieldIndex(link);
        if (detailKey < 0)
            throw InputError(data.Detail->Source(),
                             "the detail data has no key field \"" + link + "\"");
        for (int row = 0; row < data.Detail->RowCount(); ++row)
            if (auto text = LinkKeyText(data.Detail->Value(row, detailKey)))
                detailByKey_[*text].push_back(row);
    }
}

// The master pipeline offers the host's declared fields and the data's own
// (DataPipeline::OffersField): either is the data's field here.
int RecordSplit::MasterFieldIndex(const std::string& field) const {
    return data_.Master->FieldIndex(field);
}

std::string RecordSplit::FieldText(const RecordGroup& group, int fieldIndex) const {
    if (group.MasterRows.empty() || fieldIndex < 0) return {};
    return LinkKeyText(data_.Master->Value(group.MasterRows.front(), fieldIndex)).value_or("");
}

LoadedDataSets RecordSplit::ViewOf(const RecordGroup& group) const {
    LoadedDataSets view = data_;
    view.Master = Subset(*data_.Master, group.MasterRows);
    if (data_.Detail && masterKey_ >= 0) {
        std::vector<int> rows;
        std::unordered_set<std::string> seen;
        for (int master : group.MasterRows) {
            auto key = LinkKeyText(data_.Master->Value(master, masterKey_));
            // Master rows of one group may share a key; taking it once keeps their detail rows
            // from being copied twice.
            if (!key || !seen.insert(*key).second) continue;
            auto it = detailByKey_.find(*key);
            if (it != detailByKey_.end())
                rows.insert(rows.end(), it->second.begin(), it->second.end());
        }
        // Rows were gathered key by key. With rows 4 and 7 under one key and 5 under the next, 4,
        // 7, 5 becomes 4, 5, 7, which is file order again.
        std::sort(rows.begin(), rows.end());
        view.Detail = Subset(*data_.Detail, rows);
    }
    return view;
}

} // namespace repex
