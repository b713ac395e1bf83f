/*
 * Draws lines, shapes, text and bitmaps on a cairo context, turning pixel-based rectangles and pen
 * widths into cairo paths. The shape methods build a path and have it filled and stroked with the
 * Brush and Pen as they stand at that moment. Text is laid out by the font service and shown in
 * runs of glyphs, and bitmaps are first copied into a cairo image. The calls share one context, so
 * dash patterns, line joins and text settings are put back after use, and each PushClip needs its
 * PopClip.
 */
#include "window/print_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/cairo_paths.h"
#include "platform/font_service.h"

namespace repex::host {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The bitmap's rectangle as a cairo image.
std::unique_ptr<cairo_surface_t, SurfaceDeleter> ImageOf(const Bitmap& b, const TRect& from) {
    const int w = std::abs(from.Width()), h = std::abs(from.Height());
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> s(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, w), std::max(1, h)));
    // cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or
    // it may draw from stale content.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    const int left = std::min(from.Left, from.Right), top = std::min(from.Top, from.Bottom);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        const int sy = top + y;
        for (int x = 0; x < w; ++x) {
            const int sx = left + x;
            // Source positions outside the bitmap come out white: a rectangle starting at column
            // -2 gives two white columns first.
            TColor c = (sx >= 0 && sy >= 0 && sx < b.Width() && sy < b.Height()) ? b.Pixel(sx, sy)
                                                                                 : clWhite;
            row[x] =
                0xFF000000u | (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | BlueOf(c);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

} // namespace

PrintCanvas::PrintCanvas(cairo_t* cr) : cr_(cr) {}

// Clips nest by intersection. The save also covers colour, line and font state, so whatever is set
// before PopClip is undone with it.
void PrintCanvas::PushClip(const TRect& r) {
    cairo_save(cr_);
    TRect n = Normalized(r);
    cairo_rectangle(cr_, n.Left, n.Top, n.Width(), n.Height());
    cairo_clip(cr_);
}

void PrintCanvas::PopClip() {
    cairo_restore(cr_);
}

void PrintCanvas::Fill(const TBrush& brush) {
    if (brush.Style == TBrushStyle::bsClear) {
        // Drops the path as a fill would; otherwise it would stay and be stroked along with the
        // outline that Rectangle adds next.
        cairo_new_path(cr_);
        return;
    }
    // Hatches print as a light solid fill of their colour's tone.
    SetCairoColor(cr_, brush.Color);
    cairo_fill(cr_);
}

void PrintCanvas::Stroke(double width) {
    cairo_set_line_width(cr_, std::max(1.0, width));
    static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6};
    switch (Pen.Style) {
    case TPenStyle::psDash:
        cairo_set_dash(cr_, kDash, 2, 0);
        break;
    case TPenStyle::psDot:
        cairo_set_dash(cr_, kDot, 2, 0);
        break;
    case TPenStyle::psDashDot:
    case TPenStyle::psDashDotDot:
        cairo_set_dash(cr_, kDashDot, 4, 0);
        break;
    default:
        break;
    }
    SetCairoColor(cr_, Pen.Color);
    cairo_stroke(cr_);
    // Solid lines rely on this reset, since the default case above sets no dash of its own.
    cairo_set_dash(cr_, nullptr, 0, 0);
}

void PrintCanvas::Line(int x1, int y1, int x2, int y2) {
    if (Pen.Style == TPenStyle::psClear) return;
    // Pixel rows and columns: the line covers the pixels from (x1, y1), the
    // end point left out, as the raster canvas does.
    const double w = std::max(1, Pen.Width);
    if (y1 == y2) {
        // cairo centres a stroke on its path, so half the width is added: from (10, 5) to (20, 5)
        // with width 1 the path runs at y 5.5 and covers row 5, columns 10 to 19.
        cairo_move_to(cr_, std::min(x1, x2), y1 + w / 2);
        cairo_line_to(cr_, std::max(x1, x2), y1 + w / 2);
    } else if (x1 == x2) {
        cairo_move_to(cr_, x1 + w / 2, std::min(y1, y2));
        cairo_line_to(cr_, x1 + w / 2, std::max(y1, y2));
    } else {
        cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
        cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
    }
    Stroke(w);
}

void PrintCanvas::Rectangle(const TRect& rect) {
    TRect r = Normalized(rect);
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    Fill(Brush);
    if (Pen.Style == TPenStyle::psClear) return;
    const double w = std::max(1, Pen.Width);
    // Inset by half the pen so the outline stays inside: a box from 0 to 10 with a pen of 2 is
    // stroked along 1 and 9. The path is built again because Fill used up the first.
    cairo_rectangle(cr_, r.Left + w / 2, r.Top + w / 2, r.Width() - w, r.Height() - w);
    Stroke(w);
}

void PrintCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight) {
    TRect r = Normalized(rect);
    // A width of 0 stands for no pen: the path keeps the full rectangle and FillAndOutline only
    // fills.
    const double w = Pen.Style == TPenStyle::psClear ? 0 : std::max(1, Pen.Width);
    const double rx = std::abs(cornerWidth) / 2.0, ry = std::abs(cornerHeight) / 2.0;
    RoundRectPath(cr_, r.Left + w / 2, r.Top + w / 2, r.Right - w / 2, r.Bottom - w / 2, rx, ry);
    FillAndOutline(w);
}

