// Image XObjects, their sharing across the job, check marks, link
// annotations, and pages rendered by poppler.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/framework/conversions.h"
#include "export/pdf/pdf_images.h"
#include "export/pdf/pdf_recurring_streams.h"
#include "pdf_test_support.h"
#include "platform/errors.h"
#include "platform/picture.h"

namespace repex {
namespace {

using namespace pdftest;
using namespace std::string_literals;

// Columns below width / 2 are red and the rest blue, so a width of 40 gives 0 to 19 red and 20 to
// 39 blue; an odd width gives the extra column to blue. Each call builds a new picture, even for
// the same size.
std::shared_ptr<const TPicture> TwoColourPicture(int width, int height) {
    Bitmap b(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, x < width / 2 ? clRed : clBlue);
    return TPicture::FromBitmap(b);
}

// The box is in micrometres. Stretching without keeping the aspect ratio makes the picture fill it
// exactly, so tests can work out where its edges and colours fall from the box alone.
TppDrawImage& AddImage(TppPage& page, std::shared_ptr<const TPicture> picture, int left, int top,
                       int width, int height) {
    auto& image = page.Add<TppDrawImage>();
    image.Picture = std::move(picture);
    image.Left = left, image.Top = top, image.Width = width, image.Height = height;
    image.Stretch = true;
    image.MaintainAspectRatio = false;
    return image;
}

// Matches do not overlap, as the search resumes after each one found. The text sought must not be
// empty: the position would then never advance and the loop would not end.
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST(PdfImages, ARecurringPictureIsWrittenOnce) {
    OptionsGuard options;
    auto logo = TwoColourPicture(40, 20);
    PageList pages;
    for (int p = 0; p < 2; ++p) {
        TppPage& page = AddPage(pages);
        AddImage(page, logo, 20000, 20000, 40000, 20000);
        AddImage(page, logo, 20000, 60000, 40000, 20000);
    }
    std::string pdf = Export(pages, TempPath("shared.pdf"));
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 2u);
    for (const std::string& c : streams) {
        EXPECT_EQ(Count(c, "/Im11 Do"), 2u) << c;
        // The numbers are the image's matrix in whole points: 40000 micrometres are 113.4 points
        // wide, 20000 are 56.7 high, and the left edge is at 56.7 too. The vertical position is
        // left out of the search because the two images on a page differ in it.
        EXPECT_NE(c.find("q\r\n0.000 0.000 0.000 rg\r\n113 0 0 57 57 "), std::string::npos) << c;
    }
    EXPECT_NE(pdf.find("/XObject << /Im11 11 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("[ /PDF /Text /ImageC ] "), std::string::npos);
    // The image's length object holds the deflated size plus 2.
    EXPECT_EQ(LengthValue(pdf, 12), static_cast<long long>(RawStream(pdf, 11).size()) + 2);
}

// A burst writes the same picture into file after file: the second file
// takes the deflated samples of the first instead of deflating them again,
// and holds the same stream; another picture of the same size is deflated
// afresh; an encrypted file encrypts its copy with its own key.
TEST(PdfImages, APictureOfTheFileBeforeIsDeflatedOnce) {
    OptionsGuard options;
    // The recurring streams outlive a single export, so any left by an earlier test would upset
    // the counts below.
    RecurringStreams::Clear();
    auto write = [](std::shared_ptr<const TPicture> picture, const std::string& name) {
        PageList pages;
        // 200 x 100 pixels of 24-bit samples: 60,000 bytes.
        AddImage(AddPage(pages), std::move(picture), 20000, 20000, ScreenPixelsToMicronsH(200),
                 ScreenPixelsToMicronsV(100));
        return Export(pages, TempPath(name));
    };
    const std::string first = write(TwoColourPicture(200, 100), "first.pdf");
    EXPECT_EQ(RecurringStreams::Reused(), 0u);
    // This picture is a new object with equal pixels, so the reuse counted next cannot depend on
    // both files being given the same object.
    const std::string second = write(TwoColourPicture(200, 100), "second.pdf");
    EXPECT_EQ(RecurringStreams::Reused(), 1u);
    EXPECT_EQ(RawStream(second, 11), RawStream(first, 11));

    // One changed pixel keeps the size and format the same. A lookup that compared only those
    // would count a second reuse and put the wrong samples into the third file.
    Bitmap other = TwoColourPicture(200, 100)->Pixels();
    other.SetPixel(0, 0, clGreen);
    const std::string third = write(TPicture::FromBitmap(other), "third.pdf");
    EXPECT_EQ(RecurringStreams::Reused(), 1u);
    EXPECT_NE(Inflate(RawStream(third, 11)), Inflate(RawStream(first, 11)));

    options.PDF().UserPassword = "user";
    const std::string encrypted = write(TwoColourPicture(200, 100), "encrypted.pdf");
    const std::string path = TempPath("encrypted.pdf");
    // The count rises although this file is encrypted: the deflated samples are taken over before
    // encryption, and only the bytes stored in the file differ from the first one's.
    EXPECT_EQ(RecurringStreams::Reused(), 2u);
    EXPECT_NE(RawStream(encrypted, 11), RawStream(first, 11));
    if (HaveTool("qpdf")) {
        ToolResult check = RunTool("qpdf --password=user --check '" + path + "'");
        EXPECT_EQ(check.Status, 0) << check.Output;
        const std::string plain = TempPath("decrypted.pdf");
        // Preserving the stream data keeps qpdf from compressing the image again, so what is
        // inflated below is the writer's own deflated data with just the encryption removed.
        ToolResult decrypt = RunTool("qpdf --password=user --decrypt --stream-data=preserve '" +
                                     path + "' '" + plain + "'");
        ASSERT_EQ(decrypt.Status, 0) << decrypt.Output;
        // qpdf numbers the objects afresh: the image is found by its type.
        const std::string decrypted = ReadWholeFile(plain);
        size_t at = decrypted.find("/Subtype /Image");
        ASSERT_NE(at, std::string::npos);
        // The samples start after the six letters of the keyword and its line end, which is CR LF
        // or a lone LF. The view passed on runs to the end of the file, so Inflate has to stop
        // where the deflated data ends.
        at = decrypted.find("stream", at) + 6;
        at += decrypted[at] == '\r' ? 2 : 1;
        EXPECT_EQ(Inflate(std::string_view(decrypted).substr(at)), Inflate(RawStream(first, 11)));
    }
    RecurringStreams::Clear();
}

TEST(PdfImages, RowLayoutByPixelFormat) {
    struct Case {
        TPixelFormat format;
        const char* colourSpace;
        const char* bits;
        // Rows are padded to whole bytes only: ten 1-bit pixels take 2 bytes, and ten RGB pixels
        // take 30, not the 32 of a bitmap row aligned to four bytes. The 8-bit setting also
        // expects RGB samples, hence 30 again. Four rows make 8 or 120 bytes.
        size_t rowBytes;
    } cases[] = {{TPixelFormat::pf1bit, "/ColorSpace /DeviceGray", "/BitsPerComponent 1", 2},
                 {TPixelFormat::pf24bit, "/ColorSpace /DeviceRGB", "/BitsPerComponent 8", 30},
                 {TPixelFormat::pf8bit, "/ColorSpace /DeviceRGB", "/BitsPerComponent 8", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourSpace);
        OptionsGuard options;
        options.PDF().PixelFormat = c.format;
        PageList pages;
        // Ten pixels wide and four high at 96 pixels per inch.
        AddImage(AddPage(pages), TwoColourPicture(10, 4), 20000, 20000, ScreenPixelsToMicronsH(10),
                 ScreenPixelsToMicronsV(4));
        std::string pdf = Export(pages, TempPath("rows.pdf"));
        EXPECT_NE(pdf.find("/Width 10 /Height 4"), std::string::npos);
        EXPECT_NE(pdf.find(c.colourSpace), std::string::npos);
        EXPECT_NE(pdf.find(c.bits), std::string::npos);
        std::string samples = Inflate(RawStream(pdf, 11));
        EXPECT_EQ(samples.size(), 4 * c.rowBytes);
        if (c.rowBytes == 30) {
            // The s suffix keeps the zero bytes. As a plain C string the literal would end after
            // its first byte and never equal three samples.
            EXPECT_EQ(samples.substr(0, 3), "\xFF\x00\x00"s) << "red first";
        }
    }
}

TEST(PdfImages, CheckMarksAreBlackImageMasks) {
    OptionsGuard options;
    PageList pages;
    // This is a text item, yet it is expected to come out as an image mask. A mask has no colours
    // of its own and is painted in the current fill colour, which is why the content stream has to
    // set black first.
    TppDrawText& check = AddText(AddPage(pages), "\xC3\xBE", 20000, 20000, 5000, 5000);
    check.Font.Name = "Wingdings";
    std::string pdf = Export(pages, TempPath("check.pdf"));
    EXPECT_NE(
        pdf.find("/ImageMask true\r\n/BitsPerComponent 1\r\n/Decode [0 1]\r\n/Interpolate true"),
        std::string::npos);
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("q\r\n0.000 0.000 0.000 rg\r\n"), std::string::npos);
}

TEST(PdfLinks, TheAddressWithinTheTextBecomesTheUri) {
    EXPECT_EQ(LinkAddress("See HTTP://example.com/x?a=1 for more"), "HTTP://example.com/x?a=1");
    EXPECT_EQ(LinkAddress("http://example.com"), "http://example.com");
    EXPECT_EQ(LinkAddress("www.example.com"), "");
    EXPECT_EQ(LinkAddress("https://example.com"), "");

    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    AddText(page, "Our site http://example.com/a(b) today", 20000, 20000);
    TppDrawText& memo = AddText(page, "memo http://example.com/memo", 20000, 40000);
    memo.IsMemo = true;
    AddText(page, "no address www.example.com", 20000, 60000);
    std::string path = TempPath("links.pdf");
    std::string pdf = Export(pages, path);
    EXPECT_EQ(Count(pdf, "/Subtype /Link"), 1u);
    // Parentheses delimit strings in PDF, so those of the address are written with a backslash.
    EXPECT_NE(pdf.find("/A << /S /URI /URI (http://example.com/a\\(b\\)) >>"), std::string::npos);
    EXPECT_NE(pdf.find("/C [ 0.7 0 0 ]\r\n/Border [ 0 0 0 ]"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 10).find("[ \r\n12 0 R \r\n] "), std::string::npos);
    if (HaveTool("qpdf")) {
        ToolResult check = RunTool("qpdf --check '" + path + "'");
        EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
    }
}

TEST(PdfLinks, TheSentencesPunctuationEndsTheAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"See http://example.com.", "http://example.com"},
        {"http://example.com/a, then", "http://example.com/a"},
        {"(see http://example.com/x)", "http://example.com/x"},
        {"http://example.com/wiki/A_(b)", "http://example.com/wiki/A_(b)"},
        {"(http://example.com/wiki/A_(b)).", "http://example.com/wiki/A_(b)"},
        {"http://example.com:8080/x;", "http://example.com:8080/x"},
        {"http://example.com/?q=1:.;,", "http://example.com/?q=1"},
        {"http://", "http://"}};
    for (const auto& [text, address] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LinkAddress(text), address);
    }
    // The reader's view: poppler lists the link's address without the
    // full stop of the sentence.
    REQUIRE_TOOL("pdfinfo");
    OptionsGuard options;
    PageList pages;
    AddText(AddPage(pages), "Orders: http://example.com/orders.", 20000, 20000);
    std::string path = TempPath("link_stop.pdf");
    Export(pages, path);
    ToolResult urls = RunTool("pdfinfo -url '" + path + "'");
    // The line break in the text sought is what proves the point: with the full stop still in the
    // address, "orders" would not be followed directly by the line end.
    EXPECT_NE(urls.Output.find("http://example.com/orders\n"), std::string::npos) << urls.Output;
}

