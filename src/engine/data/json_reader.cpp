// JSON data files: an array of records (objects), or an object holding the
// records under "records" and declared field types under "fields". A record's
// array of objects is a nested data set (the detail records of that record,
// reached as a nested pipeline "PIPELINE.FIELD"); a single object is a nested
// set of one record. Field types are declared as CSV header lines declare
// them ("r8/Money", "date", "string(10)!") or inferred from the values: whole
// numbers, then numbers, then booleans, else strings.
//
// The file is read twice through nlohmann's SAX parser, which keeps no
// document tree: the first pass learns the fields of every level and checks
// the shape, the second fills columns of exactly that shape. Memory is what
// the values take, as for CSV.
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/data/data_set.h"
#include "engine/data/field_declaration.h"
#include "engine/data/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

using Json = nlohmann::json;

constexpr size_t kProgressStep = 8 << 20;
// Records inside records inside records ...: deeper than this is a mistake
// in the file, and each level is a data set of its own.
constexpr int kMaxNesting = 32;

// A character iterator that says how far the parser has read, so the first
// pass's own findings (a record that is not an object, a value of the wrong
// type) name a line and column as the parser's syntax errors do.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, const char** read) : at_(at), read_(read) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        *read_ = ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator was = *this;
        ++*this;
        return was;
    }
    bool operator==(const CountingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const CountingIterator& o) const { return at_ != o.at_; }

private:
    const char* at_ = nullptr;
    const char** read_ = nullptr;
};

// What the values of one undeclared field have all looked like so far.
struct Shape {
    bool Any = false, Int32 = true, Integer = true, Real = true, Boolean = true;
    bool Records = false, Scalars = false;
    size_t Longest = 0;

    FieldType Type() const {
        if (Records) return FieldType::Nested;
        if (!Any) return FieldType::String;
        if (Int32) return FieldType::Int32;
        if (Integer) return FieldType::Int64;
        if (Real) return FieldType::Double;
        if (Boolean) return FieldType::Boolean;
        return FieldType::String;
    }
};

struct Schema;

struct SchemaField {
    std::string Name;
    Shape Seen;
    std::optional<FieldDef> Declared;
    std::unique_ptr<Schema> Nested;
};

// The fields of one level of records, in the order they first appear.
struct Schema {
    std::vector<SchemaField> Fields;
    size_t Rows = 0; // records at this level, over the whole file
    std::unordered_map<std::string, int> ByName;
    std::unordered_map<std::string, int> ByFoldedName;

    // The field's index, -1 when absent.
    int Find(const std::string& name) const {
        auto it = ByName.find(name);
        return it == ByName.end() ? -1 : it->second;
    }
    // Adds a field; throws ValueError when its name differs from another's
    // only in letter case (reports find fields ignoring case).
    int Add(const std::string& name) {
        const std::string folded = ToLowerAscii(name);
        if (auto it = ByFoldedName.find(folded); it != ByFoldedName.end())
            throw ValueError("the keys " + QuotedExcerpt(Fields[it->second].Name) + " and " +
                             QuotedExcerpt(name) +
                             " differ only in letter case (a report names fields ignoring case)");
        const int index = static_cast<int>(Fields.size());
        Fields.push_back({name, {}, std::nullopt, nullptr});
        ByName.emplace(name, index);
        ByFoldedName.emplace(folded, index);
        return index;
    }
    Schema& NestedOf(int field) {
        auto& nested = Fields[field].Nested;
        if (!nested) nested = std::make_unique<Schema>();
        return *nested;
    }

    // The fields as a data set has them, worked out once the first pass is
    // done and then kept, since every record's nested set takes a copy.
    const std::shared_ptr<const std::vector<FieldDef>>& FinalDefs() {
        if (!final_) final_ = std::make_shared<const std::vector<FieldDef>>(Defs());
        return final_;
    }

private:
    std::vector<FieldDef> Defs() {
        std::vector<FieldDef> defs;
        defs.reserve(Fields.size());
        for (SchemaField& f : Fields) {
            FieldDef def;
            if (f.Declared) {
                def = *f.Declared;
            } else {
                def.Name = f.Name;
                def.Type = f.Seen.Type();
                if (def.Type == FieldType::String) def.Width = static_cast<int>(f.Seen.Longest);
            }
            if (def.Type == FieldType::Nested)
                def.NestedFields = f.Nested ? f.Nested->FinalDefs()
                                            : std::make_shared<const std::vector<FieldDef>>();
            defs.push_back(std::move(def));
        }
        return defs;
    }

