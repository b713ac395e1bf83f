// The word checks of tests/support on PDFs made to fail them: a text printed
// over another, and a text covered by a filled shape drawn after it. Each
// check must name the page, the words and their boxes.
#include <gtest/gtest.h>

#include "pdf_test_support.h"
#include "support/word_boxes.h"
#include "support/word_ink.h"

namespace repex {
namespace {

using namespace pdftest;

TEST(PdfWordChecks, FindTextOverTextAndTextUnderAFill) {
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdftoppm");
    OptionsGuard options;
    PageList pages;
    TppPage& first = AddPage(pages);
    AddText(first, "Alone", 20000, 20000);
    AddText(first, "Neighbour", 20000, 30000); // the next row: touches, no overlap
    TppPage& second = AddPage(pages);
    AddText(second, "Amount", 20000, 20000);
    AddText(second, "Memo", 22000, 21000); // printed over "Amount"
    AddText(second, "Hidden", 20000, 60000);
    auto& fill = second.Add<TppDrawShape>(); // drawn after "Hidden", over it
    fill.Left = 15000, fill.Top = 55000, fill.Width = 60000, fill.Height = 15000;
    fill.Brush.Color = RGB(200, 220, 255);
    fill.Pen.Style = TPenStyle::psClear;
    std::string path = TempPath("word_checks.pdf");
    Export(pages, path);

    std::vector<test::WordProblem> over = test::OverlappingWords(path);
    ASSERT_EQ(over.size(), 1u) << test::DescribeProblems(over);
    EXPECT_EQ(over[0].Page, 2);
    ASSERT_EQ(over[0].Words.size(), 2u);
    EXPECT_EQ(over[0].Words[0].Text, "Amount");
    EXPECT_EQ(over[0].Words[1].Text, "Memo");
    EXPECT_NE(test::DescribeProblem(over[0]).find("page 2: \"Amount\" ["), std::string::npos)
        << test::DescribeProblem(over[0]);

    std::vector<test::WordProblem> unseen = test::WordsWithoutInk(path);
    ASSERT_EQ(unseen.size(), 1u) << test::DescribeProblems(unseen);
    EXPECT_EQ(unseen[0].Page, 2);
    EXPECT_EQ(unseen[0].Words.at(0).Text, "Hidden");
}

TEST(PdfWordChecks, AFileNoReaderOpensIsOneProblem) {
    REQUIRE_TOOL("pdftotext");
    test::TempDir dir;
    std::string bad = dir.Write("bad.pdf", "%PDF-1.4 nothing else");
    for (const auto& problems : {test::OverlappingWords(bad), test::WordsWithoutInk(bad)}) {
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].Page, 0);
        EXPECT_NE(problems[0].What.find("bad.pdf"), std::string::npos) << problems[0].What;
    }
}

} // namespace
} // namespace repex
