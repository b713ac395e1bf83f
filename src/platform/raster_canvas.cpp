// A canvas painting into a Bitmap through a 32-bit cairo image surface.
// Shapes are drawn without antialiasing so that the system's pixel rules
// hold exactly: one-pixel lines are stepped pixel by pixel (end point left
// out, cosmetic dash patterns), rectangle outlines are pen-wide bands, and
// ellipses and rounded corners are cairo paths through pixel centres.
// Text is cairo glyphs from the font service's FreeType faces, antialiased
// in grey, at the advances the service measures.
//
// Background rules follow the platform canvas: a solid brush makes the
// background opaque in its colour (text cells, gaps of dashed lines); any
// other brush style leaves the background alone. Hatch brushes are 8 by 8
// patterns aligned to the bitmap's top-left corner.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/cairo_paths.h"
#include "platform/cairo_text_lock.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/font_service.h"
#include "platform/settings.h"

namespace repex {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

uint32_t Argb(TColor c) {
    c = ResolveColor(c);
    return 0xFF000000u | (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}

TColor ColorOfArgb(uint32_t p) {
    return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}

// Cosmetic pen patterns of the system, in pixels on / off.
const std::vector<int>& DashPattern(TPenStyle style) {
    static const std::vector<int> kNone;
    static const std::vector<int> kDash = {18, 6};
    static const std::vector<int> kDot = {3, 3};
    static const std::vector<int> kDashDot = {9, 6, 3, 6};
    static const std::vector<int> kDashDotDot = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case TPenStyle::psDash:
        return kDash;
    case TPenStyle::psDot:
        return kDot;
    case TPenStyle::psDashDot:
        return kDashDot;
    case TPenStyle::psDashDotDot:
        return kDashDotDot;
    default:
        return kNone;
    }
}

// Whether pixel (x, y) of an 8 by 8 hatch cell is set.
bool HatchBit(TBrushStyle style, int x, int y) {
    bool h = y % 8 == 7, v = x % 8 == 7, f = (x - y) % 8 == 0, b = (x + y) % 8 == 7;
    switch (style) {
    case TBrushStyle::bsHorizontal:
        return h;
    case TBrushStyle::bsVertical:
        return v;
    case TBrushStyle::bsFDiagonal:
        return f;
    case TBrushStyle::bsBDiagonal:
        return b;
    case TBrushStyle::bsCross:
        return h || v;
    case TBrushStyle::bsDiagCross:
        return f || b;
    default:
        return true;
    }
}

} // namespace

struct RasterCanvas::Impl {
    Bitmap& target;
    SurfacePtr surface;
    ContextPtr cr;
    int width = 0, height = 0, bits = 0;
    std::vector<TRect> clips; // the active clip is the last
    TRect dirty{0, 0, 0, 0};
    // A 32-bit bitmap is painted where it is: its rows are the surface's,
    // bottom-up (a negative stride), so nothing is copied either way.
    bool inPlace = false;
    // The 32-bit target's fourth bytes are 0xFF already (see RasterCanvas).
    bool opaque = false;
    std::array<PatternPtr, 8> hatches;

    Impl(Bitmap& bitmap, bool opaqueTarget) : target(bitmap), opaque(opaqueTarget) { Open(); }

