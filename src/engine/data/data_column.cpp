/*
 * Grows a column one value at a time and reads rows back out of whichever store its kind uses. An
 * append settles the kind first, by Accepts or by the integers' own path, then pushes one entry to
 * that store, one bit to nulls_ and raises size_, so a row has the same index in all of them. NULL
 * rows take a placeholder entry; before the kind is known they are only counted, and Begin pushes
 * them later. A value of another kind turns the column into variants, and it stays so.
 */
#include "engine/data/data_column.h"

#include <algorithm>
#include <limits>

#include "engine/data/data_set.h"

namespace repex {

void BitVector::PushBack(bool bit) {
    // A word is opened just before its first bit is written, so words_.back() is the one that
    // holds bit size_. Bit 64, for example, opens word 1 and lands in its bit 0.
    if ((size_ & 63) == 0) words_.push_back(0);
    if (bit) words_.back() |= uint64_t{1} << (size_ & 63);
    ++size_;
}

FieldValue DataColumn::Value(size_t row) const {
    // This test must come first: at a NULL row the store holds a placeholder such as 0, which
    // would otherwise read as a real value.
    if (nulls_[row]) return {};
    switch (kind_) {
    case Kind::Text:
        return std::string(Text(row));
    case Kind::Int32:
        // Widened to int64_t, the variant's integer type, so callers can't tell a 32-bit column
        // from a 64-bit one.
        return int64_t{int32_[row]};
    case Kind::Int64:
        return int64_[row];
    case Kind::Real:
        return real_[row];
    case Kind::Boolean:
        return booleans_[row];
    case Kind::DateTime:
        return DateTimeValue{int64_[row]};
    case Kind::Nested:
        return nested_[row];
    case Kind::Mixed:
        return mixed_[row];
    case Kind::Unknown:
        break;
    }
    return {};
}

// The view points into arena_, so it lasts only until the column is next changed.
std::string_view DataColumn::Text(size_t row) const {
    if (kind_ != Kind::Text) return {};
    size_t begin, end;
    // Only one of the two end lists is in use, and a non-empty ends64_ marks the switch. The texts
    // "ab", "" and "cde" have the ends 2, 2 and 5, so row 1 is the empty range at 2 and row 2
    // takes bytes 2 to 5.
    if (ends64_.empty()) {
        begin = row ? ends32_[row - 1] : 0;
        end = ends32_[row];
    } else {
        begin = row ? ends64_[row - 1] : 0;
        end = ends64_[row];
    }
    return std::string_view(arena_).substr(begin, end - begin);
}

int DataColumn::Compare(size_t a, size_t b) const {
    bool an = nulls_[a], bn = nulls_[b];
    // Two NULLs tie and a NULL sorts before any value; the placeholders are not compared.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (kind_) {
    case Kind::Text: {
        int c = Text(a).compare(Text(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Numbers compare as CompareValues compares them: as doubles.
    case Kind::Int32:
        return order(double(int32_[a]), double(int32_[b]));
    case Kind::Int64:
        // Above 2^53 neighbouring integers can tie: 9007199254740992 and 9007199254740993 become
        // the same double. CompareValues ties them too, and the two must agree.
        return order(double(int64_[a]), double(int64_[b]));
    case Kind::Real:
        return order(real_[a], real_[b]);
    case Kind::Boolean:
        return order(int(booleans_[a]), int(booleans_[b]));
    case Kind::DateTime:
        return order(int64_[a] / 86400000.0, int64_[b] / 86400000.0);
    case Kind::Mixed:
        return CompareValues(mixed_[a], mixed_[b]);
    case Kind::Nested:
    case Kind::Unknown:
        break;
    }
    return 0;
}

// Runs when the first value fixes the kind, and again from Reserve on a column whose kind is
// known; by then leadingNulls_ is 0 and only room is made.
void DataColumn::Begin(Kind kind) {
    kind_ = kind;
    size_t rows = std::max(reserveRows_, size_);
    switch (kind) {
    case Kind::Text:
        if (ends64_.empty())
            ends32_.reserve(rows);
        else
            ends64_.reserve(rows);
        arena_.reserve(reserveText_);
        break;
    case Kind::Int32:
        int32_.reserve(rows);
        break;
    case Kind::Int64:
    case Kind::DateTime:
        int64_.reserve(rows);
        break;
    case Kind::Real:
        real_.reserve(rows);
        break;
    case Kind::Boolean:
        booleans_.Reserve(rows);
        break;
    case Kind::Nested:
        nested_.reserve(rows);
        break;
    case Kind::Mixed:
        mixed_.reserve(rows);
        break;
    case Kind::Unknown:
        break;
    }
    // kind_ is already set here, so PushDefault fills the store; with Unknown it would raise
    // leadingNulls_ again and the loop would not end. After three NULLs and then the text "x",
    // three empty texts go in first and "x" gets index 3.
    for (; leadingNulls_ > 0; --leadingNulls_)
        PushDefault();
}

void DataColumn::EndText() {
    // The end of a text is the arena's size after it. Ends up to 4294967295 fit in 32 bits; the
    // first one beyond moves the whole list to 64 bits, and later ends follow it there.
    if (ends64_.empty() && arena_.size() <= std::numeric_limits<uint32_t>::max()) {
        ends32_.push_back(static_cast<uint32_t>(arena_.size()));
        return;
    }
    if (ends64_.empty()) {
        ends64_.assign(ends32_.begin(), ends32_.end());
        ends32_ = {};
    }
    ends64_.push_back(arena_.size());
}

// Adds the entry that keeps a NULL row's index in step. For a text it repeats the previous end,
// which makes an empty range.
void DataColumn::PushDefault() {
    switch (kind_) {
    case Kind::Text:
        EndText();
        break;
    case Kind::Int32:
        int32_.push_back(0);
        break;
    case Kind::Int64:
    case Kind::DateTime:
        int64_.push_back(0);
        break;
    case Kind::Real:
        real_.push_back(0);
        break;
    case Kind::Boolean:
        booleans_.PushBack(false);
        break;
    case Kind::Nested:
        nested_.emplace_back();
        break;
    case Kind::Mixed:
        mixed_.emplace_back();
        break;
    case Kind::Unknown:
        ++leadingNulls_;
        break;
    }
}

// Rebuilds the rows as variants through Value, so NULL rows become monostate. Room is made for one
// more because an append is waiting to add its value.
void DataColumn::ToMixed() {
    std::vector<FieldValue> values;
    values.reserve(std::max(reserveRows_, size_ + 1));
    for (size_t i = 0; i < size_; ++i)
        values.push_back(Value(i));
    *this = DataColumn{std::move(nulls_), size_, std::move(values)};
}

DataColumn::DataColumn(BitVector nulls, size_t size, std::vector<FieldValue> mixed)
    : kind_(Kind::Mixed), size_(size), nulls_(std::move(nulls)), mixed_(std::move(mixed)) {}

// Tells an append where its value goes: true means the typed store of `kind`, false means mixed_.
// It may change the column on the way: an Unknown one begins as `kind`, and a text column offered
// a double is converted first and then answers false.
bool DataColumn::Accepts(Kind kind) {
    if (kind_ == Kind::Unknown) Begin(kind);
    if (kind_ == kind) return true;
    if (kind_ != Kind::Mixed) ToMixed();
    return false;
}

// Must run while the column is Int32 and before the value that doesn't fit is pushed. Placeholder
// zeros are copied along, so indexes don't move.
void DataColumn::WidenIntegers() {
    int64_.reserve(std::max(int32_.capacity(), reserveRows_));
    int64_.assign(int32_.begin(), int32_.end());
    int32_ = {};
    kind_ = Kind::Int64;
}

void DataColumn::AppendNull() {
    PushDefault();
    nulls_.PushBack(true);
    ++size_;
}

void DataColumn::AppendText(std::string_view text) {
    // Accepts comes before nulls_ and size_ change, because ToMixed reads back size_ rows and must
    // find only finished ones. The other appends keep this order.
    if (Accepts(Kind::Text)) {
        arena_.append(text);
        EndText();
    } else {
        mixed_.emplace_back(std::string(text));
    }
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::AppendInteger(int64_t value) {
    // Integers begin as 32-bit even if the first one is too large; the check below then widens the
    // column at once, with any leading NULLs already in place.
    if (kind_ == Kind::Unknown) Begin(Kind::Int32);
    bool fits = value >= std::numeric_limits<int32_t>::min() &&
                value <= std::numeric_limits<int32_t>::max();
    // 2147483647 stays in 32 bits and 2147483648 widens the column. Once it is Int64, small values
    // go to int64_ too.
    if (kind_ == Kind::Int32 && !fits) WidenIntegers();
    if (kind_ == Kind::Int32)
        int32_.push_back(static_cast<int32_t>(value));
    else if (Accepts(Kind::Int64))
        int64_.push_back(value);
    else
        mixed_.emplace_back(value);
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::AppendReal(double value) {
    if (Accepts(Kind::Real))
        real_.push_back(value);
    else
        mixed_.emplace_back(value);
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::AppendBoolean(bool value) {
    if (Accepts(Kind::Boolean))
        booleans_.PushBack(value);
    else
        mixed_.emplace_back(value);
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::AppendDateTime(DateTimeValue value) {
    // Shares int64_ with 64-bit integers; only kind_ tells them apart, so an integer offered to a
    // date-time column makes it Mixed.
    if (Accepts(Kind::DateTime))
        int64_.push_back(value.Milliseconds);
    else
        mixed_.emplace_back(value);
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::AppendNested(std::shared_ptr<const DataSet> value) {
    if (Accepts(Kind::Nested))
        nested_.push_back(std::move(value));
    else
        mixed_.emplace_back(std::move(value));
    nulls_.PushBack(false);
    ++size_;
}

void DataColumn::Append(const FieldValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Only monostate makes a NULL row. A null nested pointer goes to AppendNested and its
            // NULL bit stays clear.
            if constexpr (std::is_same_v<T, std::monostate>)
                AppendNull();
            else if constexpr (std::is_same_v<T, std::string>)
                AppendText(v);
            else if constexpr (std::is_same_v<T, int64_t>)
                AppendInteger(v);
            else if constexpr (std::is_same_v<T, double>)
                AppendReal(v);
            else if constexpr (std::is_same_v<T, bool>)
                AppendBoolean(v);
            else if constexpr (std::is_same_v<T, DateTimeValue>)
                AppendDateTime(v);
            else
                AppendNested(v);
        },
        value);
}

// Appends by value instead of copying the store, so this column picks its own kind: small integers
// from a 64-bit column can land in a 32-bit one.
void DataColumn::AppendFrom(const DataColumn& other, size_t row) {
    if (other.nulls_[row]) return AppendNull();
    switch (other.kind_) {
    case Kind::Text:
        return AppendText(other.Text(row));
    case Kind::Int32:
        return AppendInteger(other.int32_[row]);
    case Kind::Int64:
        return AppendInteger(other.int64_[row]);
    case Kind::Real:
        return AppendReal(other.real_[row]);
    case Kind::Boolean:
        return AppendBoolean(other.booleans_[row]);
    case Kind::DateTime:
        return AppendDateTime({other.int64_[row]});
    case Kind::Nested:
        return AppendNested(other.nested_[row]);
    case Kind::Mixed:
        return Append(other.mixed_[row]);
    case Kind::Unknown:
        break;
    }
    AppendNull();
}

// With the kind unknown the figures are only remembered, and Begin uses them at the first value.
// With 10 rows held, Reserve(90) sets a total of 100.
void DataColumn::Reserve(size_t rows, size_t textBytes) {
    nulls_.Reserve(size_ + rows);
    reserveRows_ = size_ + rows;
    reserveText_ = arena_.size() + textBytes;
    if (kind_ != Kind::Unknown) {
        Kind kind = kind_;
        Begin(kind);
    }
}

void DataColumn::ShrinkToFit() {
    nulls_.ShrinkToFit();
    int32_.shrink_to_fit();
    int64_.shrink_to_fit();
    real_.shrink_to_fit();
    booleans_.ShrinkToFit();
    arena_.shrink_to_fit();
    ends32_.shrink_to_fit();
    ends64_.shrink_to_fit();
    nested_.shrink_to_fit();
    mixed_.shrink_to_fit();
    // Cleared so that a later Begin or WidenIntegers doesn't reserve the old room again.
    reserveRows_ = reserveText_ = 0;
}

// Counts the column's own buffers. Heap text inside mixed_ and the contents of nested sets are not
// included.
size_t DataColumn::Bytes() const {
    return nulls_.Bytes() + int32_.capacity() * sizeof(int32_t) +
           int64_.capacity() * sizeof(int64_t) + real_.capacity() * sizeof(double) +
           booleans_.Bytes() + arena_.capacity() + ends32_.capacity() * sizeof(uint32_t) +
           ends64_.capacity() * sizeof(uint64_t) +
           nested_.capacity() * sizeof(std::shared_ptr<const DataSet>) +
           mixed_.capacity() * sizeof(FieldValue);
}

} // namespace repex
