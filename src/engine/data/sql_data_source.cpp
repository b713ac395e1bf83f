// Which database a data source names, the rule that keeps passwords out of
// connection texts, the values bound to named parameters and their
// numbering for PostgreSQL.
#include "engine/data/sql_data_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/data/field_value_parser.h"
#include "engine/data/sql_cursor.h"
#include "platform/ascii.h"
#include "platform/errors.h"

namespace repex {

namespace {

bool IsPostgres(std::string_view s) {
    return StartsWithIgnoringCase(s, "postgresql:") || StartsWithIgnoringCase(s, "postgres:");
}

// A password written into the connection text would sit in shell histories,
// process lists and templates: libpq's own places (~/.pgpass, the service
// file, PGPASSWORD, a password file) are the ones repex takes.
bool HoldsPassword(std::string_view c) {
    // Lower-casing lets PASSWORD= match as well. This test covers both key=value text and the
    // query part of a URL.
    const std::string lower = ToLowerAscii(c);
    if (lower.find("password=") != std::string::npos) return true;
    const size_t scheme = lower.find("://");
    if (scheme == std::string::npos) return false;
    const size_t start = scheme + 3;
    const size_t at = lower.find('@', start);
    const size_t end = lower.find_first_of("/?", start);
    if (at == std::string::npos || (end != std::string::npos && at > end)) return false;
    return lower.substr(start, at - start).find(':') != std::string::npos;
}

// Bytes from 0x80 up count as name characters, which keeps UTF-8 names whole. The cast is
// required: isalnum is undefined for negative values.
bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

bool ConnectionHoldsPassword(std::string_view connection) {
    return IsPostgres(connection) && HoldsPassword(connection);
}

bool IsPostgresConnection(std::string_view source) {
    return IsPostgres(source);
}

// This is the switch between running a query and loading a file in LoadDataSets, so a new database
// scheme has to be added here as well as in OpenSqlCursor.
bool IsSqlConnection(std::string_view source) {
    return StartsWithIgnoringCase(source, "sqlite:") || IsPostgres(source);
}

std::string SqlSourceName(const SqlQuery& query) {
    return query.Connection;
}

// The first match wins, so callers put overriding values in front. The pointer refers into
// `parameters` and is valid only as long as that list is left unchanged.
const std::string* FindParameter(const QueryParameters& parameters, std::string_view name) {
    for (const auto& [n, value] : parameters)
        if (EqualsIgnoringCase(n, name)) return &value;
    return nullptr;
}

std::unique_ptr<SqlCursor> OpenSqlCursor(const SqlQuery& query) {
    if (query.Text.empty())
        throw InputError(SqlSourceName(query), "the data source has no query (give --query)");
    if (IsPostgres(query.Connection)) {
        // The message names just the scheme, the part before the first colon; the full connection
        // would print the password it complains about.
        if (HoldsPassword(query.Connection))
            throw InputError(SqlSourceName(query).substr(0, query.Connection.find(':')),
                             "the connection holds a password; keep it in ~/.pgpass, the service "
                             "file, PGPASSWORD or a file named by --db-password-file");
        return OpenPostgresCursor(query);
    }
    // Whatever is not PostgreSQL goes to SQLite unchecked, so callers test IsSqlConnection first.
    return OpenSqliteCursor(query);
}

// The values follow the order of the cursor's names, because Run matches them by position. A
// missing one throws before the query runs.
std::vector<SqlValue> ParameterValues(const SqlCursor& cursor, const QueryParameters& parameters) {
    std::vector<SqlValue> values;
    for (const std::string& name : cursor.ParameterNames()) {
        const std::string* value = FindParameter(parameters, name);
        if (!value)
            throw InputError(cursor.Source(),
                             "the query names the parameter :" + name + ", which no --param gives");
        values.emplace_back(*value);
    }
    return values;
}

SqlValue SqlValueOf(const FieldValue& value, FieldType type) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        // to_chars writes the shortest text that reads back as the same double, with a point in
        // any locale. That takes at most 24 characters, so 32 are enough and the error code need
        // not be looked at.
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, *d).ptr);
    }
    if (auto* b = std::get_if<bool>(&value)) return std::string(*b ? "1" : "0");
    if (auto* t = std::get_if<DateTimeValue>(&value)) {
        const CivilTime c = SplitDateTime(*t);
        char date[16], time[24];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", c.Year, c.Month, c.Day);
        if (c.Millisecond)
            std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", c.Hour, c.Minute, c.Second,
                          c.Millisecond);
        else
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", c.Hour, c.Minute, c.Second);
        // Dates, times and date-times share one value type, so the field type picks the part to
        // write. Any other type gets both parts.
        if (type == FieldType::Date) return std::string(date);
        if (type == FieldType::Time) return std::string(time);
        return std::string(date) + " " + time;
    }
    // A value holding none of the types above is bound as NULL.
    return std::nullopt;
}

// The cursor must have been run already, since its fields are not known before that.
std::shared_ptr<DataSet> ReadCursorRows(SqlCursor& cursor) {
    auto set = std::make_shared<DataSet>(cursor.Source(), cursor.Fields());
    while (cursor.Next(*set)) {
    }
    set->ShrinkToFit();
    return set;
}

