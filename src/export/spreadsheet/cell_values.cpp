/*
 * Judges and converts cell texts with separators that are fixed when a TNumberSyntax is built.
 * Each method first decodes the UTF-8 text to code points, so a separator outside ASCII compares
 * as one character. IsNumeric is a permissive scan of the characters, ToNumber drops what it does
 * not know and falls back to 0, and Value accepts a text whole or returns nothing. The two
 * converters rebuild an ASCII string with "." as the decimal point and give it to std::from_chars,
 * which ignores the locale. The const methods change no state, so they can be called in any order.
 */
#include "export/spreadsheet/cell_values.h"

#include <charconv>
#include <cmath>

#include "platform/codepage.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Stands for an unset separator: no character of a decoded text equals it.
constexpr char32_t kNoChar = 0xFFFFFFFF;

// An empty setting yields kNoChar, which switches that separator off without a special case in the
// scanners.
char32_t FirstChar(std::string_view s) {
    if (s.empty()) return kNoChar;
    std::u32string u = Utf8ToUtf32(s);
    return u.empty() ? kNoChar : u[0];
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The standard conversion's grammar: [-]digits[.digits][E[-]digits], with at
// least one digit before the exponent. Anything else ("", "-", "1-2", "1.2.3",
// "1E") does not convert.
bool IsConvertible(std::string_view s) {
    size_t i = 0, n = s.size();
    if (i < n && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && s[i] == 'E') {
        ++i;
        if (i < n && s[i] == '-') ++i;
        size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // The whole text must be used up, since std::from_chars would otherwise accept a valid prefix
    // such as the "1" of "1-2".
    return i == n;
}

} // namespace

TNumberSyntax::TNumberSyntax(std::string_view formatChars)
    : TNumberSyntax(formatChars, Settings().DecimalSeparator, Settings().ThousandSeparator) {}

TNumberSyntax::TNumberSyntax(std::string_view formatChars, std::string_view decimalSeparator,
                             std::string_view thousandSeparator)
    : formatChars_(Decode(formatChars)), decimal_(FirstChar(decimalSeparator)),
      thousand_(FirstChar(thousandSeparator)) {}

std::u32string TNumberSyntax::Decode(std::string_view text) {
    // ASCII texts (nearly every cell) skip the decoder.
    for (unsigned char b : text)
        if (b >= 0x80) return Utf8ToUtf32(text);
    return std::u32string(text.begin(), text.end());
}

bool TNumberSyntax::IsFormatChar(char32_t c) const {
    return formatChars_.find(c) != std::u32string::npos;
}

// Past the first digit: digits, thousands separators and format characters,
// until the decimal separator hands over to the fraction.
bool TNumberSyntax::ScanInteger(std::u32string_view t, size_t& i) const {
    // The caller has already recognised the digit at i, so it is stepped over unchecked. A true
    // result means that i has reached the end of the text, which also ends the loop in IsNumeric.
    ++i;
    while (i < t.size()) {
        char32_t c = t[i];
        if (IsDigit(c) || c == thousand_ || IsFormatChar(c))
            ++i;
        else if (c == decimal_)
            return ScanFraction(t, i);
        else
            return false;
    }
    return true;
}

// Past the decimal separator only digits and format characters may follow.
bool TNumberSyntax::ScanFraction(std::u32string_view t, size_t& i) const {
    ++i;
    while (i < t.size()) {
        char32_t c = t[i];
        if (IsDigit(c) || IsFormatChar(c))
            ++i;
        else
            return false;
    }
    return true;
}

// This loop handles what comes before the first digit or decimal separator; the scanners take the
// rest. No digit is demanded, so "", "-" and "+-" pass, and a true result does not promise that
// Value finds a number.
bool TNumberSyntax::IsNumeric(std::string_view text) const {
    std::u32string t = Decode(text);
    size_t i = 0;
    bool result = true;
    while (result && i < t.size()) {
        char32_t c = t[i];
        if (IsDigit(c))
            result = ScanInteger(t, i);
        else if (c == U'+' || c == U'-')
            ++i;
        else if (IsFormatChar(c))
            ++i;
        else if (c == decimal_)
            result = ScanFraction(t, i);
        else
            result = false;
    }
    return result;
}

double TNumberSyntax::ToNumber(std::string_view text) const {
    std::u32string t = Decode(text);
    std::string kept; // ASCII, with "." for the decimal separator
    kept.reserve(t.size());
    for (char32_t c : t) {
        // Dropping the other characters turns "1,234.50" into "1234.50" and "1E+5" into "1E5". The
        // E of a word is kept too: "EUR 5" becomes "E5", which has no digit before the exponent
        // and gives 0.
        if (c == U'-' || IsDigit(c) || c == U'E')
            kept.push_back(static_cast<char>(c));
        else if (c == decimal_)
            kept.push_back('.');
    }
    double value = 0;
    if (IsConvertible(kept)) {
        auto [end, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
        // Out of range ("1E999") counts as a failed conversion: a cell never
        // holds an infinity.
        if (ec != std::errc() || end != kept.data() + kept.size() || !std::isfinite(value))
            value = 0;
    }
    // The parentheses must be the very first and last characters, as the text is not trimmed here.
    // "(12)" gives -12.
    if (!t.empty() && t.front() == U'(' && t.back() == U')') value = -value;
    return value;
}

std::optional<double> TNumberSyntax::Value(std::string_view text) const {
    const std::u32string t = Decode(TrimText(text));
    size_t b = 0, e = t.size();
    bool negative = false, percent = false;
    if (e >= 2 && t[0] == U'(' && t[e - 1] == U')') {
        // The parentheses are cut off by moving b and e, so the loop sees the inside alone. The
        // neighbour checks below must therefore compare with b and e, not with 0 and the text's
        // size.
        negative = true;
        ++b;
        --e;
    }
    std::string kept; // ASCII: sign, digits, '.', 'E'
    bool sign = false, digits = false, point = false, exponent = false;
    size_t groupDigits = 0; // digits since the last thousands separator
    bool grouped = false;
    // Checked wherever a run of integer digits ends. In "1,234.50" the comma resets the count, 2,
    // 3 and 4 bring it to three, and the point is accepted; "1,23" ends with a count of two and is
    // refused.
    auto groupOk = [&] { return !grouped || groupDigits == 3; };
    for (size_t i = b; i < e; ++i) {
        const char32_t c = t[i];
        if (IsDigit(c)) {
            kept.push_back(static_cast<char>(c));
            digits = true;
            ++groupDigits;
        } else if (c == thousand_ && digits && !point && !exponent && groupOk() && i + 1 < e &&
                   IsDigit(t[i + 1])) {
            grouped = true;
            groupDigits = 0;
        } else if (c == decimal_ && !point && !exponent && groupOk()) {
            kept.push_back('.');
            point = true;
            // The integer part is closed, so later digits must not be held to groups of three.
            grouped = false;
        } else if ((c == U'E' || c == U'e') && digits && !exponent && groupOk() && i + 1 < e) {
            kept.push_back('E');
            exponent = true;
            grouped = false;
            // The exponent's sign is consumed together with the E, because the sign branch below
            // refuses one after a digit. std::from_chars takes a plus here, though not at the
            // front of a number.
            if (t[i + 1] == U'-' || t[i + 1] == U'+') kept.push_back(static_cast<char>(t[++i]));
        } else if ((c == U'-' || c == U'+') && !digits && !point && !sign) {
            sign = true;
            // The sign goes into the flag and not into kept. Toggling it means that "(-5)" reads
            // as 5, the two negations cancelling.
            if (c == U'-') negative = !negative;
        } else if (c == U'%' && !percent) {
            percent = true;
        } else if (IsFormatChar(c) ||
                   (c == U' ' && !(i > b && i + 1 < e && IsDigit(t[i - 1]) && IsDigit(t[i + 1])))) {
            // format characters, and blanks that do not split digits
        } else {
            return std::nullopt;
        }
    }
    // An exponent can still lack its digits here: "1E-" leaves kept ending in a sign. The last
    // digit group is checked too, as no separator followed to do it.
    if (!digits || !groupOk() || kept.empty() || kept.back() == 'E' || kept.back() == '-' ||
        kept.back() == '+')
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    if (ec != std::errc() || end != kept.data() + kept.size() || !std::isfinite(value))
        return std::nullopt;
    if (percent) value /= 100;
    return negative ? -value : value;
}

bool IsNumericText(std::string_view text, std::string_view formatChars) {
    return TNumberSyntax(formatChars).IsNumeric(text);
}

double TextToNumber(std::string_view text) {
    return TNumberSyntax().ToNumber(text);
}

std::string_view TrimText(std::string_view text) {
    size_t b = 0, e = text.size();
    // Compared as unsigned, so that the bytes of a multi-byte UTF-8 character, negative where char
    // is signed, are not taken for blanks.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

} // namespace repex
