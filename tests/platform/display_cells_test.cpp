// The columns a character takes in fixed-pitch text: two for East Asian
// wide characters, as many as its bytes in a double-byte code page file.
#include "platform/display_cells.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(DisplayCells, WideCharactersAndDoubleBytePages) {
    struct Case {
        const char* Text;
        int Utf8, Big5, Latin; // columns under 65001, 950 and 1252
    };
    const Case cases[] = {
        {"Total", 5, 5, 5},
        {"\xE5\x8F\xB0\xE5\x8C\x97", 4, 4, 2}, // 台北: wide; two bytes each in 950
        {"\xEF\xBC\xA1", 2, 2, 1},             // Ａ, full-width
        {"M\xC3\xBCller", 6, 6, 6},            // ü: narrow, one byte in 1252
        {"\xE2\x94\x82", 1, 2, 1},             // │: narrow, yet two bytes in Big5
        {"\xF0\xA0\x80\x80", 2, 1, 1},         // U+20000: wide; not in Big5 ("?")
    };
    const TDisplayCells utf8(65001), big5(950), latin(1252);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(utf8.Of(c.Text), c.Utf8);
        EXPECT_EQ(big5.Of(c.Text), c.Big5);
        EXPECT_EQ(latin.Of(c.Text), c.Latin);
    }
    EXPECT_TRUE(IsEastAsianWide(U'\u4E2D'));
    EXPECT_TRUE(IsEastAsianWide(U'\uAC00')); // hangul
    EXPECT_FALSE(IsEastAsianWide(U'\u00E9'));
    EXPECT_FALSE(IsEastAsianWide(U'\uFF61')); // half-width katakana
}

} // namespace
} // namespace repex
