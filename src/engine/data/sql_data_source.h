// Data sets read from a database: a connection and a query instead of a
// file. "sqlite:FILE" opens an SQLite database (read only); "postgresql://..."
// or "postgres:KEYWORD=VALUE ..." connects to PostgreSQL through libpq, which
// finds the password in ~/.pgpass, the service file or the PG* environment
// variables, never in the connection text. Report parameters are bound by
// name (:NAME in the query), never pasted into the SQL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/data_set.h"

namespace repex {

// Report parameters by name (without the colon), as --param NAME=VALUE gives
// them: texts, which the database converts as the query's use of them asks.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// The value bound to one parameter: a text the database converts as the
// query uses it, or NULL.
using SqlValue = std::optional<std::string>;

struct SqlQuery {
    std::string Connection; // "sqlite:orders.db", "postgresql://host/db" ...
    std::string Text;       // the SELECT
    // A file holding the PostgreSQL password (libpq's passfile), when the
    // user keeps it apart from ~/.pgpass.
    std::string PasswordFile;
};

// True when the connection text holds a password (a URI's user:secret@, a
// password=... keyword), which repex refuses wherever it is written.
bool ConnectionHoldsPassword(std::string_view connection);
// True for a PostgreSQL connection ("postgresql://...", "postgres:...").
bool IsPostgresConnection(std::string_view source);

// True when `source` names a database rather than a file.
bool IsSqlConnection(std::string_view source);

// The name the messages give the data source: the connection as written.
std::string SqlSourceName(const SqlQuery& query);

// Runs the query and keeps its rows as a data set whose fields are the
// result's columns, typed from the database's column types. Throws
// InputError naming the data source: a database that cannot be opened, a
// login refused, a query the database rejects (its message and position), a
// parameter the query names that none gives, a column of a type repex cannot
// print.
std::shared_ptr<const DataSet> ReadSqlDataSet(const SqlQuery& query,
                                              const QueryParameters& parameters);

// The value of parameter `name` (ignoring letter case), or null.
const std::string* FindParameter(const QueryParameters& parameters, std::string_view name);

// The query with each :NAME outside literals, quoted names and comments
// replaced by $1, $2 ... (PostgreSQL's placeholders), and the names in that
// order; a name used twice gets one number. "::" (a cast) is left alone.
struct NumberedQuery {
    std::string Text;
    std::vector<std::string> Names;
    // Where Text has a placeholder in place of a :NAME (bytes).
    struct Placeholder {
        size_t At = 0, Length = 0, NameLength = 0;
    };
    std::vector<Placeholder> Placeholders;
    // The character position (from 1, as PostgreSQL counts them in its
    // messages) in `original` of the character at `position` in Text.
    size_t OriginalPosition(std::string_view original, size_t position) const;
};
NumberedQuery NumberParameters(std::string_view sql);

} // namespace repex
