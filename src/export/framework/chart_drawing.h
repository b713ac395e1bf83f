// Draws a chart item through a canvas: the engine's paths as polygons and
// polylines, its texts in their boxes, scaled from micrometres to the
// canvas's pixels. The page pictures, the TIFF, the metafile pages, the
// preview, printing and the designer all draw charts by it.
#pragma once

#include "device/draw_chart.h"
#include "platform/canvas.h"

namespace repex {

// `rect`: the item's box in the canvas's pixels, at `pixelsPerInch`.
void DrawChartItem(TCanvas& canvas, const TppDrawChart& chart, int pixelsPerInch,
                   const TRect& rect);

} // namespace repex
