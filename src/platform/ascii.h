// ASCII letter case: A-Z against a-z and nothing else, whatever the process
// locale. Names in templates, data files, option keys, file extensions and
// face names match regardless of case, as they do on Windows; letters
// outside ASCII (UTF-8 bytes) are left alone, so a name is never changed
// beyond its ASCII letters.
#pragma once

#include <string>
#include <string_view>

namespace repex {

constexpr char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
constexpr char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix);

} // namespace repex
