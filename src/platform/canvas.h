// The drawing surface the writers paint page items on, with the tools of the
// platform canvas: a pen, a brush, a font and a copy mode, and operations with
// GDI's pixel rules (a line leaves out its end point; a rectangle's right and
// bottom edges are exclusive). Two implementations: RasterCanvas paints into a
// Bitmap with cairo; the metafile canvas of the picture writer records
// vector records instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/barcode.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"

namespace repex {

enum class TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
enum class TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum class TCopyMode : uint8_t { cmSrcCopy, cmSrcAnd, cmSrcPaint, cmSrcInvert };

struct TPen {
    TColor Color = clBlack;
    int Width = 1; // pixels; 0 draws one pixel wide
    TPenStyle Style = TPenStyle::psSolid;
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    bool operator==(const TBrush&) const = default;
};

// Flags of DrawText, with the values of the system call the writers name.
enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font; // Font.PixelsPerInch is the resolution text is drawn at
    TCopyMode CopyMode = TCopyMode::cmSrcCopy;

    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }

    // One line from (x1, y1) towards (x2, y2), end point left out.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Outline with the pen, inside filled with the brush (unless clear).
    virtual void Rectangle(const TRect& r) = 0;
    // Corners are quarter ellipses cornerWidth by cornerHeight pixels.
    virtual void RoundRect(const TRect& r, int cornerWidth, int cornerHeight) = 0;
    virtual void Ellipse(const TRect& r) = 0;
    // Fills with the brush only.
    virtual void FillRect(const TRect& r) = 0;
    // A closed figure through the points, filled with the brush (unless
    // clear) and outlined with the pen (unless psClear), as GDI's Polygon.
    // This base draws the outline alone, with Line.
    virtual void Polygon(const std::vector<TPoint>& points);
    // Lines through the points in turn with the pen, as GDI's Polyline.
    virtual void Polyline(const std::vector<TPoint>& points);
    // Text in Font with its cell's top-left at (x, y); the cell is filled
    // with the brush first unless the brush is clear.
    virtual void TextOut(int x, int y, std::string_view utf8) = 0;
    // The same text squeezed or stretched along its line to `width` pixels
    // (a word laid out at another resolution than its font's whole pixels
    // give). Canvases that cannot scale text draw it as TextOut does.
    virtual void TextOutWidth(int x, int y, std::string_view utf8, double /*width*/) {
        TextOut(x, y, utf8);
    }
    // Draws a bitmap scaled into dest.
    virtual void StretchDraw(const TRect& dest, const Bitmap& bitmap) = 0;
    // Copies src's rectangle into dest with CopyMode.
    virtual void CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) = 0;
    // A bar code filling the box (pixels at dpi). Pixel canvases draw the
    // symbol rendered for the box with whole-pixel modules
    // (RenderBarCodeInBox), never a picture scaled into it; vector canvases
    // override this to draw the bars as rectangles at exact module widths.
    // Throws InputError when zint refuses the data.
    virtual void DrawBarCode(const BarCodeSpec& spec, int dpi, const TRect& box);

    // Width and height (ascent + descent) of a one-line text in Font.
    TSize TextExtent(std::string_view utf8) const;
    int TextWidth(std::string_view utf8) const { return TextExtent(utf8).Width; }
    int TextHeight(std::string_view utf8) const { return TextExtent(utf8).Height; }

    // The system text-drawing call with the flags above: lines split at CR,
    // LF or CR LF; DT_WORDBREAK breaks lines at spaces to fit the rectangle's
    // width; DT_SINGLELINE keeps one line; DT_EXPANDTABS expands tabs to
    // eight average character widths; DT_CENTER / DT_RIGHT align each line;
    // DT_CALCRECT draws nothing and sets rect to the extent the text needs
    // (keeping Left and Top). Returns the height of the text drawn.
    int DrawText(std::string_view utf8, TRect& rect, unsigned flags);

protected:
    // DrawText clips what it draws to its rectangle, as the system call
    // does; canvases that can clip override these. Calls nest.
    virtual void PushClip(const TRect& /*r*/) {}
    virtual void PopClip() {}

private:
    TPoint penPos_;
};

// Paints into a Bitmap. Drawing goes to a 32-bit cairo surface and is written
// back to the bitmap (in its own pixel format) by Flush() and on destruction.
class RasterCanvas : public TCanvas {
public:
    // The bitmap must outlive the canvas. A 32-bit bitmap is painted in
    // place; `opaqueTarget` says its fourth bytes are all 0xFF already (as
    // Bitmap makes and keeps them), so they need not be set first.
    explicit RasterCanvas(Bitmap& target, bool opaqueTarget = false);
    ~RasterCanvas() override;
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;

    void Flush();

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(const TRect& r) override;
    void RoundRect(const TRect& r, int cornerWidth, int cornerHeight) override;
    void Ellipse(const TRect& r) override;
    void FillRect(const TRect& r) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void Polyline(const std::vector<TPoint>& points) override;
    void TextOut(int x, int y, std::string_view utf8) override;
    void TextOutWidth(int x, int y, std::string_view utf8, double width) override;
    void StretchDraw(const TRect& dest, const Bitmap& bitmap) override;
    void CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) override;

protected:
    void PushClip(const TRect& r) override;
    void PopClip() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_; // cairo surface and context, released with it
};

} // namespace repex
