#include "platform/barcode.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/errors.h"
#include "platform/image_codec.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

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
    test::TempDir dir;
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
        EXPECT_EQ(test::RunTool("zbarimg -q " + path, /*keepStderr=*/false).Output,
                  std::string(c.decoded) + "\n");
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

// A box of 1.5 to 2 pixels a module (the sample's bill numbers at 96 pixels
// per inch) is filled by the symbol, its edges shaded: zbar read none of
// these thirteen at one sharp pixel a module. Narrower boxes keep the sharp
// pixel, wider ones whole pixels.
TEST(BarCodeInBoxTest, BetweenOneAndAHalfAndTwoPixelsTheSymbolFillsTheBox) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "B2026000079");
    spec.Font.Size = 7;
    const int n = MeasureBarCode(spec, 96).Length; // one pixel a module, quiet zones too
    const double modules = n;
    struct Case {
        int width;
        double module; // BarCodeModuleInBox
        bool shaded;
    } cases[] = {
        {n - 20, (n - 20) / modules, false}, // cut
        {n + n / 4, 1, false},
        {208, 208 / modules, true},
        {2 * n - 1, (2 * n - 1) / modules, true},
        {2 * n, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_NEAR(BarCodeModuleInBox(spec, 96, c.width, 38), c.module, 1e-9);
        Bitmap b = RenderBarCodeInBox(spec, 96, c.width, 38);
        ASSERT_EQ(b.Width(), c.width);
        int greys = 0, first = -1, last = -1;
        for (int x = 0; x < b.Width(); ++x) {
            const TColor p = b.Pixel(x, 10);
            greys += p != clBlack && p != clWhite;
            if (p != clWhite) {
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_EQ(greys > 0, c.shaded) << greys;
        if (c.shaded) { // the quiet zones of ten modules, then bars to the end
            EXPECT_NEAR(first, 10 * c.module, 1.0);
            EXPECT_NEAR(last, c.width - 1 - 10 * c.module, 1.0);
        }
    }
    EXPECT_EQ(BarCodeModuleInBox(spec, 96, 0, 38), 0);

    if (!test::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    test::TempDir dir;
    for (const char* data :
         {"B2026000079", "B2026000087", "B2026000093", "B2026000096", "B2026000108", "B2026000113",
          "B2026000115", "B2026000142", "B2026000147", "B2026000166", "B2026000179", "B2026000182",
          "B2026000193"}) {
        SCOPED_TRACE(data);
        spec.Data = data;
        std::string path = dir.Write("fit.bmp", EncodeBmp(RenderBarCodeInBox(spec, 96, 208, 38)));
        EXPECT_EQ(test::RunTool("zbarimg -q " + path, /*keepStderr=*/false).Output,
                  std::string("CODE-128:") + data + "\n");
    }
}

// The boxes the engine measures at the screen's 96 pixels per inch, drawn at
// other resolutions, scan.
TEST(BarCodeInBoxTest, ZbarReadsSymbolsFittedIntoTheEnginesBoxes) {
    if (!test::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    test::TempDir dir;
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
            EXPECT_EQ(test::RunTool("zbarimg -q " + path, /*keepStderr=*/false).Output,
                      std::string(c.decoded) + "\n");
        }
    }
}

// Vector geometry: every bar edge at a whole number of modules (wide
// elements at WideBarRatio modules), the text below the bars.
TEST(BarCodeVectorTest, BarsSitAtExactModuleWidths) {
    BarCodeSpec ean = Spec(TBarCodeType::bcEAN13, "5901234123457");
    ean.PrintHumanReadable = false;
    ean.ModuleWidth = 330;
    ean.BarHeight = 15000;
    BarCodeGeometry g = BarCodeVectors(ean);
    EXPECT_DOUBLE_EQ(g.Width, 113 * 330.0);
    ASSERT_FALSE(g.Bars.empty());
    double shortest = g.Height;
    for (const auto& b : g.Bars)
        shortest = std::min(shortest, b.Height);
    EXPECT_DOUBLE_EQ(shortest, 15000); // the guard bars reach further down
    EXPECT_DOUBLE_EQ(g.Bars.front().Left, 11 * 330.0);
    EXPECT_DOUBLE_EQ(g.Bars.back().Left + g.Bars.back().Width, 106 * 330.0);
    for (const auto& b : g.Bars) {
        double modules = b.Width / 330.0;
        EXPECT_NEAR(modules, std::round(modules), 1e-6);
        EXPECT_GE(b.Top, 0);
        EXPECT_LE(b.Top + b.Height, g.Height + 1e-6);
    }
    EXPECT_TRUE(g.Texts.empty());

    BarCodeSpec c39 = Spec(TBarCodeType::bcCode39, "AB12");
    c39.PrintHumanReadable = false;
    c39.CalcCheckDigit = false;
    c39.WideBarRatio = 2.75;
    g = BarCodeVectors(c39);
    int narrow = 0, wide = 0;
    for (const auto& b : g.Bars) {
        if (std::fabs(b.Width - 254) < 1e-6) {
            ++narrow;
        } else if (std::fabs(b.Width - 2.75 * 254) < 1e-6) {
            ++wide;
        } else {
            ADD_FAILURE() << "bar of " << b.Width;
        }
    }
    // Six characters of five bars each, two of them wide per character at
    // most (the spaces hold the rest of the three wide elements).
    EXPECT_EQ(narrow + wide, 6 * 5);
    EXPECT_GT(wide, 0);

    BarCodeSpec qr = Spec(TBarCodeType::bcQRCode, "12345");
    qr.ModuleWidth = 500;
    g = BarCodeVectors(qr);
    EXPECT_DOUBLE_EQ(g.Width, 29 * 500.0);
    EXPECT_DOUBLE_EQ(g.Height, 29 * 500.0);
    for (const auto& b : g.Bars) {
        EXPECT_NEAR(std::fmod(b.Left, 500.0), 0, 1e-6);
        EXPECT_NEAR(std::fmod(b.Height, 500.0), 0, 1e-6);
    }
}

TEST(BarCodeVectorTest, HumanReadableTextAndOrientation) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "AB-42");
    spec.BarHeight = 10000;
    spec.Font.Size = 8;
    BarCodeGeometry g = BarCodeVectors(spec);
    ASSERT_EQ(g.Texts.size(), 1u);
    const BarCodeText& t = g.Texts[0];
    EXPECT_EQ(t.Text, "AB-42");
    EXPECT_EQ(t.Angle, 0);
    EXPECT_EQ(t.Size, 8);
    EXPECT_EQ(t.Align, 0);
    EXPECT_NEAR(t.X + t.Width / 2, g.Width / 2, 1.0); // centred under the bars
    EXPECT_NEAR(t.Y - t.Ascent, 10000, 1e-6);         // line box starts below them
    // 8 points are 2822 micrometres: ascent and descent about that together.
    EXPECT_GT(t.Ascent + t.Descent, 2822 * 0.9);
    EXPECT_LT(t.Ascent + t.Descent, 2822 * 1.5);
    EXPECT_NEAR(g.Height, 10000 + t.Ascent + t.Descent, 200);

    struct Case {
        TBarCodeOrientation o;
        int angle;
    } cases[] = {{TBarCodeOrientation::orRightToLeft, 180},
                 {TBarCodeOrientation::orTopToBottom, 270},
                 {TBarCodeOrientation::orBottomToTop, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        spec.Orientation = c.o;
        BarCodeGeometry turned = BarCodeVectors(spec);
        bool vertical = IsVertical(c.o);
        EXPECT_DOUBLE_EQ(turned.Width, vertical ? g.Height : g.Width);
        EXPECT_DOUBLE_EQ(turned.Height, vertical ? g.Width : g.Height);
        ASSERT_EQ(turned.Bars.size(), g.Bars.size());
        for (size_t i = 0; i < g.Bars.size(); ++i) {
            EXPECT_DOUBLE_EQ(vertical ? turned.Bars[i].Height : turned.Bars[i].Width,
                             g.Bars[i].Width);
            EXPECT_GE(turned.Bars[i].Left, -1e-6);
            EXPECT_GE(turned.Bars[i].Top, -1e-6);
        }
        ASSERT_EQ(turned.Texts.size(), 1u);
        EXPECT_EQ(turned.Texts[0].Angle, c.angle);
        // The text stays in the band beside the bars.
        const BarCodeText& tt = turned.Texts[0];
        double band = c.o == TBarCodeOrientation::orRightToLeft   ? g.Height - tt.Y
                      : c.o == TBarCodeOrientation::orTopToBottom ? g.Height - tt.X
                                                                  : tt.X;
        EXPECT_NEAR(band, t.Y, 1e-6); // the baseline as far from the bars' edge
    }
}

TEST(BarCodeVectorTest, InABoxTheSymbolFillsItsLength) {
    BarCodeSpec spec = Spec(TBarCodeType::bcCode128, "FIT-42");
    spec.Font.Size = 7;
    BarCodeGeometry natural = BarCodeVectors(spec);
    // The sample's box: 55 by 10 millimetres.
    BarCodeGeometry g = BarCodeVectorsInBox(spec, 55000, 10000);
    EXPECT_DOUBLE_EQ(g.Width, 55000);
    EXPECT_DOUBLE_EQ(g.Height, 10000);
    ASSERT_EQ(g.Bars.size(), natural.Bars.size());
    double scale = 55000 / natural.Width;
    for (size_t i = 0; i < g.Bars.size(); ++i) {
        EXPECT_NEAR(g.Bars[i].Left, natural.Bars[i].Left * scale, 1e-6);
        EXPECT_NEAR(g.Bars[i].Width, natural.Bars[i].Width * scale, 1e-6);
        EXPECT_DOUBLE_EQ(g.Bars[i].Top, 0);
    }
    // The text keeps its size and ends at the box's bottom edge.
    ASSERT_EQ(g.Texts.size(), 1u);
    EXPECT_EQ(g.Texts[0].Size, 7);
    EXPECT_NEAR(g.Texts[0].Y + g.Texts[0].Descent, 10000, 50);
    EXPECT_NEAR(g.Bars[0].Height, 10000 - g.Texts[0].Ascent - g.Texts[0].Descent, 50);

    // Turned: the box as it stands on the page, the bars across its width.
    spec.Orientation = TBarCodeOrientation::orBottomToTop;
    BarCodeGeometry up = BarCodeVectorsInBox(spec, 10000, 55000);
    EXPECT_DOUBLE_EQ(up.Width, 10000);
    EXPECT_DOUBLE_EQ(up.Height, 55000);
    EXPECT_NEAR(up.Bars[0].Height, g.Bars[0].Width, 1e-6);
    EXPECT_NEAR(up.Bars[0].Top + up.Bars[0].Height, 55000 - g.Bars[0].Left, 1e-6);

    // A matrix symbol keeps square modules, centred in a wide box.
    BarCodeSpec qr = Spec(TBarCodeType::bcQRCode, "12345");
    BarCodeGeometry q = BarCodeVectorsInBox(qr, 40000, 29000);
    double first = 40000, last = 0;
    for (const auto& b : q.Bars) {
        first = std::min(first, b.Left);
        last = std::max(last, b.Left + b.Width);
        EXPECT_NEAR(b.Height / 1000, std::round(b.Height / 1000), 1e-6); // whole modules
    }
    EXPECT_NEAR(first, 5500 + 4000, 1e-6); // (40000 - 29000) / 2 and the quiet zone
    EXPECT_NEAR(last, 40000 - 5500 - 4000, 1e-6);

    EXPECT_TRUE(BarCodeVectorsInBox(spec, 0, 100).Bars.empty());
}

// Paints the geometry with cairo at a resolution where modules are no whole
// number of pixels, as a PDF or metafile reader would, for zbarimg.
std::string PaintGeometryPng(const BarCodeGeometry& g, double dpi, const std::string& path) {
    double scale = dpi / 25400.0, margin = 20;
    int w = int(std::ceil(g.Width * scale + 2 * margin)),
        h = int(std::ceil(g.Height * scale + 2 * margin));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const auto& b : g.Bars)
        cairo_rectangle(cr, margin + b.Left * scale, margin + b.Top * scale, b.Width * scale,
                        b.Height * scale);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
}

