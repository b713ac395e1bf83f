// Writes a loaded data set as SQL (CREATE TABLE and INSERTs, in SQL that
// SQLite and PostgreSQL both take), so a test can read the same data from a
// data file and from a database and compare. A column "repex_row" keeps the
// file's order for an ORDER BY.
#pragma once

#include <charconv>
#include <string>

#include "engine/data/data_set.h"
#include "support/json_data_file.h"

namespace repex::test {

inline std::string SqlType(const FieldDef& f) {
    switch (f.Type) {
    case FieldType::String:
    case FieldType::WideString:
        return f.Width > 0 ? "VARCHAR(" + std::to_string(f.Width) + ")" : "TEXT";
    case FieldType::Int8:
    case FieldType::Int16:
        return "SMALLINT";
    case FieldType::Int32:
        return "INTEGER";
    case FieldType::Int64:
        return "BIGINT";
    case FieldType::Double:
        return "DOUBLE PRECISION";
    case FieldType::Boolean:
        return "BOOLEAN";
    case FieldType::Date:
        return "DATE";
    case FieldType::Time:
        return "TIME";
    case FieldType::DateTime:
        return "TIMESTAMP";
    default:
        return "TEXT";
    }
}

inline std::string SqlLiteral(const FieldDef& f, const FieldValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "NULL";
    if (auto* s = std::get_if<std::string>(&v)) {
        std::string out = "'";
        for (char c : *s)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, *d).ptr);
    }
    if (auto* b = std::get_if<bool>(&v)) return *b ? "TRUE" : "FALSE";
    if (auto* t = std::get_if<DateTimeValue>(&v)) {
        std::string text = JsonTemporal(f.Type, *t);
        if (f.Type == FieldType::DateTime) text[10] = ' ';
        return "'" + text + "'";
    }
    return "NULL";
}

// The column list of the set, for a SELECT in the file's order.
inline std::string SqlColumns(const DataSet& set) {
    std::string out;
    for (const FieldDef& f : set.Fields())
        out += (out.empty() ? "" : ", ") + f.Name;
    return out;
}

// The table a data file goes to: its name without the extension.
inline std::string TableOfFile(const std::string& file) {
    return file.substr(0, file.find('.'));
}

// The set's rows from its table, in the file's order.
inline std::string SelectInFileOrder(const DataSet& set, const std::string& table) {
    return "SELECT " + SqlColumns(set) + " FROM " + table + " ORDER BY repex_row";
}

inline std::string DataSetAsSql(const DataSet& set, const std::string& table) {
    std::string sql = "CREATE TABLE " + table + " (repex_row INTEGER";
    for (const FieldDef& f : set.Fields())
        sql += ", " + f.Name + " " + SqlType(f);
    sql += ");\n";
    for (int r = 0; r < set.RowCount(); ++r) {
        sql += "INSERT INTO " + table + " VALUES (" + std::to_string(r);
        for (int i = 0; i < static_cast<int>(set.Fields().size()); ++i)
            sql += ", " + SqlLiteral(set.Fields()[i], set.Value(r, i));
        sql += ");\n";
    }
    return sql;
}

} // namespace repex::test
