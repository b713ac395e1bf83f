// A chart's layout, computed once for every writer: the title, the legend
// (wrapped into rows, or a column beside the plot), the axes with their
// rounded ticks and titles, the category labels (thinned where they would
// touch), the bars, lines, areas, slices or points, the data labels and a
// pie's labels moved apart where they would overlap. Everything comes out
// as paths and one-line texts in boxes, measured with the generator's text
// measure so that the texts fit their boxes.
#pragma once

#include <optional>
#include <string>

#include "device/draw_chart.h"
#include "engine/generation/text_measurer.h"

namespace repex {

struct ChartLook {
    TFont Font;                               // of the texts; the title is bold and larger
    int Width = 0, Height = 0;                // micrometres
    std::optional<double> FixedMin, FixedMax; // of the value axis
};

ChartDrawing LayOutChart(ChartData data, const ChartLook& look, TextMeasurer& measurer);

// The text cut at a character boundary, with "…", to fit `width`
// micrometres; the whole text when it fits.
std::string FitText(TextMeasurer& measurer, const TFont& font, const std::string& text, int width);

} // namespace repex
