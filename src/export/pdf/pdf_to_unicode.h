// The ToUnicode map of a font: which characters each code of a string
// shows, so a reader extracts, searches and reads aloud the text a page
// holds. Composite fonts map two-byte glyph codes, simple fonts one-byte
// codes of their code page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace repex {

// The CMap program for the pairs (code, character), in code order;
// `codeBytes` is 1 or 2.
std::string ToUnicodeCMap(const std::vector<std::pair<uint32_t, char32_t>>& pairs, int codeBytes);

// A PDF text string in UTF-16 (big-endian, after its byte-order mark): the
// form that holds any character (document information, file names).
std::string Utf16TextString(const std::string& utf8);

} // namespace repex
