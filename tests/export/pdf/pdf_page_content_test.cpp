// The operators of page content streams, read back from exported files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "export/framework/page_painter.h"
#include "export/pdf/pdf_content.h"
#include "pdf_test_support.h"
#include "platform/canvas.h"
#include "platform/font_service.h"
#include "platform/worker_count.h"
#include "support/word_boxes.h"
#include "support/word_ink.h"

namespace repex {
namespace {

using namespace pdftest;

std::string ContentOf(PageList& pages, const std::string& name) {
    std::string pdf = Export(pages, TempPath(name));
    auto streams = ContentStreams(pdf);
    return streams.empty() ? std::string() : streams[0];
}

// Microns for a position in points (the inverse of the writer's conversion).
int PointsToMicrons(long double pt) {
    return static_cast<int>(std::llround(pt / 72.0L / 0.0393701L * 1000.0L));
}

long double WidthPoints(const TFont& font, const std::string& text) {
    TFont f = font;
    f.PixelsPerInch = 72;
    f.Size = 1000;
    long double w = 0;
    for (char c : text)
        w += FontService::Instance().CharWidth1000(f, char32_t(uint8_t(c)));
    return w * font.Size / 1000.0L;
}

TEST(PdfPageContent, ShapesSetTheirColoursAndStrokeDashedOutlines) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    TppDrawText& red = AddText(page, "red", 10000, 10000);
    red.Font.Color = clRed;
    red.AutoSize = true;
    auto& plain = page.Add<TppDrawShape>(); // solid black pen, white brush
    plain.Left = 10000, plain.Top = 30000, plain.Width = 25400, plain.Height = 25400;
    auto& black = page.Add<TppDrawShape>();
    black.Left = 50000, black.Top = 30000, black.Width = 10000, black.Height = 10000;
    black.Brush.Color = clBlack;
    black.Pen.Style = TPenStyle::psDash;
    auto& hollow = page.Add<TppDrawShape>();
    hollow.Left = 70000, hollow.Top = 30000, hollow.Width = 10000, hollow.Height = 10000;
    hollow.Pen.Style = TPenStyle::psClear;
    hollow.Brush.Style = TBrushStyle::bsCross;
    hollow.ShapeType = TShapeType::stEllipse;
    std::string c = ContentOf(pages, "shapes.pdf");
    // Black is written explicitly: the text before left the fill colour red.
    EXPECT_NE(c.find("q\r\n0.000 0.000 0.000 RG\r\n1.000 1.000 1.000 rg\r\n28.3465 684.9605 "
                     "72.0 72.0 re\r\nB\r\nQ\r\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("q\r\n0.000 0.000 0.000 RG\r\n[ 10 4 ] 0 d\r\n0.000 0.000 0.000 rg\r\n"),
              std::string::npos)
        << c;
    size_t dashed = c.find("[ 10 4 ] 0 d");
    EXPECT_EQ(c.substr(c.find(" re\r\n", dashed) + 5, 3), "B\r\n") << c;
    // A clear pen over a hatched brush paints nothing; the ellipse is four curves.
    size_t ellipse = c.find("1.000 1.000 1.000 RG\r\n");
    ASSERT_NE(ellipse, std::string::npos) << c;
    std::string tail = c.substr(ellipse);
    EXPECT_EQ(std::count(tail.begin(), tail.end(), 'c'), 4);
    EXPECT_NE(tail.find(" c\r\nn\r\nQ"), std::string::npos) << tail;
    EXPECT_EQ(c.find(" w\r\n"), std::string::npos);
}

TEST(PdfPageContent, LinesAtTheirEdges) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    auto& top = page.Add<TppDrawLine>();
    top.Left = 25400, top.Top = 25400, top.Width = 25400, top.Height = 25400;
    top.Weight = 1;
    top.LineStyle = TppLineStyle::lsDouble;
    auto& bottom = page.Add<TppDrawLine>();
    bottom.Left = 25400, bottom.Top = 101600, bottom.Width = 25400, bottom.Height = 25400;
    bottom.Weight = 2;
    bottom.LinePosition = TppLinePosition::lpBottom;
    std::string c = ContentOf(pages, "lines.pdf");
    // The page is 842 points high; the double line's box top is at 770.
    std::regex stroke(R"(([-\d.]+) ([-\d.]+) m\r\n([-\d.]+) ([-\d.]+) l\r\nS)");
    std::vector<std::pair<double, double>> starts;
    for (auto it = std::sregex_iterator(c.begin(), c.end(), stroke); it != std::sregex_iterator();
         ++it)
        starts.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_EQ(starts.size(), 3u) << c;
    EXPECT_NEAR(starts[0].second - starts[1].second, 4.0, 1e-3); // weight + 3 apart
    // The single bottom line lies half its weight plus 0.7 above the box bottom.
    double boxBottom = 842 - MicronsToPointsReal(101600 + 25400);
    EXPECT_NEAR(starts[2].second, boxBottom + 1 + 0.7, 1e-3);
    EXPECT_NE(c.find("q\r\n1.0 w\r\n2 J\r\n"), std::string::npos) << c;
}

TEST(PdfPageContent, NeighbouringTextsShareOneArray) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    TppDrawText& first = AddText(page, "Name", 20000, 20000);
    first.AutoSize = true;
    long double end = MicronsToPointsReal(20000) + WidthPoints(first.Font, "Name");
    TppDrawText& second = AddText(page, "Amount", PointsToMicrons(end + 10), 20000);
    second.AutoSize = true;
    TppDrawText& back = AddText(page, "Back", 21000, 20000); // starts left of the end
    back.AutoSize = true;
    TppDrawText& paren = AddText(page, "a (b)", 20000, 60000);
    paren.AutoSize = true;
    std::string c = ContentOf(pages, "array.pdf");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(c, m, std::regex(R"(\[\(Name\)(-[\d.]+)\(Amount\)\]TJ)"))) << c;
    EXPECT_NEAR(std::stod(m[1]), -1000.0, 0.5); // positions are whole micrometres
    // The text that starts to the left of the array's end opens a new one.
    EXPECT_NE(c.find("(Amount)]TJ\r\nET\r\nBT\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find("[(Back)]TJ"), std::string::npos) << c;
    EXPECT_NE(c.find("[(a \\(b\\))]TJ"), std::string::npos) << c;
}

TEST(PdfPageContent, AlignedMemoAndBackgroundTexts) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    TppDrawText& centred = AddText(page, "", 25400, 25400, 50800, 12700);
    centred.IsMemo = true;
    centred.TextAlignment = TTextAlignment::taCentered;
    centred.WrappedText = {"first", "second"};
    TppDrawText& memo = AddText(page, "", 25400, 60000, 50800, 12700);
    memo.IsMemo = true;
    memo.WrappedText = {"one", "two"};
    TppDrawText& a = AddText(page, "plain", 25400, 100000);
    a.AutoSize = true;
    TppDrawText& filled = AddText(page, "filled", 25400, 120000);
    filled.AutoSize = true;
    filled.Transparent = false;
    filled.Color = clYellow;
    std::string c = ContentOf(pages, "aligned.pdf");
    // One Td to the right edge of the box, then one relative Td per line.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        c, m,
        std::regex(
            R"(216.0\d* [\d.]+ Td \r\n-[\d.]+ 0.0 Td \(first\) Tj T\*\r\n-?[\d.]+ 0.0 Td \(second\) Tj T\*)")))
        << c;
    // A left-justified memo ends with the empty string after its last CR LF.
    EXPECT_NE(c.find("Td (one) Tj T* (two) Tj T* () Tj\r\nET"), std::string::npos) << c;
    // The background resets the fill colour, so the text's colour comes again.
    EXPECT_NE(c.find("1.000 1.000 0.000 rg\r\n"), std::string::npos) << c;
    size_t background = c.find("1.000 1.000 0.000 rg");
    EXPECT_NE(
        c.find("f\r\nQ\r\n0.000 0.000 0.000 rg\r\nBT\r\n0.000 0.000 0.000 rg\r\n", background),
        std::string::npos)
        << c;
}

} // namespace
} // namespace repex