    // Mirrors the bitmap as it is now.
    void Open() {
        width = std::max(0, target.Width());
        height = std::max(0, target.Height());
        bits = target.BitsPerPixel();
        inPlace = bits == 32 && width > 0 && height > 0;
        if (inPlace)
            surface.reset(cairo_image_surface_create_for_data(
                target.ScanLine(0), CAIRO_FORMAT_ARGB32, width, height, -target.RowBytes()));
        else
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            throw Error("Cannot create a drawing surface of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
        cr.reset(cairo_create(surface.get()));
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
        clips.assign(1, {0, 0, width, height});
        dirty = {0, 0, 0, 0};
        ReadBitmap();
    }

    // A bitmap resized or converted under the canvas (a writer sizing its
    // picture after making the canvas): store what was drawn so far, then
    // mirror the bitmap afresh, so drawing always reaches the whole bitmap.
    void Follow() {
        if (target.Width() == width && target.Height() == height && target.BitsPerPixel() == bits)
            return;
        if (inPlace) {
            // The rows painted are the bitmap's own, kept by its resizing;
            // the surface still points at the rows it had before.
            cr.reset();
            surface.reset();
        } else {
            WriteBitmap();
        }
        Open();
    }

    uint32_t* Row(int y) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get()) +
                                           std::ptrdiff_t(y) *
                                               cairo_image_surface_get_stride(surface.get()));
    }

    void ReadBitmap() {
        cairo_surface_flush(surface.get());
        const int targetBits = target.BitsPerPixel();
        if (inPlace) {
            // The fourth byte is opacity to the surface.
            if (opaque) return;
            for (int y = 0; y < height; ++y) {
                uint32_t* row = Row(y);
                for (int x = 0; x < width; ++x)
                    row[x] |= 0xFF000000u;
            }
            cairo_surface_mark_dirty(surface.get());
            return;
        }
        std::vector<TColor> colours;
        for (int y = 0; y < height; ++y) {
            uint32_t* out = Row(y);
            const uint8_t* in = target.ScanLine(y);
            if (targetBits == 32) {
                // The same byte order as the surface's; the fourth byte is
                // opacity here.
                std::memcpy(out, in, size_t(width) * 4);
                for (int x = 0; x < width; ++x)
                    out[x] |= 0xFF000000u;
                continue;
            }
            if (targetBits == 24) {
                for (int x = 0; x < width; ++x, in += 3)
                    out[x] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
                continue;
            }
            colours.resize(size_t(width));
            target.RowColours(y, colours.data());
            for (int x = 0; x < width; ++x)
                out[x] = Argb(colours[size_t(x)]);
        }
        cairo_surface_mark_dirty(surface.get());
    }

    void WriteBitmap() {
        // The bitmap may have been resized since; write what still fits.
        dirty = Intersect(dirty, {0, 0, target.Width(), target.Height()});
        if (dirty.Width() <= 0 || dirty.Height() <= 0) return;
        cairo_surface_flush(surface.get());
        // Painted in place, nothing to store: every drawing operation paints
        // opaque colour over an opaque surface (cairo's OVER with opaque
        // sources, pixels set with 0xFF), so the fourth byte stays 0xFF, as
        // the bitmap keeps it.
        if (inPlace) {
            dirty = {0, 0, 0, 0};
            return;
        }
        const int targetBits = target.BitsPerPixel();
        for (int y = dirty.Top; y < dirty.Bottom; ++y) {
            const uint32_t* in = Row(y);
            uint8_t* out = target.ScanLine(y);
            if (targetBits == 32) {
                const size_t n = size_t(dirty.Width());
                uint8_t* q = out + size_t(dirty.Left) * 4;
                std::memcpy(q, in + dirty.Left, n * 4);
                for (size_t i = 0; i < n; ++i)
                    q[4 * i + 3] = 0xFF;
                continue;
            }
            if (targetBits == 24) {
                uint8_t* q = out + size_t(dirty.Left) * 3;
                for (int x = dirty.Left; x < dirty.Right; ++x, q += 3) {
                    const uint32_t p = in[x];
                    q[0] = uint8_t(p);
                    q[1] = uint8_t(p >> 8);
                    q[2] = uint8_t(p >> 16);
                }
                continue;
            }
            for (int x = dirty.Left; x < dirty.Right; ++x)
                target.SetPixel(x, y, ColorOfArgb(in[x]));
        }
        dirty = {0, 0, 0, 0};
    }

    const TRect& Clip() const { return clips.back(); }

    void Touch(const TRect& r) {
        TRect c = Intersect(Normalized(r), Clip());
        if (c.Width() <= 0 || c.Height() <= 0) return;
        if (dirty.Width() <= 0 || dirty.Height() <= 0) {
            dirty = c;
            return;
        }
        dirty = {std::min(dirty.Left, c.Left), std::min(dirty.Top, c.Top),
                 std::max(dirty.Right, c.Right), std::max(dirty.Bottom, c.Bottom)};
    }

    // Pixel access for the stepped lines; callers flush and mark dirty.
    void Plot(int x, int y, uint32_t argb) {
        const TRect& c = Clip();
        if (x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom) return;
        Row(y)[x] = argb;
    }

    // Sets the cairo clip to the active clip rectangle.
    void ApplyClip() {
        cairo_reset_clip(cr.get());
        const TRect& c = Clip();
        cairo_rectangle(cr.get(), c.Left, c.Top, c.Width(), c.Height());
        cairo_clip(cr.get());
    }

    cairo_pattern_t* Hatch(TBrushStyle style) {
        PatternPtr& p = hatches[size_t(style)];
        if (!p) {
            SurfacePtr cell(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8));
            cairo_surface_flush(cell.get());
            unsigned char* data = cairo_image_surface_get_data(cell.get());
            int stride = cairo_image_surface_get_stride(cell.get());
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    data[y * stride + x] = HatchBit(style, x, y) ? 255 : 0;
            cairo_surface_mark_dirty(cell.get());
            p.reset(cairo_pattern_create_for_surface(cell.get()));
            cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(p.get(), CAIRO_FILTER_NEAREST);
        }
        return p.get();
    }

    // Fills the current path with the brush, and clears the path.
    void FillWithBrush(const TBrush& brush) {
        cairo_t* c = cr.get();
        if (brush.Style == TBrushStyle::bsClear) {
            cairo_new_path(c);
            return;
        }
        SetCairoColor(c, brush.Color);
        if (brush.Style == TBrushStyle::bsSolid) {
            cairo_fill(c);
            return;
        }
        cairo_save(c);
        cairo_clip(c);
        cairo_mask(c, Hatch(brush.Style));
        cairo_restore(c);
    }

    // Strokes the current path with the pen (width 1 and up), clearing it.
    void StrokeWithPen(const TPen& pen, const TBrush& brush) {
        cairo_t* c = cr.get();
        int w = std::max(1, pen.Width);
        cairo_set_line_width(c, w);
        const std::vector<int>& dashes = DashPattern(pen.Style);
        if (!dashes.empty() && w == 1) {
            if (brush.Style == TBrushStyle::bsSolid) {
                // The gaps show the opaque background.
                SetCairoColor(c, brush.Color);
                cairo_stroke_preserve(c);
            }
            std::vector<double> d(dashes.begin(), dashes.end());
            cairo_set_dash(c, d.data(), int(d.size()), 0);
        }
        SetCairoColor(c, pen.Color);
        cairo_stroke(c);
        cairo_set_dash(c, nullptr, 0, 0);
    }

    // A one-pixel line stepped from (x1, y1) towards (x2, y2), the end
    // point left out; `phase` carries the dash pattern across segments.
    void CosmeticLine(int x1, int y1, int x2, int y2, const TPen& pen, const TBrush& brush,
                      int& phase) {
        const std::vector<int>& dashes = DashPattern(pen.Style);
        int period = 0;
        for (int d : dashes)
            period += d;
        uint32_t ink = Argb(pen.Color);
        bool opaque = brush.Style == TBrushStyle::bsSolid;
        uint32_t paper = Argb(brush.Color);
        int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int steps = std::max(dx, dy);
        int err = (dx > dy ? dx : -dy) / 2;
        int x = x1, y = y1;
        for (int i = 0; i < steps; ++i) {
            bool on = true;
            if (period > 0) {
                int p = phase % period, k = 0;
                while (p >= dashes[size_t(k)])
                    p -= dashes[size_t(k++)];
                on = k % 2 == 0;
                ++phase;
            }
            if (on)
                Plot(x, y, ink);
            else if (opaque)
                Plot(x, y, paper);
            int e = err;
            if (e > -dx) {
                err -= dy;
                x += sx;
            }
            if (e < dy) {
                err += dx;
                y += sy;
            }
        }
        Touch({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    }

    // Fills a band of pixels [l, r) x [t, b) in a colour.
    void FillBand(int l, int t, int r, int b, TColor color) {
        if (r <= l || b <= t) return;
        cairo_rectangle(cr.get(), l, t, r - l, b - t);
        SetCairoColor(cr.get(), color);
        cairo_fill(cr.get());
        Touch({l, t, r, b});
    }

    // Reads a source pixel of a bitmap as 0xAARRGGBB.
    static uint32_t Source(const Bitmap& b, int x, int y) {
        int bits = b.BitsPerPixel();
        if (bits >= 24) {
            const uint8_t* p = b.ScanLine(y) + size_t(x) * (bits / 8);
            return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        return Argb(b.Pixel(x, y));
    }

    // Nearest-neighbour copy of src's rectangle into dest with a copy mode.
    void Blit(const TRect& dest, const Bitmap& src, const TRect& from, TCopyMode mode) {
        int dw = dest.Width(), dh = dest.Height();
        int sw = from.Width(), sh = from.Height();
        if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || src.Empty()) return;
        TRect d = Normalized(dest);
        TRect area = Intersect(d, Clip());
        if (area.Width() <= 0 || area.Height() <= 0) return;
        cairo_surface_flush(surface.get());
        for (int y = area.Top; y < area.Bottom; ++y) {
            // Position inside the destination, mirrored when its height is
            // negative; scaled to the source rectangle the same way.
            int iy = dh > 0 ? y - dest.Top : dest.Top - 1 - y;
            long long fy = (static_cast<long long>(iy) * sh) / std::abs(dh);
            int syy = sh > 0 ? from.Top + int(fy) : from.Top - 1 - int(fy);
            if (syy < 0 || syy >= src.Height()) continue;
            uint32_t* row = Row(y);
            for (int x = area.Left; x < area.Right; ++x) {
                int ix = dw > 0 ? x - dest.Left : dest.Left - 1 - x;
                long long fx = (static_cast<long long>(ix) * sw) / std::abs(dw);
                int sxx = sw > 0 ? from.Left + int(fx) : from.Left - 1 - int(fx);
                if (sxx < 0 || sxx >= src.Width()) continue;
                uint32_t s = Source(src, sxx, syy);
                uint32_t& p = row[x];
                switch (mode) {
                case TCopyMode::cmSrcCopy:
                    p = s;
                    break;
                case TCopyMode::cmSrcAnd:
                    p = (p & s) | 0xFF000000u;
                    break;
                case TCopyMode::cmSrcPaint:
                    p = (p | s) | 0xFF000000u;
                    break;
                case TCopyMode::cmSrcInvert:
                    p = (p ^ s) | 0xFF000000u;
                    break;
                }
            }
        }
        cairo_surface_mark_dirty(surface.get());
        Touch(area);
    }
};

RasterCanvas::RasterCanvas(Bitmap& target, bool opaqueTarget)
    : impl_(std::make_unique<Impl>(target, opaqueTarget)) {
    Font.PixelsPerInch = ScreenPixelsPerInch();
}

RasterCanvas::~RasterCanvas() {
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; Flush() called directly reports.
    }
}