TEST(BarCodeVectorTest, ZbarReadsThePaintedGeometry) {
    if (!test::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    test::TempDir dir;
    struct Case {
        TBarCodeType type;
        const char* data;
        TBarCodeOrientation o;
        double dpi;
        const char* decoded;
    } cases[] = {
        {TBarCodeType::bcCode128, "B000123", TBarCodeOrientation::orLeftToRight, 150,
         "CODE-128:B000123"},
        {TBarCodeType::bcCode128, "Turned", TBarCodeOrientation::orTopToBottom, 203,
         "CODE-128:Turned"},
        {TBarCodeType::bcCode128, "Upwards", TBarCodeOrientation::orBottomToTop, 150,
         "CODE-128:Upwards"},
        {TBarCodeType::bcCode128, "Upside", TBarCodeOrientation::orRightToLeft, 150,
         "CODE-128:Upside"},
        {TBarCodeType::bcEAN13, "590123412345", TBarCodeOrientation::orLeftToRight, 250,
         "EAN-13:5901234123457"},
        {TBarCodeType::bcCode39, "REPEX", TBarCodeOrientation::orLeftToRight, 150, "CODE-39:REPEX"},
        {TBarCodeType::bcInt2of5, "123456", TBarCodeOrientation::orLeftToRight, 150, "I2/5:123456"},
        {TBarCodeType::bcQRCode, "https://example.com/r?id=42", TBarCodeOrientation::orLeftToRight,
         250, "QR-Code:https://example.com/r?id=42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decoded);
        BarCodeSpec spec = Spec(c.type, c.data);
        spec.Orientation = c.o;
        spec.CalcCheckDigit = false;
        std::string path =
            PaintGeometryPng(BarCodeVectors(spec), c.dpi, (dir / "code.png").string());
        EXPECT_EQ(test::RunTool("zbarimg -q " + path, false).Output, std::string(c.decoded) + "\n");
        // Fitted into a box, as the writers draw it.
        bool vertical = IsVertical(c.o);
        path = PaintGeometryPng(
            BarCodeVectorsInBox(spec, vertical ? 20000 : 61000, vertical ? 61000 : 20000), c.dpi,
            (dir / "box.png").string());
        EXPECT_EQ(test::RunTool("zbarimg -q " + path, false).Output, std::string(c.decoded) + "\n");
    }
}

} // namespace
} // namespace repex
