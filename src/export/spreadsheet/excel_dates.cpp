/*
 * Reads a printed date or time back into an Excel serial number and translates its display format
 * into Excel's notation. Both jobs run on ForEachToken, which cuts the format into tokens and
 * passes each to a callback. ExcelDate walks the text in step with those tokens, checks the
 * collected fields, computes the serial and then calls ExcelDateFormat on the same format. A
 * mismatch at any point gives no value instead of a guess. Using one tokenizer keeps the reading
 * and the translated format in agreement, for example on whether an "m" is a month or a minute.
 */
#include "export/spreadsheet/excel_dates.h"

#include <cstdint>

namespace repex {

namespace {

// The format's tokens, read as the report's display formats are printed:
// quoted literals, am/pm, runs of one letter (y m d h n s z, "m" after an
// hour meaning minutes), and every other character as itself.
struct TToken {
    enum class TKind { Literal, AmPm, Year, Month, Day, Hour, Minute, Second, Milli, Names };
    TKind Kind;
    size_t Count = 0; // letters in the run
    std::string Text; // Literal: the characters; AmPm: "am/pm" as written
};

// The visitor cannot stop the walk, so one that has failed must ignore the remaining tokens
// itself. Each pass moves i on by at least one character, which guarantees that the loop ends.
template <class F> void ForEachToken(std::string_view f, F&& visit) {
    bool lastWasHour = false;
    for (size_t i = 0; i < f.size();) {
        const char c = f[i];
        // Setting this bit folds upper case to lower. Nothing but a letter lands between 'a' and
        // 'z', so the range tests below need no separate check.
        const char l = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            // A quoted literal ends at the same kind of quote that opened it, so "'" can stand
            // inside double quotes. Without a closing quote the rest of the format is literal.
            size_t end = f.find(c, i + 1);
            std::string_view lit = f.substr(
                i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            visit(TToken{TToken::TKind::Literal, 0, std::string(lit)});
            i = end == std::string_view::npos ? f.size() : end + 1;
            continue;
        }
        if (f.substr(i, 5) == "am/pm" || f.substr(i, 5) == "AM/PM") {
            visit(TToken{TToken::TKind::AmPm, 0, std::string(f.substr(i, 5))});
            i += 5;
            continue;
        }
        size_t n = 1;
        if (l >= 'a' && l <= 'z')
            while (i + n < f.size() && static_cast<char>(f[i + n] | 0x20) == l)
                ++n;
        // Starts as a literal holding its own characters, so a letter without a meaning here, or a
        // single punctuation mark, is passed on unchanged.
        TToken t{TToken::TKind::Literal, n, std::string(f.substr(i, n))};
        switch (l) {
        case 'y':
            t.Kind = TToken::TKind::Year;
            break;
        case 'm':
            // In "hh:mm" the two letters are minutes, in "mm/dd" a month. Three or more letters
            // ask for a name even after an hour.
            t.Kind = lastWasHour && n <= 2 ? TToken::TKind::Minute
                     : n >= 3              ? TToken::TKind::Names
                                           : TToken::TKind::Month;
            break;
        case 'd':
            t.Kind = n >= 3 ? TToken::TKind::Names : TToken::TKind::Day;
            break;
        case 'h':
            t.Kind = TToken::TKind::Hour;
            break;
        case 'n':
            t.Kind = TToken::TKind::Minute;
            break;
        case 's':
            t.Kind = TToken::TKind::Second;
            break;
        case 'z':
            t.Kind = TToken::TKind::Milli;
            break;
        default:
            break;
        }
        visit(t);
        // Punctuation leaves the flag alone, so the colon in "h:mm" does not separate the hour
        // from its minutes. Any other letter run clears it, so in "hh:mm mm" the second "mm" is a
        // month.
        if (l == 'h')
            lastWasHour = true;
        else if (l >= 'a' && l <= 'z')
            lastWasHour = false;
        i += n;
    }
}

// Digits at `at`: exactly `width` of them, or 1 to `most` when width is 0.
bool ReadDigits(std::string_view s, size_t& at, size_t width, size_t most, int& value) {
    size_t n = 0;
    value = 0;
    const size_t limit = width ? width : most;
    while (n < limit && at + n < s.size() && s[at + n] >= '0' && s[at + n] <= '9')
        value = value * 10 + (s[at + n++] - '0');
    // A fixed width must be filled exactly: width 4 fails on "202". On failure the position stays
    // where it was.
    if (n == 0 || (width && n != width)) return false;
    at += n;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one formula give the day of the year. For 2000-03-01 era is 5 and doe is 0, so the
    // result is 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month indexes the table directly, so callers must have checked that it lies between 1
    // and 12.
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Excel's notation reads these characters itself; a literal holding one is
// quoted.
bool PlainInExcelFormat(char c) {
    return c == ' ' || c == '-' || c == '/' || c == ':' || c == '(' || c == ')' || c == ',' ||
           c == '.';
}

void AppendLiteral(std::string& out, std::string_view lit) {
    bool plain = true;
    for (char c : lit)
        plain = plain && PlainInExcelFormat(c);
    // An empty literal also counts as plain and adds nothing.
    if (plain) {
        out += lit;
        return;
    }
    out += '"';
    // A double quote cannot stand inside a quoted section, so the section is closed, the quote
    // written with a backslash and a new section opened.
    for (char c : lit)
        out += c == '"' ? std::string("\"\\\"\"") : std::string(1, c);
    out += '"';
}

std::string_view DefaultFormat(TppDataType type) {
    switch (type) {
    case TppDataType::dtDate:
        return "yyyy/mm/dd";
    case TppDataType::dtTime:
        return "hh:nn:ss";
    default:
        return "yyyy/mm/dd hh:nn:ss";
    }
}

} // namespace

std::string ExcelDateFormat(std::string_view displayFormat) {
    std::string out;
    ForEachToken(displayFormat, [&](const TToken& t) {
        switch (t.Kind) {
        case TToken::TKind::Literal:
        case TToken::TKind::Names:
            AppendLiteral(out, t.Text);
            break;
        case TToken::TKind::AmPm:
            out += t.Text;
            break;
        case TToken::TKind::Year:
            out += t.Count <= 2 ? "yy" : "yyyy";
            break;
        case TToken::TKind::Month:
            out += t.Count == 1 ? "m" : "mm";
            break;
        case TToken::TKind::Day:
            out += t.Count == 1 ? "d" : "dd";
            break;
        case TToken::TKind::Hour:
            out += t.Count == 1 ? "h" : "hh";
            break;
        case TToken::TKind::Minute:
            out += t.Count == 1 ? "m" : "mm";
            break;
        case TToken::TKind::Second:
            out += t.Count == 1 ? "s" : "ss";
            break;
        case TToken::TKind::Milli:
            out += t.Count >= 3 ? "000" : "0";
            break;
        }
    });
    return out;
}

std::optional<TExcelDate> ExcelDate(std::string_view text, std::string_view displayFormat,
                                    TppDataType type) {
    if (type != TppDataType::dtDate && type != TppDataType::dtTime &&
        type != TppDataType::dtDateTime)
        return std::nullopt;
    if (text.empty()) return std::nullopt;
    const std::string_view format = displayFormat.empty() ? DefaultFormat(type) : displayFormat;
    // The year starts at -1 so that a format with a month or day but no year fails the range check
    // below. A format with no date part never reaches that check.
    int year = -1, month = 1, day = 1, hour = 0, minute = 0, second = 0, milli = 0;
    bool hasDate = false, ok = true, pm = false, amPm = false;
    size_t at = 0;
    ForEachToken(format, [&](const TToken& t) {
        // Besides keeping the first failure, this protects the substr calls: a failed literal may
        // push the position past the end of the text, where substr would throw.
        if (!ok) return;
        int v = 0;
        switch (t.Kind) {
        case TToken::TKind::Literal:
            ok = text.substr(at, t.Text.size()) == t.Text;
            at += t.Text.size();
            return;
        // Month and day names are not read back, so a format that uses them gives no date.
        case TToken::TKind::Names:
            ok = false;
            return;
        case TToken::TKind::AmPm: {
            const std::string_view shown = text.substr(at, 2);
            amPm = true;
            pm = shown == "pm" || shown == "PM";
            ok = pm || shown == "am" || shown == "AM";
            at += 2;
            return;
        }
        case TToken::TKind::Year:
            ok = ReadDigits(text, at, t.Count <= 2 ? 2 : 4, 0, v);
            // Two-digit years split at 50: "49" is 2049 and "50" is 1950.
            year = t.Count <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
            hasDate = true;
            return;
        case TToken::TKind::Month:
            ok = ReadDigits(text, at, t.Count == 1 ? 0 : 2, 2, month);
            hasDate = true;
            return;
        case TToken::TKind::Day:
            ok = ReadDigits(text, at, t.Count == 1 ? 0 : 2, 2, day);
            hasDate = true;
            return;
        case TToken::TKind::Hour:
            ok = ReadDigits(text, at, t.Count == 1 ? 0 : 2, 2, hour);
            return;
        case TToken::TKind::Minute:
            ok = ReadDigits(text, at, t.Count == 1 ? 0 : 2, 2, minute);
            return;
        case TToken::TKind::Second:
            ok = ReadDigits(text, at, t.Count == 1 ? 0 : 2, 2, second);
            return;
        case TToken::TKind::Milli:
            ok = ReadDigits(text, at, t.Count >= 3 ? 3 : 0, 3, milli);
            return;
        }
    });
    // Text left over after the last token counts as a mismatch too.
    if (!ok || at != text.size()) return std::nullopt;
    // "14:05 pm" passes, while "02:05 pm" is refused because hour 2 lies in the morning half.
    if (amPm) {
        // The printed hour is that of the 24-hour clock; am/pm only says
        // which half it falls in.
        if (pm != (hour >= 12)) return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    TExcelDate date;
    if (hasDate) {
        // A date needs its year; one before the 1900 system's first day
        // has no serial number.
        if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
            return std::nullopt;
        if (year == 1900 && month < 3) return std::nullopt; // before the 1900 leap-year quirk
        // Counting from 1899-12-30 gives the serials Excel uses from March 1900 on: 1900-03-01 is
        // 61 and 2024-01-01 is 45292. Earlier days would be off by one, as Excel counts a 29
        // February 1900.
        date.Serial = static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) -
                                          DaysFromCivil(1899, 12, 30));
    }
    // The time is the fraction of a day that has passed, so 18:00:00 adds 64800 / 86400 = 0.75.
    date.Serial += (hour * 3600.0 + minute * 60.0 + second + milli / 1000.0) / 86400.0;
    // Built from the format the text was read with, so an empty display format yields the default
    // for the type.
    date.Format = ExcelDateFormat(format);
    return date;
}

} // namespace repex
