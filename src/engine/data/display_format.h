// Display formats of printed values, in the notation report designers use:
// numbers as "#,0.00" ("0" a digit always shown, "#" a digit when there is
// one, "," thousands, "." the decimal point, sections "positive;negative;
// zero", quoted literals), dates and times as "yyyy/mm/dd hh:nn:ss". The
// separators are the settings' (DecimalSeparator, ThousandSeparator), never
// the C library's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/data/data_set.h"
#include "platform/color.h"

namespace repex {

// Rounds half away from zero on the value's 15 significant decimal digits,
// so 2.675 shows as 2.68 as a user reads the number.
std::string FormatFloat(std::string_view format, double value);
std::string FormatDateTime(std::string_view format, DateTimeValue value);

// A value as printed: with the display format when there is one, else in
// the field type's plain form (15 significant digits for floats, two
// decimals for currency, yyyy/mm/dd for dates). NULL prints as empty.
std::string FormatValue(const FieldValue& value, FieldType type, std::string_view displayFormat);

// The same with the colour the format's section names ("[Red]#,0.00"),
// when it names one.
struct FormattedValue {
    std::string Text;
    std::optional<TColor> Color;
};
FormattedValue FormatValueStyled(const FieldValue& value, FieldType type,
                                 std::string_view displayFormat);

// What is wrong with a format (an unclosed quote or bracket, a colour or
// condition it does not know, more than four sections); nullopt when it
// reads.
std::optional<std::string> DisplayFormatProblem(std::string_view format);

// The separators of a locale named like "de_DE", "de-DE" or "de_DE.UTF-8"
// (a table of its own, never the C library's locale); nullopt for one it
// does not know.
struct NumberSeparators {
    std::string Decimal, Thousands;
};
std::optional<NumberSeparators> LocaleSeparators(std::string_view locale);
// "de_DE, en_US, ..." for messages.
std::string KnownLocales();

} // namespace repex
