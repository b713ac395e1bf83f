/*
 * Paints single report items onto a canvas in pixels. Lines, shapes and bar codes are drawn
 * straight into the given rectangle, while pictures are first fitted on a work bitmap unless they
 * keep their natural size. RenderTextBitmap stands apart: it makes a new bitmap holding one text.
 * The line and shape functions leave their pen or brush set on the canvas, so a caller must not
 * count on the earlier ones.
 */
#include "export/framework/item_drawing.h"

#include <algorithm>
#include <cmath>

#include "export/framework/conversions.h"
#include "platform/barcode.h"
#include "platform/own_palette.h"
#include "platform/settings.h"

namespace repex {

// Builds the thickness from parallel one-pixel strokes, w for each band, which keeps the whole
// line inside rect. A pen width of 0 counts as one pixel.
void DrawLineItem(TCanvas& canvas, const TppDrawLine& line, const TRect& rect) {
    canvas.Pen = line.Pen;
    canvas.Pen.Width = 1;
    int w = line.Pen.Width == 0 ? 1 : line.Pen.Width;
    int passes = line.LineStyle == TppLineStyle::lsDouble ? 2 : 1;
    // A double line is two bands of w pixels with a gap of w, drawn inward
    // from the named edge.
    for (int p = 0; p < passes; ++p) {
        for (int k = 0; k < w; ++k) {
            // The offset skips the first band and the gap. With w 2, a double line at a top edge
            // of 10 fills rows 10 and 11, leaves 12 and 13 free and fills 14 and 15.
            int o = 2 * w * p;
            switch (line.LinePosition) {
            case TppLinePosition::lpTop:
                canvas.Line(rect.Left, rect.Top + k + o, rect.Right, rect.Top + k + o);
                break;
            case TppLinePosition::lpBottom:
                // Right and Bottom lie just outside the rectangle, so the outermost stroke is one
                // pixel further in.
                canvas.Line(rect.Left, rect.Bottom - 1 - k - o, rect.Right,
                            rect.Bottom - 1 - k - o);
                break;
            case TppLinePosition::lpLeft:
                canvas.Line(rect.Left + k + o, rect.Top, rect.Left + k + o, rect.Bottom);
                break;
            case TppLinePosition::lpRight:
                canvas.Line(rect.Right - 1 - k - o, rect.Top, rect.Right - 1 - k - o, rect.Bottom);
                break;
            }
        }
    }
}

void DrawShapeItem(TCanvas& canvas, const TppDrawShape& shape, const TRect& rect) {
    canvas.Brush = shape.Brush;
    canvas.Pen = shape.Pen;
    if (canvas.Pen.Width == 0) canvas.Pen.Width = 1;
    int w = rect.Width();
    int h = rect.Height();
    TRect square = rect;
    // Squares and circles use the largest square centred in the box: a box 100 wide and 40 high
    // gives one of 40 that starts 30 from the left.
    if (h < w) {
        square.Left = rect.Left + (w - h) / 2;
        square.Right = square.Left + h;
    } else {
        square.Top = rect.Top + (h - w) / 2;
        square.Bottom = square.Top + w;
    }
    // Corner sizes follow the screen, not the target resolution.
    int screen = ScreenPixelsPerInch();
    int rx = MicronsToPixelsH(shape.XCornerRound, screen);
    int ry = MicronsToPixelsV(shape.YCornerRound, screen);
    switch (shape.ShapeType) {
    case TShapeType::stRectangle:
        canvas.Rectangle(rect);
        break;
    case TShapeType::stSquare:
        canvas.Rectangle(square);
        break;
    case TShapeType::stRoundRect:
        canvas.RoundRect(rect, rx, ry);
        break;
    case TShapeType::stRoundSquare:
        canvas.RoundRect(square, rx, ry);
        break;
    case TShapeType::stEllipse:
        canvas.Ellipse(rect);
        break;
    case TShapeType::stCircle:
        canvas.Ellipse(square);
        break;
    }
}

void DrawBarCodeItem(TCanvas& canvas, const TppDrawBarCode& barCode, int dpi, const TRect& rect) {
    canvas.DrawBarCode(barCode.Spec(), dpi, rect);
}

void DrawImageItem(Bitmap& bitmap, TCanvas& canvas, int dpi, TPixelFormat pixelFormat,
                   bool naturalSize, bool noFit, bool takePalette, const TRect& rect,
                   TReportItem& item) {
    auto* image = item.As<TppDrawImage>();
    // Without a picture nothing is touched, neither the bitmap, the canvas nor the item.
    if (!image || !image->Picture) return;
    const TPicture& picture = *image->Picture;
    long double scale = static_cast<long double>(dpi) / ScreenPixelsPerInch();
    // The picture's natural size at the target resolution, cut to whole pixels: 100 pixels at 300
    // dpi on a 96 dpi screen give 312.
    int e = static_cast<int>(picture.Width() * scale);
    int f = static_cast<int>(picture.Height() * scale);
    int s = rect.Width();
    int t = rect.Height();

    // A 4- or 8-bit picture takes its palette from its own colours once it
    // is drawn (ReduceToPixelFormat), so it is drawn in true colour first.
    const bool ownPalette =
        pixelFormat == TPixelFormat::pf4bit || pixelFormat == TPixelFormat::pf8bit;
    Bitmap work(naturalSize ? e : s, naturalSize ? f : t,
                ownPalette ? TPixelFormat::pf24bit : pixelFormat);
    ClearBitmap(work);

    // d is where the picture goes within the box, in target pixels. By default, and with noFit, it
    // is the natural size at the top left corner.
    TRect d{0, 0, e, f};
    if (noFit) {
        d = {0, 0, e, f};
    } else if (image->Stretch && image->MaintainAspectRatio) {
        // The smaller ratio makes both sides fit. An e and f of 100 in a box of 200 by 100 give m
        // 1, and centring then moves it 50 to the right. An empty picture gets 0, which avoids a
        // division by zero.
        long double m = (e <= 0 || f <= 0) ? 0
                                           : std::min(static_cast<long double>(s) / e,
                                                      static_cast<long double>(t) / f);
        int dw = static_cast<int>(std::trunc(e * m));
        int dh = static_cast<int>(std::trunc(f * m));
        d = {0, 0, s, t};
        if (image->Center) {
            d.Left += (s - dw) / 2;
            d.Top += (t - dh) / 2;
        }
        d.Right = d.Left + dw;
        d.Bottom = d.Top + dh;
    } else if (image->Stretch) {
        d = {0, 0, s, t};
    } else if (image->Center) {
        // A picture larger than its box gets negative offsets here, so its middle part is what
        // shows.
        d = {(s - e) / 2, (t - f) / 2, (s - e) / 2 + e, (t - f) / 2 + f};
    }

    if (takePalette) {
        bitmap.SetSize(work.Width(), work.Height());
        bitmap.SetPixelFormat(work.PixelFormat());
        if (picture.HasPalette()) bitmap.SetPalette(picture.Pixels().Palette());
    }

    // The inner block ends the work canvas before the bitmap is reduced and copied. The copy
    // covers all of rect, including the cleared margins around the picture.
    if (!naturalSize) {
        {
            RasterCanvas workCanvas(work);
            workCanvas.StretchDraw(d, picture.Pixels());
        }
        if (ownPalette) ReduceToPixelFormat(work, pixelFormat);
        canvas.CopyMode = TCopyMode::cmSrcCopy;
        canvas.CopyRect(rect, work, {0, 0, s, t});
    } else {
        // At natural size the picture goes to the canvas origin with its own pixel size; rect and
        // d play no part in the drawing.
        canvas.StretchDraw({0, 0, picture.Width(), picture.Height()}, picture.Pixels());
    }

    // Only stretching can make d smaller than the natural size, since the other cases keep e by f.
    // The canvas then holds the unshrunk picture, and the item's box carries the fitting instead.
    if (naturalSize && (d.Width() < e || d.Height() < f)) {
        item.Top += ScreenPixelsToMicronsV(d.Top);
        item.Left += ScreenPixelsToMicronsH(d.Left);
        item.Width = ScreenPixelsToMicronsH(d.Width());
        item.Height = ScreenPixelsToMicronsV(d.Height());
    }
}

// Draws in 8 bits and reduces to one bit only after the canvas is closed. Of the text's font just
// the face name and the size are used.
void RenderTextBitmap(Bitmap& bitmap, const TppDrawText& text, int dpi, const TRect& rect) {
    bitmap = Bitmap(rect.Width(), rect.Height(), TPixelFormat::pf8bit);
    ClearBitmap(bitmap);
    {
        RasterCanvas canvas(bitmap);
        canvas.Font.Name = text.Font.Name;
        canvas.Font.PixelsPerInch = dpi;
        canvas.Font.Size = text.Font.Size;
        canvas.Font.Color = clBlack;
        // A tenth smaller, so the glyph sits inside its cell.
        canvas.Font.Size -= static_cast<int>(canvas.Font.Size * 0.1);
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.TextOut(0, 1, text.Text);
    }
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
}

} // namespace repex
