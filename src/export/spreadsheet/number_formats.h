// The Excel number format of a number cell, read off the text as the report
// printed it, so that 1,234.50 shows in the worksheet as it did on the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/spreadsheet/cell_values.h"

namespace repex {

// A digit becomes "0", the decimal separator ".", the thousands separator
// ",", format characters stay as they are, everything else is dropped; when
// nothing but zeros remains (or nothing at all) the format is "0".
std::string NumberFormatOf(const TNumberSyntax& syntax, std::string_view text);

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