void RasterCanvas::Flush() {
    impl_->WriteBitmap();
}

void RasterCanvas::PushClip(const TRect& r) {
    impl_->Follow();
    impl_->clips.push_back(Intersect(Normalized(r), impl_->Clip()));
    impl_->ApplyClip();
}

void RasterCanvas::PopClip() {
    if (impl_->clips.size() > 1) impl_->clips.pop_back();
    impl_->ApplyClip();
}

void RasterCanvas::Line(int x1, int y1, int x2, int y2) {
    impl_->Follow();
    if (Pen.Style == TPenStyle::psClear) return;
    if (Pen.Width <= 1) {
        cairo_surface_flush(impl_->surface.get());
        int phase = 0;
        impl_->CosmeticLine(x1, y1, x2, y2, Pen, Brush, phase);
        cairo_surface_mark_dirty(impl_->surface.get());
        return;
    }
    // Wide pens are geometric: solid, with round ends, centred on the line.
    cairo_t* c = impl_->cr.get();
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(c, x1 + 0.5, y1 + 0.5);
    cairo_line_to(c, x2 + 0.5, y2 + 0.5);
    TPen solid = Pen;
    solid.Style = TPenStyle::psSolid;
    impl_->StrokeWithPen(solid, Brush);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
    int h = Pen.Width / 2 + 1;
    impl_->Touch({std::min(x1, x2) - h, std::min(y1, y2) - h, std::max(x1, x2) + h + 1,
                  std::max(y1, y2) + h + 1});
}

