// The rich-text model: positions as the rich-edit control counts them, plain
// text of ranges, formatting and decoding, ranges written back as RTF, and
// malformed RTF read safely.
#include "richtext/rich_text_document.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/settings.h"
#include "richtext/rich_text_reader.h"

namespace repex {
namespace {

// Loads short RTF texts and checks the resulting model: its positions, runs, paragraph formats and
// plain text. Most bodies go through Doc, which puts them behind this header; cases that need a
// header of their own call Load directly. The header leaves its outer group open, so whoever uses
// it must add the closing brace. Later tests go the other way, cutting, deleting or writing ranges
// and reading the written RTF again to compare it with the model.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
    "Roman;}{\\f2\\fnil\\fcharset136 MingLiU;}}{\\colortbl;\\red255\\green0\\blue0;"
    "\\red0\\green0\\blue255;}";

// Adds the brace that closes the group opened in kHeader, so the body has to balance its own
// braces.
RichTextDocument Doc(const std::string& body) {
    return RichTextDocument::Load(kHeader + body + "}");
}

TEST(RichTextDocument, PositionsCountCharactersAndParagraphMarks) {
    RichTextDocument doc = Doc("ab\\par c\\tab d\\line e\\par f");
    // a b | c \t d \v e | f
    EXPECT_EQ(doc.CharCount(), 10);
    // Ranges are half-open. A paragraph mark or line break takes one position but reads as the two
    // characters CR and LF, so the 10 positions of the whole document give 13 characters. A
    // reversed range such as 5..3 gives an empty text and no error.
    struct Case {
        int start, end;
        std::string text;
    } cases[] = {
        {0, 10, "ab\r\nc\td\r\ne\r\nf"},
        {0, 2, "ab"},
        {0, 3, "ab\r\n"}, // the paragraph mark is position 2
        {2, 3, "\r\n"},
        {3, 5, "c\t"},
        {5, 6, "d"},
        {6, 7, "\r\n"}, // a line break inside the paragraph
        {9, 10, "f"},
        {-5, 1, "a"}, // clamped
        {8, 99, "\r\nf"},
        {4, 4, ""},
        {5, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_EQ(doc.PlainText(c.start, c.end), c.text);
    }
}

TEST(RichTextDocument, MultiByteCharactersAreOnePositionEach) {
    RichTextDocument doc = Doc("\\'e9t\\'e9\\par \\u20013?x");
    EXPECT_EQ(doc.CharCount(), 6);
    EXPECT_EQ(doc.PlainText(0, 3), "\u00e9t\u00e9");
    EXPECT_EQ(doc.PlainText(4, 5), "\u4e2d");
}

TEST(RichTextDocument, CharacterFormattingIsReadWithGroupScope) {
    RichTextDocument doc =
        Doc("\\f1\\fs20 a{\\b b{\\i c}}{\\ul d\\ulnone e}{\\strike f}{\\cf1 g}{\\highlight2 h}"
            "{\\f0\\fs31 i}{\\plain j}{\\b0 k}");
    ASSERT_EQ(doc.Paragraphs().size(), 1u);
    const auto& runs = doc.Paragraphs()[0].Runs;
    // Finds a run by a letter it holds, which works because each letter from a to k occurs once in
    // the body's text. The return type is spelled out so that the empty braces can stand for a
    // default format after a reported failure.
    auto format = [&](char c) -> RichCharFormat {
        for (const auto& r : runs)
            if (r.Text.find(c) != std::string::npos) return r.Format;
        ADD_FAILURE() << "no run holds " << c;
        return {};
    };
    EXPECT_EQ(format('a').FontName, "Times New Roman");
    EXPECT_EQ(format('a').SizeHalfPoints, 20);
    EXPECT_FALSE(format('a').Bold);
    EXPECT_TRUE(format('b').Bold);
    EXPECT_TRUE(format('c').Bold && format('c').Italic);
    EXPECT_TRUE(format('d').Underline);
    EXPECT_FALSE(format('e').Underline);
    EXPECT_TRUE(format('f').StrikeOut);
    // The colour table opens with an empty entry, numbered 0, so \\cf1 is red and \\highlight2 is
    // blue.
    EXPECT_EQ(format('g').Color, clRed);
    EXPECT_TRUE(format('h').HasHighlight);
    EXPECT_EQ(format('h').Highlight, clBlue);
    EXPECT_EQ(format('i').FontName, "Arial");
    // Sizes stay in half points, so an odd value such as 31, which is 15.5 points, is kept without
    // rounding.
    EXPECT_EQ(format('i').SizeHalfPoints, 31);
    EXPECT_EQ(format('j').FontName, "Arial"); // \plain: the default font, 12 points
    EXPECT_EQ(format('j').SizeHalfPoints, 24);
    // The \\plain before j stood in a group of its own. Its reset ended with that group, so k has
    // the \\f1 set at the start of the body again.
    EXPECT_EQ(format('k').FontName, "Times New Roman");
}

TEST(RichTextDocument, ParagraphFormattingIsReadAtTheParagraphMark) {
    RichTextDocument doc =
        Doc("\\pard\\qc\\li720\\ri360\\fi-240\\sb120\\sa60\\sl-300\\slmult0\\tqr\\tx2880\\tx4320 "
            "a\\par\\pard\\qj b\\par\\qr c");
    const auto& ps = doc.Paragraphs();
    ASSERT_EQ(ps.size(), 3u);
    const RichParaFormat& f = ps[0].Format;
    EXPECT_EQ(f.Alignment, RichAlignment::Center);
    EXPECT_EQ(f.LeftIndent, 720);
    EXPECT_EQ(f.RightIndent, 360);
    EXPECT_EQ(f.FirstIndent, -240);
    EXPECT_EQ(f.SpaceBefore, 120);
    EXPECT_EQ(f.SpaceAfter, 60);
    EXPECT_EQ(f.LineSpacing, -300);
    ASSERT_EQ(f.Tabs.size(), 2u);
    // \\tqr applies to the next \\tx only: the stop at 2880 is right-aligned and the one at 4320
    // falls back to left.
    EXPECT_EQ(f.Tabs[0], (RichTabStop{2880, RichTabKind::Right}));
    EXPECT_EQ(f.Tabs[1], (RichTabStop{4320, RichTabKind::Left}));
    EXPECT_EQ(ps[1].Format.Alignment, RichAlignment::Justify);
    // \\pard dropped the stops of the paragraph before.
    EXPECT_TRUE(ps[1].Format.Tabs.empty());
    EXPECT_EQ(ps[2].Format.Alignment, RichAlignment::Right);
    // No \\par follows c, so the last paragraph has no mark of its own.
    EXPECT_FALSE(ps[2].HasEnd);
}

TEST(RichTextDocument, TextIsDecodedThroughTheFontsCharacterSetOrTheCodePage) {
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"ANSI escape", kHeader + "\\'e9\\'80}", "\u00e9\u20ac"},
        {"document code page", "{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8}", "\u0161\u010d"},
        {"double-byte pair under a Big5 font", kHeader + "\\f2 \\'a4\\'a4\\'a4\\'e5}",
         "\u4e2d\u6587"},
        {"unicode with one fallback", kHeader + "\\u8364?x}", "\u20acx"},
        {"unicode with two fallback bytes", kHeader + "\\f2\\uc2\\u20013\\'a4\\'a4x}", "\u4e2dx"},
        {"fallback count is scoped to its group", kHeader + "{\\uc2 a}\\u8364?b}", "a\u20acb"},
        {"no fallback", kHeader + "\\uc0\\u8364 x}", "\u20acx"},
        {"negative unicode", kHeader + "\\u-3840?}", "\uf100"},
        {"surrogate pair", kHeader + "\\u-10179?\\u-8694?}", "\U0001F60A"},
        {"special characters",
         kHeader + "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~}",
         "\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u00a0"},
        {"escaped delimiters", kHeader + "\\{a\\}\\\\}", "{a}\\"},
        {"not RTF at all is plain text", "line 1\r\nline 2", "line 1\r\nline 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RichTextDocument::Load(c.rtf).PlainText(), c.text);
    }
}

TEST(RichTextDocument, DestinationsWithoutVisibleTextAreSkipped) {
    // \\bin3 takes the three bytes after its blank as raw data, so those braces open no groups and
    // the picture's group closes after ab. An unknown destination keeps its text unless \\* opens
    // the group, which is why kept appears. In the last group \\* comes after \\loch and so does
    // not hide mid.
    RichTextDocument doc =
        Doc("{\\*\\generator x;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
            "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}"
            "{\\field{\\fldinst PAGE}{\\fldrslt 1}}{\\pict\\bin3 {{{ab}{\\object{\\objdata 0102}"
            "{\\result res}}{\\header h}{\\unknowndest kept}{\\loch\\*\\cs7 mid}");
    EXPECT_EQ(doc.PlainText(), "link1reskeptmid");
}

TEST(RichTextDocument, MalformedRtfReadsSafely) {
    // Text after surplus closing braces is still read. A \\bin count past the end swallows the
    // rest of the input, b included, while a negative one counts as no data. The lone surrogate
    // disappears together with its fallback character.
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"unbalanced closing braces", kHeader + "a}}}b}", "ab"},
        {"unclosed groups", kHeader + "{{{a", "a"},
        {"font number outside the table", kHeader + "\\f99 a}", "a"},
        {"colour number outside the table", kHeader + "\\cf99\\highlight-3 a}", "a"},
        {"bin beyond the end", kHeader + "a\\bin999999 b}", "a"},
        {"negative bin", kHeader + "a\\bin-5 b}", "ab"},
        {"huge parameters", kHeader + "\\fs999999999\\li-99999999999\\sl2147483647 a}", "a"},
        {"open font table", "{\\rtf1{\\fonttbl{\\f0 Ari", ""},
        {"open colour table", "{\\rtf1{\\colortbl;\\red", ""},
        {"lone low surrogate", kHeader + "\\u-8694?a}", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextDocument doc;
        ASSERT_NO_THROW(doc = RichTextDocument::Load(c.rtf));
        EXPECT_EQ(doc.PlainText(), c.text);
    }
}

TEST(RichTextDocument, DeeplyNestedGroupsTakeBoundedState) {
    // The braces balance, so flat stands directly in the header's group. It must form a run apart
    // from deep because only deep is bold.
    std::string rtf =
        kHeader + std::string(200000, '{') + "\\b deep" + std::string(200000, '}') + "flat}";
    RichTextDocument doc = RichTextDocument::Load(rtf);
    EXPECT_EQ(doc.PlainText(), "deepflat");
    // Formatting below the nesting limit still ends with its groups.
    ASSERT_EQ(doc.Paragraphs()[0].Runs.size(), 2u);
    EXPECT_FALSE(doc.Paragraphs()[0].Runs[1].Format.Bold);
}

TEST(RichTextDocument, BadHexEscapeIsAClearError) {
    // Unlike the malformed input above, an escape with a non-hexadecimal digit stops the load. The
    // catch block is there to look into the error: it must carry the name given to Load as second
    // argument.
    try {
        RichTextDocument::Load(kHeader + "ab\\'g1}", "note.rtf");
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.File(), "note.rtf");
        EXPECT_NE(e.Problem().find("hexadecimal"), std::string::npos);
    }
}

