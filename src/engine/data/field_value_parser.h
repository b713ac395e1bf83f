// Turns the text of one value in a data file into a typed field value, in
// the forms the client data set writes (dates 19880412, date-times
// 19880503T12:00:00000, times 10:00:00000, base64 blobs) and the usual
// CSV forms (1988-04-12, 1988/04/12 12:00:00, true/false).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/data/data_set.h"

namespace repex {

// Thrown with the problem only; the reader adds the file and line.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

FieldValue ParseFieldValue(const FieldDef& field, std::string_view text);
// The same value appended to the field's column (a text without a copy of
// its own on the way).
void AppendFieldValue(const FieldDef& field, std::string_view text, DataColumn& column);

// Helpers shared with display formatting.
DateTimeValue MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int millisecond = 0);
struct CivilTime {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 0; // 0 = Sunday
};
CivilTime SplitDateTime(DateTimeValue value);

std::string DecodeBase64(std::string_view text); // throws ValueError
// UTF-8 text stays; other bytes are read in the ANSI code page.
std::string TextToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// The same, a few megabytes at a time, saying how far it has checked.
bool IsValidUtf8(std::string_view bytes, const ReadProgress& progress);
// Length of the longest prefix that is valid UTF-8.
size_t Utf8ValidLength(std::string_view bytes);

} // namespace repex
