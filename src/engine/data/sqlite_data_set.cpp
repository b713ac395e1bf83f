// SQLite data sources: "sqlite:FILE", opened read only (a report never
// writes its data), the query stepped a row at a time into typed columns.
// Field types come from the columns' declared types by SQLite's own affinity
// rules (INT..., CHAR/TEXT, REAL/FLOA/DOUB, BLOB) with the names report data
// uses besides (DATE, DATETIME/TIMESTAMP, TIME, BOOLEAN, MONEY, DECIMAL);
// a column without one (an expression) takes the type of its first value.
#include <sqlite3.h>

#include <cstring>
#include <optional>

#include "engine/data/field_value_parser.h"
#include "engine/data/sql_data_source.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinaliser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinaliser>;

// Reads the number after the first parenthesis, where atoi stops at the first character that is
// not a digit: VARCHAR(40) gives 40, a bare VARCHAR gives 0.
int WidthIn(const std::string& declared) {
    size_t open = declared.find('(');
    if (open == std::string::npos) return 0;
    return std::atoi(declared.c_str() + open + 1);
}

// The field type of a declared column type; nullopt when there is none.
std::optional<FieldType> TypeOfDeclared(const char* declared, int& width) {
    // SQLite reports no declared type for an expression such as SUM(X); width then stays as the
    // caller set it.
    if (!declared || !*declared) return std::nullopt;
    const std::string t = ToUpperAscii(declared);
    width = 0;
    auto has = [&](const char* word) { return t.find(word) != std::string::npos; };
    if (has("BOOL")) return FieldType::Boolean;
    // The tests look for substrings, so a longer word goes before the ones it contains: DATETIME
    // would otherwise match DATE, and TIMESTAMP would match TIME.
    if (has("DATETIME") || has("TIMESTAMP")) return FieldType::DateTime;
    if (has("DATE")) return FieldType::Date;
    if (has("TIME")) return FieldType::Time;
    if (has("MONEY") || has("CURRENCY")) return FieldType::Currency;
    if (has("BIGINT") || has("INT8")) return FieldType::Int64;
    if (has("SMALLINT") || has("INT2")) return FieldType::Int16;
    if (has("TINYINT")) return FieldType::Int8;
    // Catches INTEGER and MEDIUMINT. BIGINT, SMALLINT and TINYINT contain INT as well, which is
    // why they are tested above.
    if (has("INT")) return FieldType::Int32;
    if (has("CHAR") || has("CLOB") || has("TEXT")) {
        // Only text types get a width; DECIMAL(10,2) becomes Bcd with width 0.
        width = WidthIn(t);
        return FieldType::String;
    }
    if (has("IMAGE") || has("PICTURE") || has("GRAPHIC")) return FieldType::Graphic;
    if (has("BLOB")) return FieldType::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return FieldType::Double;
    if (has("DEC") || has("NUMERIC")) return FieldType::Bcd;
    return FieldType::String; // SQLite's NUMERIC affinity for other names: keep the text
}

// Judges by the storage class of the current row, so the statement must stand on a row. NULL falls
// to the default: a column without a declared type whose first value is NULL is text for the whole
// set.
FieldType TypeOfValue(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return FieldType::Int64;
    case SQLITE_FLOAT:
        return FieldType::Double;
    case SQLITE_BLOB:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

std::string Text(sqlite3_stmt* s, int column) {
    // The pointer is fetched before the length because column_text may convert the value, and
    // column_bytes then counts the converted bytes. Passing the length keeps zero bytes inside the
    // text.
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

// One value into its field's column: the database's own integers, reals
// and blobs as they are, texts (dates, times, decimals written as text)
// read as a data file's values are.
void AppendValue(sqlite3_stmt* s, int column, const FieldDef& def, DataColumn& out) {
    // Read before anything else, since SQLite leaves the result of column_type undefined once
    // another call has converted the value. SQLite types values rather than columns, so the class
    // may differ from def.Type in any row.
    const int storage = sqlite3_column_type(s, column);
    if (storage == SQLITE_NULL) {
        out.AppendNull();
        return;
    }
    switch (def.Type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
        out.AppendText(Text(s, column));
        return;
    case FieldType::Blob:
    case FieldType::Graphic: {
        const void* bytes = sqlite3_column_blob(s, column);
        const int size = sqlite3_column_bytes(s, column);
        out.Append(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)));
        return;
    }
    default:
        break;
    }
    // A real in an integer field matches neither this test nor the two below and goes through its
    // text at the end.
    if (storage == SQLITE_INTEGER && IsIntegral(def.Type)) {
        out.AppendInteger(sqlite3_column_int64(s, column));
        return;
    }
    if (storage == SQLITE_INTEGER && def.Type == FieldType::Boolean) {
        out.AppendBoolean(sqlite3_column_int64(s, column) != 0);
        return;
    }
    // Integers are taken here too: a REAL or DECIMAL field holding the integer 12 gets 12.0.
    if ((storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) && IsNumeric(def.Type) &&
        !IsIntegral(def.Type)) {
        out.AppendReal(sqlite3_column_double(s, column));
        return;
    }
    // A ValueError raised on the way is caught in ReadSqliteDataSet, which adds the row and
    // column.
    AppendFieldValue(def, Text(s, column), out);
}

} // namespace

