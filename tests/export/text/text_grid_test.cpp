// The character grid of the plain-text rendering: fitting, placing and the
// lines of a page.
#include "export/text/text_grid.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

const TTextGrid kA4Courier10{2117, 4233, 99, 70};

TGridText Text(int top, int left, int width, std::string s,
               TTextAlignment a = TTextAlignment::taLeftJustified) {
    return {top, left, width, std::move(s), a, false, -1};
}

// The page's lines without their breaks.
std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = page.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(page.substr(start, at - start));
    if (start < page.size()) lines.push_back(page.substr(start));
    return lines;
}

// One text alone on a line of 20 cells 1000 micrometres wide: its field
// and alignment.
TEST(TextGrid, FieldsAlignTheirText) {
    struct Case {
        const char* In;
        int Width; // micrometres: Width div 1000 + 1 cells
        TTextAlignment Alignment;
        const char* Out;
    };
    using enum TTextAlignment;
    const Case cases[] = {
        {"Total", 9000, taLeftJustified, "Total"},
        {"Total", 9000, taFullJustified, "Total"},
        {"42", 4000, taRightJustified, "   42"},
        {"42", 4000, taCentered, " 42"},
        {"exact", 4000, taCentered, "exact"},
        // Longer than the field: on into the free cells, not cut.
        {"too long", 2000, taRightJustified, "too long"},
        // Wide characters take two cells: 4 cells hold two of them.
        {"\xE5\x8F\xB0\xE5\x8C\x97", 6000, taRightJustified, "   \xE5\x8F\xB0\xE5\x8C\x97"},
    };
    const TTextGrid grid{1000, 1000, 20, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(RenderTextGrid({Text(0, 0, c.Width, c.In, c.Alignment)}, grid, true), c.Out);
    }
}

TEST(TextGrid, KeysSortTopThenLeft) {
    EXPECT_EQ(TextGridKey(Text(12, 345, 0, "")), "      12     345");
    std::vector<TGridText> texts = {Text(4233, 0, 0, "b"), Text(0, 5000, 0, "a2"),
                                    Text(0, 100, 0, "a1"), Text(100000, 0, 0, "c")};
    SortGridTexts(texts);
    std::vector<std::string> order;
    for (const auto& t : texts)
        order.push_back(t.Text);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "b", "c"}));
}

// "Total" 20000 micrometres wide at the top left: ten cells, written as
// "Total" once the line is trimmed; every page has all its lines.
TEST(TextGrid, PageHasEveryLine) {
    std::string page = RenderTextGrid({Text(0, 0, 20000, "Total")}, kA4Courier10, false);
    auto lines = Lines(page);
    ASSERT_EQ(lines.size(), 70u);
    EXPECT_EQ(lines[0], "Total");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "");
    EXPECT_EQ(page.substr(page.size() - 2), "\r\n");
    // The report's last page ends without a line break.
    std::string last = RenderTextGrid({Text(0, 0, 20000, "Total")}, kA4Courier10, true);
    EXPECT_EQ(last, page.substr(0, page.size() - 2));
}

TEST(TextGrid, TextsShareLinesAndOverwrite) {
    const TTextGrid grid{1000, 1000, 20, 3};
    std::vector<TGridText> texts = {
        Text(0, 0, 5000, "abcdefgh"), // six cells, and on while free
        Text(100, 4000, 1000, "XY"),  // columns 5-6 over "ef"
        Text(1000, 2000, 4000, "42", TTextAlignment::taRightJustified),
        Text(1500, 18000, 5000, "past the end"), // lengthens the line
        Text(2000, 40000, 3000, "beyond"),       // column beyond the end: appended
    };
    SortGridTexts(texts);
    EXPECT_EQ(Lines(RenderTextGrid(texts, grid, true)),
              (std::vector<std::string>{"abcdXYgh", "     42           past the end",
                                        std::string(20, ' ') + "beyond"}));
}

// Two right-aligned amounts whose boxes touch: the first one's field (Width
// div CellWidth + 1) reaches one cell into the second's, whose padding cut
// "92,778.62" to "92,778.6". Padding never erases a placed character.
TEST(TextGrid, PaddingNeverErasesAnotherTextsCharacter) {
    const TTextGrid grid{1000, 1000, 40, 1};
    using enum TTextAlignment;
    std::vector<TGridText> texts = {
        Text(0, 0, 9000, "92,778.62", taRightJustified),   // cells 1-9 of 0-9
        Text(0, 9000, 9000, "4,638.93", taRightJustified), // field 9-18
        Text(0, 18000, 9000, "Paid", taCentered),          // field 18-27
        Text(0, 27000, 4000, "ok", taLeftJustified),       // over the centred padding
    };
    SortGridTexts(texts);
    EXPECT_EQ(RenderTextGrid(texts, grid, true), " 92,778.62 4,638.93  Paid  ok");
    // Past its field a text stops one blank before another text of its row,
    // whichever comes first: "at the" and "82,926.35" ran together.
    std::vector<TGridText> cut = {Text(0, 0, 2000, "abcdef"), Text(0, 4000, 2000, "XYZ")};
    SortGridTexts(cut);
    EXPECT_EQ(RenderTextGrid(cut, grid, true), "abc XYZ");
    std::vector<TGridText> later = {Text(0, 4000, 2000, "XYZ"), Text(0, 0, 2000, "abcdef")};
    EXPECT_EQ(RenderTextGrid(later, grid, true), "abc XYZ");
}

