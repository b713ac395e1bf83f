// SQLite data sources: "sqlite:FILE", opened read only (a report never
// writes its data), the query prepared once and stepped a row at a time
// into typed columns, run again with new values for each master record.
// Field types come from the columns' declared types by SQLite's own affinity
// rules (INT..., CHAR/TEXT, REAL/FLOA/DOUB, BLOB) with the names report data
// uses besides (DATE, DATETIME/TIMESTAMP, TIME, BOOLEAN, MONEY, DECIMAL);
// a column without one (an expression) takes the type of its first value.
#include <sqlite3.h>

#include <cstring>
#include <optional>

#include "engine/data/field_value_parser.h"
#include "engine/data/sql_cursor.h"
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

int WidthIn(const std::string& declared) {
    size_t open = declared.find('(');
    if (open == std::string::npos) return 0;
    return std::atoi(declared.c_str() + open + 1);
}

// The field type of a declared column type; nullopt when there is none.
std::optional<FieldType> TypeOfDeclared(const char* declared, int& width) {
    if (!declared || !*declared) return std::nullopt;
    const std::string t = ToUpperAscii(declared);
    width = 0;
    auto has = [&](const char* word) { return t.find(word) != std::string::npos; };
    if (has("BOOL")) return FieldType::Boolean;
    if (has("DATETIME") || has("TIMESTAMP")) return FieldType::DateTime;
    if (has("DATE")) return FieldType::Date;
    if (has("TIME")) return FieldType::Time;
    if (has("MONEY") || has("CURRENCY")) return FieldType::Currency;
    if (has("BIGINT") || has("INT8")) return FieldType::Int64;
    if (has("SMALLINT") || has("INT2")) return FieldType::Int16;
    if (has("TINYINT")) return FieldType::Int8;
    if (has("INT")) return FieldType::Int32;
    if (has("CHAR") || has("CLOB") || has("TEXT")) {
        width = WidthIn(t);
        return FieldType::String;
    }
    if (has("IMAGE") || has("PICTURE") || has("GRAPHIC")) return FieldType::Graphic;
    if (has("BLOB")) return FieldType::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return FieldType::Double;
    if (has("DEC") || has("NUMERIC")) return FieldType::Bcd;
    return FieldType::String; // SQLite's NUMERIC affinity for other names: keep the text
}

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
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

// One value into its field's column: the database's own integers, reals
// and blobs as they are, texts (dates, times, decimals written as text)
// read as a data file's values are.
void AppendValue(sqlite3_stmt* s, int column, const FieldDef& def, DataColumn& out) {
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
    if (storage == SQLITE_INTEGER && IsIntegral(def.Type)) {
        out.AppendInteger(sqlite3_column_int64(s, column));
        return;
    }
    if (storage == SQLITE_INTEGER && def.Type == FieldType::Boolean) {
        out.AppendBoolean(sqlite3_column_int64(s, column) != 0);
        return;
    }
    if ((storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) && IsNumeric(def.Type) &&
        !IsIntegral(def.Type)) {
        out.AppendReal(sqlite3_column_double(s, column));
        return;
    }
    AppendFieldValue(def, Text(s, column), out);
}

