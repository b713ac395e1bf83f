/*
 * Keeps a table as one column per field, gives the rules for classifying and ordering its values,
 * and loads it from a file by handing the bytes to the reader that fits their first characters.
 * Rows keep the number they were added under: a column's index is that number minus firstRow_, and
 * rowCount_ is one past the last number, not how many rows are held. A row is complete once every
 * column has taken one value and rowCount_ has gone up.
 */
#include "engine/data/data_set.h"

#include <algorithm>
#include <cctype>

#include "engine/data/mapped_data_file.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {

TppDataType DataTypeOf(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
        return TppDataType::dtString;
    case FieldType::FixedChar:
        return TppDataType::dtChar;
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::UInt8:
    case FieldType::UInt16:
        return TppDataType::dtInteger;
    case FieldType::Int32:
    case FieldType::UInt32:
        return TppDataType::dtLongint;
    case FieldType::Int64:
        return TppDataType::dtLargeInt;
    case FieldType::Single:
        return TppDataType::dtSingle;
    case FieldType::Double:
        return TppDataType::dtDouble;
    case FieldType::Currency:
    case FieldType::Bcd:
        return TppDataType::dtCurrency;
    case FieldType::FmtBcd:
        return TppDataType::dtExtended;
    case FieldType::Boolean:
        return TppDataType::dtBoolean;
    case FieldType::Date:
        return TppDataType::dtDate;
    case FieldType::Time:
        return TppDataType::dtTime;
    case FieldType::DateTime:
    case FieldType::SQLDateTime:
        return TppDataType::dtDateTime;
    case FieldType::Memo:
        return TppDataType::dtMemo;
    case FieldType::Graphic:
        return TppDataType::dtGraphic;
    case FieldType::Blob:
    case FieldType::Nested:
        return TppDataType::dtBLOB;
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return TppDataType::dtNotKnown;
}

// These three tests compare positions in FieldType, so they depend on its order: a type inserted
// inside a range joins it. Int8 to UInt32 takes in Int64 as well.
bool IsIntegral(FieldType t) {
    return t >= FieldType::Int8 && t <= FieldType::UInt32;
}
bool IsNumeric(FieldType t) {
    // Boolean stands just after FmtBcd and is therefore not numeric here, though NumberOf does
    // turn a boolean into 0 or 1.
    return t >= FieldType::Int8 && t <= FieldType::FmtBcd;
}
bool IsTemporal(FieldType t) {
    return t >= FieldType::Date && t <= FieldType::SQLDateTime;
}

std::string FieldTypeName(FieldType type) {
    // Indexed by the enumerator's value, so the entries must follow FieldType's order one for one.
    // Names repeat, as "r8" does for Double and Currency, so a name doesn't lead back to one type.
    static const char* const names[] = {
        "string",   "string",      "string.uni", "i1",      "i2",      "i4",
        "i8",       "ui1",         "ui2",        "ui4",     "r4",      "r8",
        "r8",       "fixed",       "fixedFMT",   "boolean", "date",    "time",
        "dateTime", "SQLdateTime", "bin.hex",    "bin.hex", "bin.hex", "nested"};
    return names[static_cast<int>(type)];
}

// Text is not parsed: the string "12" gives no number, like NULL and nested sets. A date-time of
// 129600000 milliseconds gives 1.5 days.
std::optional<double> NumberOf(const FieldValue& value) {
    if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (auto* t = std::get_if<DateTimeValue>(&value)) return t->Milliseconds / 86400000.0;
    return std::nullopt;
}

// DataColumn::Compare repeats these rules on stored values, so a change here has to be made there
// too.
int CompareValues(const FieldValue& a, const FieldValue& b) {
    bool an = std::holds_alternative<std::monostate>(a),
         bn = std::holds_alternative<std::monostate>(b);
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    // Texts compare byte by byte, so "Z" comes before "a". A text against a number has no order
    // and ends as 0.
    if (auto* sa = std::get_if<std::string>(&a)) {
        if (auto* sb = std::get_if<std::string>(&b))
            return sa->compare(*sb) < 0 ? -1 : (*sa == *sb ? 0 : 1);
    }
    std::optional<double> na = NumberOf(a), nb = NumberOf(b);
    if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    return 0;
}

