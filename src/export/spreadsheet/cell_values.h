// Whether a cell's text is a number, and which number it is. The rules
// follow the locale's separators (Settings().DecimalSeparator and
// ThousandSeparator, "." and "," by default) and the Excel option
// FormatChars: characters such as "$" or "%" that may stand in a number.
// Texts are UTF-8; the rules work on characters, not bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace repex {

// The separators and format characters one job reads numbers with; made
// once per job so that a cell does not decode the settings again.
class TNumberSyntax {
public:
    // Separators from Settings() (their first character each).
    explicit TNumberSyntax(std::string_view formatChars = {});
    TNumberSyntax(std::string_view formatChars, std::string_view decimalSeparator,
                  std::string_view thousandSeparator);

    // Signs and format characters before the first digit, digits with
    // thousands separators, then at most one decimal separator followed by
    // digits; format characters anywhere. The empty text counts as numeric.
    bool IsNumeric(std::string_view text) const;
    // The value of the text's '-', digits, 'E' and decimal separators (every
    // other character dropped); 0 when they do not form a number; negated
    // when the text is enclosed in parentheses.
    double ToNumber(std::string_view text) const;
    // The number a text shows, when the whole text reads as one: blanks
    // around it, a sign or parentheses, format characters, digits with
    // thousands separators in groups of three, one decimal separator and an
    // exponent. A per-cent sign divides by 100 ("12%" is 0.12). Nothing for
    // a text with any other character ("EUR 1,234.50", "3 invoices", "-",
    // "1,23"), so that no such text becomes a wrong number or loses words.
    std::optional<double> Value(std::string_view text) const;

    char32_t Decimal() const { return decimal_; }
    char32_t Thousand() const { return thousand_; }
    bool IsFormatChar(char32_t c) const;
    // The characters of a UTF-8 text (ASCII without the decoder).
    static std::u32string Decode(std::string_view text);

private:
    bool ScanInteger(std::u32string_view t, size_t& i) const;
    bool ScanFraction(std::u32string_view t, size_t& i) const;

    std::u32string formatChars_;
    char32_t decimal_;
    char32_t thousand_;
};

// The same rules as free functions, reading the separators from Settings().
bool IsNumericText(std::string_view text, std::string_view formatChars);
double TextToNumber(std::string_view text);

// Text without leading and trailing blanks and control characters (all
// bytes up to and including the space).
std::string_view TrimText(std::string_view text);

} // namespace repex