class SqliteCursor : public SqlCursor {
public:
    explicit SqliteCursor(const SqlQuery& query) {
        source_ = SqlSourceName(query);
        const std::string file = query.Connection.substr(std::strlen("sqlite:"));
        if (file.empty())
            throw InputError(source_, "the SQLite data source names no database file");
        sqlite3* raw = nullptr;
        // Read only, and never created: a mistyped name is an error, not an
        // empty new database.
        const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        db_.reset(raw);
        if (opened != SQLITE_OK)
            throw InputError(source_,
                             std::string("the database cannot be opened: ") +
                                 (db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(opened)));
        sqlite3_stmt* rawStatement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_.get(), query.Text.c_str(), static_cast<int>(query.Text.size()),
                               &rawStatement, &tail) != SQLITE_OK) {
            std::string what = std::string("the query: ") + sqlite3_errmsg(db_.get());
            const int offset = sqlite3_error_offset(db_.get());
            if (offset >= 0) what += " (at character " + std::to_string(offset + 1) + ")";
            throw InputError(source_, what);
        }
        statement_.reset(rawStatement);
        if (!statement_) throw InputError(source_, "the query is empty");
        if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
            throw InputError(source_, "the query holds more than one statement");
        if (!sqlite3_stmt_readonly(statement_.get()))
            throw InputError(source_, "the query changes the database; a data source only reads");
        // SQLite numbers each distinct name once; :ID and :id are two, so
        // both take the value of the parameter named either way.
        for (int i = 1; i <= sqlite3_bind_parameter_count(statement_.get()); ++i) {
            const char* named = sqlite3_bind_parameter_name(statement_.get(), i);
            if (!named || !*named)
                throw InputError(source_, "the query has a parameter without a name (write :NAME)");
            slots_.push_back(static_cast<int>(AddName(named + 1)));
        }
    }

    void Run(const std::vector<SqlValue>& values) override {
        sqlite3_reset(statement_.get());
        sqlite3_clear_bindings(statement_.get());
        for (size_t i = 0; i < slots_.size(); ++i) {
            const SqlValue& v = values.at(static_cast<size_t>(slots_[i]));
            const int slot = static_cast<int>(i) + 1;
            if (v)
                sqlite3_bind_text(statement_.get(), slot, v->data(), static_cast<int>(v->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement_.get(), slot);
        }
        row_ = 0;
        step_ = sqlite3_step(statement_.get());
        if (fields_.empty()) MakeFields();
    }

    bool Next(DataSet& into) override {
        if (step_ != SQLITE_ROW) {
            if (step_ != SQLITE_DONE)
                throw InputError(source_,
                                 std::string("the query failed: ") + sqlite3_errmsg(db_.get()));
            return false;
        }
        ++row_;
        for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
            try {
                AppendValue(statement_.get(), c, fields_[c], into.ColumnToFill(c));
            } catch (const ValueError& e) {
                throw InputError(source_, "row " + std::to_string(row_) + ", column " +
                                              QuotedExcerpt(fields_[c].Name) + ": " + e.what());
            }
        }
        into.EndRow();
        step_ = sqlite3_step(statement_.get());
        return true;
    }

private:
    size_t AddName(const std::string& name) {
        for (size_t n = 0; n < names_.size(); ++n)
            if (EqualsIgnoringCase(names_[n], name)) return n;
        names_.push_back(name);
        return names_.size() - 1;
    }

    // From the declared types, or the first row's values for expressions.
    void MakeFields() {
        const int columns = sqlite3_column_count(statement_.get());
        std::vector<FieldDef> fields(columns);
        for (int c = 0; c < columns; ++c) {
            FieldDef& f = fields[c];
            f.Name = sqlite3_column_name(statement_.get(), c);
            int width = 0;
            if (auto declared =
                    TypeOfDeclared(sqlite3_column_decltype(statement_.get(), c), width)) {
                f.Type = *declared;
                f.Width = width;
            } else {
                f.Type = step_ == SQLITE_ROW ? TypeOfValue(statement_.get(), c) : FieldType::String;
            }
            for (int d = 0; d < c; ++d)
                if (EqualsIgnoringCase(fields[d].Name, f.Name))
                    throw InputError(source_, "the query gives two columns named " +
                                                  QuotedExcerpt(f.Name) +
                                                  " (name them apart with AS)");
        }
        fields_ = std::move(fields);
    }

    Database db_;
    Statement statement_;
    std::vector<int> slots_; // each bound slot's index into names_
    int step_ = SQLITE_DONE;
    int64_t row_ = 0;
};

} // namespace

std::unique_ptr<SqlCursor> OpenSqliteCursor(const SqlQuery& query) {
    return std::make_unique<SqliteCursor>(query);
}

} // namespace repex
