#include "platform/barcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/test_tools.h"

namespace repex {
namespace {

struct Sample {
    TBarCodeType type;
    const char* name;
    const char* data;
};

const Sample kSamples[] = {
    {TBarCodeType::bcCode39, "Code39", "CODE39"},
    {TBarCodeType::bcCode128, "Code128", "Hello 128"},
    {TBarCodeType::bcEAN13, "EAN13", "5901234123457"},
    {TBarCodeType::bcEAN8, "EAN8", "1234567"},
    {TBarCodeType::bcUPCA, "UPCA", "01234567890"},
    {TBarCodeType::bcUPCE, "UPCE", "0123456"},
    {TBarCodeType::bcInt2of5, "Int2of5", "123456"},
    {TBarCodeType::bcCodabar, "Codabar", "A40156B"},
    {TBarCodeType::bcPostNet, "PostNet", "12345"},
    {TBarCodeType::bcPDF417, "PDF417", "repex PDF417"},
    {TBarCodeType::bcQRCode, "QRCode", "https://example.com/r?id=42"},
};

BarCodeSpec Spec(TBarCodeType type, const std::string& data) {
    BarCodeSpec spec;
    spec.Type = type;
    spec.Data = data;
    return spec;
}

int CountColour(const Bitmap& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) == c;
    return n;
}

TEST(BarCodeTest, EveryTypeMeasuresAndRendersAtItsSize) {
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.name);
        BarCodeSpec spec = Spec(s.type, s.data);
        spec.BarColor = clNavy;
        for (int dpi : {96, 300}) {
            BarCodeSize size = MeasureBarCode(spec, dpi);
            EXPECT_GT(size.Length, 10);
            EXPECT_GT(size.Height, 10);
            Bitmap b = RenderBarCode(spec, dpi);
            EXPECT_EQ(b.Width(), size.Length);
            EXPECT_EQ(b.Height(), size.Height);
            EXPECT_GT(CountColour(b, clNavy), b.Width());  // bars
            EXPECT_GT(CountColour(b, clWhite), b.Width()); // background
        }
    }
}

TEST(BarCodeTest, ModulesFollowModuleWidthAndResolution) {
    // EAN-13: 95 modules with zint's quiet zones of 11 and 7 modules.
    BarCodeSpec ean = Spec(TBarCodeType::bcEAN13, "5901234123457");
    struct Case {
        int moduleWidth, dpi, length;
    } cases[] = {
        {254, 300, 113 * 3},                 // 0.01 inch at 300 dpi: 3 pixels
        {254, 600, 113 * 6}, {254, 96, 113}, // 0.96 pixels rounds to one
        {10, 96, 113},                       // never less than one pixel
        {330, 300, 113 * 4},                 // 3.9 pixels rounds to 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moduleWidth << " um at " << c.dpi);
        ean.ModuleWidth = c.moduleWidth;
        EXPECT_EQ(MeasureBarCode(ean, c.dpi).Length, c.length);
    }

    // The EAN-13 bars themselves: the first guard bar starts after the
    // quiet zone, the last ends 7 modules before the end.
    ean.ModuleWidth = 254;
    ean.PrintHumanReadable = false;
    Bitmap b = RenderBarCode(ean, 300);
    int first = -1, last = -1;
    for (int x = 0; x < b.Width(); ++x)
        if (b.Pixel(x, 0) == clBlack) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 11 * 3);
    EXPECT_EQ(last + 1, (11 + 95) * 3);
}

TEST(BarCodeTest, BarHeightAndHumanReadableText) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "ABC-123");
    spec.PrintHumanReadable = false;
    spec.BarHeight = 12700; // half an inch
    EXPECT_EQ(MeasureBarCode(spec, 300).Height, 150);
    EXPECT_EQ(MeasureBarCode(spec, 96).Height, 48);
    spec.BarHeight = 25400;
    EXPECT_EQ(MeasureBarCode(spec, 300).Height, 300);

    spec.PrintHumanReadable = true;
    int withText = MeasureBarCode(spec, 300).Height;
    EXPECT_GT(withText, 300 + 20); // 10 points at 300 dpi are 42 pixels
    spec.Font.Size = 20;
    EXPECT_GT(MeasureBarCode(spec, 300).Height, withText + 20);
    // The text is drawn below the bars, in the font's colour.
    spec.Font.Color = clRed;
    Bitmap b = RenderBarCode(spec, 300);
    EXPECT_GT(CountColour(b, clRed), 50);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < b.Width(); ++x)
            ASSERT_NE(b.Pixel(x, y), clRed) << x << "," << y;
}

