// The raster canvas against the system's pixel rules, and the text-drawing
// call's line breaking, alignment and rectangle calculation.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/font_service.h"

namespace repex {
namespace {

// A white 24-bit bitmap with a canvas on it; Pixel() reads through Flush().
class CanvasTest : public ::testing::Test {
protected:
    // The defaults let TEST_F build the fixture without arguments, while a derived fixture can
    // pass a larger size.
    explicit CanvasTest(int w = 40, int h = 30, TPixelFormat f = TPixelFormat::pf24bit)
        : bitmap(w, h, f) {
        Clear(clWhite);
    }

    // Paints through a temporary canvas, whose destruction at the end of the function writes the
    // pixels back to the bitmap. Tests that clear again make the canvas they check afterwards, so
    // that it starts from the cleared picture.
    void Clear(TColor c) {
        auto canvas = std::make_unique<RasterCanvas>(bitmap);
        canvas->Brush = {c, TBrushStyle::bsSolid};
        canvas->FillRect({0, 0, bitmap.Width(), bitmap.Height()});
    }

    // Drawing reaches the bitmap only when the canvas is flushed, so reading bitmap.Pixel without
    // this call could return old pixels.
    TColor Px(RasterCanvas& canvas, int x, int y) {
        canvas.Flush();
        return bitmap.Pixel(x, y);
    }

    // Bounding box of the pixels that are not `background`.
    TRect InkBox(RasterCanvas& canvas, TColor background = clWhite) {
        canvas.Flush();
        // Starts inside out so that the first ink pixel sets all four sides. With no ink it is
        // returned as it is, for example {40, 30, -1, -1}, and tests compare with that value to
        // show that nothing was drawn.
        TRect box{bitmap.Width(), bitmap.Height(), -1, -1};
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (bitmap.Pixel(x, y) != background) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    // Right and Bottom are exclusive, as in the rectangles passed to the canvas,
                    // so a filled rectangle can be compared directly with its ink box.
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    }

    // Being a member of the fixture, the bitmap outlives the canvases made in the test bodies,
    // which write to it when they are destroyed.
    Bitmap bitmap;
};

TEST_F(CanvasTest, LinesLeaveOutTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        TRect ink; // the pixels set
    } cases[] = {
        {2, 5, 10, 5, {2, 5, 10, 6}},   // horizontal: x 2..9
        {10, 5, 2, 5, {3, 5, 11, 6}},   // right to left: 10..3
        {4, 1, 4, 20, {4, 1, 5, 20}},   // vertical
        {0, 0, 6, 6, {0, 0, 6, 6}},     // diagonal: (0,0)..(5,5)
        {3, 3, 3, 3, {40, 30, -1, -1}}, // a point: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " -> " +
                     std::to_string(c.x2) + "," + std::to_string(c.y2));
        Clear(clWhite);
        RasterCanvas canvas(bitmap);
        canvas.MoveTo(c.x1, c.y1);
        canvas.LineTo(c.x2, c.y2);
        // The pen position moves to the end point although that pixel is not drawn. A following
        // LineTo then starts there and sets it, so joined lines have neither gaps nor pixels drawn
        // twice.
        EXPECT_EQ(canvas.PenPos(), (TPoint{c.x2, c.y2}));
        EXPECT_EQ(InkBox(canvas), c.ink);
        // A line of no length has its start as its end point, which is left out, so there is no
        // start pixel to check.
        if (c.x1 != c.x2 || c.y1 != c.y2) {
            EXPECT_EQ(Px(canvas, c.x1, c.y1), clBlack);
        }
    }
}