// columns_ is sized from the member fields_, since the parameter has been moved from by then. This
// relies on fields_ being declared before columns_.
DataSet::DataSet(std::string source, std::vector<FieldDef> fields)
    : source_(std::move(source)), fields_(std::move(fields)), columns_(fields_.size()) {}

int DataSet::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (EqualsIgnoringCase(fields_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

// Values beyond the last field are ignored, and a short row is filled with NULL so that the
// columns stay the same length.
void DataSet::AddRow(const Row& row) {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (i < row.size())
            columns_[i].Append(row[i]);
        else
            columns_[i].AppendNull();
    ++rowCount_;
}

// `row` is the number `other` knows the row by, so it must not be below other.FirstRow().
void DataSet::AddRowFrom(const DataSet& other, int row) {
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].AppendFrom(other.columns_[i], static_cast<size_t>(row - other.firstRow_));
    ++rowCount_;
}

// With rows 0 to 9 held, DiscardBefore(6) leaves four entries per column, firstRow_ at 6 and
// rowCount_ at 10, so row 6 is found at index 0. The columns are replaced, which ends any
// reference or text view taken from them.
void DataSet::DiscardBefore(int row) {
    if (row <= firstRow_) return;
    // A number past the end drops all rows, and the next one added still gets the number
    // rowCount_.
    row = std::min(row, rowCount_);
    std::vector<DataColumn> kept(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
        for (int r = row; r < rowCount_; ++r)
            kept[i].AppendFrom(columns_[i], static_cast<size_t>(r - firstRow_));
    columns_ = std::move(kept);
    firstRow_ = row;
}

void DataSet::Reserve(size_t rows) {
    for (DataColumn& c : columns_)
        c.Reserve(rows);
}

void DataSet::ShrinkToFit() {
    for (DataColumn& c : columns_)
        c.ShrinkToFit();
}

size_t DataSet::Bytes() const {
    size_t bytes = 0;
    for (const DataColumn& c : columns_)
        bytes += c.Bytes();
    return bytes;
}

std::string DelimiterName(char delimiter) {
    switch (delimiter) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    case '|':
        return "bar";
    default:
        return std::string("\"") + delimiter + "\"";
    }
}

std::shared_ptr<const DataSet> LoadDataSet(const std::string& path, const CsvDialect& csv,
                                           InputScope scope) {
    std::optional<MappedDataFile> mapped =
        path == "-" ? std::nullopt : MappedDataFile::Open(path, MaxInputBytes(), scope);
    // `bytes` looks into either this string or the mapping, so both have to outlive the reader's
    // run.
    std::string read;
    if (!mapped) read = ReadWholeFile(path, "the data file", 0, scope);
    std::string_view bytes = mapped ? mapped->Bytes() : std::string_view(read);
    ReadProgress progress;
    // Holds `mapped` by reference and is good only during this call. For bytes read into memory it
    // stays empty.
    if (mapped) progress = [&](size_t offset) { mapped->Release(offset); };
    size_t first = 0;
    // The byte order mark and blanks are passed over only to find the first character; the reader
    // still gets the bytes from the start.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") first = 3;
    while (first < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[first])))
        ++first;
    // A UTF-16 byte order mark is taken as XML outright, because the test for '<' looks at single
    // bytes from the start and would meet the mark instead.
    bool xml = (first < bytes.size() && bytes[first] == '<') || bytes.substr(0, 2) == "\xFF\xFE" ||
               bytes.substr(0, 2) == "\xFE\xFF";
    // An empty or blank file is neither XML nor JSON and so goes to the CSV reader.
    const bool json = !xml && first < bytes.size() && (bytes[first] == '[' || bytes[first] == '{');
    const std::string source = InputName(path);
    // A file cut short while mapped reads as zeros past its new end: say
    // that, rather than what the reader made of them.
    const auto changed = [&] {
        return InputError(source, "the data file changed while it was read (it was cut short)");
    };
    try {
        auto set = xml    ? ReadClientDataSet(bytes, source, progress)
                   : json ? ReadJsonDataSet(bytes, source, progress)
                          : ReadCsvDataSet(bytes, source, csv, progress);
        // Zeros past the cut may still parse, so a finished set is checked too before it is handed
        // out.
        if (mapped && mapped->Truncated()) throw changed();
        return set;
    } catch (...) {
        // An error raised by a reader is replaced only if the file was cut short; otherwise it
        // goes on unchanged.
        if (mapped && mapped->Truncated()) throw changed();
        throw;
    }
}

} // namespace repex
