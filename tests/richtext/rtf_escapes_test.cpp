// The RTF escapes both RTF writers spell characters with.
#include "richtext/rtf_escapes.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(RtfEscapes, CharactersAsTheWritersSpellThem) {
    struct Case {
        char32_t Char;
        const char* Ascii;   // AppendRtfAscii, or null when it is no ASCII character
        const char* Unicode; // AppendRtfUnicode with the fallback "?"
    } cases[] = {
        {U'a', "a", "\\u97?"},
        {U'\\', "\\\\", "\\u92?"},
        {U'{', "\\{", "\\u123?"},
        {U'}', "\\}", "\\u125?"},
        {U'\u00E9', nullptr, "\\u233?"},
        {U'\u5BA2', nullptr, "\\u23458?"},
        {U'\uFF01', nullptr, "\\u-255?"},                // signed 16-bit units
        {U'\U0001F600', nullptr, "\\u-10179?\\u-8704?"}, // a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned(c.Char));
        std::string ascii;
        EXPECT_EQ(AppendRtfAscii(ascii, c.Char), c.Ascii != nullptr);
        EXPECT_EQ(ascii, c.Ascii ? c.Ascii : "");
        std::string unicode;
        AppendRtfUnicode(unicode, c.Char, "?");
        EXPECT_EQ(unicode, c.Unicode);
    }
    std::string hex;
    AppendRtfHex(hex, 0xE9);
    AppendRtfHex(hex, 0x0A);
    EXPECT_EQ(hex, "\\'e9\\'0a");
}

} // namespace
} // namespace repex
