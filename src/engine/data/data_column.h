// One field's values of a data set, stored by kind rather than as one
// variant per cell: a NULL bit per row, then integers (32-bit while every
// value fits, else 64-bit), doubles, booleans as bits, date-times as
// milliseconds, texts and blobs back to back in one arena with an end offset
// per row, or nested data sets. A column of 500,000 short texts or numbers
// takes about what the file's text of them takes, instead of a 48-byte
// variant and a heap string per cell.
//
// The kind follows the values appended: the first non-NULL value chooses it,
// so a column holds exactly the values it was given. The readers always give
// one field one kind; a caller that mixes kinds in one column gets a column of
// variants, which keeps every value as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace repex {

class DataSet;

// A point in time as milliseconds since 1899-12-30 00:00 (the origin of the
// platform's date-time values), so dates and times keep exact milliseconds.
struct DateTimeValue {
    int64_t Milliseconds = 0;
    bool operator==(const DateTimeValue&) const = default;
    auto operator<=>(const DateTimeValue&) const = default;
};

// A field's value; monostate is NULL. Strings, memos and blobs are
// std::string (UTF-8 text or raw bytes); integers int64_t; floats, currency
// and BCD double; dates and times DateTimeValue; nested sets a shared table.
using FieldValue = std::variant<std::monostate, std::string, int64_t, double, bool, DateTimeValue,
                                std::shared_ptr<const DataSet>>;

// A growing sequence of bits.
class BitVector {
public:
    void PushBack(bool bit);
    bool operator[](size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    void Reserve(size_t bits) { words_.reserve((bits + 63) / 64); }
    void ShrinkToFit() { words_.shrink_to_fit(); }
    size_t Bytes() const { return words_.capacity() * sizeof(uint64_t); }

private:
    std::vector<uint64_t> words_;
    size_t size_ = 0;
};

class DataColumn {
public:
    DataColumn() = default;

    size_t Size() const { return size_; }
    bool IsNull(size_t row) const { return nulls_[row]; }
    // The value as FieldValue (a copy; a text is copied out of the arena).
    FieldValue Value(size_t row) const;
    // A text or blob column's bytes without a copy (empty for NULL).
    bool HoldsText() const { return kind_ == Kind::Text; }
    std::string_view Text(size_t row) const;
    // Orders two rows' values as CompareValues orders the values.
    int Compare(size_t a, size_t b) const;

    void Append(const FieldValue& value);
    void AppendNull();
    void AppendText(std::string_view text);
    void AppendInteger(int64_t value);
    void AppendReal(double value);
    void AppendBoolean(bool value);
    void AppendDateTime(DateTimeValue value);
    void AppendNested(std::shared_ptr<const DataSet> value);
    // Appends row `row` of `other` (a column of the same field).
    void AppendFrom(const DataColumn& other, size_t row);

    // Room for `rows` more rows and `textBytes` more bytes of text, so a
    // reader that counted its file first grows nothing.
    void Reserve(size_t rows, size_t textBytes = 0);
    // Hands back what reserving or growing left unused.
    void ShrinkToFit();
    // The bytes the column holds (capacity), for measuring.
    size_t Bytes() const;

private:
    enum class Kind : uint8_t {
        Unknown,
        Text,
        Int32,
        Int64,
        Real,
        Boolean,
        DateTime,
        Nested,
        Mixed
    };

    DataColumn(BitVector nulls, size_t size, std::vector<FieldValue> mixed);
    void Begin(Kind kind);
    void PushDefault();
    bool Accepts(Kind kind);
    void ToMixed();
    void WidenIntegers();
    void EndText();

    Kind kind_ = Kind::Unknown;
    size_t size_ = 0;
    size_t leadingNulls_ = 0; // NULLs appended before the kind was known
    size_t reserveRows_ = 0, reserveText_ = 0;
    BitVector nulls_;
    std::vector<int32_t> int32_;
    std::vector<int64_t> int64_; // Int64 and DateTime
    std::vector<double> real_;
    BitVector booleans_;
    std::string arena_;
    std::vector<uint32_t> ends32_; // text ends while the arena is under 4 GiB
    std::vector<uint64_t> ends64_;
    std::vector<std::shared_ptr<const DataSet>> nested_;
    std::vector<FieldValue> mixed_;
};

} // namespace repex
