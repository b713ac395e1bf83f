// A detail data set read by a query run once for each master record, with
// the master record's fields bound to the query's parameters
// (WHERE ORDER_ID = :ORDER_ID), never pasted into its text: the form for a
// detail table too large to read whole, where the key link reads the
// detail query once and links its rows in memory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/data/sql_data_source.h"

namespace repex {

class DataPipeline;

// The rows of a detail pipeline for the master's current record; null for
// none.
using DetailRowsFetcher = std::function<std::shared_ptr<const DataSet>(const DataPipeline& master)>;

class MasterBoundQuery {
public:
    // A detail query bound to the master when it names a field of the
    // master's data (ignoring letter case; a master field before a report
    // parameter of the same name); null when it names none, so the query is
    // read once and linked by the key. Opens the query and runs it for the
    // master's first record to learn its fields. Throws InputError naming
    // the data source for a parameter that is neither a master field nor a
    // report parameter, and whatever the database refuses.
    static std::shared_ptr<const MasterBoundQuery>
    Open(const SqlQuery& query, const QueryParameters& parameters, const DataSet& master);

    // The fields of the detail rows, as a set of no rows.
    const std::shared_ptr<const DataSet>& Schema() const { return schema_; }
    // The master fields bound, by name, for messages.
    std::string BoundFields() const;

    // A fetcher for one run over the data (a preview generates many): its
    // own connection, opened at its first fetch and closed with it; the
    // rows of the last two master records it fetched kept for the calls
    // that follow. Throws InputError as Open does.
    DetailRowsFetcher Fetcher() const;

private:
    struct Binding {
        int MasterField = -1; // the master's field, or -1 for a report parameter
        FieldType Type = FieldType::String;
        SqlValue Value; // a report parameter's
    };
    SqlQuery query_;
    std::vector<Binding> bindings_; // in the cursor's parameter order
    std::vector<std::string> bound_;
    std::shared_ptr<const DataSet> schema_;
};

} // namespace repex