TEST_F(CanvasTest, DashedPenFollowsTheCosmeticPattern) {
    RasterCanvas canvas(bitmap);
    canvas.Pen.Style = TPenStyle::psDash;
    canvas.Brush = {clRed, TBrushStyle::bsSolid};
    canvas.Line(0, 2, 40, 2);
    // A dash is 18 pixels followed by a gap of 6, so the pattern starts again at x = 24. With a
    // solid brush the gaps take the brush colour.
    for (int x = 0; x < 18; ++x)
        EXPECT_EQ(Px(canvas, x, 2), clBlack) << x;
    for (int x = 18; x < 24; ++x)
        EXPECT_EQ(Px(canvas, x, 2), clRed) << x; // opaque gaps
    EXPECT_EQ(Px(canvas, 24, 2), clBlack);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Style = TPenStyle::psDot;
    canvas.Line(0, 4, 40, 4);
    // The dotted pattern is 3 pixels on and 3 off: x = 2 ends the first dot, 3 starts the gap and
    // 6 starts the next dot.
    EXPECT_EQ(Px(canvas, 2, 4), clBlack);
    EXPECT_EQ(Px(canvas, 3, 4), clWhite); // transparent gaps
    EXPECT_EQ(Px(canvas, 6, 4), clBlack);
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Line(0, 8, 40, 8);
    EXPECT_EQ(Px(canvas, 5, 8), clWhite);
}

TEST_F(CanvasTest, RectangleOutlineAndFill) {
    RasterCanvas canvas(bitmap);
    canvas.Brush = {clRed, TBrushStyle::bsSolid};
    canvas.Rectangle({2, 2, 10, 8});
    // With a one-pixel pen the outline lies inside the exclusive bounds: columns 2 and 9, rows 2
    // and 7. The fill then covers columns 3 to 8 and rows 3 to 6.
    EXPECT_EQ(InkBox(canvas), (TRect{2, 2, 10, 8}));
    for (int y = 2; y < 8; ++y) {
        EXPECT_EQ(Px(canvas, 2, y), clBlack);
        EXPECT_EQ(Px(canvas, 9, y), clBlack);
    }
    for (int x = 2; x < 10; ++x) {
        EXPECT_EQ(Px(canvas, x, 2), clBlack);
        EXPECT_EQ(Px(canvas, x, 7), clBlack);
    }
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 9; ++x)
            EXPECT_EQ(Px(canvas, x, y), clRed) << x << "," << y;
}

TEST_F(CanvasTest, ClearBrushAndClearPen) {
    RasterCanvas canvas(bitmap);
    canvas.Brush = {clBlue, TBrushStyle::bsSolid};
    // The blue ground tells an untouched inside from one painted white, which could not be seen on
    // the fixture's white bitmap.
    canvas.FillRect({0, 0, 40, 30});
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle({2, 2, 10, 8});
    EXPECT_EQ(Px(canvas, 5, 5), clBlue); // inside untouched
    EXPECT_EQ(Px(canvas, 2, 5), clBlack);

    // No pen: the fill is one pixel short on the right and bottom.
    canvas.Brush = {clRed, TBrushStyle::bsSolid};
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Rectangle({20, 10, 30, 20});
    EXPECT_EQ(Px(canvas, 20, 10), clRed);
    // The last filled pixel is (28, 18), although the rectangle's bounds would allow (29, 19).
    EXPECT_EQ(Px(canvas, 28, 18), clRed);
    EXPECT_EQ(Px(canvas, 29, 15), clBlue);
    EXPECT_EQ(Px(canvas, 25, 19), clBlue);
}

TEST_F(CanvasTest, WidePenIsCentredOnTheOutline) {
    RasterCanvas canvas(bitmap);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Width = 3;
    canvas.Rectangle({5, 5, 20, 15});
    // The outline runs along columns 5 and 19 and rows 5 and 14. A width of 3 adds one pixel on
    // either side, so the ink reaches from 4 to 20 across and from 4 to 15 down, outside the
    // rectangle given.
    EXPECT_EQ(InkBox(canvas), (TRect{4, 4, 21, 16}));
    EXPECT_EQ(Px(canvas, 6, 10), clBlack);
    EXPECT_EQ(Px(canvas, 7, 10), clWhite);
    // This style moves the whole stroke inside the bounds: the left side covers columns 25 to 27,
    // where a centred pen would cover 24 to 26.
    canvas.Pen.Style = TPenStyle::psInsideFrame;
    canvas.Pen.Color = clRed;
    canvas.Rectangle({25, 5, 35, 15});
    EXPECT_EQ(Px(canvas, 25, 10), clRed);
    EXPECT_EQ(Px(canvas, 27, 10), clRed);
    EXPECT_EQ(Px(canvas, 28, 10), clWhite);
    EXPECT_EQ(Px(canvas, 24, 10), clWhite);
}