void RasterCanvas::Rectangle(const TRect& rect) {
    impl_->Follow();
    TRect r = Normalized(rect);
    cairo_t* c = impl_->cr.get();
    if (Pen.Style == TPenStyle::psClear) {
        // Without a pen the system fills one pixel less to the right and
        // bottom: the place the outline would have taken.
        if (r.Width() > 1 && r.Height() > 1) {
            cairo_rectangle(c, r.Left, r.Top, r.Width() - 1, r.Height() - 1);
            impl_->FillWithBrush(Brush);
            impl_->Touch(r);
        }
        return;
    }
    int w = std::max(1, Pen.Width);
    // Outline bands: centred on the outline for ordinary pens, inside the
    // rectangle for psInsideFrame.
    int a = Pen.Style == TPenStyle::psInsideFrame ? 0 : w / 2;
    int outerL = r.Left - a, outerT = r.Top - a;
    int outerR = Pen.Style == TPenStyle::psInsideFrame ? r.Right : r.Right - 1 - a + w;
    int outerB = Pen.Style == TPenStyle::psInsideFrame ? r.Bottom : r.Bottom - 1 - a + w;
    int innerL = outerL + w, innerT = outerT + w, innerR = outerR - w, innerB = outerB - w;
    if (innerR > innerL && innerB > innerT) {
        cairo_rectangle(c, innerL, innerT, innerR - innerL, innerB - innerT);
        impl_->FillWithBrush(Brush);
    }
    const std::vector<int>& dashes = DashPattern(Pen.Style);
    if (w == 1 && !dashes.empty()) {
        cairo_surface_flush(impl_->surface.get());
        int phase = 0;
        int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
        impl_->CosmeticLine(l, t, rr, t, Pen, Brush, phase);
        impl_->CosmeticLine(rr, t, rr, b, Pen, Brush, phase);
        impl_->CosmeticLine(rr, b, l, b, Pen, Brush, phase);
        impl_->CosmeticLine(l, b, l, t, Pen, Brush, phase);
        cairo_surface_mark_dirty(impl_->surface.get());
    } else {
        impl_->FillBand(outerL, outerT, outerR, innerT, Pen.Color); // top
        impl_->FillBand(outerL, innerB, outerR, outerB, Pen.Color); // bottom
        impl_->FillBand(outerL, innerT, innerL, innerB, Pen.Color); // left
        impl_->FillBand(innerR, innerT, outerR, innerB, Pen.Color); // right
    }
    impl_->Touch({outerL, outerT, outerR, outerB});
}

void RasterCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) {
    impl_->Follow();
    TRect r = Normalized(rect);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    cairo_t* c = impl_->cr.get();
    double rx = std::abs(cornerWidth) / 2.0, ry = std::abs(cornerHeight) / 2.0;
    if (Pen.Style == TPenStyle::psClear) {
        RoundRectPath(c, r.Left, r.Top, r.Right - 1, r.Bottom - 1, rx, ry);
        impl_->FillWithBrush(Brush);
    } else {
        // The path runs through the centres of the outline pixels.
        RoundRectPath(c, r.Left + 0.5, r.Top + 0.5, r.Right - 0.5, r.Bottom - 0.5, rx, ry);
        FillThenStroke(
            c, [&] { impl_->FillWithBrush(Brush); }, [&] { impl_->StrokeWithPen(Pen, Brush); });
    }
    int h = std::max(1, Pen.Width) / 2 + 1;
    impl_->Touch({r.Left - h, r.Top - h, r.Right + h, r.Bottom + h});
}

void RasterCanvas::Ellipse(const TRect& rect) {
    impl_->Follow();
    TRect r = Normalized(rect);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    RoundRect(r, r.Width(), r.Height());
}

void RasterCanvas::FillRect(const TRect& rect) {
    impl_->Follow();
    TRect r = Normalized(rect);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    cairo_rectangle(impl_->cr.get(), r.Left, r.Top, r.Width(), r.Height());
    impl_->FillWithBrush(Brush);
    impl_->Touch(r);
}

// Paths through the pixel centres, as the outlines of the other shapes.
void RasterCanvas::Polygon(const std::vector<TPoint>& points) {
    impl_->Follow();
    if (points.size() < 3) return Polyline(points);
    cairo_t* c = impl_->cr.get();
    int l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        cairo_line_to(c, p.X + 0.5, p.Y + 0.5);
        l = std::min(l, p.X), t = std::min(t, p.Y), r = std::max(r, p.X), b = std::max(b, p.Y);
    }
    cairo_close_path(c);
    if (Pen.Style == TPenStyle::psClear)
        impl_->FillWithBrush(Brush);
    else
        FillThenStroke(
            c, [&] { impl_->FillWithBrush(Brush); }, [&] { impl_->StrokeWithPen(Pen, Brush); });
    cairo_new_path(c);
    int h = std::max(1, Pen.Width) / 2 + 1;
    impl_->Touch({l - h, t - h, r + h + 1, b + h + 1});
}