// A word-wrapped text's lines were its draw text, so its link ended at the
// first line break ("http://example.com/very/"). The text stays whole and
// the link with it, while the page shows the lines.
TEST(PdfLinks, WordWrappedAddressIsLinkedWhole) {
    REQUIRE_TOOL("pdfinfo");
    OptionsGuard options;
    PageList pages;
    TppDrawText& t =
        AddText(AddPage(pages), "See http://example.com/very/long/path today", 20000, 20000);
    t.WordWrap = true;
    // The break falls inside the address, so neither line holds all of it; only the item's whole
    // text does.
    t.WrappedText = {"See http://example.com/very/", "long/path today"};
    std::string path = TempPath("wrapped_link.pdf");
    Export(pages, path);
    ToolResult urls = RunTool("pdfinfo -url '" + path + "'");
    EXPECT_NE(urls.Output.find("http://example.com/very/long/path\n"), std::string::npos)
        << urls.Output;
    REQUIRE_TOOL("pdftotext");
    ToolResult text = RunTool("pdftotext '" + path + "' -");
    EXPECT_NE(text.Output.find("See http://example.com/very/\nlong/path today"), std::string::npos)
        << text.Output;
}

// Reads pixel (x, y) of a binary PPM that poppler wrote.
struct Ppm {
    int Width = 0, Height = 0;
    std::string Pixels;
    // Pixels are three bytes each, row by row: in a picture 595 wide, (90, 108) starts at (108 *
    // 595 + 90) * 3 = 193050. The casts to uint8_t matter where char is signed. The caller must
    // keep x and y inside the picture.
    TColor At(int x, int y) const {
        size_t o = (size_t(y) * Width + x) * 3;
        return RGB(uint8_t(Pixels[o]), uint8_t(Pixels[o + 1]), uint8_t(Pixels[o + 2]));
    }
};

