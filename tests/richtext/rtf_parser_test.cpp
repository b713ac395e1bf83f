// The reader's token sequences are what the RTF and HTML writers copy rich
// text by, so they are checked token for token.
#include "richtext/rtf_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace repex {
namespace {

// One line per token: "{" / "}" for delimiters, "w name" or "w name=N" for
// control words, "t text" for text, "g text" for other group tokens.
std::string Tokens(std::string_view rtf, TRTFSyntax syntax = TRTFSyntax::Classic) {
    // The constructor already reads the first token, so the loop looks at TokenType before it
    // calls NextToken.
    TRTFParser parser(rtf, syntax);
    std::string out;
    // The cap ends the run for a reader that never reaches rtEnd. The 10000 lines collected by
    // then match no expected text, so the case fails instead of hanging.
    for (int guard = 0; parser.TokenType != rtEnd && guard < 10000; ++guard) {
        switch (parser.TokenType) {
        case rtControlWord:
            out += "w " + parser.Token;
            // HasParam keeps \b apart from \b0: the first gives "w b", the second "w b=0".
            if (parser.HasParam) out += "=" + std::to_string(parser.Param);
            break;
        case rtText:
            out += "t " + parser.Token;
            break;
        case rtGroup:
            if (parser.Token == "{" || parser.Token == "}")
                out += parser.Token;
            else
                out += "g " + parser.Token;
            break;
        default:
            // A token type not handled above shows up as "?" and fails the comparison.
            out += "?";
        }
        out += "\n";
        parser.NextToken();
    }
    return out + "end";
}

struct TokenCase {
    const char* name;
    std::string rtf;
    std::string tokens;
};

TEST(RTFParser, TokenSequences) {
    // A font or color table gives its opening brace and control word but no closing brace, because
    // its content is read along with the word. \bin4 drops one blank and then the four bytes {}\},
    // so x is the next token. The classic syntax takes 20abc as one parameter, which is no number
    // and becomes 0. In the skipped picture, }{ are the two bytes of \bin2 and \{ is escaped, so
    // the group closes only at the brace before y.
    const TokenCase cases[] = {
        {"empty source", "", "end"},
        {"worked example",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl "
         ";\\red255\\green0\\blue0;}"
         "\\pard\\cf1\\f0\\fs20 Total\\par }",
         "{\nw rtf=1\nw ansi\nw deff=0\n{\nw fonttbl\n{\nw colortbl\nw pard\nw cf=1\nw f=0\n"
         "w fs=20\nt Total\nw par\n}\nend"},
        {"hex escape", "\\'e9abc", "t \xe9\nt abc\nend"},
        {"escaped brace and backslash", "\\{abc\\\\x", "t {abc\nt \\x\nend"},
        {"info destination with nested title", "{\\info{\\title T}}x", "{\n}\nt x\nend"},
        {"ignorable destination", "{\\*\\generator Riched20 10.0;}x",
         "{\ng *\\generator Riched20 10.0;}\nt x\nend"},
        {"line breaks inside text", "Tot\r\nal", "t Total\nend"},
        {"bold without and with parameter", "\\b x\\b0 y", "w b\nt x\nw b=0\nt y\nend"},
        {"negative parameter", "\\fs-4 x", "w fs=-4\nt x\nend"},
        {"letters after the digits make the parameter 0", "\\fs20abc x", "w fs=0\nt x\nend"},
        {"control symbol takes the letters after it", "\\~abc", "w ~abc\nend"},
        {"unicode with fallback in the classic syntax", "\\u8364?", "w u=0\nend"},
        {"bin skips its bytes", "\\bin4 {}\\}x", "w bin=4\nt x\nend"},
        {"bin beyond the end stops at the end", "\\bin99 ab", "w bin=99\nend"},
        {"parameter too large for an integer is 0", "\\fs99999999999 x", "w fs=0\nt x\nend"},
        {"unbalanced braces", "}}{", "}\n}\n{\nend"},
        {"skipped picture with escaped brace and binary data", "{\\pict\\bin2 }{ \\{ x}y",
         "{\n}\nt y\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.rtf), c.tokens);
    }
}

TEST(RTFParser, StandardSyntaxReadsWordsAndSymbolsAsTheSpecificationSays) {
    // Here digits alone make up the parameter and a symbol is a single character, so whatever
    // follows stays text. The blank after a control word is dropped, but the one after \~ is kept.
    const TokenCase cases[] = {
        {"unicode with fallback", "\\u8364?", "w u=8364\nt ?\nend"},
        {"control symbol keeps the following text", "\\~abc", "w ~\nt abc\nend"},
        {"letters after the digits are text", "\\fs20abc", "w fs=20\nt abc\nend"},
        {"backslash before a line end is a paragraph", "a\\\nb", "t a\nw par\nt b\nend"},
        {"optional hyphen", "a\\-b", "t a\nw -\nt b\nend"},
        {"blank after a symbol stays text", "\\~ x", "w ~\nt  x\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.rtf, TRTFSyntax::Standard), c.tokens);
    }
}

TEST(RTFParser, HexEscapeLeavesTheNextTokenRightAfterTheDigits) {
    // Each escape becomes a text token of its own; hexadecimal 41 is the letter A.
    TRTFParser parser("\\'e9\\'41");
    ASSERT_EQ(parser.TokenType, rtText);
    EXPECT_EQ(parser.Token, "\xe9");
    EXPECT_TRUE(parser.HexEscape());
    parser.NextToken();
    EXPECT_EQ(parser.Token, "A");
}

TEST(RTFParser, TablesAreTakenIn) {
    TRTFParser parser(
        "{\\rtf1{\\fonttbl{\\f2\\fnil\\fcharset136 Ming{\\*\\panose 0000}{\\*\\falt MingLiU};}"
        "{\\f5\\froman Times New Roman;}}"
        "{\\colortbl;\\red0\\green0\\blue255;\\red300\\green-1\\blue7;}x}");
    // The first text token must be x: font names and the nested \panose and \falt groups may not
    // come out as text.
    while (parser.TokenType != rtEnd && !(parser.TokenType == rtText))
        parser.NextToken();
    EXPECT_EQ(parser.Token, "x");
    ASSERT_EQ(parser.Fonts, (std::vector<std::string>{"Ming", "Times New Roman"}));
    // Each color is nine digits, three per component. The empty entry before the first semicolon
    // counts as black, 300 is cut to 255 and -1 is raised to 0.
    ASSERT_EQ(parser.Colors, (std::vector<std::string>{"000000000", "000000255", "255000007"}));
    EXPECT_EQ(parser.ColorOf(1), clBlue);
    // The index is the position in the table, not the number in the source: position 1 holds the
    // font declared as \f5.
    EXPECT_EQ(parser.FontNameOf(1), "Times New Roman");
    ASSERT_EQ(parser.FontEntries.size(), 2u);
    EXPECT_EQ(parser.FontEntries[0].Number, 2);
    EXPECT_EQ(parser.FontEntries[0].Charset, 136);
    EXPECT_EQ(parser.FontEntries[1].Number, 5);
    parser.NextToken();
    EXPECT_EQ(parser.Token, "}");
    EXPECT_EQ(parser.Depth, 0);
}

TEST(RTFParser, DepthBalancesOverTablesAndSkippedGroups) {
    // The outermost brace is never closed, so the depth ends at 1. The groups at depth 3 lie
    // inside tables or skipped groups, so the loop sees at most 2.
    TRTFParser parser("{{\\fonttbl{\\f0 A;}}{\\colortbl;}{\\*\\x{y}}{\\header{z}}");
    int maxDepth = 0;
    while (parser.TokenType != rtEnd) {
        maxDepth = std::max(maxDepth, parser.Depth);
        parser.NextToken();
    }
    EXPECT_EQ(parser.Depth, 1);
    EXPECT_EQ(maxDepth, 2);
}

TEST(RTFParser, BadInputGivesClearErrors) {
    EXPECT_THROW(
        {
            try {
                TRTFParser parser("ab\\'zz");
                parser.NextToken();
            } catch (const InputError& e) {
                EXPECT_NE(std::string(e.what()).find("invalid hexadecimal escape"),
                          std::string::npos);
                // Thrown on so that the surrounding EXPECT_THROW still sees the error after its
                // message was checked.
                throw;
            }
        },
        InputError);
    // The constructor alone must throw, since it reads the first token and the source ends after
    // one digit.
    EXPECT_THROW(TRTFParser("\\'4"), InputError);
    TRTFParser parser("{\\fonttbl{\\f0 A;}}{\\colortbl;}");
    EXPECT_THROW(parser.FontNameOf(1), InputError);
    EXPECT_THROW(parser.ColorOf(-1), InputError);
    EXPECT_THROW(parser.ColorOf(1), InputError);
}

TEST(RTFParser, TablesStopGrowingAtTheirLimit) {
    // A flood of empty entries must not cost memory out of all proportion.
    std::string fonts;
    for (int i = 0; i < 70000; ++i)
        fonts += "a;";
    const std::string rtf = "{\\colortbl" + std::string(70000, ';') + "}{\\fonttbl " + fonts + "}";
    TRTFParser parser(rtf);
    while (parser.TokenType != rtEnd)
        parser.NextToken();
    // Of the 70000 entries the last 4464 are dropped without an error, and reading still goes on
    // to the closing brace.
    EXPECT_EQ(parser.Colors.size(), 65536u);
    EXPECT_EQ(parser.Fonts.size(), 65536u);
    EXPECT_EQ(parser.Depth, 0);
}

TEST(RTFParser, OpenGroupsAndTablesEndAtTheSource) {
    // Each source breaks off at a different point, such as inside a font name, a color component
    // or a skipped group.
    for (std::string rtf : {"{\\fonttbl{\\f0 Ari", "{\\colortbl;\\red1", "{\\*\\x{", "{\\info{",
                            "\\", "{\\fonttbl{\\*"}) {
        SCOPED_TRACE(rtf);
        TRTFParser parser(rtf);
        int steps = 0;
        // When the step limit ends the loop, TokenType is not rtEnd and the check below fails.
        while (parser.TokenType != rtEnd && ++steps < 100)
            parser.NextToken();
        EXPECT_EQ(parser.TokenType, rtEnd);
    }
}

TEST(RTFParser, StatesAreCopiedAndPopped) {
    TRTFParser parser("");
    auto state = std::make_unique<TRTFState>();
    state->Bold = true;
    state->FontName = "Arial";
    // PushState takes over the state and hands back a copy to work on. Clearing Bold in the copy
    // must leave the stored state bold, as the end of a group has to bring the old formatting
    // back.
    auto inner = parser.PushState(std::move(state));
    EXPECT_TRUE(inner->Bold);
    inner->Bold = false;
    auto outer = parser.PopState();
    ASSERT_TRUE(outer);
    EXPECT_TRUE(outer->Bold);
    EXPECT_EQ(outer->FontName, "Arial");
    // Popping with nothing left gives a null pointer, not an error, so callers have to check for
    // it.
    EXPECT_EQ(parser.PopState(), nullptr);
}

} // namespace
} // namespace repex
