// CSV data files: a header line of field names, each optionally typed as
// NAME:TYPE (TYPE as the XML form names it, with an optional width and
// subtype: string(10), r8/Money, bin.hex/Graphics; a trailing ! marks a
// required field), then one record per line, quoted as RFC 4180 has it.
// Untyped columns are inferred: whole numbers, then numbers, then booleans,
// else strings. An empty unquoted cell is NULL; "" is an empty string.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "engine/data_set.h"
#include "engine/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// Turns CSV text into a DataSet in several passes, because the type of an untyped column depends
// on all its records. ReadCsvDataSet settles the delimiter, then has CsvParser split the text into
// records of cells, the first of which ParseHeader turns into fields. With all records in memory,
// it rewrites decimal commas, infers the missing types, and puts dates in year-first order. Only
// then does ParseFieldValue convert the cells, so it sees the rewritten text and the final types.
// The Quoted flag travels with each cell up to that last pass, where it tells an empty string from
// a NULL.
struct Cell {
    std::string Text;
    bool Quoted = false;
};

struct Record {
    std::vector<Cell> Cells;
    // The line the record starts on. A quoted cell may hold line breaks, so an error in a later
    // cell can lie further down than the line reported.
    int Line = 0;
};

class CsvParser {
public:
    // The parser keeps a view of the text and a reference to the source name, so both must outlive
    // it. A quote of 0 turns quoting off.
    CsvParser(std::string_view text, const std::string& source, char delimiter, char quote)
        : text_(text), source_(source), delimiter_(delimiter), quote_(quote) {}

    // False at the end of the text.
    bool Next(Record& record) {
        record.Cells.clear();
        // Skips blank lines before a record, so they neither count as records with one empty cell
        // nor end the reading.
        while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n'))
            NewLine();
        if (pos_ >= text_.size()) return false;
        record.Line = line_;
        Cell cell;
        while (true) {
            // A quote opens a quoted cell only as the cell's first character. In 5" pipe it is
            // ordinary text, and after a closing quote the Quoted flag stops a second quoted part
            // from starting.
            if (quote_ && pos_ < text_.size() && text_[pos_] == quote_ && cell.Text.empty() &&
                !cell.Quoted) {
                ReadQuoted(cell);
                continue;
            }
            // The end of the text closes a record just as a line break does, so the last line
            // needs no break. After a trailing delimiter this adds one more empty cell: "a," gives
            // two.
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
                record.Cells.push_back(std::move(cell));
                if (pos_ < text_.size()) NewLine();
                return true;
            }
            char c = text_[pos_++];
            if (c == delimiter_) {
                record.Cells.push_back(std::move(cell));
                cell = {};
            } else if (cell.Quoted) {
                // Blanks between the closing quote and the delimiter are dropped; anything else
                // there means the quoting is broken.
                if (!std::isspace(static_cast<unsigned char>(c)))
                    throw InputError(source_, line_, "text after the closing quote of a field");
            } else {
                cell.Text.push_back(c);
            }
        }
    }

private:
    // Expects pos_ to be at a CR or LF. A CR LF pair is stepped over as one break, so it counts as
    // one line.
    void NewLine() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    void ReadQuoted(Cell& cell) {
        // Kept for the error below: an unclosed quote runs to the end of the text, and the line
        // where it opened is the useful one.
        int startLine = line_;
        cell.Quoted = true;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size())
                throw InputError(source_, startLine, "a quoted field is not closed");
            char c = text_[pos_++];
            if (c == quote_) {
                // A doubled quote stands for one quote character, so "a""b" gives a"b. A single
                // one ends the cell, with pos_ just after it for Next to go on from.
                if (pos_ < text_.size() && text_[pos_] == quote_) {
                    cell.Text.push_back(quote_);
                    ++pos_;
                    continue;
                }
                return;
            }
            if (c == '\n') ++line_;
            cell.Text.push_back(c);
        }
    }

    std::string_view text_;
    const std::string& source_;
    char delimiter_, quote_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Matches name and subtype exactly, case included, and leaves `out` alone when it returns false.