void PrintCanvas::Ellipse(const TRect& rect) {
    TRect r = Normalized(rect);
    const double w = Pen.Style == TPenStyle::psClear ? 0 : std::max(1, Pen.Width);
    EllipsePath(cr_, r.Left + w / 2, r.Top + w / 2, r.Right - w / 2, r.Bottom - w / 2);
    FillAndOutline(w);
}

// The current path filled with the brush and, with a pen of width w,
// outlined.
void PrintCanvas::FillAndOutline(double w) {
    if (w > 0)
        FillThenStroke(
            cr_, [&] { Fill(Brush); }, [&] { Stroke(w); });
    else
        Fill(Brush);
}

void PrintCanvas::Polygon(const std::vector<TPoint>& points) {
    // Two points are drawn as an open line; fewer draw nothing.
    if (points.size() < 3) return Polyline(points);
    // With no current point, the first cairo_line_to acts as a move.
    for (const TPoint& p : points)
        cairo_line_to(cr_, p.X + 0.5, p.Y + 0.5);
    cairo_close_path(cr_);
    FillAndOutline(Pen.Style == TPenStyle::psClear ? 0 : std::max(1, Pen.Width));
}

void PrintCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2 || Pen.Style == TPenStyle::psClear) return;
    for (const TPoint& p : points)
        cairo_line_to(cr_, p.X + 0.5, p.Y + 0.5);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    Stroke(std::max(1, Pen.Width));
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
}

void PrintCanvas::FillRect(const TRect& rect) {
    TRect r = Normalized(rect);
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    Fill(Brush);
}

void PrintCanvas::TextOut(int x, int y, std::string_view utf8) {
    FontService& fonts = FontService::Instance();
    FontMetrics m = fonts.Metrics(Font);
    int width = 0;
    std::vector<PlacedGlyph> glyphs = fonts.Layout(Font, utf8, &width);
    if (Brush.Style == TBrushStyle::bsSolid) {
        cairo_rectangle(cr_, x, y, width, m.Height);
        SetCairoColor(cr_, Brush.Color);
        cairo_fill(cr_);
    }
    cairo_save(cr_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr_, fonts.EmPixels(Font));
    SetCairoColor(cr_, Font.Color);
    const int baseline = y + m.Ascent;
    std::vector<cairo_glyph_t> run;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const PlacedGlyph& g = glyphs[i];
        run.push_back({g.Glyph, double(x + g.X), double(baseline)});
        // Glyphs gather while the face and synthetic styles match, as one cairo call draws with
        // one font face: faces A, A, B give two calls, with two glyphs and then one. A run whose
        // face is missing is dropped, and the glyphs after it keep their places.
        if (i + 1 < glyphs.size() && glyphs[i + 1].FaceId == g.FaceId &&
            glyphs[i + 1].SyntheticBold == g.SyntheticBold &&
            glyphs[i + 1].SyntheticItalic == g.SyntheticItalic)
            continue;
        if (cairo_font_face_t* face =
                fonts.CairoFace(g.FaceId, g.SyntheticBold, g.SyntheticItalic)) {
            cairo_set_font_face(cr_, face);
            cairo_show_glyphs(cr_, run.data(), int(run.size()));
        }
        run.clear();
    }
    cairo_restore(cr_);
    auto stroke = [&](int top, int thickness) {
        cairo_rectangle(cr_, x, top, width, std::max(1, thickness));
        SetCairoColor(cr_, Font.Color);
        cairo_fill(cr_);
    };
    if (Font.Style & fsUnderline)
        stroke(baseline + m.UnderlinePosition - m.UnderlineThickness / 2, m.UnderlineThickness);
    if (Font.Style & fsStrikeOut)
        stroke(baseline - m.StrikeoutPosition - m.StrikeoutThickness / 2, m.StrikeoutThickness);
}

void PrintCanvas::StretchDraw(const TRect& dest, const Bitmap& bitmap) {
    CopyRect(dest, bitmap, {0, 0, bitmap.Width(), bitmap.Height()});
}

void PrintCanvas::CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) {
    // A zero destination would give a scale of 0, which puts the context in an error state that
    // stops all later drawing; a zero source would divide by zero.
    if (src.Empty() || dest.Width() == 0 || dest.Height() == 0 || srcRect.Width() == 0 ||
        srcRect.Height() == 0)
        return;
    auto image = ImageOf(src, srcRect);
    TRect d = Normalized(dest);
    cairo_save(cr_);
    cairo_rectangle(cr_, d.Left, d.Top, d.Width(), d.Height());
    cairo_clip(cr_);
    cairo_translate(cr_, d.Left, d.Top);
    // From here one unit is one source pixel: 100 columns drawn 300 wide are scaled by 3.
    cairo_scale(cr_, double(d.Width()) / std::abs(srcRect.Width()),
                double(d.Height()) / std::abs(srcRect.Height()));
    cairo_set_source_surface(cr_, image.get(), 0, 0);
    // Must follow cairo_set_source_surface, which creates the pattern this filter belongs to.
    // Nearest keeps enlarged pixels as sharp blocks instead of blending them.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

} // namespace repex::host