TEST_F(CanvasTest, WideLineIsCentredAndSolid) {
    RasterCanvas canvas(bitmap);
    canvas.Pen.Width = 3;
    canvas.Pen.Style = TPenStyle::psDash; // wide pens draw solid
    canvas.Line(5, 10, 30, 10);
    // Dashes would leave a gap at x = 23 to 28, 18 pixels after the start, so the loop runs past
    // that stretch. It begins one pixel after the start, which leaves the shape of the line's end
    // out of the test.
    for (int x = 6; x < 30; ++x) {
        EXPECT_EQ(Px(canvas, x, 9), clBlack) << x;
        EXPECT_EQ(Px(canvas, x, 11), clBlack) << x;
        EXPECT_EQ(Px(canvas, x, 8), clWhite) << x;
        EXPECT_EQ(Px(canvas, x, 12), clWhite) << x;
    }
}

TEST_F(CanvasTest, ResizedBitmapIsWrittenWhereItFits) {
    auto canvas = std::make_unique<RasterCanvas>(bitmap);
    canvas->Brush = {clRed, TBrushStyle::bsSolid};
    canvas->FillRect({0, 0, 40, 30});
    // The canvas was filled at 40 by 30 and now has to write into 10 by 10, so the flush must go
    // by the bitmap's present size and not the one the canvas started with.
    bitmap.SetSize(10, 10);
    canvas.reset(); // flushes into the smaller bitmap without overrunning it
    EXPECT_EQ(bitmap.Pixel(9, 9), clRed);
}

TEST_F(CanvasTest, EllipseStaysInsideItsBox) {
    RasterCanvas canvas(bitmap);
    canvas.Brush = {clRed, TBrushStyle::bsSolid};
    // An odd size gives the ellipse a centre pixel, (5, 5), and its outermost points fall on the
    // middle of each side: columns 0 and 10, row 0.
    canvas.Ellipse({0, 0, 11, 11});
    EXPECT_EQ(InkBox(canvas), (TRect{0, 0, 11, 11}));
    EXPECT_EQ(Px(canvas, 0, 5), clBlack);
    EXPECT_EQ(Px(canvas, 10, 5), clBlack);
    EXPECT_EQ(Px(canvas, 5, 0), clBlack);
    EXPECT_EQ(Px(canvas, 5, 5), clRed);
    EXPECT_EQ(Px(canvas, 0, 0), clWhite);
    canvas.RoundRect({15, 2, 35, 20}, 8, 8);
    // The corner ellipses are 8 wide, so each takes 4 pixels of the top edge and the straight part
    // runs from about 19 to 31.
    EXPECT_EQ(Px(canvas, 25, 2), clBlack); // straight edge
    EXPECT_EQ(Px(canvas, 15, 2), clWhite); // cut corner
    EXPECT_EQ(Px(canvas, 25, 10), clRed);
}

TEST_F(CanvasTest, HatchBrushPaintsOnlyItsLines) {
    RasterCanvas canvas(bitmap);
    canvas.Brush = {clBlue, TBrushStyle::bsHorizontal};
    canvas.FillRect({0, 0, 16, 16});
    // The hatch lines are eight rows apart, at 7 and 15 for a fill starting at the origin; the row
    // just above a line stays white.
    EXPECT_EQ(Px(canvas, 3, 7), clBlue);
    EXPECT_EQ(Px(canvas, 3, 15), clBlue);
    EXPECT_EQ(Px(canvas, 3, 6), clWhite);
    EXPECT_EQ(Px(canvas, 20, 7), clWhite);
}