    std::shared_ptr<const std::vector<FieldDef>> final_;
};

// One level of the document the parser is inside.
enum class LevelKind { Top, Records, Record, Fields, Skipped };
struct Level {
    explicit Level(LevelKind kind, Schema* of = nullptr) : Kind(kind), Of(of) {}
    LevelKind Kind;
    Schema* Of;
    // Records: an object standing for a nested set of one record.
    bool Single = false;
    // Record: the current key's field, and which fields it has given.
    int Field = -1;
    std::vector<bool> Given;
    // Records and Record (second pass): the set being filled.
    std::shared_ptr<DataSet> Set;
    // Records: the index of the next record; Top: the current key.
    int Count = 0;
    std::string Key;
};

// A scalar value as the parser gives it: its text as a data file would
// write it, and what it is.
enum class ScalarKind { Null, Boolean, Integer, Real, Text };
struct Scalar {
    ScalarKind Kind;
    std::string_view Text;
    bool FitsInt32 = false;
};

// Both passes walk the document with one handler; `fill` says which.
class JsonWalker {
public:
    JsonWalker(std::string_view bytes, const std::string& source, Schema& root, bool fill,
               ReadProgress progress)
        : bytes_(bytes), source_(source), root_(root), fill_(fill), progress_(std::move(progress)),
          read_(bytes.data()) {}

    void Walk() {
        CountingIterator first(bytes_.data(), &read_), last(bytes_.data() + bytes_.size(), &read_);
        Json::sax_parse(first, last, this);
        if (!fill_ && !sawRecords_)
            throw InputError(source_, "the JSON data file has no \"records\" array");
    }
    std::shared_ptr<DataSet> Result() const { return result_; }

    // The SAX interface.
    bool null() { return Value({ScalarKind::Null, "", false}); }
    bool boolean(bool v) { return Value({ScalarKind::Boolean, v ? "true" : "false", false}); }
    bool number_integer(Json::number_integer_t v) { return Integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) {
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            Fail("the number " + std::to_string(v) +
                 " is too large for a whole number (at most 9223372036854775807)");
        return Integer(static_cast<int64_t>(v));
    }
    bool number_float(Json::number_float_t v, const std::string& text) {
        if (text.find_first_of(".eE") == std::string::npos)
            Fail("the number " + QuotedExcerpt(text) +
                 " is too large for a whole number (at most 9223372036854775807)");
        if (!std::isfinite(v)) Fail("the number " + QuotedExcerpt(text) + " is too large");
        return Value({ScalarKind::Real, text, false});
    }
    bool string(std::string& v) { return Value({ScalarKind::Text, v, false}); }
    bool binary(Json::binary_t&) { return true; } // not in JSON text
    bool start_object(std::size_t);
    bool key(std::string& k);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        const size_t at = std::min(position > 0 ? position - 1 : 0, bytes_.size());
        if (e.id == 406) FailAt(at, "the number " + QuotedExcerpt(token) + " is too large");
        // "[json.exception.parse_error.101] parse error at line 1, column 5:
        // syntax error ..." : keep the problem, with our own place.
        std::string what = e.what();
        if (size_t colon = what.find(": "); colon != std::string::npos)
            what.erase(0, colon + 2);
        else if (size_t bracket = what.find("] "); bracket != std::string::npos)
            what.erase(0, bracket + 2);
        FailAt(at, what);
    }

