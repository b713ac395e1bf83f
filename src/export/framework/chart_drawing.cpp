/*
 * Scales a chart's paths and texts from micrometres to pixels and draws them on the canvas, paths
 * first so that the texts lie on top. The canvas's pen and brush are saved at the start and put
 * back at the end, since each path sets its own.
 */
#include "export/framework/chart_drawing.h"

#include <algorithm>
#include <cmath>

namespace repex {

void DrawChartItem(TCanvas& canvas, const TppDrawChart& chart, int ppi, const TRect& rect) {
    if (!chart.Chart) return;
    // An inch is 25400 micrometres: at 96 pixels per inch, 1000 micrometres are 3.78 pixels and
    // round to 4.
    const double scale = ppi / 25400.0; // pixels per micrometre
    auto x = [&](int microns) {
        return rect.Left + static_cast<int>(std::lround(microns * scale));
    };
    auto y = [&](int microns) { return rect.Top + static_cast<int>(std::lround(microns * scale)); };
    const TPen savedPen = canvas.Pen;
    const TBrush savedBrush = canvas.Brush;
    std::vector<TPoint> points;
    for (const ChartPath& path : chart.Chart->Paths) {
        points.clear();
        for (const ChartPoint& p : path.Points) {
            TPoint q{x(p.X), y(p.Y)};
            // Neighbouring points that round to the same pixel become one, so the size tests below
            // count what is left after scaling, not the points of the path.
            if (points.empty() || !(points.back() == q)) points.push_back(q);
        }
        if (path.Stroke == clNone) {
            canvas.Pen.Style = TPenStyle::psClear;
        } else {
            canvas.Pen.Style = path.Dashed ? TPenStyle::psDash : TPenStyle::psSolid;
            canvas.Pen.Color = path.Stroke;
            // A thin line may round to 0 pixels; it is drawn at least 1 wide.
            canvas.Pen.Width = std::max(1, static_cast<int>(std::lround(path.StrokeWidth * scale)));
        }
        if (path.Closed) {
            canvas.Brush = path.Fill == clNone ? TBrush{clWhite, TBrushStyle::bsClear}
                                               : TBrush{path.Fill, TBrushStyle::bsSolid};
            // A closed path scaled down to one or two points is no polygon; if it has a fill, it
            // still leaves a single pixel at its first point.
            if (points.size() >= 3)
                canvas.Polygon(points);
            else if (path.Fill != clNone && points.size() >= 1)
                canvas.FillRect({points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1});
        } else if (path.Stroke != clNone && points.size() >= 2) {
            canvas.Polyline(points);
        }
    }
    canvas.Brush = {clWhite, TBrushStyle::bsClear};
    for (const ChartText& t : chart.Chart->Texts) {
        canvas.Font = t.Font;
        canvas.Font.PixelsPerInch = ppi;
        TRect box{x(t.Left), y(t.Top), x(t.Left + t.Width), y(t.Top + t.Height)};
        const int h = canvas.TextHeight(t.Text);
        // Centres the text vertically: a box 20 high with text 14 high moves its top down by 3 and
        // ends 14 below that. The height depends on the font and resolution, so both are set
        // before measuring.
        box.Top += (box.Height() - h) / 2;
        box.Bottom = box.Top + h;
        // A pixel of room either side: the text was measured to fit its
        // box in micrometres, and whole pixels may round it a little wider.
        box.Left -= 1;
        box.Right += 1;
        unsigned flags = DT_SINGLELINE | DT_NOPREFIX;
        if (t.Alignment == TTextAlignment::taRightJustified) flags |= DT_RIGHT;
        if (t.Alignment == TTextAlignment::taCentered) flags |= DT_CENTER;
        canvas.DrawText(t.Text, box, flags);
    }
    canvas.Pen = savedPen;
    canvas.Brush = savedBrush;
}

} // namespace repex