class TextCanvasTest : public CanvasTest {
protected:
    TextCanvasTest() : CanvasTest(200, 80) {}
    // The text tests build on this font's measurements: line heights of 15, 30 and 45 and a
    // baseline 12 below the top of the cell. Changing the size means working those numbers out
    // again.
    static TFont Arial() {
        TFont f;
        f.Name = "Arial";
        f.Size = 10; // 13-pixel em: cell 15 high, ascent 12
        return f;
    }
};

TEST_F(TextCanvasTest, TextOutDrawsBlackOnWhiteInItsCell) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(10, 20, "HHH");
    TRect ink = InkBox(canvas);
    int width = canvas.TextWidth("HHH");
    EXPECT_EQ(width, 27); // 'H' is 1479/2048 em: 9.39 pixels, 9 each
    // Cap height of 13 pixels: the H sits on the baseline at 20 + 12.
    EXPECT_GE(ink.Left, 10);
    EXPECT_LE(ink.Right, 10 + width);
    // Letters may rise at most 10 rows above the baseline at 32. Their bottom is checked exactly
    // because an H stands on the baseline and has nothing below it.
    EXPECT_GE(ink.Top, 20 + 12 - 10);
    EXPECT_EQ(ink.Bottom, 20 + 12);
    // The stems are dark grey or black across the cap height.
    canvas.Flush();
    int dark = 0;
    // Row 28 crosses the letters between their top and the baseline. Three letters with two stems
    // each give at least six dark pixels; the threshold of 0x60 in the red byte allows for
    // smoothed edges.
    for (int x = ink.Left; x < ink.Right; ++x)
        dark += (bitmap.Pixel(x, 28) & 0xFF) < 0x60;
    EXPECT_GE(dark, 6);
}

TEST_F(TextCanvasTest, OpaqueBrushFillsTheTextCellAndUnderline) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    canvas.Font.Style = fsUnderline;
    canvas.Brush = {clYellow, TBrushStyle::bsSolid};
    canvas.TextOut(10, 10, "ab");
    int w = canvas.TextWidth("ab");
    // The opaque background covers the full cell, the text's width by 15 rows, and not just the
    // area of the glyphs, so the ink box equals the cell.
    EXPECT_EQ(InkBox(canvas), (TRect{10, 10, 10 + w, 25}));
    EXPECT_EQ(Px(canvas, 10, 10), clYellow);
    for (int x = 10; x < 10 + w; ++x)
        EXPECT_EQ(Px(canvas, x, 10 + 12 + 1), clBlack) << x;
}

TEST_F(TextCanvasTest, CalcRectMeasuresLinesAndWidth) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    int lh = FontService::Instance().Metrics(canvas.Font).Height;
    ASSERT_EQ(lh, 15);
    struct Case {
        const char* text;
        unsigned flags;
        int width; // of the rectangle given
        const char* widest;
        // A break at the very end opens no further line, an empty line in the middle counts, and
        // empty text still measures one line. With DT_SINGLELINE the break characters add no
        // width, so the two words measure as "onetwo".
        int lines;
    } cases[] = {
        {"Hello", DT_SINGLELINE, 500, "Hello", 1},
        {"one\r\ntwo lines\nthree", 0, 500, "two lines", 3},
        {"one\r\ntwo", DT_SINGLELINE, 500, "onetwo", 1},
        {"trailing\r\n", 0, 500, "trailing", 1},
        {"a\r\n\r\nb", 0, 500, "a", 3},
        {"aaa bbb ccc", DT_WORDBREAK, 0, "a", 9}, // no room: a character a line
        {"", 0, 100, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRect r{10, 20, 10 + c.width, 25};
        int h = canvas.DrawText(c.text, r, c.flags | DT_CALCRECT | DT_NOPREFIX);
        EXPECT_EQ(h, c.lines * lh);
        // Left and Top stay as given while Right and Bottom are replaced, even when the rectangle
        // grows. Three lines from Top 20 give a Bottom of 20 + 45 = 65.
        EXPECT_EQ(r, (TRect{10, 20, 10 + canvas.TextWidth(c.widest), 20 + c.lines * lh}));
    }
    EXPECT_EQ(InkBox(canvas), (TRect{200, 80, -1, -1})); // nothing drawn
}

