// What the RTF writer puts into drawing objects and groups: rich text carried
// over as RTF, pictures and bar codes as Windows metafiles that a second,
// independent reader (libwmf's wmf2svg) draws, and a body that moves to a
// scratch file beside the output once it grows large.
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "export/rtf/rtf_rich_text.h"
#include "export/rtf/rtf_test_support.h"
#include "export/rtf/windows_metafile.h"
#include "platform/byte_order.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using namespace rtftest;

TEST(RtfRichText, ConvertRichTextRenumbersFontsAndColours) {
    RTFTables tables("Times New Roman");
    RTFTextEncoder encoder(1252);
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}"
                            "\\pard\\cf1\\f0\\fs20 Total\\par}";
    EXPECT_EQ(ConvertRichText(rtf, tables, encoder), "{{}{}\\pard \\cf2 \\f1 \\fs20 Total\\par }");
    EXPECT_EQ(tables.Fonts(), (std::vector<std::string>{"Times New Roman", "Arial"}));
    EXPECT_EQ(tables.Colors(), (std::vector<std::string>{"000000000", "255000000"}));

    // Escapes come back, "{\*...}" groups go, Unicode keeps its fallback,
    // a font already in the table keeps its number.
    const std::string more = "{\\rtf1{\\fonttbl{\\f0 times new roman;}}{\\*\\generator x;}"
                             "\\f0 a\\{b\\}c\\\\d \\u8364 ?\\par}";
    EXPECT_EQ(ConvertRichText(more, tables, encoder), "{{}{}\\f0 a\\{b\\}c\\\\d \\u8364 ?\\par }");

    // A colour or font its own table does not hold: the default colour, and
    // the font the text has (the engine warns of both).
    EXPECT_EQ(ConvertRichText("{\\rtf1{\\colortbl;}\\cf5\\f7 x}", tables, encoder), "{{}\\cf0 x}");
}

TEST(RtfRichText, InATextBoxOrInTheFlow) {
    OptionsGuard guard;
    guard.RTF().RichTextAsImage = false;
    PageList pages;
    TppPage& page = AddPage(pages);
    auto& rich = page.Add<TppDrawRichText>();
    rich.RichTextStream = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Note\\par}";
    rich.StartCharPos = 0;
    rich.EndCharPos = 4;
    rich.Left = rich.Top = 25400;
    rich.Width = 50800;
    rich.Height = 12700;
    std::string body = Body(Export(pages));
    // The group of the rich text (as the rich-text model writes the range).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(body, m, std::regex(R"(\{\{\}\{\}.*Note.*\})")));
    EXPECT_NE(body.find("{\\*\\do\\dobxpage\\dobypage\\dodhgt8192\\dptxbx{\\dptxbxtext\\pard"
                        "\\plain {{}{}"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\\dpx1440\\dpy1440\\dpxsize2952\\dpysize720\\dplinehollow"),
              std::string::npos)
        << body; // 72 twips wider than the item
    EXPECT_NE(body.find("{\\shptxt \\pard\\plain {{}{}"), std::string::npos);

    guard.RTF().UseTextBox = false;
    body = Body(Export(pages));
    EXPECT_EQ(body.find("\\do"), std::string::npos);
    EXPECT_EQ(body.rfind("\\sectd \\sectdefaultcl \\marglsxn1440\\margrsxn360\\margtsxn1440"
                         "\\margbsxn360{ {{}{}",
                         0),
              0u)
        << body;
}

std::string FileIn(const test::TempDir& dir, const std::string& name) {
    return (dir / name).string();
}

// The bytes of the first picture of a document: its hexadecimal digits
// decoded, or the bytes after "\bin N ".
std::string FirstPicture(const std::string& rtf) {
    size_t at = rtf.find("\\pichgoal");
    if (at == std::string::npos) return {};
    at = rtf.find("\r\n", at) + 2;
    if (rtf.compare(at, 4, "\\bin") == 0) {
        size_t space = rtf.find(' ', at);
        size_t n = std::stoul(rtf.substr(at + 4, space - at - 4));
        return rtf.substr(space + 1, n);
    }
    std::string bytes, digits;
    for (; at < rtf.size() && rtf[at] != '}'; ++at) {
        if (rtf[at] == '\r' || rtf[at] == '\n') continue;
        digits += rtf[at];
        if (digits.size() == 2) bytes += char(std::stoi(digits, nullptr, 16)), digits.clear();
    }
    return bytes;
}