// Opens, prepares, binds, then steps through the whole result and returns it in memory. Every
// failure it detects is thrown as InputError, so a caller gets a complete set or none.
std::shared_ptr<const DataSet> ReadSqliteDataSet(const SqlQuery& query,
                                                 const QueryParameters& parameters) {
    const std::string source = SqlSourceName(query);
    // The connection must already be known to start with the prefix: "sqlite:orders.db" leaves
    // "orders.db".
    const std::string file = query.Connection.substr(std::strlen("sqlite:"));
    if (file.empty()) throw InputError(source, "the SQLite data source names no database file");
    sqlite3* raw = nullptr;
    // Read only, and never created: a mistyped name is an error, not an
    // empty new database.
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before the result is checked, because SQLite usually hands back a handle
    // even when opening fails; that handle holds the message and must still be closed.
    Database db(raw);
    if (opened != SQLITE_OK)
        throw InputError(source, std::string("the database cannot be opened: ") +
                                     (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened)));
    sqlite3_stmt* rawStatement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db.get(), query.Text.c_str(), static_cast<int>(query.Text.size()),
                           &rawStatement, &tail) != SQLITE_OK) {
        std::string what = std::string("the query: ") + sqlite3_errmsg(db.get());
        // The offset counts from 0 and is -1 when the error has no place in the text, so an error
        // at the very start reads "at character 1".
        const int offset = sqlite3_error_offset(db.get());
        if (offset >= 0) what += " (at character " + std::to_string(offset + 1) + ")";
        throw InputError(source, what);
    }
    Statement statement(rawStatement);
    // Preparing blank text or a lone comment succeeds but yields no statement.
    if (!statement) throw InputError(source, "the query is empty");
    // The tail is what follows the first statement: "SELECT 1; " passes, "SELECT 1; SELECT 2" does
    // not.
    if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        throw InputError(source, "the query holds more than one statement");
    if (!sqlite3_stmt_readonly(statement.get()))
        throw InputError(source, "the query changes the database; a data source only reads");
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement.get()); ++i) {
        const char* named = sqlite3_bind_parameter_name(statement.get(), i);
        if (!named || !*named)
            throw InputError(source, "the query has a parameter without a name (write :NAME)");
        // The name comes with its leading colon, which is skipped for the lookup. :ID and :id are
        // separate slots to SQLite, but both find the same parameter.
        const std::string* value = FindParameter(parameters, named + 1);
        if (!value)
            throw InputError(source, std::string("the query names the parameter ") + named +
                                         ", which no --param gives");
        sqlite3_bind_text(statement.get(), i, value->data(), static_cast<int>(value->size()),
                          SQLITE_TRANSIENT);
    }

    const int columns = sqlite3_column_count(statement.get());
    // The first step comes before the fields are made, because a column without a declared type
    // needs a first row to be typed from.
    int step = sqlite3_step(statement.get());
    std::vector<FieldDef> fields(columns);
    for (int c = 0; c < columns; ++c) {
        FieldDef& f = fields[c];
        f.Name = sqlite3_column_name(statement.get(), c);
        int width = 0;
        if (auto declared = TypeOfDeclared(sqlite3_column_decltype(statement.get(), c), width)) {
            f.Type = *declared;
            f.Width = width;
        } else {
            f.Type = step == SQLITE_ROW ? TypeOfValue(statement.get(), c) : FieldType::String;
        }
        // Letter case is ignored, so ID and id clash. Each column is compared with those before
        // it.
        for (int d = 0; d < c; ++d)
            if (EqualsIgnoringCase(fields[d].Name, f.Name))
                throw InputError(source, "the query gives two columns named " +
                                             QuotedExcerpt(f.Name) + " (name them apart with AS)");
    }
    auto set = std::make_shared<DataSet>(source, fields);
    int64_t row = 0;
    // Starts on the row already fetched above; stepping first would lose it.
    for (; step == SQLITE_ROW; step = sqlite3_step(statement.get())) {
        ++row;
        for (int c = 0; c < columns; ++c) {
            try {
                AppendValue(statement.get(), c, set->Fields()[c], set->ColumnToFill(c));
            } catch (const ValueError& e) {
                throw InputError(source, "row " + std::to_string(row) + ", column " +
                                             QuotedExcerpt(fields[c].Name) + ": " + e.what());
            }
        }
        set->EndRow();
    }
    // The loop also ends on an error, even one from the very first step, so only SQLITE_DONE means
    // that all rows were read.
    if (step != SQLITE_DONE)
        throw InputError(source, std::string("the query failed: ") + sqlite3_errmsg(db.get()));
    set->ShrinkToFit();
    return set;
}

} // namespace repex