TEST_F(TextCanvasTest, WordBreakFitsWordsAndBreaksLongOnes) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    // Widths are measured with the same font and not written as numbers, so the rectangle holds
    // the first two words exactly. Text that just fits must not be broken.
    int fit = canvas.TextWidth("aaa bbb");
    TRect r{0, 0, fit, 0};
    EXPECT_EQ(canvas.DrawText("aaa bbb ccc", r, DT_WORDBREAK | DT_CALCRECT), 30);
    EXPECT_EQ(r.Right, fit);
    // Spaces at the break are dropped; the next line starts at its word.
    r = {0, 0, fit, 0};
    EXPECT_EQ(canvas.DrawText("aaa bbb     ccc", r, DT_WORDBREAK | DT_CALCRECT), 30);
    EXPECT_EQ(r.Right, fit);
    // A word wider than the rectangle is broken where it must be.
    int three = canvas.TextWidth("abc");
    r = {0, 0, three, 0};
    // A height of 45 means that the eight letters took three lines. Right equals the given width
    // because the widest line, "abc", fills it.
    EXPECT_EQ(canvas.DrawText("abcdefgh", r, DT_WORDBREAK | DT_CALCRECT), 45);
    EXPECT_EQ(r.Right, three);
    // Without word breaking a long line stays one line.
    r = {0, 0, three, 0};
    EXPECT_EQ(canvas.DrawText("aaa bbb ccc", r, DT_CALCRECT), 15);
    EXPECT_EQ(r.Right, canvas.TextWidth("aaa bbb ccc"));
}

TEST_F(TextCanvasTest, TabsExpandToEightAverageWidths) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    int ave = FontService::Instance().Metrics(canvas.Font).AveCharWidth;
    TRect r{0, 0, 500, 0};
    canvas.DrawText("a\tb", r, DT_EXPANDTABS | DT_CALCRECT);
    // The tab moves to the next stop, counted from the start of the line, and does not add a fixed
    // width. The width of "a" therefore drops out, and after a second tab the text goes on at 16
    // average widths.
    EXPECT_EQ(r.Right, 8 * ave + canvas.TextWidth("b"));
    r = {0, 0, 500, 0};
    canvas.DrawText("a\tb\tc", r, DT_EXPANDTABS | DT_CALCRECT);
    EXPECT_EQ(r.Right, 16 * ave + canvas.TextWidth("c"));
}

TEST_F(TextCanvasTest, PrefixesAreRemovedUnlessNoPrefix) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    TRect r{0, 0, 500, 0};
    canvas.DrawText("&Save && exit", r, DT_CALCRECT);
    // A single & is removed and marks the next character, while && stands for one & in the text.
    // The measured width must be that of the text as shown.
    EXPECT_EQ(r.Right, canvas.TextWidth("Save & exit"));
    r = {0, 0, 500, 0};
    canvas.DrawText("&Save", r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.Right, canvas.TextWidth("&Save"));
}

TEST_F(TextCanvasTest, PrefixMarkUnderlinesItsCharacter) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    canvas.Brush.Style = TBrushStyle::bsClear;
    int h = canvas.TextWidth("H");
    TRect r{10, 10, 190, 70};
    canvas.DrawText("a&Hb", r, 0);
    int x = 10 + canvas.TextWidth("a");
    int underline = 10 + 12 + 1; // one pixel below the baseline
    for (int i = x; i < x + h; ++i)
        EXPECT_EQ(Px(canvas, i, underline), clBlack) << i;
    // The pixels on either side of the H show that the mark is exactly as wide as its character.
    // The clear brush keeps the cell background from colouring them.
    EXPECT_EQ(Px(canvas, x - 1, underline), clWhite);
    EXPECT_EQ(Px(canvas, x + h, underline), clWhite);
    TRect plain{10, 40, 190, 70};
    canvas.DrawText("a&Hb", plain, DT_NOPREFIX);
    // With DT_NOPREFIX the & is drawn as text and nothing is underlined. This text starts at 40,
    // well below the first one, whose cell ends at 25.
    EXPECT_EQ(Px(canvas, x, 40 + 12 + 1), clWhite);
}