private:
    bool Integer(int64_t v) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        integerText_.assign(digits, end);
        return Value(
            {ScalarKind::Integer, integerText_,
             v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()});
    }
    bool Value(const Scalar& value);
    void SeeValue(SchemaField& field, const Scalar& value);
    void FillValue(Level& record, const Scalar& value);
    Schema& RecordsOfField(Level& record);
    void BeginRecords(Schema& of, bool single);
    void BeginRecord();
    void EndRecord();
    // The field's index in `of`, added when new (a name differing from
    // another's only in letter case fails).
    int FieldOf(Schema& of, const std::string& name);
    void Declare(Schema& of, const std::string& name, const std::string& type);
    Level& Top() { return levels_.back(); }

    // Where the parser is, as a JSON path ($[3].LINES[0].QTY).
    std::string Path() const {
        std::string path = "$";
        for (const Level& l : levels_) {
            if (l.Kind == LevelKind::Records && !l.Single && l.Count > 0)
                path += "[" + std::to_string(l.Count - 1) + "]";
            if (l.Kind == LevelKind::Top && !l.Key.empty()) path += "." + l.Key;
            if (l.Kind == LevelKind::Record && l.Field >= 0)
                path += "." + l.Of->Fields[l.Field].Name;
        }
        return path;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        FailAt(static_cast<size_t>(read_ - bytes_.data()), what);
    }
    [[noreturn]] void FailAt(size_t offset, const std::string& what) const {
        int line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < offset && i < bytes_.size(); ++i)
            if (bytes_[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        const size_t column = offset - lineStart + 1;
        throw InputError(source_, line,
                         "column " + std::to_string(column) + ": " + what + " (at " + Path() + ")");
    }

    std::string_view bytes_;
    const std::string& source_;
    Schema& root_;
    bool fill_;
    ReadProgress progress_;
    const char* read_;
    size_t reported_ = 0;
    std::vector<Level> levels_;
    std::shared_ptr<DataSet> result_;
    bool sawRecords_ = false;
    std::string integerText_;
    // The "fields" object: the schema each of its levels declares into.
    std::vector<Schema*> declaring_;
    std::string declaringKey_;
};

// The nested records a record's field is starting: checked against what the
// field held before (first pass) or was declared as (second pass).
Schema& JsonWalker::RecordsOfField(Level& record) {
    SchemaField& field = record.Of->Fields[record.Field];
    if (!fill_) {
        if (field.Seen.Scalars)
            Fail("the field holds a value in one record and records in another");
        field.Seen.Records = true;
    } else if (record.Set->Fields()[record.Field].Type != FieldType::Nested) {
        Fail("the field " + QuotedExcerpt(field.Name) + " is declared as " +
             FieldTypeName(record.Set->Fields()[record.Field].Type) + " but holds records");
    }
    return record.Of->NestedOf(record.Field);
}

void JsonWalker::BeginRecords(Schema& of, bool single) {
    if (static_cast<int>(levels_.size()) > 2 * kMaxNesting + 2)
        Fail("records nest more than " + std::to_string(kMaxNesting) + " levels deep");
    Level level(LevelKind::Records, &of);
    level.Single = single;
    if (fill_) {
        level.Set = std::make_shared<DataSet>(source_, *of.FinalDefs());
        if (&of == &root_) level.Set->Reserve(of.Rows);
    }
    levels_.push_back(std::move(level));
}

void JsonWalker::BeginRecord() {
    Level& records = Top();
    ++records.Count;
    if (!fill_) ++records.Of->Rows;
    Level record(LevelKind::Record, records.Of);
    record.Given.assign(records.Of->Fields.size(), false);
    record.Set = records.Set;
    levels_.push_back(std::move(record));
}

void JsonWalker::EndRecord() {
    Level& record = Top();
    if (fill_) {
        for (size_t i = 0; i < record.Given.size(); ++i) {
            if (record.Given[i]) continue;
            const FieldDef& def = record.Set->Fields()[i];
            if (def.Required) {
                record.Field = static_cast<int>(i);
                Fail("the required field " + QuotedExcerpt(def.Name) + " has no value");
            }
            record.Set->ColumnToFill(static_cast<int>(i)).AppendNull();
        }
        record.Set->EndRow();
    }
    levels_.pop_back();
    if (progress_ && levels_.size() <= 2) {
        const size_t offset = static_cast<size_t>(read_ - bytes_.data());
        if (offset >= reported_ + kProgressStep) {
            progress_(offset);
            reported_ = offset;
        }
    }
}

