// A database query held open: prepared once, run with its parameters'
// values as often as a report asks (a detail query per master record), its
// rows read one at a time (SQLite's stepping statement, libpq's single-row
// mode), so a reader keeps what it wants of them and no more.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/data/sql_data_source.h"

namespace repex {

class SqlCursor {
public:
    virtual ~SqlCursor() = default;

    // The data source as the messages name it: the connection as written.
    const std::string& Source() const { return source_; }
    // The :NAME parameters the query uses, each once (ignoring letter case),
    // in the order Run takes their values.
    const std::vector<std::string>& ParameterNames() const { return names_; }

    // Runs the query with the values of ParameterNames() in order, leaving
    // what was left unread of the run before. Throws InputError naming the
    // data source for what the database refuses or a column repex cannot
    // print.
    virtual void Run(const std::vector<SqlValue>& values) = 0;
    // The result's columns as fields: known after the first Run and kept
    // for every run after it.
    const std::vector<FieldDef>& Fields() const { return fields_; }
    // Appends the run's next row to `into` (a set of Fields()); false after
    // the last. Throws InputError naming the row and column for a value
    // that is not of its column's type.
    virtual bool Next(DataSet& into) = 0;

protected:
    std::string source_;
    std::vector<std::string> names_;
    std::vector<FieldDef> fields_;
};

// Opens the database and prepares the query: a database that cannot be
// opened, a login refused, a query with a syntax error, a query that writes
// or holds two statements are InputErrors here, before any row is read.
std::unique_ptr<SqlCursor> OpenSqlCursor(const SqlQuery& query);
std::unique_ptr<SqlCursor> OpenSqliteCursor(const SqlQuery& query);
std::unique_ptr<SqlCursor> OpenPostgresCursor(const SqlQuery& query);

// The values of the cursor's parameters from the report parameters; throws
// InputError for one that none gives.
std::vector<SqlValue> ParameterValues(const SqlCursor& cursor, const QueryParameters& parameters);

// A field's value as the text a parameter binds: integers and reals as
// numbers, booleans 1 / 0, dates, times and date-times in ISO form
// (2026-03-11, 09:30:00.250, 2026-03-11 09:30:00), NULL as NULL.
SqlValue SqlValueOf(const FieldValue& value, FieldType type);

// Rows of the run after `Run` into a new data set of the cursor's fields.
std::shared_ptr<DataSet> ReadCursorRows(SqlCursor& cursor);

} // namespace repex