TEST_F(TextCanvasTest, AlignmentPlacesEachLine) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    canvas.Brush.Style = TBrushStyle::bsClear;
    int w = canvas.TextWidth("HH");
    TRect right{0, 0, 100, 20};
    EXPECT_EQ(canvas.DrawText("HH", right, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX), 15);
    TRect ink = InkBox(canvas);
    EXPECT_GE(ink.Left, 100 - w);
    EXPECT_LE(ink.Right, 100);
    // The last letter has a little empty space on its right, so its ink may end up to two pixels
    // short of the edge at 100.
    EXPECT_GT(ink.Right, 100 - 3);

    Clear(clWhite);
    RasterCanvas second(bitmap);
    second.Font = Arial();
    second.Brush.Style = TBrushStyle::bsClear;
    TRect centre{0, 0, 100, 20};
    second.DrawText("HH", centre, DT_CENTER | DT_SINGLELINE);
    ink = InkBox(second);
    // Two letters of 9 pixels make w = 18, so the centred cell runs from 41 to 59. The middle of
    // the ink is allowed to be 2 pixels off because the space beside the letters need not be even.
    EXPECT_GE(ink.Left, (100 - w) / 2);
    EXPECT_LE(ink.Right, (100 - w) / 2 + w);
    EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 50, 2);

    // Calculating keeps Left for centred and right-aligned text.
    TRect calc{30, 5, 130, 20};
    second.DrawText("HH", calc, DT_RIGHT | DT_CALCRECT);
    // Only the size is calculated: Right becomes 30 + 18 = 48 and not a position against the old
    // right edge at 130. A caller that wants the text placed there has to move the rectangle
    // itself.
    EXPECT_EQ(calc, (TRect{30, 5, 30 + w, 20}));
}

TEST_F(TextCanvasTest, DrawTextClipsToItsRectangle) {
    RasterCanvas canvas(bitmap);
    canvas.Font = Arial();
    canvas.Brush = {clYellow, TBrushStyle::bsSolid};
    TRect r{10, 10, 40, 20};
    canvas.DrawText("A rather long line\r\nand a second", r, DT_NOPREFIX);
    // The first line alone would fill rows 10 to 24 and run past column 40. The opaque background
    // is cut along with the letters, so the ink box matches the rectangle exactly.
    EXPECT_EQ(InkBox(canvas), (TRect{10, 10, 40, 20}));
    // Outside DrawText nothing clips.
    canvas.TextOut(100, 40, "x");
    // This also shows that the clipping set up by DrawText is gone once it returns.
    EXPECT_GT(InkBox(canvas).Right, 100);
}