bool JsonWalker::start_object(std::size_t) {
    if (levels_.empty()) {
        levels_.emplace_back(LevelKind::Top);
        return true;
    }
    Level& at = Top();
    switch (at.Kind) {
    case LevelKind::Top:
        if (at.Key == "fields") {
            levels_.emplace_back(LevelKind::Fields);
            declaring_.assign(1, &root_);
            return true;
        }
        Fail("the \"records\" of a JSON data file are an array of objects");
    case LevelKind::Records:
        BeginRecord();
        return true;
    case LevelKind::Record: {
        Schema& nested = RecordsOfField(at);
        BeginRecords(nested, /*single=*/true);
        BeginRecord();
        return true;
    }
    case LevelKind::Fields: {
        Schema& of = *declaring_.back();
        const int index = FieldOf(of, declaringKey_);
        FieldDef def;
        def.Name = declaringKey_;
        def.Type = FieldType::Nested;
        of.Fields[index].Declared = def;
        declaring_.push_back(&of.NestedOf(index));
        levels_.emplace_back(LevelKind::Fields);
        return true;
    }
    case LevelKind::Skipped:
        break;
    }
    levels_.emplace_back(LevelKind::Skipped);
    return true;
}

bool JsonWalker::key(std::string& k) {
    Level& at = Top();
    if (at.Kind == LevelKind::Top) {
        if (k != "records" && k != "fields") {
            at.Key.clear();
            Fail("the key " + QuotedExcerpt(k) +
                 " is not one of a JSON data file's (\"records\", \"fields\")");
        }
        at.Key = k;
    } else if (at.Kind == LevelKind::Fields) {
        declaringKey_ = k;
    } else if (at.Kind == LevelKind::Record) {
        if (fill_ && at.Of->Find(k) < 0) Fail("internal error: a field the first pass did not see");
        const int index = FieldOf(*at.Of, k);
        if (static_cast<size_t>(index) >= at.Given.size()) at.Given.resize(index + 1, false);
        at.Field = index;
        if (at.Given[index]) Fail("the key " + QuotedExcerpt(k) + " appears twice in one record");
        at.Given[index] = true;
    }
    return true;
}

bool JsonWalker::end_object() {
    Level& at = Top();
    switch (at.Kind) {
    case LevelKind::Record: {
        EndRecord();
        if (Top().Single) return end_array();
        return true;
    }
    case LevelKind::Fields:
        declaring_.pop_back();
        break;
    default:
        break;
    }
    levels_.pop_back();
    return true;
}

bool JsonWalker::start_array(std::size_t) {
    if (levels_.empty()) {
        // The whole file is the records.
        levels_.emplace_back(LevelKind::Top);
        Top().Key = "";
        sawRecords_ = true;
        BeginRecords(root_, false);
        return true;
    }
    Level& at = Top();
    switch (at.Kind) {
    case LevelKind::Top:
        if (at.Key == "records") {
            sawRecords_ = true;
            at.Key.clear(); // the path is $[n], as for a bare array
            BeginRecords(root_, false);
            return true;
        }
        Fail("the \"fields\" of a JSON data file are an object of field names and types");
    case LevelKind::Records:
        Fail("a record is an object, not an array");
    case LevelKind::Record: {
        Schema& nested = RecordsOfField(at);
        BeginRecords(nested, false);
        return true;
    }
    case LevelKind::Fields:
        Fail("a declared type is a text such as \"r8\" or \"date\", or an object for records");
    case LevelKind::Skipped:
        break;
    }
    levels_.emplace_back(LevelKind::Skipped);
    return true;
}

bool JsonWalker::end_array() {
    Level done = std::move(Top());
    levels_.pop_back();
    if (done.Kind != LevelKind::Records) return true;
    if (levels_.size() == 1) { // the top records
        result_ = done.Set;
        return true;
    }
    Level& record = Top();
    if (fill_) {
        done.Set->ShrinkToFit();
        record.Set->ColumnToFill(record.Field).AppendNested(std::move(done.Set));
    }
    return true;
}

int JsonWalker::FieldOf(Schema& of, const std::string& name) {
    const int index = of.Find(name);
    if (index >= 0) return index;
    try {
        return of.Add(name);
    } catch (const ValueError& e) {
        Fail(e.what());
    }
}