TEST(BarCodeTest, TwoDimensionalCodesAreSizedByTheirRows) {
    BarCodeSpec qr = Spec(TBarCodeType::bcQRCode, "12345");
    qr.BarHeight = 99999; // not used by matrix codes
    BarCodeSize size = MeasureBarCode(qr, 300);
    // Version 1 is 21 modules with four modules of quiet zone around it.
    EXPECT_EQ(size.Length, 29 * 3);
    EXPECT_EQ(size.Height, 29 * 3);

    BarCodeSpec pdf = Spec(TBarCodeType::bcPDF417, "12345");
    BarCodeSize p = MeasureBarCode(pdf, 300);
    EXPECT_GT(p.Length, p.Height);
    EXPECT_EQ(p.Height % 3, 0); // whole modules
}

TEST(BarCodeTest, WideBarRatioStretchesTheWideElements) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode39, "AB12");
    spec.PrintHumanReadable = false;
    spec.CalcCheckDigit = false;
    spec.ModuleWidth = 254;
    spec.WideBarRatio = 2.0;
    int narrow2 = MeasureBarCode(spec, 300).Length;
    spec.WideBarRatio = 3.0;
    int narrow3 = MeasureBarCode(spec, 300).Length;
    // Six characters with the start and stop, three wide elements each, and
    // each wide element one module (3 pixels) longer.
    EXPECT_EQ(narrow3 - narrow2, 6 * 3 * 3);

    // Symbologies without wide bars ignore the ratio.
    BarCodeSpec code128 = Spec(TBarCodeType::bcCode128, "AB12");
    code128.WideBarRatio = 2.0;
    int a = MeasureBarCode(code128, 300).Length;
    code128.WideBarRatio = 3.0;
    EXPECT_EQ(MeasureBarCode(code128, 300).Length, a);
}

TEST(BarCodeTest, OrientationsTurnThePicture) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "TURN");
    spec.BarHeight = 5000;
    Bitmap base = RenderBarCode(spec, 150);
    int w = base.Width(), h = base.Height();
    struct Case {
        TBarCodeOrientation o;
        bool vertical;
    } cases[] = {{TBarCodeOrientation::orRightToLeft, false},
                 {TBarCodeOrientation::orTopToBottom, true},
                 {TBarCodeOrientation::orBottomToTop, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.o));
        EXPECT_EQ(IsVertical(c.o), c.vertical);
        spec.Orientation = c.o;
        // The measured size stays along and across the reading direction.
        BarCodeSize size = MeasureBarCode(spec, 150);
        EXPECT_EQ(size.Length, w);
        EXPECT_EQ(size.Height, h);
        Bitmap b = RenderBarCode(spec, 150);
        ASSERT_EQ(b.Width(), c.vertical ? h : w);
        ASSERT_EQ(b.Height(), c.vertical ? w : h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TColor turned = c.o == TBarCodeOrientation::orRightToLeft
                                    ? b.Pixel(w - 1 - x, h - 1 - y)
                                : c.o == TBarCodeOrientation::orTopToBottom ? b.Pixel(h - 1 - y, x)
                                                                            : b.Pixel(y, w - 1 - x);
                ASSERT_EQ(turned, base.Pixel(x, y)) << x << "," << y;
            }
    }
    EXPECT_FALSE(IsVertical(TBarCodeOrientation::orLeftToRight));
}

TEST(BarCodeTest, ColoursAndAnUnpaintedBackground) {
    BarCodeSpec spec = Spec(TBarCodeType::bcEAN8, "1234567");
    spec.PrintHumanReadable = false;
    spec.BarColor = clGreen;
    spec.Color = clYellow;
    Bitmap b = RenderBarCode(spec, 96);
    EXPECT_EQ(CountColour(b, clGreen) + CountColour(b, clYellow), b.Width() * b.Height());
    spec.Color = clNone;
    b = RenderBarCode(spec, 96);
    EXPECT_EQ(CountColour(b, clGreen) + CountColour(b, clWhite), b.Width() * b.Height());
}

