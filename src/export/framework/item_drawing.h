// Paints page items onto a canvas in pixels, for the writers that render
// items as pictures (pages, images in PDF, HTML and RTF).
#pragma once

#include <string>

#include "export/framework/report_item.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace repex {

void DrawLineItem(TCanvas& canvas, const TppDrawLine& line, const TRect& rect);
void DrawShapeItem(TCanvas& canvas, const TppDrawShape& shape, const TRect& rect);
void DrawBarCodeItem(TCanvas& canvas, const TppDrawBarCode& barCode, int dpi, const TRect& rect);
// May move and resize the item (natural size, picture smaller than the box).
void DrawImageItem(Bitmap& bitmap, TCanvas& canvas, int dpi, TPixelFormat pixelFormat,
                   bool naturalSize, bool noFit, bool takePalette, const TRect& rect,
                   TReportItem& item);
// The text in its font at dpi, black on white, as a one-bit bitmap the size
// of rect.
void RenderTextBitmap(Bitmap& bitmap, const TppDrawText& text, int dpi, const TRect& rect);

} // namespace repex
