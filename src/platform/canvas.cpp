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

} // namespace repex