TEST(BarCodeTest, RefusedDataIsAnInputError) {
    struct Case {
        TBarCodeType type;
        const char* data;
        const char* start; // expected beginning of the message
    } cases[] = {
        {TBarCodeType::bcEAN13, "59012341234AB", "bar code EAN-13: "},
        {TBarCodeType::bcEAN13, "5901234", "bar code EAN-13: 12 or 13 digits expected"},
        {TBarCodeType::bcEAN13, "5901234123458", "bar code EAN-13: "}, // wrong check digit
        {TBarCodeType::bcEAN8, "12345678901", "bar code EAN-8: 7 or 8 digits expected"},
        {TBarCodeType::bcUPCA, "12345X", "bar code UPC-A: "},
        {TBarCodeType::bcInt2of5, "12AB", "bar code Interleaved 2 of 5: "},
        {TBarCodeType::bcPostNet, "ABCDE", "bar code PostNet: "},
        {TBarCodeType::bcCode128, "", "bar code Code 128: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        BarCodeSpec spec = Spec(c.type, c.data);
        for (int render = 0; render < 2; ++render) {
            try {
                if (render)
                    RenderBarCode(spec, 96);
                else
                    MeasureBarCode(spec, 96);
                ADD_FAILURE() << "no error";
            } catch (const InputError& e) {
                std::string m = e.what();
                EXPECT_EQ(m.rfind(c.start, 0), 0u) << m;
                std::string tail = std::string(" for data \"") + c.data + "\"";
                EXPECT_EQ(m.substr(m.size() - tail.size()), tail) << m;
            }
        }
    }
}

TEST(BarCodeTest, SizesNoSurfaceCanHoldAreRefused) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "WIDE");
    spec.ModuleWidth = 1000000; // a metre per module
    try {
        MeasureBarCode(spec, 600);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("bar code Code 128: too large to draw ("),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(RenderBarCode(spec, 600), InputError);
}

// A bar code scanner reads back what was drawn.
TEST(BarCodeTest, ZbarReadsTheRenderedCodes) {
    if (!test::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    test::ScratchDir dir;
    struct Case {
        TBarCodeType type;
        const char* data;
        TBarCodeOrientation o;
        const char* decoded;
    } cases[] = {
        {TBarCodeType::bcCode128, "Hello 128", TBarCodeOrientation::orLeftToRight,
         "CODE-128:Hello 128"},
        {TBarCodeType::bcCode128, "Turned", TBarCodeOrientation::orTopToBottom, "CODE-128:Turned"},
        {TBarCodeType::bcCode128, "Upwards", TBarCodeOrientation::orBottomToTop,
         "CODE-128:Upwards"},
        {TBarCodeType::bcCode128, "Upside", TBarCodeOrientation::orRightToLeft, "CODE-128:Upside"},
        {TBarCodeType::bcEAN13, "590123412345", TBarCodeOrientation::orLeftToRight,
         "EAN-13:5901234123457"},
        {TBarCodeType::bcCode39, "REPEX", TBarCodeOrientation::orLeftToRight, "CODE-39:REPEX"},
        {TBarCodeType::bcQRCode, "https://example.com/r?id=42", TBarCodeOrientation::orLeftToRight,
         "QR-Code:https://example.com/r?id=42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decoded);
        BarCodeSpec spec = Spec(c.type, c.data);
        spec.Orientation = c.o;
        spec.CalcCheckDigit = false;
        std::string path = dir.Write("code.bmp", EncodeBmp(RenderBarCode(spec, 300)));
        EXPECT_EQ(test::RunCommand("zbarimg -q " + path), std::string(c.decoded) + "\n");
    }
}

// ---- RenderBarCodeInBox ------------------------------------------------------

// The widths of the dark runs along row y.
std::vector<int> Runs(const Bitmap& b, int y, TColor bar) {
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x <= b.Width(); ++x) {
        if (x < b.Width() && b.Pixel(x, y) == bar) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

TEST(BarCodeInBoxTest, ModulesAreWholePixelsAndTheWidestThatFits) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "B-0001234");
    spec.PrintHumanReadable = false;
    // At one pixel a module the symbol is n pixels long: boxes of 3n, and a
    // little more, hold it at three pixels a module; one pixel less, at two.
    const int n = MeasureBarCode(spec, 96).Length;
    Bitmap atThree = RenderBarCode(spec, 300); // 254 um at 300 dpi: 3 pixels
    ASSERT_EQ(atThree.Width(), 3 * n);
    struct Case {
        int width, module, offset;
    } cases[] = {
        {3 * n, 3, 0}, {3 * n + 5, 3, 2}, {3 * n - 1, 2, (3 * n - 1 - 2 * n) / 2}, {n, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Bitmap b = RenderBarCodeInBox(spec, 300, c.width, 40);
        ASSERT_EQ(b.Width(), c.width);
        ASSERT_EQ(b.Height(), 40);
        std::vector<int> runs = Runs(b, 20, clBlack);
        ASSERT_FALSE(runs.empty());
        for (int r : runs)
            EXPECT_EQ(r % c.module, 0) << r;
        EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), c.module);
        if (c.module == 3) {
            for (int x = 0; x < 3 * n; ++x)
                ASSERT_EQ(b.Pixel(x + c.offset, 39), atThree.Pixel(x, 0)) << x;
        }
        // The bars fill the box's height.
        EXPECT_EQ(Runs(b, 0, clBlack), runs);
        EXPECT_EQ(Runs(b, 39, clBlack), runs);
    }
}

