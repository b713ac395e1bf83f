// A canvas over a cairo context for printing: lines, shapes and text go to
// the printer as vectors (text as glyphs of the report's fonts), pictures
// as images scaled into place. Coordinates are pixels at the resolution
// the page is painted at; the context's transformation maps them to paper.
#pragma once

#include <cairo.h>

#include "platform/canvas.h"

namespace repex::host {

class PrintCanvas : public TCanvas {
public:
    // The context must outlive the canvas.
    explicit PrintCanvas(cairo_t* cr);

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(const TRect& r) override;
    void RoundRect(const TRect& r, int cornerWidth, int cornerHeight) override;
    void Ellipse(const TRect& r) override;
    void FillRect(const TRect& r) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void Polyline(const std::vector<TPoint>& points) override;
    void TextOut(int x, int y, std::string_view utf8) override;
    void StretchDraw(const TRect& dest, const Bitmap& bitmap) override;
    void CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) override;

protected:
    void PushClip(const TRect& r) override;
    void PopClip() override;

private:
    void Fill(const TBrush& brush);
    void Stroke(double width);
    void FillAndOutline(double penWidth);
    cairo_t* cr_;
};

} // namespace repex::host
