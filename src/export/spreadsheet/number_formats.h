// The Excel number format of a number cell, read off the text as the report
// printed it, so that 1,234.50 shows in the worksheet as it did on the page.
#pragma once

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

} // namespace repex