TEST(BarCodeInBoxTest, TextBelowBarsMatrixModulesSquareAndOrientations) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "TEXT");
    spec.Font.Color = clRed;
    spec.Font.Size = 7;
    Bitmap b = RenderBarCodeInBox(spec, 96, 200, 38);
    ASSERT_EQ(b.Height(), 38);
    int firstRed = -1; // the text is smoothed: reddish pixels
    for (int y = 0; y < 38 && firstRed < 0; ++y)
        for (int x = 0; x < 200; ++x)
            if (TColor c = b.Pixel(x, y); RedOf(c) > GreenOf(c) + 100) firstRed = y;
    ASSERT_GT(firstRed, 20); // bars above, text in the bottom 9 pixels or so
    EXPECT_FALSE(Runs(b, firstRed - 5, clBlack).empty()); // down to the text

    BarCodeSpec qr = Spec(TBarCodeType::bcQRCode, "12345"); // 29 modules with quiet zone
    Bitmap q = RenderBarCodeInBox(qr, 96, 200, 90);         // height limits: 3 pixels a module
    ASSERT_EQ(q.Width(), 200);
    std::vector<int> across = Runs(q, 45, clBlack);
    for (int r : across)
        EXPECT_EQ(r % 3, 0) << r;
    // Centred both ways: the quiet zone (4 modules) and the rest of the box.
    int left = (200 - 29 * 3) / 2 + 4 * 3, top = (90 - 29 * 3) / 2 + 4 * 3;
    EXPECT_EQ(q.Pixel(left, top), clBlack); // finder pattern's corner
    EXPECT_EQ(q.Pixel(left - 1, top), clWhite);
    EXPECT_EQ(q.Pixel(left, top - 1), clWhite);

    spec.PrintHumanReadable = false;
    Bitmap flat = RenderBarCodeInBox(spec, 96, 150, 30);
    spec.Orientation = TBarCodeOrientation::orTopToBottom;
    Bitmap turned = RenderBarCodeInBox(spec, 96, 30, 150); // the box as it stands
    ASSERT_EQ(turned.Width(), 30);
    ASSERT_EQ(turned.Height(), 150);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(turned.Pixel(29 - y, x), flat.Pixel(x, y)) << x << "," << y;

    // Too small for one pixel a module: cut, never scaled down.
    Bitmap small = RenderBarCodeInBox(spec, 96, 20, 10);
    EXPECT_EQ(small.Width(), 20);
    EXPECT_EQ(small.Height(), 10);
    EXPECT_TRUE(RenderBarCodeInBox(spec, 96, 0, 10).Empty());
}

// The boxes the engine measures at the screen's 96 pixels per inch, drawn at
// other resolutions, scan.
TEST(BarCodeInBoxTest, ZbarReadsSymbolsFittedIntoTheEnginesBoxes) {
    if (!test::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    test::ScratchDir dir;
    struct Case {
        TBarCodeType type;
        const char* data;
        const char* decoded;
    } cases[] = {
        {TBarCodeType::bcCode128, "B-2024-0042", "CODE-128:B-2024-0042"},
        {TBarCodeType::bcEAN13, "590123412345", "EAN-13:5901234123457"},
        {TBarCodeType::bcCode39, "REPEX 39", "CODE-39:REPEX 39"},
        {TBarCodeType::bcQRCode, "https://example.com/r?id=42",
         "QR-Code:https://example.com/r?id=42"},
    };
    for (const auto& c : cases) {
        BarCodeSpec spec = Spec(c.type, c.data);
        spec.CalcCheckDigit = false;
        BarCodeSize at96 = MeasureBarCode(spec, 96);
        for (int dpi : {96, 150, 200, 300, 600}) {
            // A matrix symbol at one pixel a module is too fine for a scanner.
            if (c.type == TBarCodeType::bcQRCode && dpi == 96) continue;
            SCOPED_TRACE(testing::Message() << c.decoded << " at " << dpi);
            // The box in micrometres, as the page holds it, then in pixels.
            int width = int(std::lround(at96.Length * 25400.0 / 96 * dpi / 25400.0));
            int height = int(std::lround(at96.Height * 25400.0 / 96 * dpi / 25400.0));
            std::string path =
                dir.Write("fit.bmp", EncodeBmp(RenderBarCodeInBox(spec, dpi, width, height)));
            EXPECT_EQ(test::RunCommand("zbarimg -q " + path), std::string(c.decoded) + "\n");
        }
    }
}

} // namespace
} // namespace repex