// Columns count display cells: a Chinese name takes two cells a character,
// so the texts after it keep their columns; a wide character a later text
// cuts in half goes whole.
// A right-aligned amount wider than its field takes the free cells on its
// left, a blank after the text before it, and keeps ending with its field;
// where the left has no room it runs on and the texts it would cover follow
// it after one blank, as in the printer file. No character is lost.
TEST(TextGrid, OverWideRightAlignedAmountsTakeTheCellsOnTheirLeft) {
    using enum TTextAlignment;
    const TTextGrid grid{1000, 1000, 60, 1};
    struct Case {
        const char* Name;
        std::vector<TGridText> Texts;
        const char* Out;
    };
    const Case cases[] = {
        {"room on the left",
         {Text(0, 0, 4000, "Total"), Text(0, 20000, 9000, "1,000,147,683,091.17", taRightJustified),
          Text(0, 30000, 9000, "7,466,722.63", taRightJustified)},
         "Total    1,000,147,683,091.17 7,466,722.63"},
        {"a blank after the text before it",
         {Text(0, 0, 4000, "Total"), Text(0, 7000, 9000, "1,000,147,683,091.17", taRightJustified),
          Text(0, 17000, 9000, "7,466,722.63", taRightJustified)},
         "Total 1,000,147,683,091.17 7,466,722.63"},
        {"three over-wide amounts in a row",
         {Text(0, 0, 4000, "All"), Text(0, 5000, 9000, "4,000,039,316,826.05", taRightJustified),
          Text(0, 15000, 9000, "200,001,965,841.23", taRightJustified),
          Text(0, 25000, 9000, "4,200,041,282,667.28", taRightJustified)},
         "All 4,000,039,316,826.05 200,001,965,841.23 4,200,041,282,667.28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RenderTextGrid(c.Texts, grid, true), c.Out);
    }
}

TEST(TextGrid, WideCharactersTakeTwoCells) {
    const TTextGrid grid{1000, 1000, 20, 2};
    const std::string name = "\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB"; // 台北電: 6 cells
    std::vector<TGridText> texts = {Text(0, 0, 7000, name), Text(0, 8000, 3000, "9.5"),
                                    Text(1000, 0, 7000, name), Text(1000, 3000, 1000, "x")};
    SortGridTexts(texts);
    EXPECT_EQ(Lines(RenderTextGrid(texts, grid, true)),
              (std::vector<std::string>{name + "  9.5", "\xE5\x8F\xB0 x\xE9\x9B\xBB"}));
}

TEST(TextGrid, MemoLinesFillFollowingRows) {
    // A memo at 10000 split into lines 4233 apart: rows 3, 4 and 5.
    std::vector<TGridText> texts = {Text(10000, 0, 9000, "one"), Text(14233, 0, 9000, "two"),
                                    Text(18466, 0, 9000, "three")};
    auto lines = Lines(RenderTextGrid(texts, kA4Courier10, false));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "one");
    EXPECT_EQ(lines[3], "two");
    EXPECT_EQ(lines[4], "three");
    EXPECT_EQ(lines[5], "");
}

// Lines of a memo in a small font lie closer than a cell: each takes the
// row below the one before, so none overwrites another.
TEST(TextGrid, WrappedLinesKeepRowsOfTheirOwn) {
    std::vector<TGridText> texts = {Text(10000, 0, 9000, "one"), Text(13000, 0, 9000, "two"),
                                    Text(16000, 0, 9000, "three"), Text(13000, 30000, 9000, "x")};
    for (int k = 0; k < 3; ++k)
        texts[k].Group = 7;
    SeparateWrappedLines(texts, 4233);
    EXPECT_EQ(texts[0].Top, 10000);    // row 2
    EXPECT_EQ(texts[1].Top, 13000);    // row 3 already
    EXPECT_EQ(texts[2].Top, 4 * 4233); // was row 3 too: row 4
    EXPECT_EQ(texts[3].Top, 13000);    // not a wrapped line
    SortGridTexts(texts);
    auto lines = Lines(RenderTextGrid(texts, kA4Courier10, false));
    EXPECT_EQ(lines[2], "one");
    EXPECT_EQ(lines[3], "two" + std::string(11, ' ') + "x");
    EXPECT_EQ(lines[4], "three");
}

TEST(TextGrid, TextsOffThePageAreLeftOut) {
    const TTextGrid grid{1000, 1000, 10, 2};
    // Above the page (a negative top) and below its last line; the texts
    // between still come out.
    std::vector<TGridText> texts = {Text(-5000, 0, 3000, "above"), Text(0, 0, 3000, "in"),
                                    Text(1000, 0, 3000, "in2"), Text(2000, 0, 3000, "below")};
    SortGridTexts(texts);
    EXPECT_EQ(RenderTextGrid(texts, grid, true), "in\r\nin2");
}

TEST(TextGrid, AutoSizeKeepsTheWholeText) {
    const TTextGrid grid{1000, 1000, 10, 1};
    TGridText t = Text(0, 0, 1000, "whole text");
    t.AutoSize = true;
    EXPECT_EQ(RenderTextGrid({t}, grid, true), "whole text");
    t.AutoSize = false; // cut at the line's end only when another text follows
    EXPECT_EQ(RenderTextGrid({t}, grid, true), "whole text");
    EXPECT_EQ(RenderTextGrid({t, Text(0, 5000, 1000, "XY")}, grid, true), "whol XY");
}

} // namespace
} // namespace repex
