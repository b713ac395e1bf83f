/*
 * Draws single report items onto small in-memory bitmaps and checks which pixels turned black.
 * Each test clears a bitmap, draws through a RasterCanvas that goes out of scope, then turns one
 * pixel column into a string of '#' and '.' so that a whole column can be compared at once.
 */
#include "export/framework/item_drawing.h"

#include <gtest/gtest.h>

#include "export/framework/conversions.h"

namespace repex {
namespace {

// Which rows of column x are black.
std::string Column(const Bitmap& b, int x) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) s += ResolveColor(b.Pixel(x, y)) == clBlack ? '#' : '.';
    return s;
}

TEST(DrawLineItem, DoubleLinesAreTwoBandsWithAGap) {
    struct Case {
        // For a double line the gap is as wide as a band. At the top with width 2 the bands are
        // rows 0-1 and 4-5; at the bottom with width 1 they are rows 9 and 7.
        TppLinePosition position;
        TppLineStyle style;
        int penWidth;
        const char* column; // rows 0..9 at x = 3
    } cases[] = {
        {TppLinePosition::lpTop, TppLineStyle::lsSingle, 1, "#........."},
        {TppLinePosition::lpTop, TppLineStyle::lsDouble, 2, "##..##...."},
        {TppLinePosition::lpBottom, TppLineStyle::lsDouble, 1, ".......#.#"},
        {TppLinePosition::lpBottom, TppLineStyle::lsSingle, 3, ".......###"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Bitmap b(10, 10, TPixelFormat::pf24bit);
        ClearBitmap(b);
        {
            RasterCanvas canvas(b);
            TppDrawLine line;
            line.Pen.Width = c.penWidth;
            line.LinePosition = c.position;
            line.LineStyle = c.style;
            DrawLineItem(canvas, line, {0, 0, 10, 10});
        }
        EXPECT_EQ(Column(b, 3), c.column);
    }
}

TEST(DrawShapeItem, SquaresAreCentredInTheirBox) {
    Bitmap b(20, 10, TPixelFormat::pf24bit);
    ClearBitmap(b);
    {
        RasterCanvas canvas(b);
        TppDrawShape shape;
        shape.ShapeType = TShapeType::stSquare;
        shape.Brush.Color = clBlack;
        // The side is the shorter edge of the box, 10, so (20 - 10) / 2 = 5 columns stay empty on
        // each side.
        DrawShapeItem(canvas, shape, {0, 0, 20, 10});
    }
    // The 10-pixel square spans x 5..14.
    EXPECT_EQ(Column(b, 4), "..........");
    EXPECT_EQ(Column(b, 5), "##########");
    EXPECT_EQ(Column(b, 14), "##########");
    EXPECT_EQ(Column(b, 15), "..........");
}

TEST(DrawImageItem, StretchKeepingTheAspectRatioCentres) {
    Bitmap red(10, 5, TPixelFormat::pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) red.SetPixel(x, y, clBlack);
    TppDrawImage image;
    image.Picture = TPicture::FromBitmap(red);
    image.Stretch = true;
    image.MaintainAspectRatio = true;
    image.Center = true;
    TReportItem item;
    // The item only points at the command, so image has to outlive it.
    item.DrawCommand = &image;

    Bitmap page(20, 20, TPixelFormat::pf24bit);
    ClearBitmap(page);
    {
        RasterCanvas canvas(page);
        DrawImageItem(page, canvas, 96, TPixelFormat::pf24bit, false, false, false, {0, 0, 20, 20}, item);
    }
    // Scaled by 2 to 20 x 10, centred vertically: rows 5..14.
    EXPECT_EQ(Column(page, 10), ".....##########.....");
}

} // namespace
} // namespace repex
