// How RTF writes text it cannot hold as it stands: the escapes both RTF
// writers use, the rich-text writer of the model and the RTF export's text
// encoder, so the two spell a character alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

// A byte of the code page as "\'hh" (lower-case hexadecimal).
void AppendRtfHex(std::string& out, uint8_t byte);

// An ASCII character as it stands, "\", "{" and "}" escaped with a
// backslash; false (and nothing written) for any other character.
bool AppendRtfAscii(std::string& out, char32_t c);

// "\uN" for a character, as signed 16-bit units (two for characters past
// the Basic Multilingual Plane), each followed by fallback, the text that
// readers without Unicode show.
void AppendRtfUnicode(std::string& out, char32_t c, std::string_view fallback);

} // namespace repex
