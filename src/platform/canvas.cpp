// The parts of the canvas every implementation shares: the pen position and
// text measuring through the font service.
#include "platform/canvas.h"

#include "platform/font_service.h"

namespace repex {

void TCanvas::DrawBarCode(const BarCodeSpec& spec, int dpi, const TRect& box) {
    Bitmap bars = RenderBarCodeInBox(spec, dpi, box.Width(), box.Height());
    if (!bars.Empty()) StretchDraw(box, bars); // the box's own size: copied pixel for pixel
}

void TCanvas::LineTo(int x, int y) {
    Line(penPos_.X, penPos_.Y, x, y);
    penPos_ = {x, y};
}

TSize TCanvas::TextExtent(std::string_view utf8) const {
    FontService& fonts = FontService::Instance();
    return {fonts.TextWidth(Font, utf8), fonts.Metrics(Font).Height};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    for (size_t i = 1; i < points.size(); ++i)
        Line(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    std::vector<TPoint> closed = points;
    closed.push_back(points.front());
    Polyline(closed);
}

} // namespace repex
