/*
 * Turns the text of a field into a typed value, and holds the date arithmetic, base64 decoding and
 * UTF-8 checks this needs. ParseFieldValue chooses a parser by the field's type, and the parsers
 * throw ValueError for text they cannot use up completely. Dates and times become one count of
 * milliseconds from 1899-12-30; MakeDateTime builds that count and SplitDateTime takes it apart,
 * so the two must keep the same epoch and calendar rules.
 */
#include "engine/data/field_value_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/quoted_excerpt.h"
#include "platform/settings.h"

namespace repex {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A value in a message: a short, escaped excerpt.
std::string Quoted(std::string_view s) {
    return QuotedExcerpt(s);
}

int64_t DaysFromCivil(int y, int m, int d) {
    // Counts years from March so that the leap day falls at the end. 1970-01-01 becomes year 1969,
    // era 4, year 369 of the era and day 306; the sum is 719468, and taking that away gives 0.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468; // days since 1970-01-01
}

constexpr int64_t kEpochOffsetDays = 25569; // 1899-12-30 to 1970-01-01

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m indexes the table and must be 1 to 12; ParseDate tests the month before calling.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// Reads exactly n digits.
bool Digits(std::string_view& s, size_t n, int& out) {
    // On failure s is not shortened, which lets callers try two digits and then one at the same
    // place.
    if (s.size() < n) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    s.remove_prefix(n);
    return true;
}

// 19880412, 1988-04-12, 1988/04/12, 1988.04.12
bool ParseDate(std::string_view& s, int& y, int& m, int& d) {
    if (!Digits(s, 4, y)) return false;
    char sep = s.empty() ? 0 : s[0];
    if (sep == '-' || sep == '/' || sep == '.') {
        s.remove_prefix(1);
        // In "1988-4-12" the two characters "4-" fail as a pair, and the single digit is then
        // read.
        if (!Digits(s, 2, m) && !Digits(s, 1, m)) return false;
        // Both separators must be the same, so "1988-04/12" is refused.
        if (s.empty() || s[0] != sep) return false;
        s.remove_prefix(1);
        if (!Digits(s, 2, d) && !Digits(s, 1, d)) return false;
    } else if (!Digits(s, 2, m) || !Digits(s, 2, d)) {
        return false;
    }
    return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// 10:00:00000 (milliseconds straight after the seconds), 10:00:00.123, 10:00
bool ParseTime(std::string_view& s, int& h, int& mi, int& sec, int& ms) {
    sec = ms = 0;
    if (!Digits(s, 2, h) && !Digits(s, 1, h)) return false;
    if (s.empty() || s[0] != ':') return false;
    s.remove_prefix(1);
    if (!Digits(s, 2, mi)) return false;
    if (!s.empty() && s[0] == ':') {
        s.remove_prefix(1);
        // Exactly two digits are taken as seconds, so in "10:00:00123" the remaining "123" is the
        // milliseconds, with or without a point between. Fractions need three digits: "10:00:00.5"
        // is refused.
        if (!Digits(s, 2, sec)) return false;
        if (!s.empty() && (s[0] == '.' || s[0] == ',')) s.remove_prefix(1);
        if (!s.empty() && !Digits(s, 3, ms)) return false;
    }
    return h < 24 && mi < 60 && sec < 60;
}

FieldValue ParseTemporal(FieldType type, std::string_view s) {
    std::string_view rest = s;
    // The default date is day zero of the epoch, so a Time value is just its milliseconds within
    // the day. A date without a time means midnight.
    int y = 1899, m = 12, d = 30, h = 0, mi = 0, sec = 0, ms = 0;
    bool ok = true;
    if (type == FieldType::Time) {
        ok = ParseTime(rest, h, mi, sec, ms);
    } else {
        ok = ParseDate(rest, y, m, d);
        if (ok && type != FieldType::Date && !rest.empty() && (rest[0] == 'T' || rest[0] == ' ')) {
            rest.remove_prefix(1);
            ok = ParseTime(rest, h, mi, sec, ms);
        }
    }
    // Leftover text is an error, which is also how a Date field refuses a time after its date.
    if (!ok || !rest.empty()) {
        const char* form = type == FieldType::Date ? "a date (such as 19880412 or 1988-04-12)"
                           : type == FieldType::Time
                               ? "a time (such as 10:00:00000)"
                               : "a date and time (such as 19880503T12:00:00000)";
        throw ValueError(Quoted(s) + " is not " + form);
    }
    return MakeDateTime(y, m, d, h, mi, sec, ms);
}

FieldValue ParseInteger(FieldType type, std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Tested before the general failure so that a number too long for 64 bits is reported as out
    // of range, not as malformed.
    if (ec == std::errc::result_out_of_range) throw ValueError(Quoted(s) + " is out of range");
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        throw ValueError(Quoted(s) + " is not a whole number");
    // Parsing is in 64 bits for each type and the declared width is checked afterwards. Types
    // without a case keep the full 64-bit range.
    int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    switch (type) {
    case FieldType::Int8:
        lo = -128, hi = 127;
        break;
    case FieldType::Int16:
        lo = -32768, hi = 32767;
        break;
    case FieldType::Int32:
        lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        break;
    case FieldType::UInt8:
        lo = 0, hi = 255;
        break;
    case FieldType::UInt16:
        lo = 0, hi = 65535;
        break;
    case FieldType::UInt32:
        lo = 0, hi = std::numeric_limits<uint32_t>::max();
        break;
    default:
        break;
    }
    if (v < lo || v > hi)
        throw ValueError(Quoted(s) + " is out of range for " + FieldTypeName(type));
    return v;
}

FieldValue ParseReal(std::string_view s) {
    std::string_view t = s;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars also reads "inf" and "nan", so the finite test is needed to refuse them. The
    // decimal point is '.' here, whatever separator the settings print.
    if (ec != std::errc() || end != t.data() + t.size() || t.empty() || !std::isfinite(v))
        throw ValueError(Quoted(s) + " is not a number");
    return v;
}

FieldValue ParseBoolean(std::string_view s) {
    if (EqualsIgnoringCase(s, "true") || s == "1") return true;
    if (EqualsIgnoringCase(s, "false") || s == "0") return false;
    throw ValueError(Quoted(s) + " is not a boolean (TRUE or FALSE)");
}

} // namespace

// Does no range checks; the parts must already be valid.
DateTimeValue MakeDateTime(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
    int64_t days = DaysFromCivil(year, month, day) + kEpochOffsetDays;
    int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return {days * 86400000LL + ms};
}

CivilTime SplitDateTime(DateTimeValue value) {
    int64_t ms = value.Milliseconds;
    // Rounds down so that the time within the day is not negative: -1 ms is day -1 with 86399999
    // ms in it, the last millisecond of 1899-12-29.
    int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t inDay = ms - days * 86400000;
    // Undoes DaysFromCivil: finds the 400-year era, the year in it, then the day of a year that
    // starts in March.
    int64_t z = days - kEpochOffsetDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the line below adds that year.
    t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2));
    t.Hour = static_cast<int>(inDay / 3600000);
    t.Minute = static_cast<int>(inDay / 60000 % 60);
    t.Second = static_cast<int>(inDay / 1000 % 60);
    t.Millisecond = static_cast<int>(inDay % 1000);
    int64_t unixDays = days - kEpochOffsetDays;
    // The remainder can be negative before 1970, so 7 is added first. 0 is Sunday, the order
    // kDayNames uses.
    t.DayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    return t;
}

