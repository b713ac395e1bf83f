// Writes a loaded data set as a JSON data file with its fields declared, so
// a test can read the same data as XML, CSV and JSON and compare.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/data_set.h"
#include "engine/data/field_value_parser.h"

namespace repex::test {

// Builds the declaration text for one field. The width counts only when positive and only for the
// three string types; a required field gets a trailing "!". A required String of width 20 becomes
// "string(20)!", a FixedChar of width 3 "string(3)/FixedChar".
inline std::string DeclaredJsonType(const FieldDef& f) {
    std::string width = f.Width > 0 ? "(" + std::to_string(f.Width) + ")" : "";
    std::string type;
    switch (f.Type) {
    case FieldType::String:
        type = "string" + width;
        break;
    case FieldType::FixedChar:
        type = "string" + width + "/FixedChar";
        break;
    case FieldType::WideString:
        type = "string.uni" + width;
        break;
    case FieldType::Currency:
        type = "r8/Money";
        break;
    case FieldType::Memo:
        type = "bin.hex/Text";
        break;
    case FieldType::Graphic:
        type = "bin.hex/Graphics";
        break;
    default:
        type = FieldTypeName(f.Type);
    }
    return f.Required ? type + "!" : type;
}

// SqlLiteral also uses this text and overwrites the character at index 10, the "T" after a
// ten-character date, so a change to the layout here must be matched there.
inline std::string JsonTemporal(FieldType type, DateTimeValue v) {
    CivilTime t = SplitDateTime(v);
    char date[16], time[20];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", t.Hour, t.Minute, t.Second,
                  t.Millisecond);
    // Date and Time fields keep just their own half; other types get both, as in
    // "2026-01-05T09:30:00.000".
    if (type == FieldType::Date) return date;
    if (type == FieldType::Time) return time;
    return std::string(date) + "T" + time;
}

inline std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Adding to i instead of subtracting from the unsigned size keeps inputs shorter than three
    // bytes from wrapping round.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts, a signed char of 0x80 or more would sign-extend and spoil the higher
        // bits.
        unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                     (unsigned char)bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += k[(n >> s) & 63];
    }
    // One or two bytes are left over and padded to four characters: "M" gives "TQ==", "Ma" gives
    // "TWE=". Empty input yields an empty string.
    if (i < bytes.size()) {
        unsigned n = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) n |= (unsigned char)bytes[i + 1] << 8;
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A nested field maps to an object of its own fields, by recursion; one without NestedFields falls
// back to a type text. The ordered object keeps the declaration order.
inline nlohmann::ordered_json JsonFields(const std::vector<FieldDef>& fields) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const FieldDef& f : fields)
        out[f.Name] = f.Type == FieldType::Nested && f.NestedFields
                          ? JsonFields(*f.NestedFields)
                          : nlohmann::ordered_json(DeclaredJsonType(f));
    return out;
}

inline nlohmann::ordered_json JsonRecords(const DataSet& set) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (int r = 0; r < set.RowCount(); ++r) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (int i = 0; i < static_cast<int>(set.Fields().size()); ++i) {
            const FieldDef& f = set.Fields()[i];
            FieldValue v = set.Value(r, i);
            // A null is left out of the record. This has to come before record[f.Name], which
            // would create the key.
            if (std::holds_alternative<std::monostate>(v)) continue;
            nlohmann::ordered_json& out = record[f.Name];
            if (auto* s = std::get_if<std::string>(&v))
                out = f.Type == FieldType::Graphic || f.Type == FieldType::Blob ? Base64(*s) : *s;
            else if (auto* n = std::get_if<int64_t>(&v))
                out = *n;
            else if (auto* d = std::get_if<double>(&v))
                out = *d;
            else if (auto* b = std::get_if<bool>(&v))
                out = *b;
            else if (auto* t = std::get_if<DateTimeValue>(&v))
                out = JsonTemporal(f.Type, *t);
            else if (auto* nested = std::get_if<std::shared_ptr<const DataSet>>(&v))
                out = *nested ? JsonRecords(**nested) : nlohmann::ordered_json::array();
        }
        records.push_back(std::move(record));
    }
    return records;
}

// {"fields": {...}, "records": [...]}, the fields declared as the set has them.
inline std::string DataSetAsJson(const DataSet& set) {
    nlohmann::ordered_json doc;
    doc["fields"] = JsonFields(set.Fields());
    doc["records"] = JsonRecords(set);
    // Indents by one space; dump throws if a string is not valid UTF-8.
    return doc.dump(1);
}

} // namespace repex::test