TEST(RichTextDocument, DeletingARangeJoinsTheParagraphsAroundIt) {
    RichTextDocument doc = Doc("\\qc one\\par\\pard\\qr two\\par three");
    doc.Delete(2, 6); // "e" .. "tw": "on" + "o"
    EXPECT_EQ(doc.PlainText(), "ono\r\nthree");
    ASSERT_EQ(doc.Paragraphs().size(), 2u);
    // The mark of the first paragraph, at position 3, lies in the deleted range. The joined
    // paragraph ends with the mark of the second one and takes its alignment, right instead of
    // centred.
    EXPECT_EQ(doc.Paragraphs()[0].Format.Alignment, RichAlignment::Right);
}

TEST(RichTextDocument, RangeWrittenAsRtfReadsBackTheSame) {
    RichTextDocument doc =
        Doc("\\pard\\qc\\li360\\sb120\\tqr\\tx3000 \\f0\\fs28 Title {\\b bold}\\par"
            "\\pard\\qj\\f1 caf\\'e9 {\\i\\cf1 red {\\ul under}} {\\strike gone} \\u8364? "
            "{\\f2 \\'a4\\'a4} {\\highlight2 marked}\\tab x\\line y\\par last");
    const int n = doc.CharCount();
    // Besides the whole text, the ranges cut into the first and last paragraphs, take bol from
    // inside the bold run, and take the single letter at the start of the second paragraph.
    for (auto [start, end] :
         {std::pair{0, n}, std::pair{3, n - 2}, std::pair{6, 9}, std::pair{11, 12}}) {
        SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
        RichTextDocument range = doc.Range(start, end);
        RichTextDocument again = RichTextDocument::Load(doc.ToRtf(start, end));
        EXPECT_EQ(again.PlainText(), range.PlainText());
        ASSERT_EQ(again.Paragraphs().size(), range.Paragraphs().size());
        for (size_t i = 0; i < range.Paragraphs().size(); ++i) {
            const auto& a = range.Paragraphs()[i];
            const auto& b = again.Paragraphs()[i];
            EXPECT_EQ(a.Format, b.Format);
            // A range that ends before a paragraph mark must not gain one by being written and
            // read back.
            EXPECT_EQ(a.HasEnd, b.HasEnd);
            // Runs are compared pairwise, so the round trip may neither split nor merge them. The
            // count is asserted first to keep the index below within both lists.
            ASSERT_EQ(a.Runs.size(), b.Runs.size());
            for (size_t j = 0; j < a.Runs.size(); ++j) {
                EXPECT_EQ(a.Runs[j].Text, b.Runs[j].Text);
                EXPECT_EQ(a.Runs[j].Format, b.Runs[j].Format);
            }
        }
    }
}

TEST(RichTextDocument, SymbolFontCharactersSurviveWritingBack) {
    // Found by fuzzing: U+F0FC in a symbol font was written as the byte FC,
    // which reads back as U+00FC.
    RichTextDocument doc =
        RichTextDocument::Load("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Wingdings;}}\\f0\\u-3844?\\'fc}");
    // -3844 + 65536 is F0FC. Reading must already keep the two characters apart, or the comparison
    // after writing would prove nothing.
    ASSERT_EQ(doc.PlainText(), "\uf0fc\u00fc");
    EXPECT_EQ(RichTextDocument::Load(doc.ToRtf()).PlainText(), doc.PlainText());
}

TEST(RichTextDocument, WrittenRtfEscapesAndEncodesText) {
    RichTextDocument doc = RichTextDocument::FromPlainText("a{b}\\c\u00e9\u4e2d");
    std::string rtf = doc.ToRtf();
    EXPECT_NE(rtf.find("a\\{b\\}\\\\c\\'e9\\u20013 ?"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.substr(0, 31), "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\");
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
}

} // namespace
} // namespace repex
