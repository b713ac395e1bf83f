/*
 * Runs a query once at load, then gives each report run its own row reader; the first reader
 * inherits the load-time cursor.
 */
#include "engine/data/streamed_query.h"

namespace repex {

std::shared_ptr<const StreamedQuery> StreamedQuery::Open(const SqlQuery& query,
                                                         const QueryParameters& parameters) {
    auto q = std::make_shared<StreamedQuery>();
    q->query_ = query;
    q->first_ = OpenSqlCursor(query);
    q->values_ = ParameterValues(*q->first_, parameters);
    // Must precede Fields(): the SQLite cursor works out its fields during the first Run.
    q->first_->Run(q->values_);
    q->schema_ = std::make_shared<DataSet>(q->first_->Source(), q->first_->Fields());
    return q;
}

DataPipeline::RowReader StreamedQuery::Reader() const {
    std::shared_ptr<SqlCursor> cursor;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moving leaves first_ null, so later readers open their own cursor; the lock stops two
        // readers claiming it.
        cursor = std::move(first_);
    }
    // Opened lazily: building pipelines that are never run costs nothing.
    return [cursor, query = query_, values = values_](DataSet& into) mutable {
        if (!cursor) {
            cursor = OpenSqlCursor(query);
            cursor->Run(values);
        }
        return cursor->Next(into);
    };
}

} // namespace repex
