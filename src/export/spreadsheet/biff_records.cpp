/*
 * Encodes the parts of a BIFF worksheet stream as byte strings for the caller to put in order,
 * from the BOF that opens the stream to the EOF that closes it. Most functions assemble a body and
 * pass it to Record, which measures it, so the stored length cannot disagree with the bytes. The
 * two cell appenders write header and body straight into the caller's buffer and so carry their
 * own length arithmetic. A font or XF body is built in one call and framed in another. Nothing is
 * remembered between calls, so row order and index bookkeeping rest with the caller.
 */
#include "export/spreadsheet/biff_records.h"

#include "export/spreadsheet/record_bytes.h"

namespace repex {

namespace {

std::string Record(int id, std::string_view body) {
    std::string r;
    r.reserve(4 + body.size());
    AppendWord(r, id);
    AppendWord(r, static_cast<int>(body.size()));
    r.append(body);
    return r;
}

// A one-byte length and the bytes (texts are at most 255 bytes by now).
std::string ShortText(std::string_view text) {
    std::string s(1, static_cast<char>(text.size() & 0xFF));
    s.append(text);
    return s;
}

constexpr int kBof = 0x0409;
constexpr int kCodePage = 0x0042;
constexpr int kFormat = 0x041E;
constexpr int kPalette = 0x0092;
constexpr int kFont = 0x0031;
constexpr int kXF = 0x0443;
constexpr int kStyle = 0x0293;
constexpr int kRow = 0x0208;
constexpr int kNumber = 0x0203;
constexpr int kLabel = 0x0204;
constexpr int kEof = 0x000A;

} // namespace

std::string BiffBofRecord() {
    // Version 0, a worksheet (0x0010).
    return Record(kBof, std::string("\x00\x00\x10\x00\x00\x00", 6));
}

std::string BiffCodePageRecord(int codePage) {
    return Record(kCodePage, WordBytes(codePage));
}

std::string BiffFormatRecord(std::string_view formatText) {
    // The worksheet's BOF says BIFF4, and readers take a FORMAT record's
    // body by that version: a word ahead of the text, which Excel 4 writes
    // as 0 (formats are numbered by their order). Without it gnumeric and
    // LibreOffice misread every format and show numbers wrongly or not at
    // all.
    return Record(kFormat, std::string(2, '\0') + ShortText(formatText));
}

// The count word ahead of the entries is derived from their size at four bytes per colour: 224
// bytes give 56. The size must be a multiple of four for count and data to agree.
std::string BiffPaletteRecord(std::string_view entries) {
    return Record(kPalette, WordBytes(static_cast<int>(entries.size() / 4)) + std::string(entries));
}

std::string BiffFontBody(int heightTwips, uint8_t styleBits, int colorIndex,
                         std::string_view name) {
    std::string body = WordBytes(heightTwips);
    AppendWord(body, styleBits);
    AppendWord(body, colorIndex);
    return body + ShortText(name);
}

std::string BiffFontRecord(std::string_view body) {
    return Record(kFont, body);
}

// XF records are referred to by their position, so the number and order here must hold: 2 + 2 + 10
// from the loops, then one, then 5, which fills indices 0 to 19. Adding or removing one shifts the
// index of each cell XF that follows.
std::string BiffFixedXFRecords() {
    static const char* const kTail = "\x20\xF4\x00\xCE\x00\x00\x00\x00";
    static const char* const kCentreTail = "\x20\xF8\x00\xCE\x00\x00\x00\x00";
    auto xf = [](std::string_view head, const char* tail) {
        // A 4-byte head and an 8-byte tail make the 12-byte body. The explicit lengths matter
        // because the literals contain zero bytes, where a plain C string would end.
        return BiffXFRecord(std::string(head) + std::string(tail, 8));
    };
    std::string out;
    for (int k = 0; k < 2; ++k)
        out += xf(std::string("\x01\x00\xF5\xFF", 4), kTail);
    for (int k = 0; k < 2; ++k)
        out += xf(std::string("\x02\x00\xF5\xFF", 4), kTail);
    for (int k = 0; k < 10; ++k)
        out += xf(std::string("\x00\x00\xF5\xFF", 4), kTail);
    out += BiffXFRecord(std::string("\x00\x00\x01\x00\x20\x00\x00\xCE\x00\x00\x00\x00", 12));
    for (char format : {'\x21', '\x1F', '\x20', '\x1E', '\x0D'})
        out += xf(std::string("\x05") + format + std::string("\xF5\xFF", 2), kCentreTail);
    return out;
}

std::string BiffCellXFBody(uint8_t fontIndex, uint8_t formatIndex, TBiffAlignment alignment) {
    std::string body(12, '\0');
    body[0] = static_cast<char>(fontIndex);
    body[1] = static_cast<char>(formatIndex);
    body[4] = static_cast<char>(alignment);
    return body;
}

std::string BiffXFRecord(std::string_view body) {
    return Record(kXF, body);
}

std::string BiffStyleRecords() {
    static const char kBodies[6][4] = {
        {'\x10', '\x80', '\x03', '\xFF'}, {'\x11', '\x80', '\x06', '\xFF'},
        {'\x12', '\x80', '\x04', '\xFF'}, {'\x13', '\x80', '\x07', '\xFF'},
        {'\x00', '\x80', '\x00', '\xFF'}, {'\x14', '\x80', '\x05', '\xFF'}};
    std::string out;
    // The rows are bare 4-byte arrays without a terminator, and one starts with a zero byte, so
    // the view needs its length spelled out.
    for (const auto& body : kBodies)
        out += Record(kStyle, std::string_view(body, 4));
    return out;
}

std::string BiffRowRecord(int row, int heightTwips) {
    std::string body = WordBytes(row);
    body += std::string("\x00\x00\x01\x00", 4); // first column, last column + 1
    AppendWord(body, heightTwips);
    body += std::string("\x00\x00\x00\x00\x40\x01\xEF\x00", 8);
    return Record(kRow, body);
}

void AppendBiffNumber(std::string& out, int row, int column, int xfIndex, double value) {
    AppendWord(out, kNumber);
    // The body has a fixed size: three words and an 8-byte double, 6 + 8 = 14. It must change
    // together with the fields below.
    AppendWord(out, 14);
    AppendWord(out, row);
    AppendWord(out, column);
    AppendWord(out, xfIndex);
    AppendDouble(out, value);
}

void AppendBiffLabel(std::string& out, int row, int column, int xfIndex, std::string_view text) {
    int n = static_cast<int>(text.size());
    AppendWord(out, kLabel);
    // Eight bytes for the four words (row, column, XF index, text length) plus the text: "Total"
    // gives 5 + 8 = 13. The length is counted in bytes of the encoded text.
    AppendWord(out, n + 8);
    AppendWord(out, row);
    AppendWord(out, column);
    AppendWord(out, xfIndex);
    AppendWord(out, n);
    out.append(text);
}

std::string BiffNumberRecord(int row, int column, int xfIndex, double value) {
    std::string r;
    AppendBiffNumber(r, row, column, xfIndex, value);
    return r;
}

std::string BiffLabelRecord(int row, int column, int xfIndex, std::string_view text) {
    std::string r;
    AppendBiffLabel(r, row, column, xfIndex, text);
    return r;
}

std::string BiffEofRecord() {
    return Record(kEof, {});
}

} // namespace repex
