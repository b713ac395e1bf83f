// Paints page items onto a canvas at a resolution: the picture writer's page
// pictures, the preview window's page tiles and the pages it prints all go
// through here, so what the screen shows is what the picture export writes.
#pragma once

#include "device/page.h"
#include "export/framework/report_item.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/geometry.h"

namespace repex {

struct PagePaintOptions {
    int PixelsPerInch = 96;
    // The format images are prepared in before they are copied onto the page.
    TPixelFormat ImageFormat = TPixelFormat::pf24bit;
    // Line pens in screen pixels grow with the resolution (the preview and
    // the printer); the picture writer keeps them as the engine gave them.
    bool ScaleLinePens = false;
    // Pixel position of the canvas's top-left corner on the page: a tile of
    // a page painted on a canvas of the tile's size.
    TPoint Origin{0, 0};
};

// Paints the band's items in draw order (sorts the band). `pageBitmap` is the
// bitmap the canvas paints into, or any bitmap when the canvas has none;
// items may be moved by the image drawing (see DrawImageItem).
void PaintBand(TCanvas& canvas, Bitmap& pageBitmap, const PagePaintOptions& options,
               TReportBand& band);

// Builds the page's items (all kinds) and paints them in draw order.
void PaintPage(TppPage& page, TCanvas& canvas, Bitmap& pageBitmap, const PagePaintOptions& options);

// Paints already built items, such as a list kept for painting several tiles.
void PaintItems(TReportItemList& items, TCanvas& canvas, Bitmap& pageBitmap,
                const PagePaintOptions& options);

} // namespace repex
