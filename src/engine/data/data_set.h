// In-memory tables the report reads: field definitions and their values,
// loaded from a client data set's XML file or from CSV. The values are held
// by field, in compact typed columns (data_column.h). Text values are UTF-8
// whatever the file's encoding was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/draw_command.h"
#include "engine/data/data_column.h"
#include "platform/confined_open.h"

namespace repex {

enum class FieldType : uint8_t {
    String, // string (SUBTYPE FixedChar: FixedChar)
    FixedChar,
    WideString, // string.uni
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    Single,   // r4
    Double,   // r8
    Currency, // r8 SUBTYPE Money
    Bcd,      // fixed
    FmtBcd,   // fixedFMT
    Boolean,
    Date,
    Time,
    DateTime,
    SQLDateTime,
    Memo,    // bin.hex SUBTYPE Text
    Graphic, // bin.hex SUBTYPE Graphics
    Blob,    // bin.hex SUBTYPE Binary (or none)
    Nested
};

struct FieldDef {
    std::string Name;
    FieldType Type = FieldType::String;
    int Width = 0;    // characters of a string, bytes of a blob
    int Decimals = 0; // fixed-point fields
    bool Required = false;
    bool ReadOnly = false;
    std::shared_ptr<const std::vector<FieldDef>> NestedFields; // nested data sets
};

// The type a printed value of the field has in a draw command.
TppDataType DataTypeOf(FieldType type);
bool IsNumeric(FieldType type);
bool IsIntegral(FieldType type);
bool IsTemporal(FieldType type);
// The type's name as the XML form writes it ("string", "r8", "bin.hex" ...).
std::string FieldTypeName(FieldType type);

// A value as a number, when it is one (integers, floats, booleans 0/1,
// date-times as days).
std::optional<double> NumberOf(const FieldValue& value);
// Orders two values of one field (NULL first); for sorting and group breaks.
int CompareValues(const FieldValue& a, const FieldValue& b);

class DataSet {
public:
    // One row's values, as AddRow takes them.
    using Row = std::vector<FieldValue>;

    DataSet(std::string source, std::vector<FieldDef> fields);

    // The file the data came from, for messages.
    const std::string& Source() const { return source_; }
    const std::vector<FieldDef>& Fields() const { return fields_; }
    // -1 when absent; names match ignoring letter case, as the data-set
    // layer matches them.
    int FieldIndex(const std::string& name) const;

    // Rows are numbered from 0 in the order they were added; a set read as
    // a report goes holds only the rows from FirstRow() (DiscardBefore).
    int RowCount() const { return rowCount_; }
    int FirstRow() const { return firstRow_; }
    // A copy of the value (texts are copied out of their column).
    FieldValue Value(int row, int field) const { return columns_[field].Value(row - firstRow_); }
    bool IsNull(int row, int field) const { return columns_[field].IsNull(row - firstRow_); }
    // CompareValues of two rows' values of one field, without copying them.
    int Compare(int rowA, int rowB, int field) const {
        return columns_[field].Compare(rowA - firstRow_, rowB - firstRow_);
    }
    // The column of the rows held (index 0 is FirstRow()).
    const DataColumn& Column(int field) const { return columns_[field]; }
    // Drops the rows before `row`, keeping their numbers for the rest.
    void DiscardBefore(int row);

    // Appends a row; values missing at its end are NULL.
    void AddRow(const Row& row);
    // Appends row `row` of `other`, a set with the same fields.
    void AddRowFrom(const DataSet& other, int row);

    // For the readers: room for `rows` more rows, the columns to append to
    // (every column one value per row, then EndRow), and handing back unused
    // room at the end.
    void Reserve(size_t rows);
    DataColumn& ColumnToFill(int field) { return columns_[field]; }
    void EndRow() { ++rowCount_; }
    void ShrinkToFit();
    // The bytes the columns hold, for measuring.
    size_t Bytes() const;

    // Parameters of the packet (PARAMS attributes), in file order.
    std::vector<std::pair<std::string, std::string>> Params;
    // CSV: the delimiter its fields were split at, and whether it was
    // sniffed (the file did not name one).
    char CsvDelimiter = 0;
    bool CsvDelimiterSniffed = false;

private:
    std::string source_;
    std::vector<FieldDef> fields_;
    std::vector<DataColumn> columns_;
    int rowCount_ = 0;
    int firstRow_ = 0;
};

// How a CSV file writes its records.
enum class DateOrder : uint8_t { YMD, DMY, MDY };
struct CsvDialect {
    char Delimiter = 0;        // ',', ';', '\t' ...; 0: sniffed from the header line
    char Quote = '"';          // '"', '\'' or 0 (no quoting)
    bool DecimalComma = false; // numbers "1.234,5"
    DateOrder Dates = DateOrder::YMD;
};
// "comma", "semicolon", "tab" or the character.
std::string DelimiterName(char delimiter);

// Told how far a reader has gone through its bytes, so a mapped file can
// hand back the pages before that offset. A reader may go through its bytes
// more than once, each time from the start.
using ReadProgress = std::function<void(size_t offset)>;

// Loads a data file, choosing the form by its content: an XML data packet
// (first non-blank character '<'), JSON ('[' or '{') or CSV with a header
// line; "-" reads
// standard input (ReadWholeFile). A regular file is mapped rather than read
// into memory, so the peak is about what the values take. Throws InputError
// naming the file, the line and the problem.
std::shared_ptr<const DataSet> LoadDataSet(const std::string& path, const CsvDialect& csv = {},
                                           InputScope scope = InputScope::Anywhere);
std::shared_ptr<const DataSet> ReadClientDataSet(std::string_view bytes, const std::string& source,
                                                 const ReadProgress& progress = {});
// A JSON data file (json_reader.cpp): an array of records, or an object with
// "records" and declared "fields".
std::shared_ptr<const DataSet> ReadJsonDataSet(std::string_view bytes, const std::string& source,
                                               const ReadProgress& progress = {});
std::shared_ptr<const DataSet> ReadCsvDataSet(std::string_view bytes, const std::string& source,
                                              const CsvDialect& dialect = {},
                                              const ReadProgress& progress = {});

} // namespace repex