namespace repex {
namespace {
using namespace pdftest;

// A memo's lines stand as far apart in the PDF as on the page picture (the
// engine's line height): poppler's word boxes against the rows of ink of
// the same page painted at 96 pixels per inch. A memo in one font, and one
// whose lines need two (Chinese in a covering face beside the Latin), which
// is written line by line with its runs in their fonts.
class PdfMemoLines : public ::testing::TestWithParam<const char*> {};

TEST_P(PdfMemoLines, StandWhereThePagePictureDrawsThem) {
    REQUIRE_TOOL("pdftotext");
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    TppDrawText& memo = AddText(page, "", 25400, 25400, 100000, 60000);
    memo.IsMemo = true;
    memo.Font.Size = 7;
    const int kLines = 8;
    const std::string line = std::string("HHxg") + GetParam();
    for (int i = 0; i < kLines; ++i)
        memo.WrappedText.push_back(line);
    memo.Text = line;

    Bitmap picture(794, 1123, TPixelFormat::pf24bit);
    {
        RasterCanvas canvas(picture);
        canvas.Brush = {clWhite, TBrushStyle::bsSolid};
        canvas.FillRect({0, 0, picture.Width(), picture.Height()});
        PaintPage(page, canvas, picture, PagePaintOptions{});
    }
    // The top row of each band of ink, in points.
    std::vector<long double> rasterTops;
    bool inInk = false;
    for (int y = 0; y < picture.Height(); ++y) {
        bool ink = false;
        for (int x = 90; x < 400 && !ink; ++x)
            ink = RedOf(picture.Pixel(x, y)) < 128;
        if (ink && !inInk) rasterTops.push_back(y * 0.75L);
        inInk = ink;
    }
    ASSERT_EQ(rasterTops.size(), size_t(kLines));

    std::string path = TempPath("memo_lines.pdf");
    Export(pages, path);
    ToolResult boxes = RunTool("pdftotext -bbox '" + path + "' -");
    std::vector<long double> pdfTops;
    std::regex word(R"re(yMin="([0-9.]+)"[^>]*>HHxg<)re");
    for (std::sregex_iterator it(boxes.Output.begin(), boxes.Output.end(), word), end; it != end;
         ++it)
        pdfTops.push_back(std::stold((*it)[1]));
    ASSERT_EQ(pdfTops.size(), size_t(kLines)) << boxes.Output;
    for (int i = 1; i < kLines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pdfTops[i] - pdfTops[0], rasterTops[i] - rasterTops[0], 0.5L);
    }
    std::vector<test::WordProblem> over = test::OverlappingWords(path);
    EXPECT_TRUE(over.empty()) << test::DescribeProblems(over);
}

INSTANTIATE_TEST_SUITE_P(Fonts, PdfMemoLines,
                         ::testing::Values("", " \xE9\x99\xB3\xE5\xA4\xA7"), // 陳大
                         [](const auto& info) { return info.index == 0 ? "OneFont" : "TwoFonts"; });

} // namespace
} // namespace repex