// An unlisted subtype is accepted for bin.hex only, so string/Other is unknown. There is no entry
// for nested, so a column cannot be declared as a nested data set.
bool TypeFromName(std::string_view type, std::string_view subtype, FieldType& out) {
    struct Entry {
        std::string_view Name, Subtype;
        FieldType Type;
    };
    static const Entry table[] = {
        {"string", "FixedChar", FieldType::FixedChar},
        {"string", "", FieldType::String},
        {"string.uni", "", FieldType::WideString},
        {"i1", "", FieldType::Int8},
        {"i2", "", FieldType::Int16},
        {"i4", "", FieldType::Int32},
        {"i8", "", FieldType::Int64},
        {"ui1", "", FieldType::UInt8},
        {"ui2", "", FieldType::UInt16},
        {"ui4", "", FieldType::UInt32},
        {"r4", "", FieldType::Single},
        {"r8", "Money", FieldType::Currency},
        {"r8", "", FieldType::Double},
        {"fixed", "", FieldType::Bcd},
        {"fixedFMT", "", FieldType::FmtBcd},
        {"boolean", "", FieldType::Boolean},
        {"date", "", FieldType::Date},
        {"time", "", FieldType::Time},
        {"dateTime", "", FieldType::DateTime},
        {"SQLdateTime", "", FieldType::SQLDateTime},
        {"bin.hex", "Text", FieldType::Memo},
        {"bin.hex", "Graphics", FieldType::Graphic},
        {"bin.hex", "Binary", FieldType::Blob},
        {"bin.hex", "", FieldType::Blob},
    };
    for (const Entry& e : table)
        if (e.Name == type && e.Subtype == subtype) {
            out = e.Type;
            return true;
        }
    if (type == "bin.hex") { // other blob subtypes (Formatted, Ole ...) are bytes
        out = FieldType::Blob;
        return true;
    }
    return false;
}

std::string TrimCopy(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// "NAME", "NAME:r8", "NAME:string(10)/FixedChar!"
FieldDef ParseHeader(const std::string& cell, bool& typed, int line, const std::string& source) {
    FieldDef def;
    std::string text = TrimCopy(cell);
    // The mark is taken off before the colon is looked for, so it works on an untyped column too:
    // "NAME!" is required and still has its type inferred.
    if (!text.empty() && text.back() == '!') {
        def.Required = true;
        text = TrimCopy(text.substr(0, text.size() - 1));
    }
    size_t colon = text.find(':');
    def.Name = TrimCopy(text.substr(0, colon));
    if (def.Name.empty()) throw InputError(source, line, "a column of the header line has no name");
    typed = colon != std::string::npos;
    // The type is left for InferType, which needs the records.
    if (!typed) return def;
    std::string type = TrimCopy(text.substr(colon + 1));
    std::string subtype;
    // The subtype is split off before the width, because it comes after it: "string(10)/FixedChar"
    // becomes "string(10)" and "FixedChar", then width 10 and "string".
    if (size_t slash = type.find('/'); slash != std::string::npos) {
        subtype = type.substr(slash + 1);
        type.resize(slash);
    }
    if (size_t paren = type.find('('); paren != std::string::npos) {
        size_t close = type.find(')', paren);
        // Without a closing parenthesis `close` is npos and substr stops at the end of the type.
        // The check below then fails on `close`, as it does when text follows the parenthesis.
        // "(10,2)" fails too, because the number ends at the comma.
        std::string_view digits = std::string_view(type).substr(paren + 1, close - paren - 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), def.Width);
        if (close != type.size() - 1 || ec != std::errc() || end != digits.data() + digits.size())
            throw InputError(source, line,
                             "the column " + QuotedExcerpt(def.Name) +
                                 " has a malformed width in " + QuotedExcerpt(cell));
        type.resize(paren);
    }
    if (!TypeFromName(type, subtype, def.Type))
        throw InputError(
            source, line,
            "the column " + QuotedExcerpt(def.Name) + " has the unknown type " +
                QuotedExcerpt(subtype.empty() ? type : type + "/" + subtype, /*maxChars=*/16));
    return def;
}

// Tests the cells that are not NULL. A column with none of them gives false, so a wholly empty
// column passes no test and InferType makes it a string. A quoted empty cell is tested, and as it
// is no number or boolean, it makes its column a string as well.
bool AllCells(const std::vector<Record>& rows, size_t col, bool (*test)(std::string_view)) {
    bool any = false;
    for (const Record& r : rows) {
        if (col >= r.Cells.size() || (r.Cells[col].Text.empty() && !r.Cells[col].Quoted)) continue;
        if (!test(r.Cells[col].Text)) return false;
        any = true;
    }
    return any;
}

// from_chars takes no leading plus sign, so it is removed first. It skips no blanks either, so "
// 5" is not an integer; nor is a number beyond 64 bits.
bool LooksInteger(std::string_view s) {
    int64_t v;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}