// Pictures are hexadecimal digits in lines of 128 (pandoc and unrtf read
// those, not raw bytes); the option asks for the raw bytes after "\bin".
TEST(RtfPicture, HexadecimalUnlessBinaryIsAsked) {
    std::string pictures[2];
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        OptionsGuard guard;
        guard.RTF().BinaryPictures = binary;
        PageList pages;
        auto& image = AddPage(pages).Add<TppDrawImage>();
        Bitmap dots(50, 20);
        for (int x = 0; x < 50; ++x)
            dots.SetPixel(x, x % 20, clRed);
        image.Picture = TPicture::FromBitmap(dots);
        image.Left = image.Top = 25400;
        image.Width = 13229, image.Height = 5292;
        std::string rtf = Export(pages);
        EXPECT_EQ(rtf.find("\\bin") != std::string::npos, binary);
        pictures[binary] = FirstPicture(rtf);
        if (!binary) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(rtf, m, std::regex(R"(pichgoal\d+\r\n([0-9a-f]+)\r\n)")));
            EXPECT_EQ(m[1].length(), 128);
        }
    }
    EXPECT_GT(pictures[0].size(), 1000u);
    EXPECT_EQ(pictures[0], pictures[1]);
}

// A picture of two colours (written with 8 bits a pixel) stretched into its
// box, and one of more than 256 colours (24 bits) at its own size.
TEST(RtfPicture, MetafileShowsTheBitmapAtItsSize) {
    OptionsGuard guard;
    struct Case {
        const char* name;
        Bitmap picture;
        bool stretch;
        const char* pixels; // identify's size and pixels (5,5) and (35,25)
        size_t minBytes;    // of the metafile
    };
    Bitmap two(4, 3), many(40, 30);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            two.SetPixel(x, y, x < 2 ? clRed : clBlue);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            many.SetPixel(x, y, RGB(uint8_t(x * 6), uint8_t(y * 8), 128));
    const Case cases[] = {
        {"two colours", two, true, "40x30 srgba(255,0,0,1) srgba(0,0,255,1)", 40 * 30},
        {"many colours", many, false, "40x30 srgba(30,40,128,1) srgba(210,200,128,1)", 40 * 30 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageList pages;
        TppPage& page = AddPage(pages);
        auto& image = page.Add<TppDrawImage>();
        image.Picture = TPicture::FromBitmap(c.picture);
        image.Stretch = c.stretch;
        image.MaintainAspectRatio = false;
        image.Left = image.Top = 25400;
        image.Width = 10583; // 40 pixels
        image.Height = 7937; // 30 pixels
        std::string rtf = Export(pages);
        EXPECT_NE(rtf.find("{\\pict\\wmetafile8\\picw1058\\pich793\\picwgoal599\\pichgoal449\r\n"
                           "010009000003"),
                  std::string::npos);
        std::string wmf = FirstPicture(rtf);
        ASSERT_GT(wmf.size(), c.minBytes);
        // Header: memory metafile, nine words, version 3.0, size in words.
        EXPECT_EQ(ReadLE16(wmf, 0), 1);
        EXPECT_EQ(ReadLE16(wmf, 2), 9);
        EXPECT_EQ(ReadLE16(wmf, 4), 0x0300);
        EXPECT_EQ(ReadLE32(wmf, 6) * 2, wmf.size());
        EXPECT_EQ(wmf.substr(wmf.size() - 6), std::string("\x03\0\0\0\0\0", 6));

        if (!test::HaveTool("wmf2svg")) GTEST_SKIP() << "wmf2svg (libwmf-bin) not installed";
        test::TempDir dir;
        std::string path = dir.Write("picture.wmf", PlaceableHeader(40, 30, 96) + wmf);
        auto svg = test::RunTool("wmf2svg " + test::ShellQuote(path) + " -o " +
                                 test::ShellQuote(FileIn(dir, "picture.svg")));
        ASSERT_EQ(svg.Status, 0) << svg.Output;
        std::string text = ReadWholeFile(FileIn(dir, "picture.svg"));
        // The picture fills the 40 x 30 frame, as one image.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(<image[^>]*>)")))
            << text.substr(0, 600);
        std::string tag = m.str();
        std::regex attr(R"re(\b(x|y|width|height)="([0-9.]+)")re");
        std::map<std::string, double> a;
        for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attr);
             it != std::sregex_iterator(); ++it)
            a[(*it)[1]] = std::stod((*it)[2]);
        ASSERT_EQ(a.size(), 4u) << tag;
        double scale = a["width"] / 40; // wmf2svg's own unit
        EXPECT_NEAR(a["x"], 0, 0.01);
        EXPECT_NEAR(a["y"], 0, 0.01);
        EXPECT_NEAR(a["height"], 30 * scale, 0.01) << tag;
        // The bitmap wmf2svg took out of the metafile, pixel for pixel.
        const std::string png = FileIn(dir, "picture-1.png");
        ASSERT_TRUE(fs::exists(png)) << text;
        EXPECT_NE(tag.find("picture-1.png"), std::string::npos) << tag;
        if (!test::HaveTool("identify")) continue;
        auto pixels = test::RunTool("identify -format '%wx%h %[pixel:p{5,5}] %[pixel:p{35,25}]' " +
                                    test::ShellQuote(png));
        EXPECT_EQ(pixels.Output, c.pixels) << pixels.Output;
    }
}

