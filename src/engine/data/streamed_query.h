// A master data set read as the report goes: the query is opened, checked
// and run when the job loads (so its errors come before anything is
// written), and each run of the report reads its rows through a cursor of
// its own, a row at a time, holding only the rows it still needs.
#pragma once

#include <memory>
#include <mutex>

#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/data/sql_cursor.h"

namespace repex {

class StreamedQuery {
public:
    // Opens and runs the query (InputError naming the data source as
    // ReadSqlDataSet throws) and keeps the cursor for the first run.
    static std::shared_ptr<const StreamedQuery> Open(const SqlQuery& query,
                                                     const QueryParameters& parameters);

    // The fields of its rows, as a set of no rows.
    const std::shared_ptr<const DataSet>& Schema() const { return schema_; }

    // The rows of one run of the report: the cursor opened at load for the
    // first run, a new one (the query run again) for each run after it.
    DataPipeline::RowReader Reader() const;

private:
    SqlQuery query_;
    std::vector<SqlValue> values_;
    std::shared_ptr<const DataSet> schema_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<SqlCursor> first_;
};

} // namespace repex
