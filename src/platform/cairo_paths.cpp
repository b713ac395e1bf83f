/*
 * Builds rounded rectangles and ellipses as cairo paths, leaving filling and stroking to the
 * caller. An ellipse is a rounded rectangle with half-side radii.
 */
#include "platform/cairo_paths.h"

#include <algorithm>

namespace repex {

void SetCairoColor(cairo_t* cr, TColor c) {
    c = ResolveColor(c);
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

void RoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double rx, double ry) {
    rx = std::min(rx, (x1 - x0) / 2);
    ry = std::min(ry, (y1 - y0) / 2);
    // Also catches empty or reversed sides, whose cut radii are not positive.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    // Restoring drops the scaling but keeps the path, so later strokes aren't distorted.
    auto corner = [cr, rx, ry](double cx, double cy, double from, double to) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    };
    constexpr double kPi = 3.14159265358979323846;
    // Prevents a line from an earlier current point.
    cairo_new_sub_path(cr);
    corner(x1 - rx, y0 + ry, -kPi / 2, 0);
    corner(x1 - rx, y1 - ry, 0, kPi / 2);
    corner(x0 + rx, y1 - ry, kPi / 2, kPi);
    corner(x0 + rx, y0 + ry, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double x0, double y0, double x1, double y1) {
    RoundRectPath(cr, x0, y0, x1, y1, (x1 - x0) / 2, (y1 - y0) / 2);
}

} // namespace repex