// A filled shape is a picture frame behind the text holding a metafile of
// the shape (LibreOffice draws filled drawing objects over the text of later
// paragraphs, pictures behind it); wmf2svg reads back its figure, fill and
// outline.
TEST(RtfPicture, FilledShapeIsAMetafileBehindTheText) {
    OptionsGuard guard;
    struct Case {
        const char* name;
        TShapeType type;
        bool outlined;
        const char* element; // wmf2svg's element for the figure
        bool rounded;
    } cases[] = {
        {"rounded, outlined", TShapeType::stRoundRect, true, "rect", true},
        {"rectangle, no pen", TShapeType::stRectangle, false, "rect", false},
        {"ellipse", TShapeType::stEllipse, true, "ellipse", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageList pages;
        auto& shape = AddPage(pages).Add<TppDrawShape>();
        shape.Left = shape.Top = 25400;
        shape.Width = 101600; // 5760 twips
        shape.Height = 12700; // 720
        shape.ShapeType = c.type;
        shape.XCornerRound = shape.YCornerRound = 5080; // 288 twips
        shape.Brush.Color = clYellow;
        shape.Pen.Color = clNavy;
        shape.Pen.Width = 2;
        if (!c.outlined) shape.Pen.Style = TPenStyle::psClear;
        std::string rtf = Export(pages);
        EXPECT_NE(
            rtf.find("{\\shp{\\*\\shpinst\\shpleft1440\\shptop1440\\shpright7200"
                     "\\shpbottom2160\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore"
                     "\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                     "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\wmetafile8"
                     "\\picw10160\\pich1270\\picwgoal5760\\pichgoal720\r\n"),
            std::string::npos)
            << rtf;
        // Readers older than Word 97 keep the drawing object.
        EXPECT_NE(rtf.find("{\\shprslt {\\do\\dobxpage\\dobypage\\dodhgt0"), std::string::npos);
        std::string wmf = FirstPicture(rtf);
        ASSERT_FALSE(wmf.empty());
        if (!test::HaveTool("wmf2svg")) GTEST_SKIP() << "wmf2svg (libwmf-bin) not installed";
        test::TempDir dir;
        std::string path = dir.Write("shape.wmf", PlaceableHeader(5760, 720, 1440) + wmf);
        auto svg = test::RunTool("wmf2svg " + test::ShellQuote(path) + " -o " +
                                 test::ShellQuote(FileIn(dir, "shape.svg")));
        ASSERT_EQ(svg.Status, 0) << svg.Output;
        std::string text = ReadWholeFile(FileIn(dir, "shape.svg"));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m, std::regex("<" + std::string(c.element) + R"( [^>]*fill:yellow[^>]*>)")))
            << text;
        std::string tag = m.str();
        EXPECT_EQ(tag.find("stroke:navy") != std::string::npos, c.outlined) << tag;
        if (std::string(c.element) == "rect") {
            EXPECT_EQ(tag.find(" rx=") != std::string::npos, c.rounded) << tag;
        }
    }
}

