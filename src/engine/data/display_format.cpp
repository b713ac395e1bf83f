/*
 * Turns typed field values into printed text, using a display format when one is given and a plain
 * form per field type otherwise. FormatValueStyled picks the path by the kind of value held.
 * Numbers go through FormatFloatStyled, which chooses a section, reads it into a NumberPattern,
 * rounds to decimal digits and assembles the text, while dates go through FormatDateTime. Rounding
 * and zero tests work on decimal digits rather than on the binary value, so the choice of section
 * agrees with what is printed. DisplayFormatProblem checks a format by the same quoting rules
 * without formatting anything, and the separator table answers locale names without the C library.
 */
#include "engine/data/display_format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/data/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/settings.h"

namespace repex {

namespace {

// The sections of a format, split at ';' outside quotes, brackets and
// backslash escapes.
std::vector<std::string_view> Sections(std::string_view format) {
    // Holds at least one entry on return, even for an empty format, so callers may read element 0
    // without a test. The views point into the format, which must outlive them.
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            // A bracket is treated as a quote that closes with ']', so a ';' inside "[...]" does
            // not split the format.
            quote = ']';
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skips the character after the mark, so "\;" stays inside its section.
            ++i;
        } else if (c == ';') {
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(format.substr(start));
    return out;
}

// The colours a section may name, as spreadsheet programs name them; the
// numbered ones follow the same palette ([Color1] black ... [Color8] cyan).
struct SectionColor {
    const char* Name;
    TColor Value;
};
// The order matters: [ColorN] takes entry N-1, so [Color3] is Red. The values hold red in the low
// byte and blue in the high one, which is why Red is 0x0000FF.
constexpr SectionColor kSectionColors[] = {
    {"Black", 0x000000}, {"White", 0xFFFFFF},  {"Red", 0x0000FF},     {"Green", 0x00FF00},
    {"Blue", 0xFF0000},  {"Yellow", 0x00FFFF}, {"Magenta", 0xFF00FF}, {"Cyan", 0xFFFF00}};

std::optional<TColor> SectionColorNamed(std::string_view name) {
    for (const SectionColor& c : kSectionColors)
        if (EqualsIgnoringCase(name, c.Name)) return c.Value;
    if (name.size() > 5 && EqualsIgnoringCase(name.substr(0, 5), "color")) {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 5, name.data() + name.size(), n);
        // The number must use up the rest of the name and lie within the table, so "Color3x",
        // "Color0" and "Color9" are unknown.
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 8)
            return kSectionColors[n - 1].Value;
    }
    return std::nullopt;
}

// What a [...] of a section holds: a colour, or a currency symbol
// "[$EUR-407]" (its text before the '-'). Anything else is unknown.
struct Bracket {
    std::optional<TColor> Color;
    std::string Literal;
    bool Known = false;
};

// Shared by ParsePattern, which drops an unknown bracket and formats on, and DisplayFormatProblem,
// which reports it.
Bracket ReadBracket(std::string_view inside) {
    Bracket b;
    if (!inside.empty() && inside[0] == '$') {
        // For "$EUR-407" the '-' is at 4, so three characters from 1 give "EUR". Without a '-',
        // npos - 1 is a count longer than any text and substr stops at the end, so "$EUR" gives
        // "EUR" too.
        b.Literal = std::string(inside.substr(1, inside.find('-') - 1));
        b.Known = true;
    } else if (auto c = SectionColorNamed(inside)) {
        b.Color = c;
        b.Known = true;
    }
    return b;
}

struct NumberPattern {
    // Literal text before the first placeholder and after the last one, with quotes and escapes
    // already removed.
    std::string Prefix, Suffix;
    int IntMin = 0;  // '0' placeholders before the point
    int FracMin = 0; // '0' after the point
    int FracMax = 0; // placeholders after the point
    bool Thousands = false;
    // Set by a decimal point as well as by '0' and '#'. While it is false the section prints as
    // its literals alone.
    bool HasDigits = false;
    // Scales the value by 100. The '%' sign itself is kept as a literal in Prefix or Suffix, and a
    // quoted or escaped '%' prints without scaling.
    bool Percent = false;
    std::optional<TColor> Color;
};