bool LooksInt32(std::string_view s) {
    if (!LooksInteger(s)) return false;
    int32_t v;
    if (s[0] == '+') s.remove_prefix(1);
    // LooksInteger has already shown that the text is a whole number to its end, so only the range
    // is left to test: 3000000000 passes there and fails here.
    return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
}
bool LooksReal(std::string_view s) {
    double v;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads words such as "inf" and "nan"; the isfinite test keeps a column
    // holding them from becoming numeric.
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}
bool LooksBoolean(std::string_view s) {
    return EqualsIgnoringCase(s, "true") || EqualsIgnoringCase(s, "false");
}

// The tests run from the narrowest type to the widest, since text that passes LooksInt32 passes
// the next two as well. The cells 1 and 3000000000 give Int64, 1 and 2.5 give Double, and 1 and
// true give String. Quoting plays no part: a quoted 5 is still a number.
void InferType(FieldDef& def, const std::vector<Record>& rows, size_t col) {
    if (AllCells(rows, col, LooksInt32))
        def.Type = FieldType::Int32;
    else if (AllCells(rows, col, LooksInteger))
        def.Type = FieldType::Int64;
    else if (AllCells(rows, col, LooksReal))
        def.Type = FieldType::Double;
    else if (AllCells(rows, col, LooksBoolean))
        def.Type = FieldType::Boolean;
    else
        def.Type = FieldType::String;
    if (def.Type == FieldType::String)
        for (const Record& r : rows)
            if (col < r.Cells.size())
                def.Width = std::max(def.Width, static_cast<int>(r.Cells[col].Text.size()));
}

// The delimiter of a file that names none: of comma, semicolon, tab and
// bar, the one the header line (outside quotes) holds most of; a comma
// when it holds none.
char SniffDelimiter(std::string_view text, char quote) {
    const char candidates[] = {',', ';', '\t', '|'};
    int counts[4] = {};
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips the state twice and so leaves it unchanged. Delimiters and line
        // breaks inside quotes are passed over, so a quoted line break does not end the header.
        if (quote && c == quote) quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        for (int i = 0; i < 4; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

// A number written with a decimal comma ("1.234,5", "-0,25") in the form
// the value parser reads ("1234.5"); other text stays as it is.
std::string DecimalPointForm(std::string_view s) {
    // In "1.234,5" the digits are copied, the point is dropped and the comma becomes a point,
    // which gives "1234.5". In "1,5 kg" the blank makes the function return the whole text as it
    // came, not the part converted so far.
    std::string out;
    bool digits = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            out.push_back(c);
            digits = true;
        } else if (c == '.') {
            continue; // thousands
        } else if (c == ',') {
            out.push_back('.');
        } else if ((c == '-' || c == '+') && i == 0) {
            out.push_back(c);
        } else if ((c == 'e' || c == 'E') && digits) {
            out.push_back(c);
        } else {
            return std::string(s);
        }
    }
    return out;
}

// "28/02/2026 10:00" in day-month order as "2026-02-28 10:00"; text that
// is not a date in that order stays (and fails as a date later).
std::string YearFirstForm(std::string_view s, DateOrder order) {
    size_t i = 0;
    // Reads at most maxDigits digits from `i` on and leaves `i` after them; false when there is no
    // digit.
    auto number = [&](int maxDigits, int& v) {
        size_t start = i;
        v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && int(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        return i > start;
    };
    int a = 0, b = 0, y = 0;
    // A date that is already year-first stops here: in "2026-02-28" the two digits read are 20,
    // and the 2 after them is no separator.
    if (!number(2, a) || i >= s.size()) return std::string(s);
    char sep = s[i];
    if (sep != '/' && sep != '.' && sep != '-') return std::string(s);
    ++i;
    if (!number(2, b) || i >= s.size() || s[i] != sep) return std::string(s);
    ++i;
    size_t yearStart = i;
    // The year must have four digits, so "1/2/26" stays as it is instead of having its century
    // guessed.
    if (!number(4, y) || i - yearStart != 4) return std::string(s);
    int day = order == DateOrder::DMY ? a : b;
    int month = order == DateOrder::DMY ? b : a;
    char buf[40];
    // The numbers are put in order without a range check, so "45/13/2026" in day-month order
    // becomes "2026-13-45" and is left to the value parser. For "3/4/2026" that order gives
    // 2026-04-03, and month-day order 2026-03-04. What follows the year, such as a time, is
    // appended unchanged.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, month, day);
    return buf + std::string(s.substr(i));
}

} // namespace

