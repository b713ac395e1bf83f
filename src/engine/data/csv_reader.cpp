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

#include "engine/data/data_set.h"
#include "engine/data/field_declaration.h"
#include "engine/data/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// How often a reader says how far it has read.
constexpr size_t kProgressStep = 8 << 20;

// One cell of a record: its text as a view of the file (or of `Own` when
// doubled quotes had to be undone), and whether it was quoted.
struct Cell {
    std::string_view Text;
    bool Quoted = false;
    bool Owned = false;
    std::string Own;
};

struct Record {
    std::vector<Cell> Cells;
    int Line = 0;
};

// Splits the text into records and cells without copying a cell's text
// unless its quotes must be undone; each pass over the file runs one.
class CsvParser {
public:
    CsvParser(std::string_view text, const std::string& source, char delimiter, char quote)
        : text_(text), source_(source), delimiter_(delimiter), quote_(quote) {}

    // False at the end of the text.
    bool Next(Record& record) {
        record.Cells.clear();
        while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n'))
            NewLine();
        if (pos_ >= text_.size()) return false;
        record.Line = line_;
        while (true) {
            Cell& cell = record.Cells.emplace_back();
            if (quote_ && pos_ < text_.size() && text_[pos_] == quote_) {
                ReadQuoted(cell);
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r' &&
                       text_[pos_] != delimiter_) {
                    if (!std::isspace(static_cast<unsigned char>(text_[pos_])))
                        throw InputError(source_, line_, "text after the closing quote of a field");
                    ++pos_;
                }
            } else {
                size_t start = pos_;
                while (pos_ < text_.size() && text_[pos_] != delimiter_ && text_[pos_] != '\n' &&
                       text_[pos_] != '\r')
                    ++pos_;
                cell.Text = text_.substr(start, pos_ - start);
            }
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
                if (pos_ < text_.size()) NewLine();
                break;
            }
            ++pos_; // the delimiter
        }
        for (Cell& c : record.Cells)
            if (c.Owned) c.Text = c.Own;
        return true;
    }

    // How far the parser has read.
    size_t Position() const { return pos_; }

private:
    void NewLine() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    void ReadQuoted(Cell& cell) {
        int startLine = line_;
        cell.Quoted = true;
        ++pos_;
        while (true) {
            size_t close = text_.find(quote_, pos_);
            if (close == std::string_view::npos)
                throw InputError(source_, startLine, "a quoted field is not closed");
            std::string_view part = text_.substr(pos_, close - pos_);
            line_ += static_cast<int>(std::count(part.begin(), part.end(), '\n'));
            pos_ = close + 1;
            bool doubled = pos_ < text_.size() && text_[pos_] == quote_;
            if (!doubled && !cell.Owned) {
                cell.Text = part;
                return;
            }
            cell.Owned = true;
            cell.Own.append(part);
            if (!doubled) return;
            cell.Own.push_back(quote_);
            ++pos_;
        }
    }

    std::string_view text_;
    const std::string& source_;
    char delimiter_, quote_;
    size_t pos_ = 0;
    int line_ = 1;
};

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
    if (!text.empty() && text.back() == '!') {
        def.Required = true;
        text = TrimCopy(text.substr(0, text.size() - 1));
    }
    size_t colon = text.find(':');
    def.Name = TrimCopy(text.substr(0, colon));
    if (def.Name.empty()) throw InputError(source, line, "a column of the header line has no name");
    typed = colon != std::string::npos;
    if (!typed) return def;
    const std::string type = TrimCopy(text.substr(colon + 1));
    const FieldTypeCheck check = ParseFieldType(type, def);
    if (check.Problem == FieldTypeProblem::MalformedWidth)
        throw InputError(source, line,
                         "the column " + QuotedExcerpt(def.Name) + " has a malformed width in " +
                             QuotedExcerpt(cell));
    if (check.Problem == FieldTypeProblem::UnknownType)
        throw InputError(source, line,
                         "the column " + QuotedExcerpt(def.Name) + " has the unknown type " +
                             QuotedExcerpt(check.TypeName, /*maxChars=*/16));
    return def;
}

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
    return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
}
bool LooksReal(std::string_view s) {
    double v;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}
bool LooksBoolean(std::string_view s) {
    return EqualsIgnoringCase(s, "true") || EqualsIgnoringCase(s, "false");
}

// What the cells of an untyped column have all looked like so far: whole
// numbers, then numbers, then booleans, else strings; empty unquoted cells
// do not count.
struct Inference {
    bool Any = false, Int32 = true, Integer = true, Real = true, Boolean = true;