void RasterCanvas::Polyline(const std::vector<TPoint>& points) {
    impl_->Follow();
    if (points.size() < 2 || Pen.Style == TPenStyle::psClear) return;
    cairo_t* c = impl_->cr.get();
    int l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        cairo_line_to(c, p.X + 0.5, p.Y + 0.5);
        l = std::min(l, p.X), t = std::min(t, p.Y), r = std::max(r, p.X), b = std::max(b, p.Y);
    }
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    impl_->StrokeWithPen(Pen, Brush);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
    cairo_new_path(c);
    int h = std::max(1, Pen.Width) / 2 + 1;
    impl_->Touch({l - h, t - h, r + h + 1, b + h + 1});
}

void RasterCanvas::TextOut(int x, int y, std::string_view utf8) {
    TextOutWidth(x, y, utf8, -1);
}

// A width of its own scales the glyphs and their places along the line
// about x; -1 draws the text at its natural width.
void RasterCanvas::TextOutWidth(int x, int y, std::string_view utf8, double scaledWidth) {
    impl_->Follow();
    FontService& fonts = FontService::Instance();
    FontMetrics m = fonts.Metrics(Font);
    int width = 0;
    std::vector<PlacedGlyph> glyphs = fonts.Layout(Font, utf8, &width);
    const double stretch = scaledWidth >= 0 && width > 0 ? scaledWidth / width : 1.0;
    if (stretch != 1.0) width = static_cast<int>(std::nearbyint(scaledWidth));
    cairo_t* c = impl_->cr.get();
    if (Brush.Style == TBrushStyle::bsSolid)
        impl_->FillBand(x, y, x + width, y + m.Height, Brush.Color);

    std::unique_lock<std::recursive_mutex> textLock(CairoTextLock());
    cairo_save(c);
    cairo_set_antialias(c, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(c, options);
    cairo_font_options_destroy(options);
    if (stretch != 1.0) {
        cairo_translate(c, x, 0);
        cairo_scale(c, stretch, 1);
        cairo_translate(c, -x, 0);
    }
    cairo_set_font_size(c, fonts.EmPixels(Font));
    SetCairoColor(c, Font.Color);
    int baseline = y + m.Ascent;
    std::vector<cairo_glyph_t> run;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const PlacedGlyph& g = glyphs[i];
        run.push_back({g.Glyph, double(x + g.X), double(baseline)});
        if (i + 1 < glyphs.size() && glyphs[i + 1].FaceId == g.FaceId &&
            glyphs[i + 1].SyntheticBold == g.SyntheticBold &&
            glyphs[i + 1].SyntheticItalic == g.SyntheticItalic)
            continue;
        cairo_font_face_t* cf = fonts.CairoFace(g.FaceId, g.SyntheticBold, g.SyntheticItalic);
        if (cf != nullptr) {
            cairo_set_font_face(c, cf);
            cairo_show_glyphs(c, run.data(), int(run.size()));
        }
        run.clear();
    }
    cairo_restore(c); // lets go of the scaled fonts the text used
    textLock.unlock();

    if (Font.Style & fsUnderline) {
        int top = baseline + m.UnderlinePosition - m.UnderlineThickness / 2;
        impl_->FillBand(x, top, x + width, top + m.UnderlineThickness, Font.Color);
    }
    if (Font.Style & fsStrikeOut) {
        int top = baseline - m.StrikeoutPosition - m.StrikeoutThickness / 2;
        impl_->FillBand(x, top, x + width, top + m.StrikeoutThickness, Font.Color);
    }
    // Glyphs may reach outside the cell (italic overhang, accents).
    impl_->Touch({x - m.Height, y - m.Height, x + width + m.Height, y + 2 * m.Height});
}

void RasterCanvas::StretchDraw(const TRect& dest, const Bitmap& bitmap) {
    impl_->Follow();
    impl_->Blit(dest, bitmap, {0, 0, bitmap.Width(), bitmap.Height()}, CopyMode);
}

void RasterCanvas::CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) {
    impl_->Follow();
    impl_->Blit(dest, src, srcRect, CopyMode);
}

} // namespace repex