TEST_F(CanvasTest, StretchAndCopyWithCopyModes) {
    Bitmap src(2, 2);
    src.SetPixel(0, 0, clRed);
    src.SetPixel(1, 0, clLime);
    src.SetPixel(0, 1, clBlue);
    src.SetPixel(1, 1, clWhite);
    RasterCanvas canvas(bitmap);
    canvas.StretchDraw({10, 10, 14, 14}, src); // each source pixel 2 x 2
    EXPECT_EQ(Px(canvas, 10, 10), clRed);
    EXPECT_EQ(Px(canvas, 11, 11), clRed);
    EXPECT_EQ(Px(canvas, 12, 10), clLime);
    EXPECT_EQ(Px(canvas, 10, 12), clBlue);
    EXPECT_EQ(Px(canvas, 13, 13), clWhite);
    // Right and Bottom of the target are exclusive, so (14, 14) is the first pixel outside it.
    EXPECT_EQ(Px(canvas, 14, 14), clWhite);
    EXPECT_EQ(Px(canvas, 9, 10), clWhite);

    canvas.Brush = {RGB(0x80, 0x80, 0x80), TBrushStyle::bsSolid};
    canvas.FillRect({20, 0, 22, 2});
    canvas.CopyMode = TCopyMode::cmSrcAnd;
    canvas.CopyRect({20, 0, 22, 2}, src, {0, 0, 2, 2});
    // The modes combine each channel bit by bit: 0x80 and 0xFF give 0x80, 0x80 and 0 give 0. Red
    // thus keeps only the grey's red part, while white leaves the grey as it was.
    EXPECT_EQ(Px(canvas, 20, 0), RGB(0x80, 0, 0));
    EXPECT_EQ(Px(canvas, 21, 1), RGB(0x80, 0x80, 0x80));
    canvas.CopyMode = TCopyMode::cmSrcPaint;
    canvas.CopyRect({20, 0, 21, 1}, src, {1, 0, 2, 1});
    // Continues from the pixel left by the previous copy: (0x80, 0, 0) combined by OR with lime
    // gives (0x80, 0xFF, 0).
    EXPECT_EQ(Px(canvas, 20, 0), RGB(0x80, 0xFF, 0));
    // A source rectangle partly outside the bitmap copies what exists.
    canvas.CopyMode = TCopyMode::cmSrcCopy;
    // Only source pixel (1, 1) exists, and it belongs at (30, 0). The rest of the 4 by 4 source
    // area lies outside the bitmap and must not be read.
    canvas.CopyRect({30, 0, 34, 4}, src, {1, 1, 5, 5});
    EXPECT_EQ(Px(canvas, 30, 0), clWhite);
}

TEST(RasterCanvasFormats, IndexedBitmapsTakeTheNearestEntry) {
    for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                           TPixelFormat::pf32bit}) {
        SCOPED_TRACE(int(f));
        Bitmap b(16, 8, f);
        {
            // The inner scope ends the canvas's life before the bitmap is read, so this covers
            // writing back on destruction, without a call to Flush.
            RasterCanvas canvas(b);
            canvas.Brush = {clWhite, TBrushStyle::bsSolid};
            canvas.FillRect({0, 0, 16, 8});
            canvas.Line(0, 3, 16, 3);
        } // written back on destruction
        EXPECT_EQ(b.Pixel(5, 3), clBlack);
        EXPECT_EQ(b.Pixel(5, 2), clWhite);
    }
}

} // namespace
} // namespace repex

namespace repex {
namespace {

TEST(RasterCanvas, FollowsABitmapResizedUnderIt) {
    Bitmap b(10, 10, TPixelFormat::pf24bit);
    RasterCanvas canvas(b);
    canvas.Brush.Color = clRed;
    canvas.FillRect({0, 0, 5, 5});
    // The canvas now has to take on the new size without losing the red square, which has been
    // drawn but not explicitly flushed.
    b.SetSize(20, 20); // a writer sizing its picture after making the canvas
    canvas.Brush.Color = clBlack;
    // This area lies wholly outside the original 10 by 10, so it appears only if the canvas has
    // noticed the larger bitmap.
    canvas.FillRect({10, 10, 20, 20});
    canvas.Flush();
    EXPECT_EQ(ResolveColor(b.Pixel(2, 2)), clRed); // drawn before the resize, kept
    EXPECT_EQ(ResolveColor(b.Pixel(15, 15)), clBlack);
    EXPECT_EQ(ResolveColor(b.Pixel(19, 19)), clBlack);
    // Within the old size but never painted, so it must keep the white of the new bitmap.
    EXPECT_EQ(ResolveColor(b.Pixel(8, 8)), clWhite);
}

} // namespace
} // namespace repex
