// A chart in an HTML or XHTML page as inline SVG: the engine's paths and
// texts in a viewBox of micrometres, so the chart stays sharp at any zoom,
// its texts selectable, and it looks as the PDF draws it.
#pragma once

#include <string>

#include "device/draw_chart.h"

namespace repex {

// The <svg> element for a chart shown widthPx by heightPx; its text is
// UTF-8 with the markup characters escaped, for the writer to encode.
std::string ChartSvg(const TppDrawChart& chart, int widthPx, int heightPx);

} // namespace repex
