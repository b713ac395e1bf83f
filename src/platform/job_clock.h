// The time a job is stamped with: the print date of a report's system
// variables, the creation date and file identifier of a PDF. With
// SOURCE_DATE_EPOCH set (reproducible outputs, as build tools agree on it)
// every stamp is that instant, read as UTC, so two exports of one report are
// byte for byte the same; otherwise it is the local time now.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace repex {

// SOURCE_DATE_EPOCH's seconds: decimal digits only, no sign, within time_t.
// Anything else (empty, negative, "12abc", out of range) is no value, and
// the clock runs.
std::optional<std::time_t> ParseSourceDateEpoch(std::string_view text);

// The job's time as calendar fields: SOURCE_DATE_EPOCH in UTC when it holds
// a value (and a year the calendar holds), else the local time now.
std::tm JobClock();

} // namespace repex