// Reads one section, left to right. For #,##0.0# "kg" it gives Thousands, IntMin 1, FracMin 1,
// FracMax 2 and the suffix " kg", whose blank is the one before the quote.
NumberPattern ParsePattern(std::string_view s) {
    NumberPattern p;
    bool afterPoint = false, seenDigit = false;
    std::string pending; // literals since the last placeholder
    auto literal = [&](std::string_view text) { (seenDigit ? pending : p.Prefix) += text; };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            size_t end = s.find(c, i + 1);
            literal(s.substr(i + 1,
                             end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            // An unclosed quote takes the rest of the section as its literal. Otherwise i rests on
            // the closing quote and the loop steps past it.
            i = end == std::string_view::npos ? s.size() : end;
        } else if (c == '[') {
            size_t end = s.find(']', i + 1);
            Bracket b = ReadBracket(s.substr(i + 1, end - i - 1));
            if (b.Color) p.Color = b.Color;
            literal(b.Literal);
            i = end == std::string_view::npos ? s.size() : end;
        } else if (c == '\\' && i + 1 < s.size()) {
            literal(s.substr(++i, 1));
        } else if (c == '_' && i + 1 < s.size()) {
            literal(" "); // room as wide as the next character: a blank
            ++i;
        } else if (c == '*' && i + 1 < s.size()) {
            ++i; // fill to the width: nothing on a report
        } else if (c == '%') {
            p.Percent = true;
            literal("%");
        } else if (c == '0' || c == '#') {
            seenDigit = true;
            // Text is known to be a suffix only when no placeholder follows, so it waits in
            // pending. In "0-0" the '-' is thrown away at the second '0', and 12 prints as "12".
            pending.clear(); // literals inside the number are not kept
            if (afterPoint) {
                ++p.FracMax;
                // A '0' also makes the places before it fixed: "0.#0" has FracMin 2, so 1.5 prints
                // as "1.50".
                if (c == '0') p.FracMin = p.FracMax;
            } else if (c == '0') {
                ++p.IntMin;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            seenDigit = true;
        } else if (c == ',' && !afterPoint) {
            // The comma's position among the integer placeholders does not matter; digits are
            // grouped by threes wherever it stands.
            p.Thousands = true;
        } else {
            // Passes single bytes through, so a UTF-8 character outside quotes is put together
            // again in the literal. A lone '\', '_' or '*' at the section's end also lands here.
            literal(std::string_view(&s[i], 1));
        }
    }
    p.Suffix = pending;
    p.HasDigits = seenDigit;
    return p;
}

// Digits and the position of the decimal point, rounded to `decimals`.
struct DecimalDigits {
    // Int has no leading zeros and is empty for a value below 1. Frac may be shorter than the
    // decimals asked for, as when the value rounds to nothing, so the caller pads it.
    std::string Int, Frac;
};

// Drops the sign, which the caller puts back. With two decimals 2.675 becomes the digits
// 267500000000000 with point 1; keep is 3, the digit there is '5', so 267 goes up to 268 and the
// result is "2" and "68".
DecimalDigits Round(double value, int decimals) {
    value = std::fabs(value);
    char buf[40];
    // Precision 14 after the leading digit gives 15 significant digits. That hides the binary tail
    // of a value such as 2.675, which is stored slightly below what the user typed.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view text(buf, r.ptr - buf);
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    // from_chars accepts a leading '-' but not a '+', so the plus must go first.
    if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    int point = exponent + 1; // integer digits
    if (value == 0) digits = "0", point = 1;
    int keep = point + decimals;
    // The first significant digit lies more than one place beyond the last decimal kept, so it
    // cannot round up: 0.004 with no decimals has point -2 and keep -2, and gives zero.
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        // Carries through trailing nines. 9.995 with two decimals keeps 999, turns it into 000,
        // then puts a 1 in front and moves the point, giving 10.00. With keep 0, as for 0.6 with
        // no decimals, the loop has nothing to do and the inserted 1 is the whole result.
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        if (digits.empty()) digits = "0", point = 1;
    }
    DecimalDigits d;
    if (point <= 0) {
        d.Int = "0";
        // Puts back the zeros between the point and the first significant digit: 0.05 has the
        // digit 5 and point -1, so Frac is "05".
        d.Frac = std::string(-point, '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        d.Int = digits + std::string(point - digits.size(), '0');
    } else {
        d.Int = digits.substr(0, point);
        d.Frac = digits.substr(point);
    }
    // An integer part of zero becomes empty, so the pattern decides whether a 0 is shown: 0.5
    // prints as ".5" with "#.0" and as "0.5" with "0.0".
    size_t nz = d.Int.find_first_not_of('0');
    d.Int = nz == std::string::npos ? "" : d.Int.substr(nz);
    return d;
}

std::string FormatWithPattern(const NumberPattern& p, double value, bool sign) {
    if (!p.HasDigits) return p.Prefix + p.Suffix;
    if (p.Percent) value *= 100;
    // Percent scaling comes before rounding, so the decimals apply to the number shown: 0.1256
    // with "0.0%" prints as "12.6%".
    DecimalDigits d = Round(value, p.FracMax);
    std::string intPart = d.Int;
    if (static_cast<int>(intPart.size()) < p.IntMin)
        intPart.insert(0, p.IntMin - intPart.size(), '0');
    std::string frac = d.Frac;
    frac.resize(std::min<size_t>(frac.size(), p.FracMax));
    // Fills up to the '0' places, then takes off zeros that only '#' places hold: 1.50 prints as
    // "1.5" with "0.0#" and as "1.50" with "0.00".
    while (static_cast<int>(frac.size()) < p.FracMin)
        frac.push_back('0');
    while (static_cast<int>(frac.size()) > p.FracMin && frac.back() == '0')
        frac.pop_back();
    // Runs after the zero padding so that padded digits are grouped too: 5 with "0,000" becomes
    // 0005, then "0,005". A separator goes in wherever the digits left are a multiple of three.
    if (p.Thousands && intPart.size() > 3) {
        const std::string& sep = Settings().ThousandSeparator;
        std::string grouped;
        for (size_t i = 0; i < intPart.size(); ++i) {
            if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += sep;
            grouped.push_back(intPart[i]);
        }
        intPart = grouped;
    }
    std::string number = intPart;
    if (!frac.empty()) number += Settings().DecimalSeparator + frac;
    // Tells whether the digits to be printed are all zero, so that -0.001 with "0.00" prints
    // "0.00" and not "-0.00".
    bool zero = d.Int.empty() && frac.find_first_not_of('0') == std::string::npos;
    if (number.empty()) number = frac.empty() ? "" : "0";
    // The minus goes before the prefix: -5 with "$0" prints as "-$5".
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

// Counts how many times the letter c repeats from i, in either case. c must be lower case, because
// the text is folded to lower case before the comparison.
size_t Run(std::string_view s, size_t i, char c) {
    size_t n = 0;
    while (i + n < s.size() && (s[i + n] | 0x20) == c)
        ++n;
    return n;
}

// General notation with 15 digits drops trailing zeros and binary noise, so 0.1 + 0.2 prints as
// "0.3". Very large and very small values come out with an exponent.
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

namespace {

FormattedValue FormatFloatStyled(std::string_view format, double value) {
    std::vector<std::string_view> sections = Sections(format);
    auto with = [](std::string_view section, double v, bool sign) {
        NumberPattern p = ParsePattern(section);
        return FormattedValue{FormatWithPattern(p, v, sign), p.Color};
    };
    // A negative section states its own sign, so the value goes in positive and no minus is added:
    // -5 with "0;(0)" prints "(5)". An empty second section leaves the value to the first one,
    // with a minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return with(sections[1], -value, false);
    if (sections.size() >= 3 && !sections[2].empty()) {
        // Zero is judged after rounding by the first section, percent included, so 0.004 with
        // "0.00;-0.00;nil" prints "nil" rather than "0.00".
        NumberPattern first = ParsePattern(sections[0]);
        DecimalDigits d = Round(first.Percent ? value * 100 : value, first.FracMax);
        if (d.Int.empty() && d.Frac.find_first_not_of('0') == std::string::npos)
            return with(sections[2], 0, false);
    }
    return with(sections[0], value, true);
}

} // namespace

std::string FormatFloat(std::string_view format, double value) {
    return FormatFloatStyled(format, value).Text;
}

// Reads the format in runs of one letter, whose length chooses the form. Quoted text, separators
// and letters without a meaning are copied.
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
        // Must be tested before the single letters, or the 'm' in the marker would be read as a
        // month. The result follows the marker's case.
        if (f.substr(i, 5) == "am/pm" || f.substr(i, 5) == "AM/PM") {
            out += t.Hour < 12 ? f.substr(i, 2) : (c == 'a' ? "pm" : "PM");
            i += 5;
            continue;
        }
        // A letter's run is at least 1, and other characters go one at a time, so i moves forward
        // on every pass.
        size_t n = (l >= 'a' && l <= 'z') ? Run(f, i, l) : 1;
        switch (l) {
        case 'y':
            out += n <= 2 ? Pad(t.Year % 100, 2) : Pad(t.Year, 4);
            break;
        case 'm':
            // After an hour, 'm' or 'mm' means minutes: "yyyy/mm/dd hh:mm" uses the month first
            // and the minute second. Longer runs still name the month.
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
        // Only letters change the flag. The ':' in "hh:mm" leaves it set, while the 'd' in "hh dd
        // mm" clears it.
        if (l == 'h')
            lastWasHour = true;
        else if (l >= 'a' && l <= 'z')
            lastWasHour = false;
        i += n;
    }
    return out;
}

std::string FormatValue(const FieldValue& value, FieldType type, std::string_view displayFormat) {
    return FormatValueStyled(value, type, displayFormat).Text;
}

FormattedValue FormatValueStyled(const FieldValue& value, FieldType type,
                                 std::string_view displayFormat) {
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (auto* s = std::get_if<std::string>(&value)) {
        // Fixed-width text loses its padding blanks at the end; blanks in front stay. Text of
        // other types prints unchanged, and the display format is not applied to strings.
        if (type == FieldType::FixedChar) {
            size_t end = s->find_last_not_of(' ');
            return {end == std::string::npos ? std::string() : s->substr(0, end + 1), {}};
        }
        return {*s, {}};
    }
    if (auto* b = std::get_if<bool>(&value)) {
        if (!displayFormat.empty()) {
            // The format gives the words for true and false: "Yes;No" prints "No" for false, and
            // "Yes" alone prints nothing for it. The sections are used as written, without reading
            // quotes or escapes.
            std::vector<std::string_view> parts = Sections(displayFormat);
            return {std::string(*b ? parts[0] : (parts.size() > 1 ? parts[1] : std::string_view())),
                    {}};
        }
        return {*b ? "True" : "False", {}};
    }
    if (auto* t = std::get_if<DateTimeValue>(&value)) {
        if (!displayFormat.empty()) return {FormatDateTime(displayFormat, *t), {}};
        if (type == FieldType::Date) return {FormatDateTime("yyyy/mm/dd", *t), {}};
        if (type == FieldType::Time) return {FormatDateTime("hh:nn:ss", *t), {}};
        return {FormatDateTime("yyyy/mm/dd hh:nn:ss", *t), {}};
    }
    if (auto* i = std::get_if<int64_t>(&value)) {
        // Through a display format a whole number is held to 15 significant digits like any other;
        // without one it prints in full.
        if (!displayFormat.empty())
            return FormatFloatStyled(displayFormat, static_cast<double>(*i));
        return {std::to_string(*i), {}};
    }
    if (auto* d = std::get_if<double>(&value)) {
        if (!displayFormat.empty()) return FormatFloatStyled(displayFormat, *d);
        if (type == FieldType::Currency) return {FormatFloat("0.00", *d), {}};
        return {ShortestFloat(*d), {}};
    }
    return {};
}

std::optional<std::string> DisplayFormatProblem(std::string_view format) {
    std::vector<std::string_view> sections = Sections(format);
    if (sections.size() > 4)
        return "the display format has " + std::to_string(sections.size()) +
               " sections (at most four: positive;negative;zero;text)";
    // Walks the whole format rather than each section, skipping quotes and escapes as Sections
    // does, so a '[' inside quotes is not taken for a bracket. The first problem found is
    // returned, with positions counted from 1.
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"' || c == '\'') {
            size_t end = format.find(c, i + 1);
            if (end == std::string_view::npos)
                return std::string("the display format has an unclosed ") + c + " at position " +
                       std::to_string(i + 1);
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            size_t end = format.find(']', i + 1);
            if (end == std::string_view::npos)
                return "the display format has an unclosed [ at position " + std::to_string(i + 1);
            std::string_view inside = format.substr(i + 1, end - i - 1);
            if (!ReadBracket(inside).Known)
                return "the display format's [" + std::string(inside) +
                       "] is no colour (Black, Blue, Cyan, Green, Magenta, Red, White, Yellow, "
                       "Color1 to Color8) or currency [$...]";
            i = end;
        } else if ((c == 'E' || c == 'e') && i > 0 && i + 1 < format.size() &&
                   (format[i + 1] == '+' || format[i + 1] == '-') &&
                   (format[i - 1] == '0' || format[i - 1] == '#' || format[i - 1] == '.')) {
            return "the display format's scientific notation (" + std::string(format.substr(i, 2)) +
                   " at position " + std::to_string(i + 1) + ") is not supported";
        }
    }
    return std::nullopt;
}

