// The text routines of the HTML writers: report text escaped with the named
// character entities of HTML 4, colours in CSS notation, and texts that are
// web addresses. Text is UTF-8; entities replace characters, never bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/color.h"

namespace repex {

// The entity that stands for one of the characters markup reserves
// (" & < > as &quot; &amp; &lt; &gt;), or null for any other.
const char* MarkupEntity(char c);

// Each of " & < > as &quot; &amp; &lt; &gt;, the characters of Windows-1252
// codes 156 and 159 (U+0153, U+0178) as &oelig; and &Yuml;, and U+00A0 to
// U+00FF as their HTML 4 Latin-1 entity (&nbsp; ... &yuml;); everything else
// unchanged. Then every character of code 32 or less at the start (blanks,
// tabs, line breaks) becomes one "&nbsp;".
std::string HTMLEncode(std::string_view text);

// "#RRGGBB", upper-case hexadecimal; system colours resolved first.
std::string HTMLColor(TColor color);

// True when the text starts with "http://", "https://", "nntp://", "ftp://",
// "news:" or "mailto:" (any letter case) and something follows the prefix;
// rest is what follows. Otherwise false and rest is empty.
bool SplitURLPrefix(std::string_view text, std::string& rest);

// The name of the Latin-1 entity of a character (U+00A0 to U+00FF, U+0153,
// U+0178), or null.
const char* LatinEntityName(char32_t c);

} // namespace repex