// A bar code is vector bars in the metafile; wmf2svg draws them as
// rectangles, and the drawing scans.
TEST(RtfPicture, BarCodeMetafileScansAfterASecondReader) {
    BarCodeSpec spec;
    spec.Type = TBarCodeType::bcCode128;
    spec.Data = "B2026000001";
    spec.Font.Size = 7;
    WindowsMetafile wmf = BarCodeMetafile(spec, 55000, 10000);
    EXPECT_EQ(wmf.Width(), 30000); // 30000 units over 55 mm
    EXPECT_EQ(wmf.Height(), 5455);
    if (!test::HaveTool("wmf2svg") || !test::HaveTool("zbarimg"))
        GTEST_SKIP() << "wmf2svg or zbarimg missing";
    test::TempDir dir;
    // 30000 units in 55 mm: 13854 units per inch.
    std::string path =
        dir.Write("code.wmf", PlaceableHeader(wmf.Width(), wmf.Height(), 13854) + wmf.Bytes());
    auto svg = test::RunTool("wmf2svg " + test::ShellQuote(path) + " -o " +
                             test::ShellQuote(FileIn(dir, "code.svg")));
    ASSERT_EQ(svg.Status, 0) << svg.Output;
    std::string text = ReadWholeFile(FileIn(dir, "code.svg"));
    // The rectangles libwmf read from the metafile, painted as they stand.
    std::regex rect(
        R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"\s*style="[^"]*fill:(\w+))re");
    const double scale = 3;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 768 * 3, 200 * 3);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    int bars = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), rect);
         it != std::sregex_iterator(); ++it) {
        bool black = (*it)[5] == "black";
        bars += black;
        cairo_set_source_rgb(cr, black ? 0 : 1, black ? 0 : 1, black ? 0 : 1);
        cairo_rectangle(cr, std::stod((*it)[1]) * scale, std::stod((*it)[2]) * scale,
                        std::stod((*it)[3]) * scale, std::stod((*it)[4]) * scale);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, FileIn(dir, "code.png").c_str());
    cairo_surface_destroy(surface);
    EXPECT_GT(bars, 25);
    EXPECT_EQ(
        test::RunTool("zbarimg -q " + test::ShellQuote(FileIn(dir, "code.png")), false).Output,
        "CODE-128:B2026000001\n");
    // And the human-readable text, in the bar code's font.
    EXPECT_NE(text.find(">B2026000001</text>"), std::string::npos);
}

// Pages whose body passes the in-memory limit: the first part waits in a
// scratch file beside the output; the document is the same as from memory,
// and no scratch file is left, whether the job completes or fails.
TEST(RtfBody, LargeBodiesWaitBesideTheOutput) {
    OptionsGuard guard;
    PageList pages;
    Bitmap big(700, 700);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 700; ++x)
            big.SetPixel(x, y, RGB(uint8_t(x), uint8_t(y), uint8_t(x ^ y)));
    auto picture = TPicture::FromBitmap(big);
    for (int i = 0; i < 6; ++i) { // about 1.5 MB a page
        TppPage& page = AddPage(pages);
        AddText(page, "Page " + std::to_string(i + 1), 25400, 30000);
        auto& image = page.Add<TppDrawImage>();
        image.Picture = picture;
        image.Left = 25400;
        image.Top = 40000;
        image.Width = image.Height = 185208; // 700 pixels
    }
    pages.back()->LastPage = true;
    const std::string inMemory = Export(pages);
    ASSERT_GT(inMemory.size(), TRTFDevice::kBodyInMemory * 2);

    test::TempDir dir;
    const std::string out = FileIn(dir, "big.rtf");
    {
        TRTFDevice device;
        device.SetFileName(out);
        bool seen = false;
        RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
            for (auto& p : pages) {
                accept(*p);
                for (const auto& entry : fs::directory_iterator(dir.Path()))
                    seen = seen || entry.path().filename().string().starts_with("big.rtf.body.");
            }
        });
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(ReadWholeFile(out), inMemory);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    fs::remove(out);
    {
        TRTFDevice device;
        device.SetFileName(out);
        EXPECT_THROW(RunJob(device,
                            [&](const std::function<void(TppPage&)>& accept) {
                                for (auto& p : pages)
                                    accept(*p);
                                throw PrintError("generation failed");
                            }),
                     PrintError);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

} // namespace
} // namespace repex
