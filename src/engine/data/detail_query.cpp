/*
 * Reruns an SQL query for the master record a report stands on, with master fields as its
 * parameters. Open matches each parameter name once, to a master field or a given value, and keeps
 * the bindings in the cursor's order, since values are passed as a plain list in that order.
 * Fetcher then returns a function that fills the list from the current record, runs the query and
 * remembers recent results.
 */
#include "engine/data/detail_query.h"

#include "engine/data/pipeline.h"
#include "engine/data/sql_cursor.h"
#include "platform/errors.h"

namespace repex {

std::shared_ptr<const MasterBoundQuery> MasterBoundQuery::Open(const SqlQuery& query,
                                                               const QueryParameters& parameters,
                                                               const DataSet& master) {
    std::unique_ptr<SqlCursor> cursor = OpenSqlCursor(query);
    auto q = std::make_shared<MasterBoundQuery>();
    q->query_ = query;
    std::vector<std::string> unknown;
    for (const std::string& name : cursor->ParameterNames()) {
        Binding b;
        // A master field wins over a given parameter of the same name.
        b.MasterField = master.FieldIndex(name);
        if (b.MasterField >= 0) {
            b.Type = master.Fields()[b.MasterField].Type;
            q->bound_.push_back(master.Fields()[b.MasterField].Name);
        } else if (const std::string* value = FindParameter(parameters, name)) {
            b.Value = *value;
        } else {
            unknown.push_back(name);
        }
        q->bindings_.push_back(std::move(b));
    }
    if (!unknown.empty())
        throw InputError(cursor->Source(),
                         "the detail query names the parameter :" + unknown.front() +
                             ", which is no field of the master data (" + master.Source() +
                             ") and which no --param gives");
    // Null means that no parameter names a master field, so the rows don't depend on the master.
    // An unknown name has already thrown by now.
    if (q->bound_.empty()) return nullptr;
    // The fields, from a run for the first master record (SQLite types an
    // expression's column by its first value).
    std::vector<SqlValue> values;
    // Without master records a bound parameter passes its default Value. Otherwise row 0 is read
    // by number, so the master must still hold it.
    for (const Binding& b : q->bindings_)
        values.push_back(b.MasterField < 0 || master.RowCount() == 0
                             ? b.Value
                             : SqlValueOf(master.Value(0, b.MasterField), b.Type));
    cursor->Run(values);
    // This set has the fields but no rows.
    q->schema_ = std::make_shared<DataSet>(cursor->Source(), cursor->Fields());
    return q;
}

std::string MasterBoundQuery::BoundFields() const {
    std::string out;
    for (const std::string& f : bound_)
        out += (out.empty() ? "" : ", ") + f;
    return out;
}

DetailRowsFetcher MasterBoundQuery::Fetcher() const {
    // The last two records' rows: a page footer stands on the record
    // printed last and then goes back to the one that opens the next page,
    // which would otherwise run the query twice more.
    struct Fetched {
        const DataSet* Master = nullptr;
        int Row = -1;
        std::shared_ptr<const DataSet> Rows;
    };
    struct Run {
        std::unique_ptr<SqlCursor> Cursor;
        Fetched Last[2];
    };
    // Shared, so copies of the returned function use one cursor and one pair of results. The query
    // and bindings are copied in, and the function can outlive this object.
    auto run = std::make_shared<Run>();
    return [run, query = query_,
            bindings = bindings_](const DataPipeline& master) -> std::shared_ptr<const DataSet> {
        if (master.CurrentRow() < 0 || !master.Data()) return nullptr;
        // A record is known by its data set's address and its row number. The test of f.Rows skips
        // slots not yet filled.
        for (const Fetched& f : run->Last)
            if (f.Rows && f.Master == master.Data() && f.Row == master.CurrentRow()) return f.Rows;
        // Opened at the first fetch that needs it and reused for later records.
        if (!run->Cursor) run->Cursor = OpenSqlCursor(query);
        std::vector<SqlValue> values;
        for (const Binding& b : bindings)
            values.push_back(b.MasterField < 0 ? b.Value
                                               : SqlValueOf(master.Value(b.MasterField), b.Type));
        run->Cursor->Run(values);
        // The newer result moves back before its slot is refilled. After records 5 and 6, fetching
        // 7 drops 5 and keeps 6. Both slots stay as they were if Run throws, as it comes first.
        run->Last[1] = std::move(run->Last[0]);
        run->Last[0] = {master.Data(), master.CurrentRow(), ReadCursorRows(*run->Cursor)};
        return run->Last[0].Rows;
    };
}

} // namespace repex
