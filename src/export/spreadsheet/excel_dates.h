// Dates, times and date-times of typed fields as worksheet dates: the text
// the report printed, read back with the display format it was printed with
// ("yyyy/mm/dd", "'Printed 'dd.mm.yyyy hh:nn"), gives the value, and the
// display format translated into a spreadsheet number format shows it as
// the page did. Values are serial numbers of the 1900 date system (days
// since 1899-12-30, the day's time as the fraction), as Office Open XML
// worksheets store them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/draw_command.h"

namespace repex {

struct TExcelDate {
    double Serial = 0;
    std::string Format; // the spreadsheet number format
};

// Nothing for a type other than dtDate, dtTime and dtDateTime, an empty
// text, or a text that does not read whole with the format (names of months
// and days are not read back: such a text stays a label). An empty display
// format stands for the printed default: yyyy/mm/dd, hh:nn:ss or both.
std::optional<TExcelDate> ExcelDate(std::string_view text, std::string_view displayFormat,
                                    TppDataType type);

// The display format in spreadsheet notation: minutes "n" become "m",
// milliseconds "z" become "0" after the seconds' point, quoted literals and
// other characters the notation would read stay literal (in double quotes).
std::string ExcelDateFormat(std::string_view displayFormat);

} // namespace repex