    void See(std::string_view s) {
        Any = true;
        if (Int32 && !LooksInt32(s)) Int32 = false;
        if (Integer && !LooksInteger(s)) Integer = Int32 = false;
        if (Real && !LooksReal(s)) Real = false;
        if (Boolean && !LooksBoolean(s)) Boolean = false;
    }
    FieldType Type() const {
        if (!Any) return FieldType::String;
        if (Int32) return FieldType::Int32;
        if (Integer) return FieldType::Int64;
        if (Real) return FieldType::Double;
        if (Boolean) return FieldType::Boolean;
        return FieldType::String;
    }
};

// The delimiter of a file that names none: of comma, semicolon, tab and
// bar, the one the header line (outside quotes) holds most of; a comma
// when it holds none.
char SniffDelimiter(std::string_view text, char quote) {
    const char candidates[] = {',', ';', '\t', '|'};
    int counts[4] = {};
    bool quoted = false;
    for (char c : text) {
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
// the value parser reads ("1234.5"), in `out`; other text stays as it is.
std::string_view DecimalPointForm(std::string_view s, std::string& out) {
    out.clear();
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
            return s;
        }
    }
    return out;
}

// "28/02/2026 10:00" in day-month order as "2026-02-28 10:00"; text that
// is not a date in that order stays (and fails as a date later).
std::string YearFirstForm(std::string_view s, DateOrder order) {
    size_t i = 0;
    auto number = [&](int maxDigits, int& v) {
        size_t start = i;
        v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && int(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        return i > start;
    };
    int a = 0, b = 0, y = 0;
    if (!number(2, a) || i >= s.size()) return std::string(s);
    char sep = s[i];
    if (sep != '/' && sep != '.' && sep != '-') return std::string(s);
    ++i;
    if (!number(2, b) || i >= s.size() || s[i] != sep) return std::string(s);
    ++i;
    size_t yearStart = i;
    if (!number(4, y) || i - yearStart != 4) return std::string(s);
    int day = order == DateOrder::DMY ? a : b;
    int month = order == DateOrder::DMY ? b : a;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, month, day);
    return buf + std::string(s.substr(i));
}

// One CSV file read into a data set in named steps: the text decoded, the
// header read, a first pass that checks the records' shape, infers the
// untyped columns' types and counts rows and text bytes, the columns' types
// settled, and a second pass that fills columns of exactly the right size.
class CsvDataSetReader {
public:
    CsvDataSetReader(std::string_view bytes, const std::string& source, const CsvDialect& dialect,
                     const ReadProgress& progress)
        : bytes_(bytes), source_(source), dialect_(dialect), progress_(progress) {}

    std::shared_ptr<const DataSet> Read() {
        Decode();
        CsvParser parser = ReadHeader();
        const CsvParser afterHeader = parser;
        Survey(parser);
        SettleTypes();
        return Fill(afterHeader);
    }

private:
    // UTF-8 (and ASCII) files are read where they are; others are decoded
    // from the ANSI code page first.
    void Decode() {
        if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
        text_ = bytes_;
        if (!IsValidUtf8(bytes_, progress_)) {
            decoded_ = TextToUtf8(bytes_);
            text_ = decoded_;
            if (progress_) progress_(bytes_.size());
        }
        sniffed_ = dialect_.Delimiter == 0;
        delimiter_ = sniffed_ ? SniffDelimiter(text_, dialect_.Quote) : dialect_.Delimiter;
    }

    // Offsets in the text are offsets in the file (less its byte-order
    // mark) unless it was decoded, which reported it whole.
    void ReadUpTo(size_t offset) {
        if (!progress_ || !decoded_.empty() || offset < reported_ + kProgressStep) return;
        progress_(offset);
        reported_ = offset;
    }

    CsvParser ReadHeader() {
        CsvParser parser(text_, source_, delimiter_, dialect_.Quote);
        Record header;
        if (!parser.Next(header))
            throw InputError(source_, 1, "the CSV file is empty (it needs a header line)");
        std::unordered_set<std::string> names; // a set: a wide header has thousands
        for (const Cell& c : header.Cells) {
            bool isTyped = false;
            FieldDef def = ParseHeader(std::string(c.Text), isTyped, header.Line, source_);
            if (!names.insert(def.Name).second)
                throw InputError(source_, header.Line,
                                 "the column " + QuotedExcerpt(def.Name) + " appears twice");
            fields_.push_back(std::move(def));
            typed_.push_back(isTyped);
        }
        const size_t n = fields_.size();
        inferred_.resize(n);
        inferredAsWritten_.resize(n);
        longest_.resize(n);
        textBytes_.resize(n);
        return parser;
    }

