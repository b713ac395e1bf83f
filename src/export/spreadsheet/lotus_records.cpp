/*
 * Builds each record as a byte string of opcode, body length and body, all words little-endian.
 * The lengths are written before the body as fixed sums, so a change to a body's fields must
 * change its length too.
 */
#include "export/spreadsheet/lotus_records.h"

#include "export/spreadsheet/record_bytes.h"

namespace repex {

namespace {

constexpr int kBof = 0x0000;
constexpr int kEof = 0x0001;
constexpr int kRange = 0x0006;
constexpr int kNumber = 0x000E;
constexpr int kLabel = 0x000F;
// The protected default format of a label.
constexpr char kLabelFormat = '\xFF';
// The prefix of a left-aligned label.
constexpr char kLeftPrefix = '\'';

void AppendLabelHead(std::string& out, int column, int row, size_t textBytes) {
    AppendWord(out, kLabel);
    // Seven bytes besides the text: format 1, column 2, row 2, prefix 1, and one that the caller
    // adds, either the closing zero or the length byte. A text of 5 bytes gives 12.
    AppendWord(out, static_cast<int>(textBytes) + 7);
    out.push_back(kLabelFormat);
    AppendWord(out, column);
    AppendWord(out, row);
    out.push_back(kLeftPrefix);
}

} // namespace

std::string LotusBofRecord(int version) {
    std::string r = WordBytes(kBof);
    AppendWord(r, 2);
    AppendWord(r, version);
    return r;
}

// The size is the same for any range, which lets TLotusDevice::FinishJob overwrite the placeholder
// in place.
std::string LotusRangeRecord(int firstColumn, int firstRow, int lastColumn, int lastRow) {
    std::string r = WordBytes(kRange);
    AppendWord(r, 8);
    AppendWord(r, firstColumn);
    AppendWord(r, firstRow);
    AppendWord(r, lastColumn);
    AppendWord(r, lastRow);
    return r;
}

void AppendLotusNumber(std::string& out, uint8_t format, int column, int row, double value) {
    AppendWord(out, kNumber);
    // Format 1, column 2, row 2 and the double's 8 bytes.
    AppendWord(out, 13);
    out.push_back(static_cast<char>(format));
    AppendWord(out, column);
    AppendWord(out, row);
    AppendDouble(out, value);
}

void AppendWK1Label(std::string& out, int column, int row, std::string_view text) {
    AppendLabelHead(out, column, row, text.size());
    out.append(text);
    out.push_back('\0');
}

void AppendWQ1Label(std::string& out, int column, int row, std::string_view text) {
    AppendLabelHead(out, column, row, text.size());
    // One byte counts up to 255, the most EncodeLabel returns.
    out.push_back(static_cast<char>(text.size() & 0xFF));
    out.append(text);
}

std::string LotusEofRecord() {
    std::string r = WordBytes(kEof);
    AppendWord(r, 0);
    return r;
}

} // namespace repex