std::shared_ptr<const DataSet> ReadCsvDataSet(std::string_view bytes, const std::string& source,
                                              const CsvDialect& dialect) {
    // The byte order mark would otherwise stand in front of the first column's name.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string text = TextToUtf8(bytes);
    // Remembered for the error message below and for the finished set, so that a wrong guess can
    // be recognized as one.
    const bool sniffed = dialect.Delimiter == 0;
    const char delimiter = sniffed ? SniffDelimiter(text, dialect.Quote) : dialect.Delimiter;
    CsvParser parser(text, source, delimiter, dialect.Quote);
    Record header;
    if (!parser.Next(header))
        throw InputError(source, 1, "the CSV file is empty (it needs a header line)");
    std::vector<FieldDef> fields;
    std::vector<bool> typed;
    std::unordered_set<std::string> names; // a set: a wide header has thousands
    for (const Cell& c : header.Cells) {
        bool isTyped = false;
        FieldDef def = ParseHeader(c.Text, isTyped, header.Line, source);
        if (!names.insert(def.Name).second)
            throw InputError(source, header.Line,
                             "the column " + QuotedExcerpt(def.Name) + " appears twice");
        fields.push_back(std::move(def));
        typed.push_back(isTyped);
    }
    std::vector<Record> records;
    for (Record r; parser.Next(r);) {
        // This check makes it valid for the passes below to index a record's cells by field number
        // without testing the size.
        if (r.Cells.size() != fields.size())
            throw InputError(source, r.Line,
                             "the record has " + std::to_string(r.Cells.size()) +
                                 " fields, the header " + std::to_string(fields.size()) +
                                 " (fields separated by " + DelimiterName(delimiter) +
                                 (sniffed ? ", as the header line suggests" : "") + ")");
        records.push_back(std::move(r));
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        // A typed column needs work here only if it is numeric and the file uses decimal commas;
        // its cells are then rewritten and its declared type is kept.
        if (typed[i] && !(dialect.DecimalComma && IsNumeric(fields[i].Type))) continue;
        std::vector<std::string> original;
        if (dialect.DecimalComma)
            for (Record& r : records) {
                original.push_back(r.Cells[i].Text);
                r.Cells[i].Text = DecimalPointForm(r.Cells[i].Text);
            }
        if (typed[i]) continue;
        InferType(fields[i], records, i);
        // The rewriting is done on trial, since the type is not known until the numbers are in the
        // form the tests read. If the column turns out not to be numeric, the texts are put back.
        if (dialect.DecimalComma && !IsNumeric(fields[i].Type)) {
            // Not a number column: its text stays as the file has it.
            for (size_t r = 0; r < records.size(); ++r)
                records[r].Cells[i].Text = std::move(original[r]);
            // The width was measured on the rewritten text, so it is taken again: with the cells
            // "1.234" and "abc" the first pass saw "1234" and a width of 4, while the real one is
            // 5.
            InferType(fields[i], records, i);
        }
    }
    if (dialect.Dates != DateOrder::YMD)
        for (size_t i = 0; i < fields.size(); ++i)
            if (IsTemporal(fields[i].Type) && fields[i].Type != FieldType::Time)
                for (Record& r : records)
                    r.Cells[i].Text = YearFirstForm(r.Cells[i].Text, dialect.Dates);
    // Made only now, because the passes above still change the types and widths in `fields`.
    auto set = std::make_shared<DataSet>(source, fields);
    set->CsvDelimiter = delimiter;
    set->CsvDelimiterSniffed = sniffed;
    for (const Record& r : records) {
        DataSet::Row row(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const Cell& c = r.Cells[i];
            // A NULL cell leaves its place in the row as it was created. A quoted empty cell goes
            // on to the value parser, so it also satisfies the check for a required field.
            if (c.Text.empty() && !c.Quoted) {
                if (fields[i].Required)
                    throw InputError(source, r.Line,
                                     "the required field " + QuotedExcerpt(fields[i].Name) +
                                         " has no value");
                continue;
            }
            try {
                row[i] = ParseFieldValue(fields[i], c.Text);
            } catch (const ValueError& e) {
                // A ValueError does not say where the value stood, so the line and the field name
                // are added here.
                throw InputError(source, r.Line,
                                 "field " + QuotedExcerpt(fields[i].Name) + ": " + e.what());
            }
        }
        set->AddRow(std::move(row));
    }
    return set;
}

} // namespace repex
