// Rich text converted to HTML, token by token.
#include <gtest/gtest.h>

#include "export/html/rich_text_html.h"
#include "platform/errors.h"

namespace repex {
namespace {

// This is the tail of a style attribute, with the closing quote and bracket. It therefore fits
// behind both the opening of a font tag and that of a paragraph's div.
const std::string kArial8 = " font-family: Arial; color: #000000; font-size: 8pt;\">";

// The words \cf1, \f0 and \fs20 each write a font tag, even where nothing changed, which explains
// the two empty red elements. The size is 8pt until \fs20, counted in half points, makes it 10pt.
// The empty first entry of the colour table is number 0, so \cf1 is red.
TEST(RichTextToHTMLTest, TheWorkedExample) {
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\cf1\\f0\\fs20 Total\\par}";
    const std::string red8 =
        "<font style=\" font-family: Arial; color: #FF0000; font-size: 8pt;\">";
    const std::string red10 =
        "<font style=\" font-family: Arial; color: #FF0000; font-size: 10pt;\">";
    EXPECT_EQ(RichTextToHTML(rtf, false),
              "<div></div><div align=\"left\" style=\"position:relative;" + kArial8 + red8 +
                  "</font>" + red8 + "</font>" + red10 + "Total<br>\r\n</font></div>");
    EXPECT_EQ(HTMLFontTag("Arial", clBlack, 8), "<font style=\"" + kArial8);
}

// Switching underline off inside italic closes both elements, inner one first, and opens italic
// again, so the tags stay nested. An \b0 with no bold open writes nothing, and 21 half points
// round down to 10pt.
TEST(RichTextToHTMLTest, FormattingFollowsTheGroups) {
    struct Case {
        const char* body; // inside {\rtf1\ansi{\fonttbl{\f0 Arial;}} ... }
        const char* html; // between "<div>" and "</div>"
    } cases[] = {
        {"plain text", "plain text"},
        {"\\b0 off", "off"},
        {"\\b one\\b0 two", "<b>one</b>two"},
        {"{\\b x}y", "<b>x</b>y"},
        {"\\i\\ul u\\ulnone v", "<u><i>u</i></u><i>v</i>"},
        {"a\\tab b", "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b"},
        {"\\fs21 z", "<font style=\" font-family: Arial; color: #000000; font-size: 10pt;\">z"
                     "</font>"},
        {"a<b", "a&lt;b"},
    };
    for (const auto& c : cases) {
        std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + c.body + "}";
        EXPECT_EQ(RichTextToHTML(rtf, false), std::string("<div>") + c.html + "</div>") << c.body;
    }
}

// The first closing brace already ends the document group, so the one after x has no partner. It
// closes the bold element, but bold stays on and y gets an element of its own.
TEST(RichTextToHTMLTest, AnUnmatchedBraceKeepsTheFormatting) {
    EXPECT_EQ(RichTextToHTML("{\\rtf1\\ansi}\\b x}y", false), "<div><b>x</b><b>y</b></div>");
}

TEST(RichTextToHTMLTest, CharactersInTheirCodePagesAndUnicode) {
    // Big5 bytes in escapes, a \u character with its fallback, Latin-1 in
    // the document's code page: each a whole character, entities on top.
    EXPECT_EQ(RichTextToHTML("{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0 Ming;}}\\'a4\\'a4"
                             "\\u25991?\\'e9}",
                             false)
                  .find("\xE4\xB8\xAD\xE6\x96\x87"),
              5u);
    // The dollar sign and the \'b6 after it vanish together, while the blank before them stays.
    EXPECT_EQ(RichTextToHTML("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}caf\\'e9 $\\'b6x}", false),
              "<div>caf&eacute; x</div>");
    // A font's character set decides over the document's code page.
    EXPECT_NE(RichTextToHTML("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset136 Ming;}}"
                             "{\\f1 \\'a4\\'a4}}",
                             false)
                  .find("\xE4\xB8\xAD</font>"),
              std::string::npos);
}

TEST(RichTextToHTMLTest, ParagraphsNeverOverlapFontElements) {
    // A paragraph word while a font element is open: the element closes
    // before the new div and opens again inside it.
    const std::string html = RichTextToHTML(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one\\par\\pard\\qc two\\par}", true);
    const std::string font = "<font style=\"" + kArial8;
    // \pard and \qc each start a div, so the left-aligned one between them holds just an empty
    // font element. The second argument, true, gives the "<br />" form of the line break.
    EXPECT_EQ(html, "<div>" + font +
                        "one<br />\r\n</font></div><div align=\"left\" style=\"position:relative;" +
                        kArial8 + font +
                        "</font></div><div align=\"center\" style=\"position:relative;" + kArial8 +
                        font + "two<br />\r\n</font></div>");
}

TEST(RichTextToHTMLTest, NumbersOutsideTheTablesTakeTheDefaults) {
    // The default font and black, as the other writers take them (the engine
    // warns of them once for the job); a malformed escape stays an error.
    const std::string defaults = RichTextToHTML("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 x}", false);
    EXPECT_EQ(RichTextToHTML("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f3 x}", false), defaults);
    EXPECT_EQ(RichTextToHTML("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\cf2 x}", false), defaults);
    EXPECT_THROW(RichTextToHTML("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\'zz}", false), InputError);
}

} // namespace
} // namespace repex
