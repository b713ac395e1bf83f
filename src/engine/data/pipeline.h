// Report pipelines: the named views ("DBPipeline1" ...) through which a
// template reaches the data sets. A detail pipeline is linked to a master
// pipeline by a key field: its records are those whose key equals the
// master's current key, in file order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/data/detail_query.h"
#include "platform/errors.h"

namespace repex {

// A master or detail that lacks the field linking them: its own type, so a
// caller can say where the key is set (a flag, an INI's Key).
class KeyFieldError : public InputError {
public:
    using InputError::InputError;
};

class DataPipeline {
public:
    // `data` may be null: the pipeline is then closed and has no records
    // (a detail file that was not given). `declaredFields` limits the fields
    // a template may name; empty offers every field of the data.
    DataPipeline(std::string userName, std::shared_ptr<const DataSet> data,
                 std::vector<std::string> declaredFields = {});

    const std::string& UserName() const { return userName_; }
    // The data the rows index: for a nested pipeline, the nested set of the
    // master's record of the last Rows() (its fields are the same).
    const DataSet* Data() const { return nestedData_ ? nestedData_.get() : data_.get(); }
    bool Active() const { return data_ != nullptr; }
    const std::string& Source() const;

    // True when a template may name the field (declared, or in the data).
    bool OffersField(const std::string& name) const;
    // The field's index in the data set, -1 when the data lacks it.
    int FieldIndex(const std::string& name) const;
    const std::vector<std::string>& DeclaredFields() const { return declared_; }

    // Links this pipeline to a master: its records follow the master's
    // current record. Throws InputError naming the data file when either
    // side lacks the key field.
    void SetMaster(DataPipeline& master, const std::string& masterField,
                   const std::string& detailField);
    DataPipeline* Master() const { return master_; }

    // Makes this a pipeline over a nested data set of the master's field
    // (of type nested): its records are the nested rows of the master's
    // current record. `schema` holds the nested set's fields.
    static std::unique_ptr<DataPipeline> Nested(DataPipeline& master, int fieldIndex);
    // Makes a detail pipeline whose records are the rows `fetch` gives for
    // the master's current record (a detail query bound to the master's
    // fields). `schema` holds their fields.
    static std::unique_ptr<DataPipeline> PerMaster(std::string userName, DataPipeline& master,
                                                   std::shared_ptr<const DataSet> schema,
                                                   DetailRowsFetcher fetch,
                                                   std::vector<std::string> declaredFields = {});
    const std::string& LinkField() const { return detailField_; }

    // Makes a pipeline whose rows are read as the report goes, one pass
    // from the first: `read` appends the next row to the set it is given
    // (false at the end), and the rows before the ones still needed are let
    // go (Release), so memory stays flat in the number of rows. `schema`
    // holds the fields. Rows() is empty: the generator walks it with Fetch.
    using RowReader = std::function<bool(DataSet& into)>;
    static std::unique_ptr<DataPipeline> Streamed(std::string userName,
                                                  std::shared_ptr<const DataSet> schema,
                                                  RowReader read,
                                                  std::vector<std::string> declaredFields = {});
    bool Streaming() const { return static_cast<bool>(read_); }
    // Reads rows up to `row`; false when the data ends before it. A row
    // before those still held is a logic error (a second pass).
    bool Fetch(int row);
    // The rows before `row` are no longer needed.
    void Release(int row);

    // Puts the rows in the order of the keys (field index, descending),
    // stable, for all rows and each master's: numbers and dates by value,
    // texts by Unicode code point (UTF-8 byte order), NULL first.
    void SortRows(const std::vector<std::pair<int, bool>>& keys);

    // The data rows of the current view: all rows, or the detail rows of the
    // master's current record.
    const std::vector<int>& Rows() const;
    // The current data row (-1: none) and its values.
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row) { current_ = row; }
    // NULL when there is no current row.
    FieldValue Value(int fieldIndex) const;

private:
    std::string userName_;
    std::shared_ptr<const DataSet> data_;
    std::vector<std::string> declared_;
    std::vector<int> allRows_;
    DataPipeline* master_ = nullptr;
    int masterField_ = -1;
    std::string detailField_;
    std::unordered_map<std::string, std::vector<int>> byKey_;
    int current_ = -1;
    std::vector<std::pair<int, bool>> sortKeys_;
    // Nested and per-master pipelines: the master and how its record gives
    // the rows; the rows of the last view.
    DataPipeline* nestedMaster_ = nullptr;
    DetailRowsFetcher fetch_;
    mutable std::shared_ptr<const DataSet> nestedData_;
    mutable std::vector<int> nestedRows_;
    // Streamed pipelines: the rows held and how the next is read.
    std::shared_ptr<DataSet> window_;
    RowReader read_;
    bool ended_ = false;
};

// The text a key value is matched by: trailing blanks of fixed-width
// strings do not count; NULL matches nothing (empty optional).
std::optional<std::string> LinkKeyText(const FieldValue& value);

// The pipelines of one report, looked up by user name ignoring case.
class PipelineSet {
public:
    DataPipeline& Add(std::unique_ptr<DataPipeline> pipeline);
    DataPipeline* Find(const std::string& userName) const;
    const std::vector<std::unique_ptr<DataPipeline>>& All() const { return pipelines_; }

private:
    std::vector<std::unique_ptr<DataPipeline>> pipelines_;
};

} // namespace repex