std::string DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = value(c);
        if (v < 0 || padding) throw ValueError("the binary value is not valid base64");
        // Bits already written shift out at the top of the 32-bit word; only the lowest `bits`
        // bits still count.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Two or three characters in a last group leave 4 or 2 spare bits, which is normal. Six mean a
    // single character that cannot make a byte. Missing '=' signs are accepted.
    if (bits >= 6) throw ValueError("the binary value is not valid base64 (truncated)");
    return out;
}

bool IsValidUtf8(std::string_view s) {
    return Utf8ValidLength(s) == s.size();
}

bool IsValidUtf8(std::string_view s, const ReadProgress& progress) {
    if (!progress) return IsValidUtf8(s);
    constexpr size_t kChunk = 8 << 20;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = std::min(s.size(), at + kChunk);
        // Checks one chunk from `at`. A stop within the last three bytes may be a character cut by
        // the chunk's end, so the next chunk starts at that character; the test that some bytes
        // were accepted keeps the loop from standing still.
        size_t good = at + Utf8ValidLength(s.substr(at, end - at));
        if (good == end)
            at = end;
        else if (end < s.size() && end - good < 4 && good > at)
            at = good; // a character across the chunk's end
        else
            return false;
        progress(at);
    }
    return true;
}

size_t Utf8ValidLength(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // ASCII eight bytes at a time.
        for (uint64_t word; i + 8 <= s.size(); i += 8) {
            // Copies into a word because the text may not be aligned for a direct read. A set high
            // bit in any byte marks non-ASCII and ends the fast loop.
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ULL) break;
        }
        if (i >= s.size()) break;
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes; 9 marks a byte that cannot begin a character,
        // such as 0xC0, 0xC1 or a stray continuation byte.
        size_t n = c < 0x80                 ? 0
                   : c >= 0xC2 && c <= 0xDF ? 1
                   : (c >> 4) == 0xE        ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3
                                            : 9;
        // A character cut off by the end stops the count before it, which the chunked IsValidUtf8
        // relies on.
        if (n == 9 || i + n >= s.size()) return i;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
        i += n + 1;
    }
    return i;
}

std::string TextToUtf8(std::string_view bytes) {
    // UTF-8 is tried first, and only bytes that fail the check are decoded with the settings' code
    // page.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return DecodeFromCodePage(bytes, Settings().AnsiCodePage);
}

FieldValue ParseFieldValue(const FieldDef& field, std::string_view text) {
    switch (field.Type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return std::string(text);
    case FieldType::Nested:
        throw ValueError("a nested data set has no attribute value");
    default:
        break;
    }
    // Only text types keep their surrounding blanks; for the rest " 12 " reads as 12. Blank text
    // is an error for numbers, booleans and dates, so a caller that means NULL must not pass it
    // here.
    std::string_view s = Trim(text);
    if (IsIntegral(field.Type)) return ParseInteger(field.Type, s);
    if (IsNumeric(field.Type)) return ParseReal(s);
    if (field.Type == FieldType::Boolean) return ParseBoolean(s);
    if (IsTemporal(field.Type)) return ParseTemporal(field.Type, s);
    std::string bytes = DecodeBase64(s);
    if (field.Type == FieldType::Memo) return TextToUtf8(bytes);
    return bytes;
}

void AppendFieldValue(const FieldDef& field, std::string_view text, DataColumn& column) {
    // Text goes to the column directly, without the temporary string ParseFieldValue would build.
    // Its list of text types must match the one there.
    switch (field.Type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        column.AppendText(text);
        return;
    default:
        column.Append(ParseFieldValue(field, text));
    }
}

} // namespace repex
