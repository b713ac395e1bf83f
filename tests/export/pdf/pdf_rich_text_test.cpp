// Rich text as a picture or as plain text in Arial 9.
#include <gtest/gtest.h>

#include "pdf_test_support.h"

namespace repex {
namespace {

using namespace pdftest;

void AddRichText(TppPage& page) {
    auto& rich = page.Add<TppDrawRichText>();
    // The text asks for \fs24, which is 12 points as RTF counts in half points, and it ends with
    // \par, which leaves an empty third line.
    rich.RichTextStream = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Rich (first) line\\par "
                          "Second line\\par}";
    rich.StartCharPos = 0;
    // The end lies far past the last character, so the range takes in the whole text.
    rich.EndCharPos = 1000;
    rich.Left = 25400, rich.Top = 25400, rich.Width = 101600, rich.Height = 25400;
}

TEST(PdfRichText, AsPlainTextInArialNine) {
    OptionsGuard options;
    options.PDF().RichTextAsImage = false;
    PageList pages;
    AddRichText(AddPage(pages));
    std::string path = TempPath("rich_plain.pdf");
    std::string pdf = Export(pages, path);
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    const std::string& c = streams[0];
    // The size is 9 although the RTF asks for 12 points: plain text output drops the formatting of
    // the source.
    EXPECT_NE(c.find("BT\r\n/F0 9 Tf\r\n"), std::string::npos) << c;
    // T* moves to the next line, and the empty string at the end comes from the closing \par.
    EXPECT_NE(c.find(" Td (Rich \\(first\\) line) Tj T* (Second line) Tj T* () Tj \r\nET"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("72 760 Td"), std::string::npos) << c; // 842 - 72 - 10
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
    if (HaveTool("pdftotext")) {
        ToolResult text = RunTool("pdftotext '" + path + "' -");
        EXPECT_NE(text.Output.find("Rich (first) line"), std::string::npos) << text.Output;
        EXPECT_NE(text.Output.find("Second line"), std::string::npos) << text.Output;
    }
}

TEST(PdfRichText, AsAPicture) {
    REQUIRE_TOOL("pdftoppm");
    OptionsGuard options;
    PageList pages;
    AddRichText(AddPage(pages));
    std::string path = TempPath("rich_image.pdf");
    std::string pdf = Export(pages, path);
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(pdf.find("/Font << /F0 "), std::string::npos); // Arial registered all the same
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    // The matrix gives width, height, left and bottom in points: 101600 / 25400 * 72 = 288 wide,
    // 72 high, 72 from the left. PDF measures upwards, so the bottom edge is 842 - 72 - 72 = 698.
    EXPECT_NE(streams[0].find("288 0 0 72 72 698 cm"), std::string::npos) << streams[0];
    ToolResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.Status, 0) << check.Output;
    // The picture shows dark text pixels inside the item's box.
    std::string out = TempPath("rich_image");
    // At 72 dots per inch one pixel is one point, so the box keeps its numbers in the image.
    ASSERT_EQ(RunTool("pdftoppm -r 72 -gray -f 1 -l 1 '" + path + "' '" + out + "'").Status, 0);
    std::string pgm = ReadWholeFile(out + "-1.pgm");
    int w = 0, h = 0, maxValue = 0, consumed = 0;
    // %n stores the number of characters read but does not count as a conversion, hence 3 for four
    // arguments.
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxValue, &consumed), 3);
    // One whitespace byte separates the header from the pixels, which take one byte each.
    std::string px = pgm.substr(consumed + 1);
    int dark = 0;
    // Image rows run downwards, so the box is rows 72 to 143 and columns 72 to 359, with no
    // turning over of the vertical position.
    for (int y = 72; y < 144; ++y)
        for (int x = 72; x < 360; ++x)
            dark += uint8_t(px[size_t(y) * w + x]) < 128;
    // The box has 288 * 72 = 20736 pixels. A low bound shows that text was drawn without tying the
    // test to exact glyph shapes.
    EXPECT_GT(dark, 50);
}

} // namespace
} // namespace repex
