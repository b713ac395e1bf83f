// Code page conversion: the bytes the 8-bit formats store for the characters
// a page holds, replacements for those it cannot, and the charset table.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/settings.h"

namespace repex {
namespace {

TEST(CodePage, Cp1252HighBytesRoundTrip) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        std::string one(1, static_cast<char>(b));
        std::string utf8 = DecodeFromCodePage(one, 1252);
        EXPECT_EQ(Utf8Length(utf8), 1u);
        EXPECT_EQ(EncodeToCodePage(utf8, 1252), one);
        EXPECT_TRUE(CanEncode(utf8, 1252));
    }
}

TEST(CodePage, KnownCharactersGiveTheirWindowsBytes) {
    struct Case {
        const char* utf8;
        int codePage;
        std::string bytes;
    } cases[] = {
        {"$\u00B6", 1252, "$\xB6"}, // the marker pair of wrapped text
        {"\u20AC", 1252, "\x80"},   // euro
        {"\u201C\u201D", 1252, "\x93\x94"},
        {"\u00E9t\u00E9", 1252, "\xE9t\xE9"},
        {"\u0160", 1250, "\x8A"},                  // S caron
        {"\u0416", 1251, "\xC6"},                  // Cyrillic ZHE
        {"\u03A9", 1253, "\xD9"},                  // Greek Omega
        {"\u00E9", 850, "\x82"},                   // OEM e acute
        {"\u4E2D\u6587", 950, "\xA4\xA4\xA4\xE5"}, // Big5
        {"\u4E2D\u6587", 936, "\xD6\xD0\xCE\xC4"}, // GBK
        {"\u65E5\u672C", 932, "\x93\xFA\x96\x7B"}, // Shift-JIS
        {"\uD55C", 949, "\xC7\xD1"},               // Hangul
        {"A\u4E2DB", 950,
         "A\xA4\xA4"
         "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " in " + std::to_string(c.codePage));
        EXPECT_EQ(EncodeToCodePage(c.utf8, c.codePage), c.bytes);
        EXPECT_EQ(DecodeFromCodePage(c.bytes, c.codePage), c.utf8);
    }
}

TEST(CodePage, VietnameseDecomposesIntoBaseAndMark) {
    // The page holds e circumflex and the combining dot below, not the
    // precomposed letter.
    EXPECT_EQ(EncodeToCodePage("Vi\u1EC7t", 1258), "Vi\xEA\xF2t");
    EXPECT_EQ(DecodeFromCodePage("Vi\xEA\xF2t", 1258), "Vi\u00EA\u0323t");
}

TEST(CodePage, UnencodableCharactersBecomeTheReplacement) {
    EXPECT_EQ(EncodeToCodePage("a\u4E2Db", 1252), "a?b");
    EXPECT_EQ(EncodeToCodePage("\u4E2D\u6587", 1252, '_'), "__");
    EXPECT_EQ(EncodeToCodePage("x\u0416\u20ACy", 1250), "x?\x80y");
    EXPECT_EQ(EncodeToCodePage("\u00E9\U0001F600", 950), "??");
    EXPECT_FALSE(CanEncode("a\u4E2D", 1252));
    EXPECT_TRUE(CanEncode("a\u4E2D", 950));
    // Malformed UTF-8 is one replacement per bad byte, never a stop.
    EXPECT_EQ(EncodeToCodePage("a\xFF\xFE"
                               "b",
                               1252),
              "a??b");
    EXPECT_EQ(EncodeToCodePage("ab\xE4\xB8", 950), "ab??");
}

TEST(CodePage, BytesWithoutCharacterDecodeToReplacement) {
    EXPECT_EQ(DecodeFromCodePage("a\xA4", 950), "a\uFFFD");   // lead byte cut off
    EXPECT_EQ(DecodeFromCodePage("\xA4 A", 950), "\uFFFD A"); // lead byte, no trail
    EXPECT_EQ(DecodeFromCodePage("\xD2", 1253), "\uFFFD");    // hole of the Greek page
}

TEST(CodePage, SymbolCharsetKeepsTheCodes) {
    int page = CharsetToCodePage(SYMBOL_CHARSET);
    EXPECT_FALSE(IsDoubleByteCodePage(page));
    EXPECT_EQ(EncodeToCodePage("\u00FC\u00A8", page), "\xFC\xA8");
    EXPECT_EQ(EncodeToCodePage("\uF0FC", page), "\xFC");
    EXPECT_EQ(DecodeFromCodePage("\xFC", page), "\u00FC");
    EXPECT_EQ(CodePageToCharset(page), SYMBOL_CHARSET);
}

TEST(CodePage, CharsetTable) {
    struct Case {
        int charset, codePage;
    } cases[] = {{0, 1252},   {1, 1252},   {77, 10000}, {128, 932},  {129, 949},
                 {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                 {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
                 {222, 874},  {238, 1250}, {255, 850},  {99, 1252}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage);
        // Every page of the table has a converter, both ways.
        EXPECT_EQ(DecodeFromCodePage("Az", c.codePage), "Az");
        EXPECT_EQ(EncodeToCodePage("Az", c.codePage), "Az");
        if (c.charset > 1 && c.charset != 99 && c.charset != 255) {
            EXPECT_EQ(CodePageToCharset(c.codePage), c.charset);
        }
    }
    EXPECT_EQ(CodePageToCharset(1252), 0);
    EXPECT_EQ(CodePageToCharset(12345), 0);
}

TEST(CodePage, AnsiFollowsTheSetting) {
    PlatformSettings saved = Settings();
    EXPECT_EQ(ToAnsi("\u20AC\u00B6"), "\x80\xB6");
    Settings().AnsiCodePage = 950;
    EXPECT_EQ(ToAnsi("\u4E2D"), "\xA4\xA4");
    EXPECT_EQ(FromAnsi("\xA4\xA4"), "\u4E2D");
    EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), 950);
    Settings() = saved;
}

TEST(CodePage, UnknownCodePageIsAnError) {
    EXPECT_THROW(EncodeToCodePage("a", 4711), Error);
}

TEST(Utf8, DecodeEncodeAndCount) {
    std::string text = "A\u00E9\u4E2D\U0001F600";
    std::u32string wide = Utf8ToUtf32(text);
    EXPECT_EQ(wide, (std::u32string{U'A', U'\u00E9', U'\u4E2D', U'\U0001F600'}));
    EXPECT_EQ(Utf32ToUtf8(wide), text);
    EXPECT_EQ(Utf8Length(text), 4u);
    // Overlong, surrogate and truncated forms each become U+FFFD.
    EXPECT_EQ(Utf8ToUtf32("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf8ToUtf32("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf8ToUtf32("a\xE4\xB8"), (std::u32string{U'a', 0xFFFD, 0xFFFD}));
    std::string out;
    AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "\uFFFD");
}

} // namespace
} // namespace repex
