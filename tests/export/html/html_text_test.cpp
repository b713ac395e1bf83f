// The text routines of the HTML writers and the bytes of the two flavours.
#include <gtest/gtest.h>

#include "export/html/html_charset.h"
#include "export/html/html_font_classes.h"
#include "export/html/html_text.h"

namespace repex {
namespace {

// Tabs, carriage returns and line feeds count as blanks too, and each becomes one nbsp entity as
// long as no other character has come before it. A character without a named entity goes out in
// its own UTF-8 bytes.
TEST(HTMLEncodeTest, EntitiesReplaceCharactersAndLeadingBlanks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;"},
        {"   x y", "&nbsp;&nbsp;&nbsp;x y"}, // blanks after the first other character stay
        {"\t\r\nx", "&nbsp;&nbsp;&nbsp;x"},
        {"caf\xC3\xA9", "caf&eacute;"},                  // U+00E9, code 233
        {"\xC5\x93uvre \xC5\xB8", "&oelig;uvre &Yuml;"}, // codes 156 and 159
        {"\xC2\xA0\xC3\xBF\xC3\x80", "&nbsp;&yuml;&Agrave;"},
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}, // code 128 (euro) unchanged
        {"it's", "it's"},
        // A character whose UTF-8 bytes fall in 160..255 is one character,
        // not bytes to replace.
        {"\xE6\x87\x89\xE4\xBB\x98", "\xE6\x87\x89\xE4\xBB\x98"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLEncode(c.in), c.out) << c.in;
}

// The one table of the characters markup reserves, which the text and the
// rich text's attribute values are escaped by.
TEST(HTMLEncodeTest, MarkupEntitiesOfTheReservedCharacters) {
    // A null pointer means that the character is written as it is. The apostrophe is among these,
    // so a value escaped by this table belongs between double quotes.
    const std::pair<char, const char*> cases[] = {{'"', "&quot;"}, {'&', "&amp;"},  {'<', "&lt;"},
                                                  {'>', "&gt;"},   {'\'', nullptr}, {'a', nullptr},
                                                  {' ', nullptr}};
    for (const auto& [c, entity] : cases) {
        SCOPED_TRACE(std::string(1, c));
        if (entity)
            EXPECT_STREQ(MarkupEntity(c), entity);
        else
            EXPECT_EQ(MarkupEntity(c), nullptr);
    }
}

TEST(HTMLColorTest, RedGreenBlueInUpperCaseHex) {
    EXPECT_EQ(HTMLColor(clBlack), "#000000");
    EXPECT_EQ(HTMLColor(clWhite), "#FFFFFF");
    // The bytes come out in reverse: 0x1F is red and is printed first, then green 0x4E, then blue
    // 0x79.
    EXPECT_EQ(HTMLColor(TColor(0x79'4E'1F)), "#1F4E79"); // red in the low byte
    EXPECT_EQ(HTMLColor(clNavy), "#000080");
}

TEST(SplitURLPrefixTest, PrefixesInAnyCaseWithSomethingAfter) {
    struct Case {
        const char* text;
        bool link;
        const char* rest;
    } cases[] = {
        {"http://example.com", true, "example.com"},
        {"HTTPS://Example.com/a", true, "Example.com/a"},
        {"Mailto:bills@example.com", true, "bills@example.com"},
        {"news:comp.lang", true, "comp.lang"},
        {"ftp://f", true, "f"},
        {"nntp://n", true, "n"},
        {"http://", false, ""},
        {"www.example.com", false, ""},
        {"javascript:alert(1)", false, ""},
    };
    for (const auto& c : cases) {
        // The old content shows that a text without a known prefix empties the rest instead of
        // leaving it alone.
        std::string rest = "stale";
        EXPECT_EQ(SplitURLPrefix(c.text, rest), c.link) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(HTMLCharsetTest, Windows1252BytesAndReferencesForTheRest) {
    // The euro and the accented letter have a byte in the code page. The third character, U+4E2D,
    // has none and becomes its decimal code, 20013.
    EXPECT_EQ(HTMLWindows1252("A\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"), "A\x80\xE9&#20013;");
    // Four UTF-8 bytes make one reference, not four or a surrogate pair. The tag passes through,
    // so this step can run over finished markup.
    EXPECT_EQ(HTMLWindows1252("\xF0\x9F\x98\x80<b>"), "&#128512;<b>");
    EXPECT_EQ(HTMLWindows1252("\xC5\x93\xC5\xB8"), "\x9C\x9F");
}

// XML itself defines only five named entities, so the other names become numbers. A missing
// semicolon is added, and an ampersand that starts no known reference is escaped.
TEST(HTMLCharsetTest, XHTMLReferencesEveryXmlReaderKnows) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"caf&eacute; &nbsp;", "caf&#233; &#160;"},
        {"&lt;&amp;&quot;&gt;", "&lt;&amp;&quot;&gt;"},
        {"&lt&lt", "&lt;&lt;"},     // the default back link
        {"&gt&gt x", "&gt;&gt; x"}, // the default forward link
        {"&#20013;&#x4E2D;", "&#20013;&#x4E2D;"},
        {"a & b &foo; &#;", "a &amp; b &amp;foo; &amp;#;"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XHTMLReferences(c.in), c.out) << c.in;
}

TEST(HTMLFontClassesTest, KeysRulesAndClassNumbers) {
    TFont arial;
    arial.Name = "Arial";
    arial.Size = -10;
    arial.Style = fsBold;
    // The sign of Size does not reach the rule: -10 is written as 10pt.
    EXPECT_EQ(THTMLFontClasses::FontKey(arial), "0001000A01000000Arial");
    EXPECT_EQ(THTMLFontClasses::FontRule(1, arial),
              ".F1 { font-family: \"Arial\";  color: #000000;  font-size: 10pt;  font-weight: "
              "bold; }");

    THTMLFontClasses classes;
    // The first call for a new font returns an empty class but stores the font, so the same call
    // then finds F1. Register gives the class at once, and a known font keeps its number.
    EXPECT_EQ(classes.FontClass(arial), ""); // registered now
    EXPECT_EQ(classes.FontClass(arial), "F1");
    TFont red = arial;
    red.Color = clRed;
    EXPECT_EQ(classes.Register(red), "F2");
    EXPECT_EQ(classes.Register(arial), "F1");
    ASSERT_EQ(classes.FontStyles().size(), 2u);

    struct Case {
        TFontStyles style;
        const char* tail;
    } cases[] = {
        {fsUnderline, " text-decoration: underline; }"},
        {fsUnderline | fsStrikeOut, " text-decoration: underline line-through; }"},
        {fsStrikeOut, " text-decoration: line-through; }"},
        {fsItalic, " font-style: italic; }"},
    };
    // Only the end of the rule depends on the style here, so only the end is compared.
    for (const auto& c : cases) {
        TFont f = arial;
        f.Style = c.style;
        std::string rule = THTMLFontClasses::FontRule(3, f);
        EXPECT_EQ(rule.substr(rule.size() - std::string(c.tail).size()), c.tail) << rule;
    }
    TFont odd = arial;
    odd.Name = "A\"<&";
    // The quote, the less-than sign and the ampersand become CSS hex escapes. The blank after each
    // one ends it, so that a following hex digit is not read as part of the code.
    EXPECT_NE(THTMLFontClasses::FontRule(1, odd).find("\"A\\22 \\3C \\26 \""), std::string::npos);
}

} // namespace
} // namespace repex
