/*
 * Checks a bitmap at two levels: the stored bytes (row padding, bottom-up order, bit and nibble
 * order) and the colours read back through Pixel. Most tests build a small picture, change it
 * through one call such as SetPixelFormat, SetSize or SetPalette, and compare pixels with
 * constants worked out by hand. The conversion tests use a large pseudo-random picture instead:
 * ManyColours makes it, IndexAt decodes the palette index straight from the row bytes, and Nearest
 * finds the expected index by a plain search of the palette. The tests share no state, so they can
 * run in any order.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

namespace repex {
namespace {

TEST(BitmapTest, FormatsStoreBitsRowsAndPalettes) {
    struct Case {
        TPixelFormat requested, stored;
        // Rows are padded to whole multiples of 4 bytes. At 13 pixels, 1 bit needs 2 bytes and
        // takes 4, 4 bits need 7 and take 8, and 24 bits need 39 and take 40; 32 bits need exactly
        // 52. A palette size of 0 marks the formats that store colours directly.
        int bits, rowBytesFor13, paletteSize;
    } cases[] = {
        {TPixelFormat::pf1bit, TPixelFormat::pf1bit, 1, 4, 2},
        {TPixelFormat::pf4bit, TPixelFormat::pf4bit, 4, 8, 16},
        {TPixelFormat::pf8bit, TPixelFormat::pf8bit, 8, 16, 256},
        {TPixelFormat::pf24bit, TPixelFormat::pf24bit, 24, 40, 0},
        {TPixelFormat::pf32bit, TPixelFormat::pf32bit, 32, 52, 0},
        {TPixelFormat::pfDevice, TPixelFormat::pf24bit, 24, 40, 0},
        {TPixelFormat::pf15bit, TPixelFormat::pf24bit, 24, 40, 0},
        {TPixelFormat::pf16bit, TPixelFormat::pf24bit, 24, 40, 0},
        {TPixelFormat::pfCustom, TPixelFormat::pf24bit, 24, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.requested));
        // A width of 13 is a multiple of neither 4 nor 8, so the narrower formats end their rows
        // in padding and, at 1 and 4 bits, in a partly used byte.
        Bitmap b(13, 5, c.requested);
        EXPECT_EQ(b.PixelFormat(), c.stored);
        EXPECT_EQ(b.BitsPerPixel(), c.bits);
        EXPECT_EQ(b.RowBytes(), c.rowBytesFor13);
        EXPECT_EQ(b.Bits().size(), size_t(c.rowBytesFor13) * 5);
        EXPECT_EQ(b.Palette().size(), size_t(c.paletteSize));
        // A new bitmap has to read as white in each format, which for the indexed ones means every
        // pixel holds the index of the palette's white entry.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(b.Pixel(x, y), clWhite) << x << "," << y;
    }
}

TEST(BitmapTest, RowsAreStoredBottomUpInBgrOrder) {
    Bitmap b(2, 3, TPixelFormat::pf24bit);
    b.SetPixel(1, 0, RGB(10, 20, 30)); // top row
    const auto& bits = b.Bits();
    // The top row is the last stored row; each row is padded to 8 bytes.
    ASSERT_EQ(b.RowBytes(), 8);
    // ScanLine takes y counted from the top of the picture, so row 0 of three starts two rows of 8
    // bytes into the storage.
    EXPECT_EQ(b.ScanLine(0), b.Bits().data() + 2 * 8);
    EXPECT_EQ(bits[16 + 3], 30); // blue first
    EXPECT_EQ(bits[16 + 4], 20);
    EXPECT_EQ(bits[16 + 5], 10);

    Bitmap q(1, 1, TPixelFormat::pf32bit);
    q.SetPixel(0, 0, RGB(1, 2, 3));
    // SetPixel also writes the fourth byte of a 32-bit pixel, as 0xFF; comparing the whole vector
    // checks that byte along with the colour.
    EXPECT_EQ(q.Bits(), (std::vector<uint8_t>{3, 2, 1, 0xFF}));
}

TEST(BitmapTest, PackedPixelsAreMostSignificantFirst) {
    Bitmap one(10, 1, TPixelFormat::pf1bit);
    one.SetPixel(0, 0, clBlack);
    one.SetPixel(9, 0, clBlack);
    // White is index 1, so the new row is all ones. Clearing pixel 0 clears the top bit of the
    // first byte, giving 0x7F; pixel 9 is the second bit of the second byte, giving 0xBF. The
    // unused bits after pixel 9 stay set.
    EXPECT_EQ(one.ScanLine(0)[0], 0x7F);
    EXPECT_EQ(one.ScanLine(0)[1], 0xBF);

    Bitmap four(3, 1, TPixelFormat::pf4bit);
    four.SetPixel(0, 0, clMaroon); // VGA index 1
    four.SetPixel(1, 0, clRed);    // index 9
    four.SetPixel(2, 0, clNavy);   // index 4
    // The left pixel of a pair takes the high nibble: maroon 1 and red 9 make 0x19.
    EXPECT_EQ(four.ScanLine(0)[0], 0x19);
    EXPECT_EQ(four.ScanLine(0)[1], 0x4F); // low nibble: the white of the new bitmap
}

TEST(BitmapTest, DefaultPalettes) {
    auto one = Bitmap::DefaultPalette(TPixelFormat::pf1bit);
    EXPECT_EQ(one, (std::vector<PaletteEntry>{{0, 0, 0, 0}, {255, 255, 255, 0}}));

    // Windows' order of the 16 colours (entries hold blue, green, red).
    const TColor vga[16] = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                            clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                            clBlue,  clFuchsia, clAqua,  clWhite};
    auto sixteen = Bitmap::DefaultPalette(TPixelFormat::pf4bit);
    ASSERT_EQ(sixteen.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The palette is compared by colour and by position, because stored 4-bit pixels are
        // indices and a different order would change what they show.
        EXPECT_EQ(RGB(sixteen[i].Red, sixteen[i].Green, sixteen[i].Blue), vga[i]);
    }

    auto big = Bitmap::DefaultPalette(TPixelFormat::pf8bit);
    ASSERT_EQ(big.size(), 256u);
    EXPECT_EQ(big[0], (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(big[255], (PaletteEntry{255, 255, 255, 0}));
    // The set does two jobs: its size shows that no colour appears twice among the 256 entries,
    // and the loop further down looks up the VGA colours in it.
    std::set<uint32_t> distinct;
    for (const auto& e : big)
        distinct.insert(RGB(e.Red, e.Green, e.Blue));
    EXPECT_EQ(distinct.size(), 256u);
    // Every VGA colour is in the big palette, so 4-bit pictures go up exactly.
    for (TColor c : vga)
        EXPECT_TRUE(distinct.count(c)) << std::hex << c;

    EXPECT_TRUE(Bitmap::DefaultPalette(TPixelFormat::pf24bit).empty());
}

TEST(BitmapTest, SetPixelTakesTheNearestPaletteEntry) {
    struct Case {
        TPixelFormat format;
        // The expected colours have the smallest squared distance. For grey 100 that is 3 * 100 *
        // 100 = 30000 to black against 3 * 155 * 155 = 72075 to white, so black wins. In the 8-bit
        // case 0x34, 0x65, 0x98 is off by one in each channel, a distance of 3 from the cube
        // entry.
        TColor in, out;
    } cases[] = {
        {TPixelFormat::pf1bit, RGB(100, 100, 100), clBlack},
        {TPixelFormat::pf1bit, RGB(200, 200, 200), clWhite},
        {TPixelFormat::pf4bit, RGB(250, 10, 10), clRed},
        {TPixelFormat::pf4bit, RGB(120, 0, 0), clMaroon},
        {TPixelFormat::pf4bit, RGB(190, 190, 200), clSilver},
        {TPixelFormat::pf8bit, RGB(0x33, 0x66, 0x99), RGB(0x33, 0x66, 0x99)}, // in the cube
        {TPixelFormat::pf8bit, RGB(0x34, 0x65, 0x98), RGB(0x33, 0x66, 0x99)},
        {TPixelFormat::pf24bit, RGB(1, 2, 3), RGB(1, 2, 3)},
        {TPixelFormat::pf32bit, RGB(1, 2, 3), RGB(1, 2, 3)},
        {TPixelFormat::pf24bit, clWindowText, clBlack}, // system colours resolved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << std::hex << c.in);
        Bitmap b(3, 2, c.format);
        b.SetPixel(2, 1, c.in);
        EXPECT_EQ(b.Pixel(2, 1), c.out);
        // The left neighbour has to stay white. At 1 bit it shares a byte with the pixel just set,
        // so SetPixel must change its own bits and no others.
        EXPECT_EQ(b.Pixel(1, 1), clWhite);
    }
}

TEST(BitmapTest, OutOfRangeAccessThrows) {
    Bitmap b(2, 2);
    // Valid coordinates run from 0 to size - 1, so 2 is the first bad column and row here, and
    // negative values are refused as well.
    EXPECT_THROW(b.Pixel(2, 0), std::out_of_range);
    EXPECT_THROW(b.SetPixel(0, -1, clRed), std::out_of_range);
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
}

// A picture with the 16 VGA colours in a row and black and white below.
Bitmap Sample(TPixelFormat format) {
    const TColor colors[] = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                             clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                             clBlue,  clFuchsia, clAqua,  clWhite};
    Bitmap b(16, 2, format);
    for (int x = 0; x < 16; ++x) {
        b.SetPixel(x, 0, colors[x]);
        // Odd columns of the second row are white and even ones black, which gives the 1-bit
        // conversion pixels it can hold exactly.
        b.SetPixel(x, 1, x % 2 ? clWhite : clBlack);
    }
    return b;
}

TEST(BitmapTest, ConversionsKeepColoursTheTargetCanHold) {
    const TPixelFormat all[] = {TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                                TPixelFormat::pf32bit};
    // Up or across between formats holding the 16 colours: nothing changes.
    for (auto from : all)
        for (auto to : all) {
            SCOPED_TRACE(testing::Message() << int(from) << " -> " << int(to));
            Bitmap b = Sample(from);
            b.SetPixelFormat(to);
            EXPECT_EQ(b.PixelFormat(), to);
            // The reference is drawn directly in 24 bits and not converted, so an error in
            // SetPixelFormat cannot appear on both sides of the comparison.
            Bitmap expected = Sample(TPixelFormat::pf24bit);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(b.Pixel(x, y), expected.Pixel(x, y)) << x;
        }

    // Down to 1 bit: nearest of black and white.
    Bitmap b = Sample(TPixelFormat::pf24bit);
    // Yellow shows that distance decides: it is 2 * 255 * 255 = 130050 from black but 255 * 255 =
    // 65025 from white. Maroon is 128 * 128 = 16384 from black and far further from white.
    b.SetPixelFormat(TPixelFormat::pf1bit);
    EXPECT_EQ(b.Pixel(1, 0), clBlack);  // maroon
    EXPECT_EQ(b.Pixel(7, 0), clWhite);  // silver
    EXPECT_EQ(b.Pixel(11, 0), clWhite); // yellow
    EXPECT_EQ(b.Pixel(0, 1), clBlack);
    EXPECT_EQ(b.Pixel(1, 1), clWhite);

    // A 24-bit colour outside the 16 goes to the nearest VGA colour.
    Bitmap c(1, 1, TPixelFormat::pf24bit);
    c.SetPixel(0, 0, RGB(0x10, 0x70, 0x10));
    c.SetPixelFormat(TPixelFormat::pf4bit);
    // The distance to green (0, 128, 0) is 3 * 16 * 16 = 768; black is at 13056.
    EXPECT_EQ(c.Pixel(0, 0), clGreen);
}

TEST(BitmapTest, GoingUpBetweenIndexedFormatsKeepsACustomPalette) {
    Bitmap b(3, 1, TPixelFormat::pf1bit);
    // Changing the palette leaves the stored indices alone. The new bitmap's pixels hold index 1,
    // formerly white, so they turn blue without being drawn; setting red stores index 0.
    b.SetPalette({{0, 0, 255, 0}, {255, 0, 0, 0}}); // red, blue
    b.SetPixel(1, 0, clRed);
    b.SetPixelFormat(TPixelFormat::pf8bit);
    // The palette keeps its two entries and is not filled up to 256, so code that indexes it must
    // go by its size and not by the pixel format.
    EXPECT_EQ(b.Palette().size(), 2u);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(1, 0), clRed);
}

TEST(BitmapTest, SetSizeKeepsPixelsAndWhitensTheRest) {
    for (auto format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                        TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(int(format));
        Bitmap b(9, 3, format);
        b.SetPixel(0, 0, clBlack);
        b.SetPixel(8, 2, clBlack);
        // Growing changes both the row length and, because rows are stored bottom-up, the place of
        // each old row in the buffer. The pixels at (0, 0) and (8, 2) are opposite corners of the
        // old picture, so both have to be moved correctly.
        b.SetSize(17, 4);
        EXPECT_EQ(b.Width(), 17);
        EXPECT_EQ(b.Height(), 4);
        EXPECT_EQ(b.Pixel(0, 0), clBlack);
        EXPECT_EQ(b.Pixel(8, 2), clBlack);
        // The first column past the old width. At 1 bit it lies in the same byte as pixel 8, so
        // the bits after the old edge need whitening even where no byte is added.
        EXPECT_EQ(b.Pixel(9, 2), clWhite);
        EXPECT_EQ(b.Pixel(16, 3), clWhite);
        EXPECT_EQ(b.Pixel(8, 3), clWhite);
        b.SetSize(1, 1);
        EXPECT_EQ(b.Pixel(0, 0), clBlack);
        // One zero dimension is enough to make the bitmap empty, with no storage left, whatever
        // the other one is.
        b.SetSize(0, 5);
        EXPECT_TRUE(b.Empty());
        EXPECT_TRUE(b.Bits().empty());
    }
}

TEST(BitmapTest, PaletteOfIndexedFormatsOnly) {
    Bitmap b(2, 1, TPixelFormat::pf4bit);
    b.SetPalette(std::vector<PaletteEntry>(300, PaletteEntry{1, 2, 3, 0}));
    // A palette longer than the format can address is cut to fit: 4 bits reach 16 entries, so 284
    // of the 300 are dropped.
    EXPECT_EQ(b.Palette().size(), 16u);
    // Indices the palette does not reach read as black.
    b.SetPalette({{255, 255, 255, 0}});
    // The raw byte holds index 0 in its high nibble and index 5 in its low one, while the palette
    // has a single entry. Pixel must check the index against the palette's size before reading the
    // entry.
    b.ScanLine(0)[0] = 0x05;
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(1, 0), clBlack);

    Bitmap rgb(1, 1);
    rgb.SetPalette(Bitmap::DefaultPalette(TPixelFormat::pf8bit));
    // The default format stores colours directly, so SetPalette has no effect on it.
    EXPECT_TRUE(rgb.Palette().empty());
}

TEST(BitmapTest, NearestIndexFollowsThePaletteInUse) {
    Bitmap a(1, 1, TPixelFormat::pf8bit), b(1, 1, TPixelFormat::pf8bit);
    b.SetPalette({{0, 0, 0, 0}, {0, 0, 255, 0}});
    // Alternating between palettes must not let one's cached answers leak
    // into the other's.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.NearestIndex(clWhite), 255);
        // With only black and red to choose from, white goes to red: 130050 away, against 195075
        // for black. The same query gives 255 on the other bitmap, so an answer is valid only for
        // the palette it was worked out with.
        EXPECT_EQ(b.NearestIndex(clWhite), 1);
        EXPECT_EQ(b.NearestIndex(RGB(250, 0, 0)), 1);
        EXPECT_EQ(a.NearestIndex(clBlack), 0);
    }
}

// A picture of many colours in runs of every length (one pixel to past a
// row), so the conversion's colour table fills up and its slots collide.
Bitmap ManyColours(TPixelFormat format) {
    Bitmap b(701, 97, format);
    // The fixed seed gives the same picture on each call and each run, so a failing pixel can be
    // found again.
    std::mt19937 random(18);
    TColor c = clWhite;
    int left = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // The count is not reset at a row's end, so runs carry on into the next row. It is set
            // to the length minus one because the current pixel is already part of the run: length
            // 2 leaves 1, which lets one more pixel pass before a new colour is drawn.
            if (left-- <= 0) {
                // The mask clears the top byte, leaving a plain RGB value and not a system colour.
                c = random() & 0xFFFFFF;
                if (random() % 4 == 0) c = RGB(c & 0xFF, c & 0xFF, c & 0xFF); // greys
                const int lengths[] = {1, 1, 2, 3, 17, 250, 900};
                left = lengths[random() % 7] - 1;
            }
            b.SetPixel(x, y, c);
        }
    return b;
}

// Reads the stored index without going through the palette, so two entries of similar or equal
// colour can still be told apart. It holds for formats of up to 8 bits; for wider ones the default
// branch would return a byte of colour data.
int IndexAt(const Bitmap& b, int x, int y) {
    const uint8_t* row = b.ScanLine(y);
    switch (b.BitsPerPixel()) {
    case 1:
        // The leftmost pixel is the top bit. For x = 9 this takes byte 1 and shifts it right by 6.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default:
        return row[x];
    }
}

// The first entry at the least squared distance.
int Nearest(const std::vector<PaletteEntry>& palette, TColor c) {
    int best = 0, bestDistance = INT_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        int dr = palette[i].Red - RedOf(c), dg = palette[i].Green - GreenOf(c),
            db = palette[i].Blue - BlueOf(c);
        // The strict comparison keeps the lower index on a tie, and the conversion has to settle
        // ties the same way to match. The largest possible sum is 3 * 255 * 255 = 195075, which
        // fits an int easily.
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = int(i);
        }
    }
    return best;
}

TEST(BitmapTest, ConversionGivesEveryColourItsNearestEntry) {
    const Bitmap colours = ManyColours(TPixelFormat::pf24bit);
    std::vector<PaletteEntry> custom;
    // The casts wrap modulo 256, which scatters the entries: i = 7 gives blue 3 (259 - 256), green
    // 77 and red 248. Red differs for each i, so no two entries are equal.
    for (int i = 0; i < 256; ++i)
        custom.push_back({uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i), 0});
    struct Case {
        const char* Name;
        TPixelFormat From, To;
        bool Custom;
    };
    const Case cases[] = {
        {"24 to 8", TPixelFormat::pf24bit, TPixelFormat::pf8bit, false},
        {"32 to 8", TPixelFormat::pf32bit, TPixelFormat::pf8bit, false},
        {"24 to 8 on a palette of its own", TPixelFormat::pf24bit, TPixelFormat::pf8bit, true},
        {"32 to 8 on a palette of its own", TPixelFormat::pf32bit, TPixelFormat::pf8bit, true},
        {"32 to 4", TPixelFormat::pf32bit, TPixelFormat::pf4bit, false},
        {"24 to 1", TPixelFormat::pf24bit, TPixelFormat::pf1bit, false},
        {"8 to 4", TPixelFormat::pf8bit, TPixelFormat::pf4bit, false},
        {"8 to 1", TPixelFormat::pf8bit, TPixelFormat::pf1bit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bitmap source = colours;
        // This first conversion may already lose colours, as with the 8-bit sources. The expected
        // index is therefore worked out from the pixels of source and not from the original
        // picture.
        source.SetPixelFormat(c.From);
        Bitmap b = source;
        if (c.Custom)
            b.SetPixelFormat(c.To, custom);
        else
            b.SetPixelFormat(c.To);
        // Converting down without a palette is expected to use the default one of the target
        // format, even when the source is indexed and has a palette of its own.
        const std::vector<PaletteEntry> palette = c.Custom ? custom : Bitmap::DefaultPalette(c.To);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                ASSERT_EQ(IndexAt(b, x, y), Nearest(palette, source.Pixel(x, y))) << x << "," << y;
    }
}

TEST(BitmapTest, RunsCoverEachRowWithItsPixels) {
    for (auto format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                        TPixelFormat::pf32bit}) {
        SCOPED_TRACE(int(format));
        Bitmap b = ManyColours(TPixelFormat::pf24bit);
        b.SetPixelFormat(format);
        std::vector<TColor> row(size_t(b.Width()));
        for (int y = 0; y < b.Height(); ++y) {
            int next = 0;
            // No pixel has this value, since colours fill only the low 24 bits, so the first run
            // of a row passes the check. It is reset for each row because runs end at the row's
            // edge.
            TColor previous = 0xFFFFFFFF;
            b.ForEachRun(y, [&](TColor colour, int first, int count) {
                // A failed ASSERT inside the lambda leaves only the lambda, so the remaining runs
                // are still visited and may report failures of their own.
                ASSERT_EQ(first, next);
                ASSERT_GT(count, 0);
                // Neighbours with different colours in the 24-bit picture can become equal when
                // converted to 4 or 8 bits, and they then have to be reported as one run.
                ASSERT_NE(colour, previous); // runs are as long as they go
                for (int x = first; x < first + count; ++x)
                    ASSERT_EQ(b.Pixel(x, y), colour) << x << "," << y;
                next = first + count;
                previous = colour;
            });
            EXPECT_EQ(next, b.Width());
            // RowColours writes one colour per pixel into the caller's buffer, which must hold at
            // least Width() entries.
            b.RowColours(y, row.data());
            for (int x = 0; x < b.Width(); ++x)
                ASSERT_EQ(row[size_t(x)], b.Pixel(x, y));
        }
    }
}

} // namespace
} // namespace repex
