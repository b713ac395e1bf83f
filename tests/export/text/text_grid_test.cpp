// The character grid of the plain-text rendering: fitting, placing and the
// lines of a page.
#include "export/text/text_grid.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

const TTextGrid kA4Courier10{2117, 4233, 99, 70};

TGridText Text(int top, int left, int width, std::string s,
               TTextAlignment a = TTextAlignment::taLeftJustified) {
    return {top, left, width, std::move(s), a, false};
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

TEST(TextGrid, FitText) {
    struct Case {
        const char32_t* In;
        int Width;
        TTextAlignment Alignment;
        const char32_t* Out;
    };
    using enum TTextAlignment;
    const Case cases[] = {
        {U"Total", 10, taLeftJustified, U"Total     "},
        {U"Total", 10, taFullJustified, U"Total     "},
        {U"42", 5, taRightJustified, U"   42"},
        {U"42", 5, taCentered, U" 42  "},
        {U"exact", 5, taCentered, U"exact"},
        {U"too long", 3, taRightJustified, U"too"},
        {U"x", 0, taLeftJustified, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.In, c.In + std::char_traits<char32_t>::length(c.In)).size());
        EXPECT_EQ(FitText(c.In, c.Width, c.Alignment), c.Out);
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
        Text(0, 0, 5000, "abcdefgh"), // cut to six cells
        Text(100, 4000, 1000, "XY"),  // columns 5-6 over "ef"
        Text(1000, 2000, 4000, "42", TTextAlignment::taRightJustified),
        Text(1500, 18000, 5000, "past the end"), // lengthens the line
        Text(2000, 40000, 3000, "beyond"),       // column beyond the end: appended
    };
    SortGridTexts(texts);
    EXPECT_EQ(Lines(RenderTextGrid(texts, grid, true)),
              (std::vector<std::string>{"abcdXY", "     42           past t",
                                        std::string(20, ' ') + "beyo"}));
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
    t.AutoSize = false;
    EXPECT_EQ(RenderTextGrid({t}, grid, true), "wh");
}

} // namespace
} // namespace repex
