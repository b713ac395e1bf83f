/*
 * Turns field values into the text a report prints. FormatValue picks the route by the type the
 * value holds: numbers with a display format go through FormatFloat, dates and times through
 * FormatDateTime, and the rest are written directly. FormatFloat splits the format into sections,
 * parses the chosen one into a NumberPattern, rounds the value to decimal digits and assembles the
 * text from both. FormatDateTime instead walks its format once, replacing letter runs as it meets
 * them. Nothing is kept between calls; the decimal and thousand separators are read from
 * Settings() when needed.
 */
#include "engine/display_format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/field_value_parser.h"
#include "platform/settings.h"

namespace repex {

namespace {

// The sections of a format, split at ';' outside quotes.
std::vector<std::string_view> Sections(std::string_view format) {
    // Holds at least one entry, even for an empty format, so callers may use the first without a
    // check. "0.00;" gives two, the second empty. A quote left open takes in all later semicolons.
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(format.substr(start));
    return out;
}

struct NumberPattern {
    std::string Prefix, Suffix;
    int IntMin = 0;  // '0' placeholders before the point
    int FracMin = 0; // '0' after the point
    int FracMax = 0; // placeholders after the point
    bool Thousands = false;
    bool HasDigits = false;
};

// Splits one section into literals and digit counts. "$#,##0.00 net" gives the prefix "$", IntMin
// 1, Thousands, FracMin and FracMax 2, and the suffix " net".
NumberPattern ParsePattern(std::string_view s) {
    NumberPattern p;
    bool afterPoint = false, seenDigit = false;
    // Text after a placeholder may turn out to be inside the number or behind it; only what is
    // still pending at the end becomes the suffix.
    std::string pending; // literals since the last placeholder
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            size_t end = s.find(c, i + 1);
            std::string_view lit = s.substr(
                i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            (seenDigit ? pending : p.Prefix) += lit;
            // Lands on the closing quote, which the loop then steps over; an open quote runs to
            // the end of the section.
            i = end == std::string_view::npos ? s.size() : end;
        } else if (c == '0' || c == '#') {
            seenDigit = true;
            pending.clear(); // literals inside the number are not kept
            if (afterPoint) {
                ++p.FracMax;
                // The last '0' sets the minimum, counting any '#' before it: "0.#0" needs two
                // decimals.
                if (c == '0') p.FracMin = p.FracMax;
            } else if (c == '0') {
                ++p.IntMin;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
        } else if (c == ',' && !afterPoint) {
            p.Thousands = true;
        } else {
            (seenDigit ? pending : p.Prefix) += c;
        }
    }
    p.Suffix = pending;
    p.HasDigits = seenDigit;
    return p;
}

// Digits and the position of the decimal point, rounded to `decimals`.
struct DecimalDigits {
    std::string Int, Frac;
};

// Works on decimal digits of the absolute value, rounding halves up. 1.005 to two decimals has the
// digits 1005..., point 1 and keep 3; the next digit is 5, so the result is 1.01.
DecimalDigits Round(double value, int decimals) {
    value = std::fabs(value);
    char buf[40];
    // Precision 14 means 15 significant digits, which hides binary noise: the double nearest 1.005
    // lies just below it but is written as 1.00500000000000.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view text(buf, r.ptr - buf);
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    int point = exponent + 1; // integer digits
    if (value == 0) digits = "0", point = 1;
    int keep = point + decimals;
    // The value is too small to reach even the digit that decides rounding: 0.0004 to two decimals
    // has keep -1 and becomes 0.
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                // Every kept digit was 9, or none was kept. 9.995 to two decimals turns 999 into
                // 000, then 1000 with the point after two digits: 10.00. For 0.5 to no decimals,
                // the empty digits become 1.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        if (digits.empty()) digits = "0", point = 1;
    }
    DecimalDigits d;
    if (point <= 0) {
        d.Int = "0";
        d.Frac = std::string(-point, '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        d.Int = digits + std::string(point - digits.size(), '0');
    } else {
        d.Int = digits.substr(0, point);
        d.Frac = digits.substr(point);
    }
    // Leading zeros go, so Int is empty for values below 1. The pattern's '0' places put them
    // back: 0.5 prints as "0.5" with "0.0" but ".5" with "#.0".
    size_t nz = d.Int.find_first_not_of('0');
    d.Int = nz == std::string::npos ? "" : d.Int.substr(nz);
    return d;
}

std::string FormatWithPattern(const NumberPattern& p, double value, bool sign) {
    // A section of literals alone prints them without the value.
    if (!p.HasDigits) return p.Prefix + p.Suffix;
    DecimalDigits d = Round(value, p.FracMax);
    std::string intPart = d.Int;
    if (static_cast<int>(intPart.size()) < p.IntMin)
        intPart.insert(0, p.IntMin - intPart.size(), '0');
    std::string frac = d.Frac;
    frac.resize(std::min<size_t>(frac.size(), p.FracMax));
    while (static_cast<int>(frac.size()) < p.FracMin)
        frac.push_back('0');
    // Drops optional zeros only: 2.50 prints as "2.5" with "0.0#" and stays "2.50" with "0.00".
    while (static_cast<int>(frac.size()) > p.FracMin && frac.back() == '0')
        frac.pop_back();
    if (p.Thousands && intPart.size() > 3) {
        const std::string& sep = Settings().ThousandSeparator;
        std::string grouped;
        for (size_t i = 0; i < intPart.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: 1234567 breaks
            // before 2 and before 5. Padding zeros are already there and are grouped as well.
            if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += sep;
            grouped.push_back(intPart[i]);
        }
        intPart = grouped;
    }
    std::string number = intPart;
    if (!frac.empty()) number += Settings().DecimalSeparator + frac;
    // Stops a minus on a value that rounds to zero: -0.004 with "0.00" prints "0.00".
    bool zero = d.Int.empty() && frac.find_first_not_of('0') == std::string::npos;
    if (number.empty()) number = frac.empty() ? "" : "0";
    // The minus stands before the prefix: -5 with "$0.00" gives "-$5.00".
    std::string s = (sign && value < 0 && !zero ? "-" : "") + p.Prefix + number + p.Suffix;
    return s;
}

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// Counts the same letter from i on in either case; c must be lower case.
size_t Run(std::string_view s, size_t i, char c) {
    size_t n = 0;
    while (i + n < s.size() && (s[i + n] | 0x20) == c)
        ++n;
    return n;
}

// Up to 15 significant digits without trailing zeros, so 0.1 + 0.2 prints as 0.3. Large values
// take an exponent: 1e15 gives "1e+15".
std::string ShortestFloat(double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    if (Settings().DecimalSeparator != ".")
        if (size_t dot = s.find('.'); dot != std::string::npos)
            s.replace(dot, 1, Settings().DecimalSeparator);
    return s;
}

} // namespace

std::string FormatFloat(std::string_view format, double value) {
    std::vector<std::string_view> sections = Sections(format);
    // The negative section gets the value without its sign and must show it itself: -5 with
    // "0.00;(0.00)" gives "(5.00)".
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return FormatWithPattern(ParsePattern(sections[1]), -value, false);
    if (sections.size() >= 3 && !sections[2].empty()) {
        // Zero is judged after rounding to the first section's decimals: 0.004 with "0.00;;nil"
        // prints "nil".
        DecimalDigits d = Round(value, ParsePattern(sections[0]).FracMax);
        if (d.Int.empty() && d.Frac.find_first_not_of('0') == std::string::npos)
            return FormatWithPattern(ParsePattern(sections[2]), 0, false);
    }
    return FormatWithPattern(ParsePattern(sections[0]), value, true);
}

std::string FormatDateTime(std::string_view f, DateTimeValue value) {
    CivilTime t = SplitDateTime(value);
    std::string out;
    bool lastWasHour = false;
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        char l = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            size_t end = f.find(c, i + 1);
            out += f.substr(i + 1,
                            end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            i = end == std::string_view::npos ? f.size() : end + 1;
            continue;
        }
        // Tested before the letter runs, or the m's in it would be read as months. The format's
        // own letter case is kept.
        if (f.substr(i, 5) == "am/pm" || f.substr(i, 5) == "AM/PM") {
            out += t.Hour < 12 ? f.substr(i, 2) : (c == 'a' ? "pm" : "PM");
            i += 5;
            continue;
        }
        size_t n = (l >= 'a' && l <= 'z') ? Run(f, i, l) : 1;
        switch (l) {
        case 'y':
            out += n <= 2 ? Pad(t.Year % 100, 2) : Pad(t.Year, 4);
            break;
        case 'm':
            // After an hour, m or mm means minutes: "hh:mm" works because the colon leaves
            // lastWasHour set. Another letter in between clears it, so in "hh:nn mm" the last part
            // is the month.
            if (lastWasHour && n <= 2)
                out += Pad(t.Minute, n == 2 ? 2 : 1);
            else if (n >= 4)
                out += kMonthNames[t.Month - 1];
            else if (n == 3)
                out += std::string(kMonthNames[t.Month - 1]).substr(0, 3);
            else
                out += Pad(t.Month, static_cast<int>(n));
            break;
        case 'd':
            if (n >= 4)
                out += kDayNames[t.DayOfWeek];
            else if (n == 3)
                out += std::string(kDayNames[t.DayOfWeek]).substr(0, 3);
            else
                out += Pad(t.Day, static_cast<int>(n));
            break;
        case 'h':
            out += Pad(t.Hour, n >= 2 ? 2 : 1);
            break;
        case 'n':
            out += Pad(t.Minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Pad(t.Second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            out += Pad(t.Millisecond, n >= 3 ? 3 : 1);
            break;
        default:
            out.append(f.substr(i, n));
            break;
        }
        if (l == 'h')
            lastWasHour = true;
        else if (l >= 'a' && l <= 'z')
            lastWasHour = false;
        i += n;
    }
    return out;
}

std::string FormatValue(const FieldValue& value, FieldType type, std::string_view displayFormat) {
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (auto* s = std::get_if<std::string>(&value)) {
        // Padding spaces at the end are cut: "AB  " prints as "AB", and a value of spaces alone as
        // nothing.
        if (type == FieldType::FixedChar) {
            size_t end = s->find_last_not_of(' ');
            return end == std::string::npos ? std::string() : s->substr(0, end + 1);
        }
        return *s;
    }
    if (auto* b = std::get_if<bool>(&value)) {
        if (!displayFormat.empty()) {
            // The first section is for true, the second for false: "Yes;No". With "Yes" alone,
            // false prints nothing.
            std::vector<std::string_view> parts = Sections(displayFormat);
            return std::string(*b ? parts[0] : (parts.size() > 1 ? parts[1] : std::string_view()));
        }
        return *b ? "True" : "False";
    }
    if (auto* t = std::get_if<DateTimeValue>(&value)) {
        if (!displayFormat.empty()) return FormatDateTime(displayFormat, *t);
        if (type == FieldType::Date) return FormatDateTime("yyyy/mm/dd", *t);
        if (type == FieldType::Time) return FormatDateTime("hh:nn:ss", *t);
        return FormatDateTime("yyyy/mm/dd hh:nn:ss", *t);
    }
    if (auto* i = std::get_if<int64_t>(&value)) {
        if (!displayFormat.empty()) return FormatFloat(displayFormat, static_cast<double>(*i));
        return std::to_string(*i);
    }
    if (auto* d = std::get_if<double>(&value)) {
        if (!displayFormat.empty()) return FormatFloat(displayFormat, *d);
        if (type == FieldType::Currency) return FormatFloat("0.00", *d);
        return ShortestFloat(*d);
    }
    return {};
}

} // namespace repex