std::shared_ptr<const DataSet> ReadSqlDataSet(const SqlQuery& query,
                                              const QueryParameters& parameters) {
    std::unique_ptr<SqlCursor> cursor = OpenSqlCursor(query);
    cursor->Run(ParameterValues(*cursor, parameters));
    return ReadCursorRows(*cursor);
}

// Replaces :NAME by $1, $2 and so on, giving a repeated name its first number: "a = :x OR b = :Y
// OR c = :X" becomes "a = $1 OR b = $2 OR c = $1" with the names x and Y. Quoted text and comments
// are copied as they are, so a colon inside them is not taken for a parameter.
NumberedQuery NumberParameters(std::string_view sql) {
    NumberedQuery out;
    size_t i = 0;
    // Copies from the current position up to `end` and moves there. Each branch of the loop has to
    // move `i` forward, or the loop would not finish.
    auto copyUntil = [&](size_t end) {
        out.Text.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') { // a literal or a quoted name, '' and "" doubled
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // A doubled quote stands for one quote inside the literal, so both are skipped
                    // and the literal goes on: 'it''s :x' is a single literal.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                // E'...' literals escape with a backslash.
                if (sql[j] == '\\' && c == '\'' && i > 0 &&
                    (sql[i - 1] == 'E' || sql[i - 1] == 'e'))
                    ++j;
                ++j;
            }
            // An unclosed literal, or a backslash as its last byte, leaves `j` at or past the end,
            // hence the clamp.
            copyUntil(std::min(sql.size(), j + 1));
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t end = sql.find('\n', i);
            copyUntil(end == std::string_view::npos ? sql.size() : end);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            copyUntil(end == std::string_view::npos ? sql.size() : end + 2);
        } else if (c == '$' && (i == 0 || !NameChar(sql[i - 1])) && i + 1 < sql.size() &&
                   !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            // A dollar-quoted literal: $$...$$ or $tag$...$tag$.
            size_t j = i + 1;
            while (j < sql.size() && NameChar(sql[j]))
                ++j;
            if (j < sql.size() && sql[j] == '$') {
                // The tag includes both dollar signs, so $a$ is closed by $a$ and not by $$. An
                // unclosed literal runs to the end of the text.
                const std::string_view tag = sql.substr(i, j - i + 1);
                size_t end = sql.find(tag, j + 1);
                copyUntil(end == std::string_view::npos ? sql.size() : end + tag.size());
            } else {
                // A dollar sign that opens no literal is copied alone, and scanning resumes right
                // after it.
                copyUntil(i + 1);
            }
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // This must be tested before the parameter branch and must take both colons; otherwise
            // x::int would yield a parameter named int.
            copyUntil(i + 2); // a cast
        } else if (c == ':' && i + 1 < sql.size() && NameChar(sql[i + 1]) &&
                   !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            // A digit cannot start a name, so an array slice such as a[1:2] is left as it is.
            size_t j = i + 1;
            while (j < sql.size() && NameChar(sql[j]))
                ++j;
            const std::string name(sql.substr(i + 1, j - i - 1));
            size_t number = 0;
            while (number < out.Names.size() && !EqualsIgnoringCase(out.Names[number], name))
                ++number;
            if (number == out.Names.size()) out.Names.push_back(name);
            const std::string placeholder = "$" + std::to_string(number + 1);
            // Recorded before the placeholder is appended, so the offset is where it starts in
            // Text. The last number is the length of the name with its colon, which
            // OriginalPosition needs to map back.
            out.Placeholders.push_back({out.Text.size(), placeholder.size(), j - i});
            out.Text += placeholder;
            i = j;
        } else {
            out.Text += c;
            ++i;
        }
    }
    return out;
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
bool StartsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

} // namespace

// Maps a 1-based character position in the numbered text to one in the text as written. For
// "a=:id+b", numbered as "a=$1+b", position 6 is the b at byte 5; :id is one byte longer than $1,
// so the b is at byte 6 of the original, position 7.
size_t NumberedQuery::OriginalPosition(std::string_view original, size_t position) const {
    size_t at = 0; // the byte of the character at `position` in Text
    // A position past the last character leaves `at` at the end of Text, so the result is just
    // after the original's last character.
    for (size_t chars = 0; at < Text.size(); ++at)
        if (StartsCharacter(Text[at]) && ++chars == position) break;
    size_t shift = 0; // bytes :NAME has over its placeholder, before `at`
    for (const Placeholder& p : Placeholders) {
        // Placeholders are stored in ascending order, so the first one beyond `at` ends the
        // search.
        if (p.At > at) break;
        if (at < p.At + p.Length) { // inside the placeholder: at its name
            // Both characters of $1 in the example map to position 3, the colon of :id.
            at = p.At;
            break;
        }
        shift += p.NameLength - p.Length;
    }
    const size_t end = std::min(original.size(), at + shift);
    // The shift is worked out in bytes but the answer is in characters, so a two-byte letter
    // before the position counts once.
    size_t chars = 0;
    for (size_t b = 0; b < end; ++b)
        chars += StartsCharacter(original[b]);
    return chars + 1;
}

} // namespace repex