namespace {

// The separators are strings because some are non-ASCII characters, which take more than one byte
// in UTF-8.
struct LocaleEntry {
    const char* Name;
    const char* Decimal;
    const char* Thousands;
};
// The separators spreadsheet programs and the C libraries agree on for
// these locales; the thin blank of French and others is U+202F.
constexpr LocaleEntry kLocales[] = {
    {"C", ".", ","},          {"en_US", ".", ","},      {"en_GB", ".", ","},
    {"en_AU", ".", ","},      {"en_CA", ".", ","},      {"zh_TW", ".", ","},
    {"zh_CN", ".", ","},      {"zh_HK", ".", ","},      {"ja_JP", ".", ","},
    {"ko_KR", ".", ","},      {"de_DE", ",", "."},      {"de_AT", ",", "."},
    {"nl_NL", ",", "."},      {"it_IT", ",", "."},      {"es_ES", ",", "."},
    {"pt_BR", ",", "."},      {"da_DK", ",", "."},      {"id_ID", ",", "."},
    {"tr_TR", ",", "."},      {"el_GR", ",", "."},      {"de_CH", ".", "\u2019"},
    {"fr_FR", ",", "\u202f"}, {"fr_CA", ",", "\u00a0"}, {"ru_RU", ",", "\u00a0"},
    {"pl_PL", ",", "\u00a0"}, {"cs_CZ", ",", "\u00a0"}, {"sv_SE", ",", "\u00a0"},
    {"nb_NO", ",", "\u00a0"}, {"fi_FI", ",", "\u00a0"}, {"pt_PT", ",", "\u00a0"},
};

} // namespace

std::optional<NumberSeparators> LocaleSeparators(std::string_view locale) {
    // Cuts off an encoding or modifier: "de-DE.UTF-8" becomes "de-DE", then "de_DE". The whole
    // name must match, so a bare language such as "de" finds nothing.
    std::string name(locale.substr(0, locale.find_first_of(".@")));
    for (char& c : name)
        if (c == '-') c = '_';
    for (const LocaleEntry& e : kLocales)
        if (EqualsIgnoringCase(name, e.Name)) return NumberSeparators{e.Decimal, e.Thousands};
    return std::nullopt;
}

std::string KnownLocales() {
    std::string s;
    for (const LocaleEntry& e : kLocales)
        s += (s.empty() ? "" : ", ") + std::string(e.Name);
    return s;
}

} // namespace repex