void JsonWalker::Declare(Schema& of, const std::string& name, const std::string& type) {
    const int index = FieldOf(of, name);
    FieldDef def;
    def.Name = name;
    std::string_view t = type;
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (!t.empty() && t.back() == '!') {
        def.Required = true;
        t.remove_suffix(1);
    }
    const FieldTypeCheck check = ParseFieldType(t, def);
    if (check.Problem == FieldTypeProblem::MalformedWidth)
        Fail("the field " + QuotedExcerpt(name) + " has a malformed width in " +
             QuotedExcerpt(type));
    if (check.Problem == FieldTypeProblem::UnknownType)
        Fail("the field " + QuotedExcerpt(name) + " has the unknown type " +
             QuotedExcerpt(check.TypeName, /*maxChars=*/16));
    if (def.Type == FieldType::Nested)
        Fail("the field " + QuotedExcerpt(name) +
             " declares records with an object of their fields, not \"nested\"");
    of.Fields[index].Declared = def;
}

bool JsonWalker::Value(const Scalar& value) {
    if (levels_.empty()) Fail("a JSON data file holds an array of records");
    Level& at = Top();
    switch (at.Kind) {
    case LevelKind::Top:
        Fail(at.Key == "records" ? "the \"records\" of a JSON data file are an array of objects"
                                 : "the \"fields\" of a JSON data file are an object of field "
                                   "names and types");
    case LevelKind::Records:
        Fail("a record is an object, not a value");
    case LevelKind::Fields:
        if (value.Kind != ScalarKind::Text)
            Fail("a declared type is a text such as \"r8\" or \"date\", or an object for records");
        if (!fill_) Declare(*declaring_.back(), declaringKey_, std::string(value.Text));
        return true;
    case LevelKind::Record:
        if (fill_)
            FillValue(at, value);
        else
            SeeValue(at.Of->Fields[at.Field], value);
        return true;
    case LevelKind::Skipped:
        break;
    }
    return true;
}

void JsonWalker::SeeValue(SchemaField& field, const Scalar& value) {
    if (value.Kind == ScalarKind::Null) return;
    Shape& s = field.Seen;
    if (s.Records) Fail("the field holds records in one record and a value in another");
    s.Scalars = true;
    s.Any = true;
    s.Longest = std::max(s.Longest, value.Text.size());
    if (value.Kind != ScalarKind::Integer) s.Integer = s.Int32 = false;
    if (!value.FitsInt32) s.Int32 = false;
    if (value.Kind != ScalarKind::Integer && value.Kind != ScalarKind::Real) s.Real = false;
    if (value.Kind != ScalarKind::Boolean) s.Boolean = false;
}

void JsonWalker::FillValue(Level& record, const Scalar& value) {
    const FieldDef& def = record.Set->Fields()[record.Field];
    DataColumn& column = record.Set->ColumnToFill(record.Field);
    if (def.Type == FieldType::Nested) {
        if (value.Kind != ScalarKind::Null)
            Fail("the field " + QuotedExcerpt(def.Name) + " holds records, not a value");
        column.AppendNull();
        return;
    }
    if (value.Kind == ScalarKind::Null) {
        if (def.Required) Fail("the required field " + QuotedExcerpt(def.Name) + " has no value");
        column.AppendNull();
        return;
    }
    // A JSON text is Unicode already: memo texts are not base64 as in a
    // data packet.
    if (def.Type == FieldType::Memo && value.Kind == ScalarKind::Text) {
        column.AppendText(value.Text);
        return;
    }
    try {
        AppendFieldValue(def, value.Text, column);
    } catch (const ValueError& e) {
        Fail("field " + QuotedExcerpt(def.Name) + ": " + e.what());
    }
}

} // namespace

std::shared_ptr<const DataSet> ReadJsonDataSet(std::string_view bytes, const std::string& source,
                                               const ReadProgress& progress) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    Schema schema;
    JsonWalker(bytes, source, schema, /*fill=*/false, progress).Walk();
    JsonWalker fill(bytes, source, schema, /*fill=*/true, progress);
    fill.Walk();
    if (progress) progress(bytes.size());
    auto set = fill.Result();
    if (!set) set = std::make_shared<DataSet>(source, *schema.FinalDefs());
    set->ShrinkToFit();
    return set;
}

} // namespace repex