Ppm ReadPpm(const std::string& path) {
    std::string data = ReadWholeFile(path);
    Ppm p;
    int maxValue = 0, consumed = 0;
    // %n stores the length of the header without adding to the result, hence 3. "P6", "595 842"
    // and "255" on separate lines take 14 characters; one more is skipped for the single white
    // space before the samples.
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.Width, &p.Height, &maxValue, &consumed) != 3)
        return p;
    p.Pixels = data.substr(consumed + 1);
    return p;
}

TEST(PdfImages, PopplerRendersEveryKindOfItemInPlace) {
    REQUIRE_TOOL("pdftoppm");
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    // At 72 pixels per inch one pixel is one point: 25400 micrometres = 72.
    AddImage(page, TwoColourPicture(40, 20), 25400, 25400, 50800, 25400);
    auto& box = page.Add<TppDrawShape>();
    box.Left = 25400, box.Top = 76200, box.Width = 50800, box.Height = 25400;
    box.Brush.Color = clLime;
    box.Pen.Style = TPenStyle::psDash;
    auto& rule = page.Add<TppDrawLine>();
    rule.Left = 25400, rule.Top = 127000, rule.Width = 101600, rule.Height = 2000;
    rule.Weight = 4;
    auto& bar = page.Add<TppDrawBarCode>();
    bar.Data = "4711";
    bar.Left = 25400, bar.Top = 152400, bar.Width = 76200, bar.Height = 25400;
    TppDrawText& text = AddText(page, "MMMMMMMM", 25400, 203200, 101600, 12700);
    text.Font.Size = 24;
    text.Font.Color = clRed;
    std::string path = TempPath("render.pdf");
    Export(pages, path);
    std::string out = TempPath("render");
    ASSERT_EQ(RunTool("pdftoppm -r 72 -f 1 -l 1 '" + path + "' '" + out + "'").Status, 0);
    Ppm ppm = ReadPpm(out + "-1.ppm");
    // This also stops the test when the header could not be read: Pixels would be empty and At
    // would read past its end.
    ASSERT_GT(ppm.Width, 500);
    // The picture covers 72 to 216 across and 72 to 144 down, with its colours meeting at 144.
    // Each probe lies well inside its area, away from smoothed edges.
    EXPECT_EQ(ppm.At(90, 108), clRed);    // left half of the picture
    EXPECT_EQ(ppm.At(198, 108), clBlue);  // right half
    EXPECT_EQ(ppm.At(144, 252), clLime);  // the shape's fill
    EXPECT_EQ(ppm.At(60, 288), clWhite);  // left of everything
    EXPECT_EQ(ppm.At(144, 361), clBlack); // the 4-point rule
    // The bar code covers 72 to 288 across and 432 to 504 down, so row 450 crosses its bars.
    int dark = 0;                         // bars across the bar code
    for (int x = 72; x < 288; ++x)
        dark += ppm.At(x, 450) == clBlack;
    EXPECT_GT(dark, 40);
    // The test on green is needed because white paper has full red as well.
    int red = 0; // the text's glyphs in its colour
    for (int x = 72; x < 288; ++x)
        for (int y = 576; y < 610; ++y)
            red += RedOf(ppm.At(x, y)) > 200 && GreenOf(ppm.At(x, y)) < 80;
    EXPECT_GT(red, 100);
}

TEST(PdfBadInput, AnItemThatCannotBeRenderedFailsTheJobAndLeavesNoFile) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    AddText(page, "before", 20000, 20000);
    AddImage(page, TwoColourPicture(4, 4), 20000, 40000, 20000000, 20000); // 20 metres wide
    std::string path = TempPath("bad_picture.pdf");
    // A file left by an earlier run would make the check for its absence fail.
    std::filesystem::remove(path);
    try {
        Export(pages, path);
        FAIL() << "the export succeeded";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("Page 1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be rendered"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // The dot after the full name matches files named after the target with a further ending, such
    // as a partly written copy beside it.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().string().find("bad_picture.pdf."), std::string::npos)
            << "temporary file left: " << entry.path();
}

} // namespace
} // namespace repex
