// The canvas shapes as cairo paths, shared by the canvases that draw with
// cairo (the raster canvas of the page pictures and the preview, the print
// canvas of the window): a colour as cairo's source, rounded rectangles,
// ellipses, and a shape filled and then outlined along the same path.
#pragma once

#include <cairo.h>

#include <utility>

#include "platform/color.h"
#include "platform/geometry.h"

namespace repex {

// The rectangle with Left <= Right and Top <= Bottom.
inline TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

// Sets the colour (system colours resolved) as cairo's source.
void SetCairoColor(cairo_t* cr, TColor c);

// A rounded rectangle between x0..x1 and y0..y1 with corner radii rx, ry,
// as a sub-path of its own; radii are cut to half the sides, and a radius
// of 0 gives a plain rectangle.
void RoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double rx, double ry);

// The ellipse inside x0..x1, y0..y1: a rounded rectangle whose corners
// meet.
void EllipsePath(cairo_t* cr, double x0, double y0, double x1, double y1);

// Fills the current path with fill(), then outlines the same path with
// stroke(): cairo's fill uses the path up, so it is copied first.
template <class Fill, class Stroke> void FillThenStroke(cairo_t* cr, Fill fill, Stroke stroke) {
    cairo_path_t* path = cairo_copy_path(cr);
    fill();
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    stroke();
}

} // namespace repex