    // The first pass.
    void Survey(CsvParser& parser) {
        const size_t n = fields_.size();
        for (Record r; parser.Next(r); ++rows_) {
            ReadUpTo(parser.Position());
            if (r.Cells.size() != n)
                throw InputError(source_, r.Line,
                                 "the record has " + std::to_string(r.Cells.size()) +
                                     " fields, the header " + std::to_string(n) +
                                     " (fields separated by " + DelimiterName(delimiter_) +
                                     (sniffed_ ? ", as the header line suggests" : "") + ")");
            for (size_t i = 0; i < n; ++i)
                SurveyCell(i, r.Cells[i]);
        }
    }

    void SurveyCell(size_t i, const Cell& c) {
        textBytes_[i] += c.Text.size();
        if (typed_[i]) return;
        longest_[i] = std::max(longest_[i], c.Text.size());
        if (dialect_.DecimalComma) {
            // A cell that is empty in the point form ("." alone) counts as empty.
            std::string_view number = DecimalPointForm(c.Text, buffer_);
            if (!number.empty() || c.Quoted) inferred_[i].See(number);
            if (!c.Text.empty() || c.Quoted) inferredAsWritten_[i].See(c.Text);
        } else if (!c.Text.empty() || c.Quoted) {
            inferred_[i].See(c.Text);
        }
    }

    // A column's numbers are read with a decimal comma when it is a number
    // column; any other column keeps its text as the file has it.
    void SettleTypes() {
        const size_t n = fields_.size();
        decimalComma_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            FieldDef& f = fields_[i];
            if (!typed_[i]) {
                f.Type = inferred_[i].Type();
                if (dialect_.DecimalComma && !IsNumeric(f.Type))
                    f.Type = inferredAsWritten_[i].Type();
                if (f.Type == FieldType::String)
                    f.Width = std::max(f.Width, static_cast<int>(longest_[i]));
            }
            decimalComma_[i] = dialect_.DecimalComma && IsNumeric(f.Type) &&
                               (typed_[i] || IsNumeric(inferred_[i].Type()));
        }
    }

    // The second pass.
    std::shared_ptr<const DataSet> Fill(CsvParser parser) {
        auto set = std::make_shared<DataSet>(source_, fields_);
        set->CsvDelimiter = delimiter_;
        set->CsvDelimiterSniffed = sniffed_;
        for (size_t i = 0; i < fields_.size(); ++i) {
            const FieldType t = fields_[i].Type;
            const bool text =
                t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString;
            set->ColumnToFill(static_cast<int>(i)).Reserve(rows_, text ? textBytes_[i] : 0);
        }
        reported_ = 0;
        for (Record r; parser.Next(r);) {
            ReadUpTo(parser.Position());
            for (size_t i = 0; i < fields_.size(); ++i)
                FillCell(i, r, set->ColumnToFill(static_cast<int>(i)));
            set->EndRow();
        }
        set->ShrinkToFit();
        return set;
    }

    void FillCell(size_t i, const Record& r, DataColumn& column) {
        const Cell& c = r.Cells[i];
        const FieldDef& f = fields_[i];
        std::string_view value = c.Text;
        if (decimalComma_[i]) value = DecimalPointForm(value, buffer_);
        if (dialect_.Dates != DateOrder::YMD && IsTemporal(f.Type) && f.Type != FieldType::Time) {
            yearFirst_ = YearFirstForm(value, dialect_.Dates);
            value = yearFirst_;
        }
        if (value.empty() && !c.Quoted) {
            if (f.Required)
                throw InputError(source_, r.Line,
                                 "the required field " + QuotedExcerpt(f.Name) + " has no value");
            column.AppendNull();
            return;
        }
        try {
            AppendFieldValue(f, value, column);
        } catch (const ValueError& e) {
            throw InputError(source_, r.Line, "field " + QuotedExcerpt(f.Name) + ": " + e.what());
        }
    }

    std::string_view bytes_;
    const std::string& source_;
    const CsvDialect& dialect_;
    const ReadProgress& progress_;
    std::string decoded_;
    std::string_view text_;
    size_t reported_ = 0;
    bool sniffed_ = false;
    char delimiter_ = ',';
    std::vector<FieldDef> fields_;
    std::vector<bool> typed_, decimalComma_;
    std::vector<Inference> inferred_, inferredAsWritten_;
    std::vector<size_t> longest_, textBytes_;
    size_t rows_ = 0;
    std::string buffer_, yearFirst_; // scratch of DecimalPointForm and YearFirstForm
};

} // namespace

std::shared_ptr<const DataSet> ReadCsvDataSet(std::string_view bytes, const std::string& source,
                                              const CsvDialect& dialect,
                                              const ReadProgress& progress) {
    return CsvDataSetReader(bytes, source, dialect, progress).Read();
}

} // namespace repex
