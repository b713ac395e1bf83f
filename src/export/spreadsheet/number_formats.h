// The Excel number format of a number cell: the component's display format
// in Excel's notation where it has one, else read off the text as the
// report printed it, so that 1,234.50 shows in the worksheet as it did on
// the page and an edited cell shows no leading zeros.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/spreadsheet/cell_values.h"

namespace repex {

// From the printed text: the integer digits become "0", or "#,##0" when
// they hold the thousands separator; each decimal a "0" after "."; format
// characters stay as they are, everything else is dropped. "12,345.60" is
// "#,##0.00", "005" is "0", an empty text "0".
std::string NumberFormatOf(const TNumberSyntax& syntax, std::string_view text);

// A display format ("#,0.00", "0' invoices'", "[Red]0.0;(0.0)") in Excel's
// notation ("#,##0.00", "0\" invoices\"", "[Red]0.0;(0.0)"): placeholders as
// they are, the thousands separator between placeholders, literals in
// double quotes, a currency bracket as its symbol; an empty negative or
// zero section shows as the first does. Nothing when the format has no
// digit placeholder (a date's, or none at all).
std::optional<std::string> ExcelNumberFormat(std::string_view displayFormat);

// The same with the separators of Settings().
std::string NumberFormatFromText(std::string_view text, std::string_view formatChars);

// A number printed with words that are its display format's quoted literals
// ("3 invoices" from "0' invoices'", "Page total 97,417.55" from
// "'Page total '#,0.00"): the value, and an Excel format that shows the
// literals again (0" invoices"), so the cell is a number and no word is
// lost. Nothing when the words are not the literals of one of the format's
// sections, or the rest is not one number.
struct TLiteralNumber {
    double Value = 0;
    std::string Format;
};
std::optional<TLiteralNumber> NumberWithLiterals(const TNumberSyntax& syntax, std::string_view text,
                                                 std::string_view displayFormat);

} // namespace repex
