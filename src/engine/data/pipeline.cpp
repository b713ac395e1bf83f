/*
 * Chooses which rows of a data set are in view and reads values at the current one. One class
 * serves four kinds of view: all rows, rows whose key matches a master's, rows fetched anew for
 * each master record, and rows read one by one into a sliding window. A caller moves the master
 * with SetCurrentRow, asks the detail for Rows(), then walks those indices with SetCurrentRow and
 * Value. The order matters for fetched views, because Rows() loads the set that Value reads.
 */
#include "engine/data/pipeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>
#include <stdexcept>

#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

const std::vector<int> kNoRows;

} // namespace

// Keys are compared as text, so different types can meet: true and the integer 1 both give "1".
// Only trailing spaces are cut: "A1  " becomes "A1", while " A1" keeps its blank. A string of
// nothing but spaces gives an empty text, which is still a key that can match, unlike nullopt.
std::optional<std::string> LinkKeyText(const FieldValue& value) {
    if (auto* s = std::get_if<std::string>(&value)) {
        size_t end = s->find_last_not_of(' ');
        return end == std::string::npos ? std::string() : s->substr(0, end + 1);
    }
    if (auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        // to_chars without a precision writes the shortest text that reads back as the same
        // double; that fits in 32 chars, so the error code is not looked at.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    if (auto* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
    if (auto* t = std::get_if<DateTimeValue>(&value)) return std::to_string(t->Milliseconds);
    return std::nullopt;
}

DataPipeline::DataPipeline(std::string userName, std::shared_ptr<const DataSet> data,
                           std::vector<std::string> declaredFields)
    : userName_(std::move(userName)), data_(std::move(data)), declared_(std::move(declaredFields)) {
    if (data_) {
        allRows_.resize(data_->RowCount());
        std::iota(allRows_.begin(), allRows_.end(), 0);
    }
}

const std::string& DataPipeline::Source() const {
    static const std::string none;
    return data_ ? data_->Source() : none;
}

// The host's declared fields come with the data file's own: a report of
// the user's own data (an INI naming other files) names its fields too.
bool DataPipeline::OffersField(const std::string& name) const {
    if (std::any_of(declared_.begin(), declared_.end(),
                    [&](const std::string& d) { return EqualsIgnoringCase(d, name); }))
        return true;
    // With neither declared fields nor data there is nothing to check a name against, so any name
    // is accepted. Once fields are declared, a closed pipeline offers those alone.
    return declared_.empty() ? !data_ || data_->FieldIndex(name) >= 0
                             : data_ && data_->FieldIndex(name) >= 0;
}

int DataPipeline::FieldIndex(const std::string& name) const {
    return data_ ? data_->FieldIndex(name) : -1;
}

// The master is kept as a plain pointer and must outlive this pipeline. A closed master is
// accepted without its key field; masterField_ then stays -1 and Rows() gives no rows.
void DataPipeline::SetMaster(DataPipeline& master, const std::string& masterField,
                             const std::string& detailField) {
    master_ = &master;
    detailField_ = detailField;
    masterField_ = master.FieldIndex(masterField);
    if (master.Active() && data_ && masterField_ < 0)
        throw KeyFieldError(master.Source(),
                            "the master data has no key field " + QuotedExcerpt(masterField));
    byKey_.clear();
    if (!data_) return;
    int key = data_->FieldIndex(detailField);
    if (key < 0)
        throw KeyFieldError(Source(),
                            "the detail data has no key field " + QuotedExcerpt(detailField));
    // Rows are indexed once by key text, so a change of master record costs one lookup. Rows with
    // a NULL key enter no list and never show under a master.
    for (int row = 0; row < data_->RowCount(); ++row)
        if (auto text = LinkKeyText(data_->Value(row, key))) byKey_[*text].push_back(row);
    // The lists just built are in file order, so an order set by an earlier SortRows has to be
    // applied again.
    if (!sortKeys_.empty()) SortRows(std::vector(sortKeys_));
}

void DataPipeline::SortRows(const std::vector<std::pair<int, bool>>& keys) {
    // The rows of these views do not exist yet; Rows() applies the keys after each fetch.
    if (nestedMaster_) sortKeys_ = keys; // sorted per master record
    if (!data_ || keys.empty() || nestedMaster_) return;
    auto less = [&](int a, int b) {
        for (const auto& [field, descending] : keys) {
            int c = data_->Compare(a, b, field);
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(allRows_.begin(), allRows_.end(), less);
    for (auto& [key, rows] : byKey_)
        std::stable_sort(rows.begin(), rows.end(), less);
    sortKeys_ = keys;
}

std::unique_ptr<DataPipeline> DataPipeline::Nested(DataPipeline& master, int fieldIndex) {
    const FieldDef& def = master.Data()->Fields()[fieldIndex];
    auto schema =
        std::make_shared<DataSet>(master.Source() + " (" + def.Name + ")",
                                  def.NestedFields ? *def.NestedFields : std::vector<FieldDef>{});
    auto p = std::make_unique<DataPipeline>(master.UserName() + "." + def.Name, schema);
    p->nestedMaster_ = &master;
    // The index is captured by value and the master comes in as an argument. The returned
    // shared_ptr keeps the nested set alive after the local holder is gone.
    p->fetch_ = [fieldIndex](const DataPipeline& m) -> std::shared_ptr<const DataSet> {
        FieldValue holder = m.Value(fieldIndex);
        auto* set = std::get_if<std::shared_ptr<const DataSet>>(&holder);
        return set ? *set : nullptr;
    };
    return p;
}

std::unique_ptr<DataPipeline> DataPipeline::PerMaster(std::string userName, DataPipeline& master,
                                                      std::shared_ptr<const DataSet> schema,
                                                      DetailRowsFetcher fetch,
                                                      std::vector<std::string> declaredFields) {
    auto p = std::make_unique<DataPipeline>(std::move(userName), std::move(schema),
                                            std::move(declaredFields));
    p->allRows_.clear();
    p->nestedMaster_ = &master;
    // Unlike Nested, this also sets master_, so Master() reports the link. masterField_ stays -1,
    // which does no harm because Rows() tests nestedMaster_ first.
    p->master_ = &master;
    p->fetch_ = std::move(fetch);
    return p;
}

std::unique_ptr<DataPipeline> DataPipeline::Streamed(std::string userName,
                                                     std::shared_ptr<const DataSet> schema,
                                                     RowReader read,
                                                     std::vector<std::string> declaredFields) {
    // The window is a fresh set with the schema's fields, held twice: as data_ for reading and as
    // window_ for appending and discarding. Value therefore sees each row as soon as Fetch has
    // read it.
    auto window = std::make_shared<DataSet>(schema->Source(), schema->Fields());
    auto p = std::make_unique<DataPipeline>(std::move(userName), window, std::move(declaredFields));
    p->window_ = std::move(window);
    p->read_ = std::move(read);
    return p;
}

bool DataPipeline::Fetch(int row) {
    if (!read_) return row >= 0 && row < (data_ ? data_->RowCount() : 0);
    if (row < window_->FirstRow())
        throw std::logic_error("a streamed pipeline is read once: row " + std::to_string(row) +
                               " was let go");
    // Row numbers count from the start of the data, not of the window. ended_ keeps the reader
    // from being called again after it has returned false.
    while (!ended_ && window_->RowCount() <= row)
        ended_ = !read_(*window_);
    return row < window_->RowCount();
}

// The rows let go a thousand at a time: each time the few rows still held
// are copied into fresh columns, so the copying stays small against the
// reading.
void DataPipeline::Release(int row) {
    if (!window_ || row - window_->FirstRow() < 1024) return;
    window_->DiscardBefore(row);
}

const std::vector<int>& DataPipeline::Rows() const {
    if (nestedMaster_) {
        // Both are emptied before the fetch, so if fetch_ throws, no rows of the previous master
        // record remain. The reference returned is to nestedRows_, which the next call overwrites.
        nestedData_ = nullptr;
        nestedRows_.clear();
        nestedData_ = fetch_(*nestedMaster_);
        if (!nestedData_) return nestedRows_;
        nestedRows_.resize(nestedData_->RowCount());
        std::iota(nestedRows_.begin(), nestedRows_.end(), 0);
        if (!sortKeys_.empty())
            std::stable_sort(nestedRows_.begin(), nestedRows_.end(), [&](int a, int b) {
                for (const auto& [field, descending] : sortKeys_) {
                    int c = nestedData_->Compare(a, b, field);
                    if (c != 0) return descending ? c > 0 : c < 0;
                }
                return false;
            });
        return nestedRows_;
    }
    if (!master_) return allRows_;
    if (!data_ || master_->CurrentRow() < 0 || masterField_ < 0) return kNoRows;
    auto key = LinkKeyText(master_->Value(masterField_));
    if (!key) return kNoRows;
    auto it = byKey_.find(*key);
    return it == byKey_.end() ? kNoRows : it->second;
}

FieldValue DataPipeline::Value(int fieldIndex) const {
    if (!data_ || current_ < 0 || fieldIndex < 0) return {};
    if (nestedMaster_) {
        if (!nestedData_ || current_ >= nestedData_->RowCount()) return {};
        return nestedData_->Value(current_, fieldIndex);
    }
    return data_->Value(current_, fieldIndex);
}

DataPipeline& PipelineSet::Add(std::unique_ptr<DataPipeline> pipeline) {
    // Later additions may move the unique_ptrs but not the pipelines, so the reference returned
    // here, and master pointers between pipelines, stay valid.
    pipelines_.push_back(std::move(pipeline));
    return *pipelines_.back();
}

DataPipeline* PipelineSet::Find(const std::string& userName) const {
    for (const auto& p : pipelines_)
        if (EqualsIgnoringCase(p->UserName(), userName)) return p.get();
    return nullptr;
}

} // namespace repex
