// A canvas that records what is painted on it as enhanced-metafile records:
// lines, rectangles, rounded rectangles, ellipses and text stay vectors (so
// the page picture stays sharp when scaled); bitmaps go in as bitmap
// records. The pen, brush and font of the canvas become metafile objects,
// created when they change and selected before each drawing record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/image/emf_records.h"
#include "platform/canvas.h"

namespace repex {

class TEmfCanvas : public TCanvas {
public:
    // A picture of width by height logical units (pixels) at pixelsPerInch;
    // the reference device has the same resolution, so readers show it at
    // the page's physical size.
    TEmfCanvas(int width, int height, int pixelsPerInch);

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
    void PushClip(const TRect& r) override;
    void PopClip() override;
    // Bars and 2D modules as rectangles at exact module widths (in units
    // finer than the picture's pixels), the human-readable text as text.
    void DrawBarCode(const BarCodeSpec& spec, int dpi, const TRect& box) override;

    // The complete metafile: header, the records so far, end of file.
    std::string Metafile() const;
    int RecordCount() const { return records_; }

private:
    void Add(std::string record);
    void UsePen(const TPen& pen);
    void UseBrush(const TBrush& brush);
    void UseFont(const TFont& font);
    void UseTextColor(TColor color);

    int width_, height_, pixelsPerInch_;
    int escapement_ = 0; // of the text drawn next, tenths of a degree
    int fontEscapement_ = 0;
    std::string body_; // every record after the header, before the end
    int records_ = 0;
    // What the metafile has selected now; empty until first selected.
    std::optional<TPen> pen_;
    std::optional<TBrush> brush_;
    std::optional<TFont> font_;
    std::optional<TColor> textColor_;
    std::vector<std::optional<TColor>> clipTextColors_; // text colour at each SaveDC
    bool penSlotUsed_ = false, brushSlotUsed_ = false,
         fontSlotUsed_ = false; // an object sits in the slot
};

} // namespace repex
