// The palette of an 8-bit picture from its own colours: exact up to 256,
// the most used exact past that, every pixel at its nearest entry.
#include "platform/own_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace repex {
namespace {

int Distance(TColor a, const PaletteEntry& e) {
    int dr = RedOf(a) - e.Red, dg = GreenOf(a) - e.Green, db = BlueOf(a) - e.Blue;
    return dr * dr + dg * dg + db * db;
}

TEST(OwnPalette, AtMost256ColoursAreKeptExactly) {
    Bitmap b(256, 2, TPixelFormat::pf24bit);
    for (int x = 0; x < 256; ++x) {
        b.SetPixel(x, 0, RGB(x, 255 - x, 0x79));
        b.SetPixel(x, 1, RGB(x, 255 - x, 0x79));
    }
    Bitmap reduced = b;
    ReduceToOwnPalette(reduced);
    EXPECT_EQ(reduced.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(reduced.Palette().size(), 256u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(reduced.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(OwnPalette(b, 16).size(), 16u);
}

TEST(OwnPalette, PastThatTheMostUsedColoursStayAndTheRestGoToTheNearest) {
    const TColor navy = RGB(0x1F, 0x4E, 0x79), fill = RGB(0xE8, 0xEE, 0xF6);
    Bitmap b(200, 100, TPixelFormat::pf24bit);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            b.SetPixel(x, y, y < 40 ? fill : y < 60 ? navy : RGB(x, y * 2, (x + y) % 256));
    std::vector<PaletteEntry> palette = OwnPalette(b);
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette, OwnPalette(b)); // the same page, the same palette
    Bitmap reduced = b;
    ReduceToOwnPalette(reduced);
    EXPECT_EQ(reduced.Pixel(0, 0), fill);
    EXPECT_EQ(reduced.Pixel(199, 50), navy);
    for (int y = 60; y < 100; y += 7)
        for (int x = 0; x < 200; x += 13) {
            TColor c = b.Pixel(x, y);
            int best = INT_MAX;
            for (const PaletteEntry& e : palette)
                best = std::min(best, Distance(c, e));
            TColor got = reduced.Pixel(x, y);
            ASSERT_EQ(Distance(c, PaletteEntry{BlueOf(got), GreenOf(got), RedOf(got), 0}), best)
                << x << "," << y;
            EXPECT_LT(best, 3 * 12 * 12); // no colour far from its entry
        }
}

TEST(OwnPalette, TheSameColoursGiveTheSamePaletteInEveryFormat) {
    // Runs of a page (paper, a fill, a rule) with smoothed tones between.
    Bitmap b(300, 40, TPixelFormat::pf24bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            b.SetPixel(x, y, y < 10 ? clWhite : y < 20 ? RGB(x % 256, 0x4E, y * 6) : clSilver);
    const std::vector<PaletteEntry> palette = OwnPalette(b);
    Bitmap wide = b;
    wide.SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(OwnPalette(wide), palette);
    Bitmap reduced = b, reducedWide = wide;
    ReduceToOwnPalette(reduced);
    ReduceToOwnPalette(reducedWide);
    EXPECT_EQ(reducedWide, reduced);
}

} // namespace
} // namespace repex

namespace repex {
namespace {

// A picture given a strip of rows at a time: the palette and the stored
// pixels are those of the whole picture converted at once, in every stored
// format, whatever the strips' height (the last strip shorter).
TEST(OwnPalette, StripsGiveThePictureConvertedWhole) {
    Bitmap whole(101, 37, TPixelFormat::pf32bit);
    for (int y = 0; y < whole.Height(); ++y)
        for (int x = 0; x < whole.Width(); ++x)
            whole.SetPixel(x, y, y < 9 ? clWhite : RGB(x * 2, y * 7, (x * y) % 256));
    auto strip = [&](int top, int rows) {
        Bitmap s(whole.Width(), rows, TPixelFormat::pf32bit);
        for (int y = 0; y < rows; ++y)
            std::memcpy(s.ScanLine(y), whole.ScanLine(top + y), size_t(whole.RowBytes()));
        return s;
    };
    for (int rows : {1, 8, 16, 37}) {
        SCOPED_TRACE(rows);
        ColourCount colours;
        for (int top = 0; top < whole.Height(); top += rows)
            colours.Add(strip(top, std::min(rows, whole.Height() - top)));
        EXPECT_EQ(colours.Palette(), OwnPalette(whole));
        EXPECT_EQ(colours.Palette(16), OwnPalette(whole, 16));
        for (TPixelFormat format :
             {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
              TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            SCOPED_TRACE(int(format));
            Bitmap expected = whole;
            Bitmap stored(0, 0, format);
            if (format == TPixelFormat::pf8bit) {
                ReduceToOwnPalette(expected);
                stored.SetPalette(colours.Palette());
            } else {
                expected.SetPixelFormat(format);
            }
            stored.SetSize(whole.Width(), whole.Height());
            {
                RowStore store(stored);
                for (int top = 0; top < whole.Height(); top += rows)
                    store.Store(strip(top, std::min(rows, whole.Height() - top)), top);
            }
            if (format == TPixelFormat::pf8bit) PadOwnPalette(stored);
            EXPECT_TRUE(stored == expected); // palette, padding bytes and pixels
        }
    }
    Bitmap narrow(100, 2, TPixelFormat::pf32bit), target(101, 2, TPixelFormat::pf8bit);
    EXPECT_THROW(RowStore(target).Store(narrow, 0), std::invalid_argument);
}

} // namespace
} // namespace repex
