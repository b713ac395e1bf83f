// Display formats of printed values, in the notation report designers use:
// numbers as "#,0.00" ("0" a digit always shown, "#" a digit when there is
// one, "," thousands, "." the decimal point, sections "positive;negative;
// zero", quoted literals), dates and times as "yyyy/mm/dd hh:nn:ss". The
// separators are the settings' (DecimalSeparator, ThousandSeparator), never
// the C library's locale.
#pragma once

#include <string>
#include <string_view>

#include "engine/data_set.h"

namespace repex {

// Rounds half away from zero on the value's 15 significant decimal digits,
// so 2.675 shows as 2.68 as a user reads the number.
std::string FormatFloat(std::string_view format, double value);
std::string FormatDateTime(std::string_view format, DateTimeValue value);

// A value as printed: with the display format when there is one, else in
// the field type's plain form (15 significant digits for floats, two
// decimals for currency, yyyy/mm/dd for dates). NULL prints as empty.
std::string FormatValue(const FieldValue& value, FieldType type, std::string_view displayFormat);

} // namespace repex