namespace repex {
namespace {
using namespace pdftest;

// Dark pixels of page 1 rendered by poppler.
long DarkPixels(const std::string& pdf) {
    test::TempDir dir;
    RunTool("pdftoppm -gray -r 96 -singlefile -f 1 -l 1 '" + pdf + "' '" + (dir / "p").string() +
            "'");
    test::GreyPage page;
    if (!test::ReadGreyPage(dir / "p.pgm", page)) return -1;
    return std::count_if(page.Pixels.begin(), page.Pixels.end(), [](auto v) { return v < 128; });
}

// Bold in a face with no bold style (a CJK face of one weight) is filled
// and stroked, in a single-font text and in the runs of a mixed one; a face
// with a bold style keeps the plain fill. Rendered, the bold heading has
// clearly more ink than the regular one.
TEST(PdfPageContent, BoldWithoutABoldFaceIsEmboldened) {
    REQUIRE_TOOL("pdftoppm");
    const char* kFace = "AR PL UMing TW";
    if (FontService::Instance().Face(kFace, fsBold).FamilyName != kFace)
        GTEST_SKIP() << kFace << " is not installed (fonts-arphic-uming)";
    ASSERT_TRUE(FontService::Instance().Face(kFace, fsBold).SyntheticBold);
    struct Case {
        const char* Name;
        const char* Face;
        const char* Text;
        bool Emboldened;
    } cases[] = {
        {"latin", kFace, "Supplier bills", true},
        {"mixed", kFace, "\xE6\x87\x89\xE4\xBB\x98\xE5\xB8\xB3 Supplier bills", true}, // 應付帳
        {"arial", "Arial", "Supplier bills", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        long ink[2];
        for (int bold = 0; bold < 2; ++bold) {
            OptionsGuard options;
            PageList pages;
            TppDrawText& t = AddText(AddPage(pages), c.Text, 20000, 20000, 150000, 10000);
            t.Font.Name = c.Face;
            t.Font.Size = 16;
            t.Font.Style = bold ? fsBold : 0;
            t.Font.Color = RGB(0, 0, 128);
            std::string path = TempPath(std::string("bold_") + c.Name + ".pdf");
            std::string content = ContentStreams(Export(pages, path)).at(0);
            bool stroked = content.find("2 Tr") != std::string::npos;
            EXPECT_EQ(stroked, bold && c.Emboldened) << content;
            if (stroked) {
                // Stroked in the text's colour, a width from its size, and
                // put back for what follows.
                EXPECT_NE(content.find("2 Tr 0.5333 w 0.000 0.000 0.502 RG"), std::string::npos)
                    << content;
                EXPECT_NE(content.find("0 Tr 0.000 0.000 0.000 RG 1 w"), std::string::npos)
                    << content;
            }
            ink[bold] = DarkPixels(path);
        }
        if (c.Emboldened) {
            EXPECT_GT(ink[1], ink[0] * 1.15) << ink[0] << " " << ink[1];
        }
    }
}

} // namespace
} // namespace repex

namespace repex {
namespace {

using namespace pdftest;

// A page of every kind the content writes: texts clipped, auto-sized,
// centred, right-aligned, underlined and bold, memos, texts that mix the
// code page's characters with Chinese (runs in two fonts), a bar code with
// its digits, rich text as text, a picture, shapes and lines.
void FillPage(TppPage& page, int n) {
    const std::string chinese = "\xE5\xAE\xA2\xE6\x88\xB7\xE4\xBD\x99\xE9\xA2\x9D";
    TppDrawText& title = AddText(page, "Invoice list (" + std::to_string(n) + ")", 20000, 15000);
    title.Font.Size = 14;
    title.Font.Style = fsBold | fsUnderline;
    for (int row = 0; row < 6; ++row) {
        const int top = 30000 + row * 12000;
        AddText(page, "N" + std::to_string(100 * n + row), 20000, top, 30000).AutoSize = true;
        TppDrawText& name =
            AddText(page, "Supplier " + chinese + " " + std::to_string(row), 52000, top, 60000);
        name.Font.Color = row % 2 ? clRed : clBlack;
        TppDrawText& amount = AddText(page, std::to_string(row * 997) + ".50", 120000, top, 40000);
        amount.TextAlignment = TTextAlignment::taRightJustified;
        amount.Font.Style = fsUnderline;
        auto& rule = page.Add<TppDrawLine>();
        rule.Left = 20000, rule.Top = top + 9000, rule.Width = 140000, rule.Height = 1000;
    }
    TppDrawText& memo = AddText(page, "", 20000, 110000, 80000, 20000);
    memo.IsMemo = true;
    memo.TextAlignment = TTextAlignment::taCentered;
    memo.Font.Style = fsUnderline | fsBold;
    memo.WrappedText = {"First line of the note", chinese + " and more", "Last"};
    auto& shape = page.Add<TppDrawShape>();
    shape.ShapeType = TShapeType::stRoundRect;
    shape.Left = 110000, shape.Top = 110000, shape.Width = 40000, shape.Height = 20000;
    shape.Brush.Color = clYellow;
    auto& bar = page.Add<TppDrawBarCode>();
    bar.Data = "4711" + std::to_string(n);
    bar.Left = 20000, bar.Top = 140000, bar.Width = 76200, bar.Height = 25400;
    auto& rich = page.Add<TppDrawRichText>();
    rich.RichTextStream = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Rich line " +
                          std::to_string(n) + "\\par Second \\u23458? line\\par}";
    rich.EndCharPos = 1000;
    rich.Left = 20000, rich.Top = 175000, rich.Width = 100000, rich.Height = 20000;
    Bitmap b(4, 4, TPixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b.SetPixel(x, y, (x + y + n) % 2 ? clRed : clBlue);
    auto& image = page.Add<TppDrawImage>();
    image.Picture = TPicture::FromBitmap(b);
    image.Left = 130000, image.Top = 140000, image.Width = 20000, image.Height = 20000;
    image.Stretch = true;
}

// A draw command of a kind the page items do not copy: such a page's
// content is written while the page is there.
struct UncopiedCommand : TppDrawCommand {};

// A page's content is written on a worker thread from copies of its items:
// the file is the same bytes whatever the number of threads, and each page
// is freed as soon as the writer has taken it, as the engine frees it.
TEST(PdfPageContent, TheSameBytesOnAnyNumberOfThreads) {
    // One creation date for every file: two writes a second apart differ in it.
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    auto write = [](int threads, bool richTextAsImage) {
        setenv("SOURCE_DATE_EPOCH", "1767225600", 1); // the same dates in every file
        OptionsGuard options;
        options.PDF().RichTextAsImage = richTextAsImage;
        SetWorkerCount(threads);
        const std::string path = TempPath("threads-" + std::to_string(threads) + ".pdf");
        TPDFDevice device;
        device.SetFileName(path);
        RunJob(device, [](const std::function<void(TppPage&)>& accept) {
            for (int n = 1; n <= 12; ++n) {
                auto page = std::make_unique<TppPage>();
                page->AbsolutePageNo = n;
                FillPage(*page, n);
                if (n % 4 == 0) page->Add<UncopiedCommand>();
                accept(*page);
            }
        });
        SetWorkerCount(1);
        unsetenv("SOURCE_DATE_EPOCH");
        return path;
    };
    for (bool richTextAsImage : {false, true}) {
        SCOPED_TRACE(richTextAsImage ? "rich text as pictures" : "rich text as text");
        const std::string one = write(1, richTextAsImage);
        const std::string bytes = ReadWholeFile(one);
        EXPECT_NE(bytes.find("/Type0"), std::string::npos); // the Chinese in a composite font
        for (int threads : {2, 5}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(ReadWholeFile(write(threads, richTextAsImage)) == bytes);
        }
        if (HaveTool("qpdf")) {
            ToolResult check = RunTool("qpdf --check " + test::ShellQuote(one));
            EXPECT_EQ(check.Status, 0) << check.Output;
        }
        if (HaveTool("pdftotext")) {
            ToolResult text = RunTool("pdftotext -f 12 -l 12 " + test::ShellQuote(one) + " -");
            EXPECT_NE(text.Output.find("Invoice list (12)"), std::string::npos) << text.Output;
            EXPECT_NE(text.Output.find("Supplier \xE5\xAE\xA2"), std::string::npos) << text.Output;
        }
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
} // namespace repex

namespace repex {
namespace {

using namespace pdftest;

// A boxed text (neither a memo nor auto-sized) is clipped to its box and 5
// points below it only where its ink could leave that area; either way,
// poppler shows no ink of it outside the area, and a text that stays inside
// shows all of its words.
TEST(PdfPageContent, ClipsOnlyTextsWhoseInkLeavesTheirBox) {
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("pdftotext");
    struct Case {
        const char* Name;
        std::string Text;
        int Width, Height, Size;
        TTextAlignment Alignment;
        TFontStyles Style;
        bool Clipped;
    } cases[] = {
        {"fits", "Supplier 10 Trading", 50000, 5000, 9, TTextAlignment::taLeftJustified, 0, false},
        {"right", "1,520.19", 20000, 5000, 9, TTextAlignment::taRightJustified, 0, false},
        {"centred", "Total", 20000, 5000, 9, TTextAlignment::taCentered, 0, false},
        {"too long", "A text far longer than its box", 15000, 5000, 9,
         TTextAlignment::taLeftJustified, 0, true},
        {"too long right", "A text far longer than its box", 15000, 5000, 9,
         TTextAlignment::taRightJustified, 0, true},
        {"too tall", "Mjg", 50000, 3000, 30, TTextAlignment::taLeftJustified, 0, true},
        // The underline of a left-aligned text runs a point past its width:
        // past the box when the text nearly fills it.
        {"underlined", "Due", 50000, 5000, 9, TTextAlignment::taLeftJustified, fsUnderline, false},
        {"underlined full", "Due", 6200, 5000, 9, TTextAlignment::taLeftJustified, fsUnderline,
         true},
        {"right underlined", "Due", 50000, 5000, 9, TTextAlignment::taRightJustified, fsUnderline,
         false},
        {"mixed scripts", "Total \xE5\xAE\xA2\xE6\x88\xB7", 50000, 5000, 9,
         TTextAlignment::taLeftJustified, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OptionsGuard options;
        PageList pages;
        TppDrawText& t = AddText(AddPage(pages), c.Text, 25400, 25400, c.Width, c.Height);
        t.Font.Size = c.Size;
        t.Font.Style = c.Style;
        t.TextAlignment = c.Alignment;
        const std::string path = TempPath(std::string("clip-") + c.Name + ".pdf");
        const std::string content = ContentStreams(Export(pages, path)).at(0);
        EXPECT_EQ(content.find("W\r\nn") != std::string::npos, c.Clipped) << content;
        test::TempDir dir;
        ASSERT_EQ(RunTool("pdftoppm -gray -r 144 -singlefile '" + path + "' '" +
                          (dir / "p").string() + "'")
                      .Status,
                  0);
        test::GreyPage page;
        ASSERT_TRUE(test::ReadGreyPage(dir / "p.pgm", page));
        // The clip's area in pixels at 144 per inch (2 a point), a pixel of
        // smoothing around it.
        const int left = 144 - 1, top = 144 - 1;
        const int right = 144 + c.Width * 144 / 25400 + 1;
        const int bottom = 144 + c.Height * 144 / 25400 + 10 + 1;
        long outside = 0, inside = 0;
        for (int y = 0; y < page.Height; ++y)
            for (int x = 0; x < page.Width; ++x)
                if (page.At(x, y) < 250)
                    ++((x < left || x > right || y < top || y > bottom) ? outside : inside);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0);
        if (!c.Clipped) {
            ToolResult text = RunTool("pdftotext '" + path + "' -");
            EXPECT_NE(text.Output.find(c.Text), std::string::npos) << text.Output;
        }
    }
}

// Texts that need no clip keep the font, leading and colour they set for the
// texts after them, even across other items; rich text written as text
// still takes the colour it always had: black here, as the red texts before
// it were clipped until they needed no clip, which put the colour back.
TEST(PdfPageContent, StateIsWrittenOnlyWhenItChanges) {
    OptionsGuard options;
    options.PDF().RichTextAsImage = false;
    PageList pages;
    TppPage& page = AddPage(pages);
    for (int row = 0; row < 3; ++row) {
        AddText(page, "Row " + std::to_string(row), 25400, 25400 + row * 10000).Font.Color = clRed;
        auto& rule = page.Add<TppDrawLine>();
        rule.Left = 25400, rule.Top = 31000 + row * 10000, rule.Width = 100000, rule.Height = 1000;
    }
    auto& rich = page.Add<TppDrawRichText>();
    rich.RichTextStream = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Note\\par}";
    rich.EndCharPos = 100;
    rich.Left = 25400, rich.Top = 80000, rich.Width = 100000, rich.Height = 10000;
    const std::string c = ContentOf(pages, "state.pdf");
    auto count = [&](const std::string& s) {
        size_t n = 0;
        for (size_t at = c.find(s); at != std::string::npos; at = c.find(s, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("W\r\nn"), 0u) << c;
    EXPECT_EQ(count("/F0 10 Tf"), 1u) << c;
    EXPECT_EQ(count(" TL"), 2u) << c; // the texts' leading, then the rich text's
    EXPECT_EQ(count("1.000 0.000 0.000 rg"), 1u) << c;
    EXPECT_NE(c.find("0.000 0.000 0.000 rg\r\nBT\r\n/F0 9 Tf"), std::string::npos) << c;
}

} // namespace
} // namespace repex
