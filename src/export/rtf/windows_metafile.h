// Windows metafiles (WMF, the 16-bit format RTF's "\wmetafile8" pictures
// hold), written record by record: a bitmap shown at its size, and bar codes
// as filled rectangles and text. The bytes are a metafile without the
// placeable header, as RTF embeds them; PlaceableHeader makes a stand-alone
// .wmf file of them for viewers that need one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/draw_chart.h"
#include "platform/barcode.h"
#include "platform/bitmap.h"

namespace repex {

class WindowsMetafile {
public:
    // The logical coordinate space: window origin (0, 0) and this extent.
    WindowsMetafile(int width, int height);

    // The bitmap stretched over the rectangle, as a device-independent
    // bitmap of 24 bits per pixel (META_STRETCHDIB, source copy).
    void StretchBitmap(const Bitmap& bitmap, int left, int top, int width, int height);
    // Filled rectangles without outline, all in one colour; right and bottom
    // are exclusive.
    struct Box {
        int Left, Top, Right, Bottom;
    };
    void FillRects(const std::vector<Box>& boxes, TColor color);
    // A rectangle, a rectangle with corners rounded to ellipses of
    // cornerWidth x cornerHeight, or an ellipse in the box; filled when
    // `fill` is set, outlined with a solid pen of penWidth units when
    // `outline` is set, the pen drawn inside the box.
    enum class Figure { Rectangle, RoundRectangle, Ellipse };
    struct Paint {
        bool Filled = true;
        TColor Fill = clWhite;
        bool Outlined = false;
        TColor Outline = clBlack;
        int PenWidth = 1;
    };
    void DrawFigure(Figure figure, const Box& box, int cornerWidth, int cornerHeight,
                    const Paint& paint);
    // A polygon filled and outlined as `paint` says, and lines through
    // points with a solid pen of penWidth units.
    struct Point {
        int X, Y;
    };
    void Polygon(const std::vector<Point>& points, const Paint& paint);
    void Polyline(const std::vector<Point>& points, TColor color, int penWidth);
    // Text from (x, y) with the given alignment (TA_* flags), font height in
    // logical units (the em, written negative) and escapement in tenths of a
    // degree anticlockwise; the text is in the 8-bit code page of `charset`.
    void Text(int x, int y, uint16_t align, std::string_view bytes, const TFont& font, int height,
              int escapement, int charset);

    // The finished metafile: header, records, end record.
    std::string Bytes() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void Record(uint16_t function, const std::string& params);
    uint16_t AddObject(uint16_t function, const std::string& params); // returns its index
    void DeleteObject(uint16_t index);
    // A solid pen (or a null one, width and colour then unused) and a solid
    // brush (or a null one), added as objects.
    uint16_t AddPen(bool visible, int width, TColor color);
    uint16_t AddBrush(bool filled, TColor color);

    int width_, height_;
    std::string records_;
    uint32_t maxRecord_ = 0; // in 16-bit words
    uint16_t objects_ = 0;   // object table slots in use at most
    uint16_t live_ = 0;      // slots in use now
};

// Alignment flags of Text.
constexpr uint16_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BASELINE = 24;

// The 22-byte placeable header ("Aldus" header) for a metafile of the given
// extent at `unitsPerInch` logical units per inch.
std::string PlaceableHeader(int width, int height, int unitsPerInch);

// A bar code in a box of width x height micrometres as a metafile of
// rectangles and text (the human-readable text in the bar code's font), in
// logical units fine enough to hold module edges to a few micrometres
// (one unit a micrometre for boxes up to 30 mm, coarser above).
WindowsMetafile BarCodeMetafile(const BarCodeSpec& spec, int width, int height);

// A chart in a box of width x height micrometres as polygons, lines and
// text, in the same units as a bar code's.
WindowsMetafile ChartMetafile(const ChartDrawing& chart, int width, int height);

} // namespace repex
