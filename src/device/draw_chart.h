// A chart on a page: laid out once by the engine into drawing primitives
// (filled and stroked paths, one-line texts in boxes), in micrometres from
// the chart's top-left corner, so every writer draws the same chart; and
// the data it shows, for the writers that keep data (a worksheet's cells,
// an Excel chart over them, the text files).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/draw_command.h"

namespace repex {

enum class ChartKind : uint8_t { Bar, Line, Area, Pie, Doughnut, Scatter };
enum class ChartLegend : uint8_t { Right, Bottom, Top, Left, None };

struct ChartPoint {
    int X = 0, Y = 0; // micrometres from the chart's top-left corner
    bool operator==(const ChartPoint&) const = default;
};

// A polygon (Closed) or a polyline. A polygon is filled when it has a fill
// colour; either is stroked when it has a stroke colour.
struct ChartPath {
    std::vector<ChartPoint> Points;
    bool Closed = false;
    TColor Fill = clNone;
    TColor Stroke = clNone;
    int StrokeWidth = 0; // micrometres; 0: the thinnest line the writer draws
    bool Dashed = false;
};

// One line of text in a box (Left, Top, Width, Height), aligned in it
// horizontally and centred vertically; never wider than its box.
struct ChartText {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Text; // UTF-8
    TFont Font;       // Font.Color is the text's colour
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
};

struct ChartSeriesData {
    std::string Name;
    TColor Color = clBlack;
    // One per category (a NULL value has no point); for a scatter, the
    // y of each point.
    std::vector<std::optional<double>> Values;
    std::vector<double> X; // a scatter's x of each point; empty otherwise
    // Each value as the chart prints it (its display format), empty for
    // NULL: the text and worksheet writers' cells.
    std::vector<std::string> Texts;
    // A pie's or doughnut's slice colours, one per category.
    std::vector<TColor> PointColors;
};

// What the chart shows, as the writers that keep data read it. The value
// axis is the one laid out (AxisMin to AxisMax in steps of AxisStep), so
// an Excel chart over the data shows the same range.
struct ChartData {
    ChartKind Kind = ChartKind::Bar;
    bool Horizontal = false, Stacked = false, Markers = true, DataLabels = false;
    bool Gridlines = true;
    ChartLegend Legend = ChartLegend::Right;
    std::string Title, CategoryTitle, ValueTitle;
    std::string DisplayFormat; // of the values ("#,##0"), empty: none
    std::vector<std::string> Categories;
    std::vector<ChartSeriesData> Series;
    double AxisMin = 0, AxisMax = 1, AxisStep = 1;
    double XAxisMin = 0, XAxisMax = 1, XAxisStep = 1; // scatter
};

struct ChartDrawing {
    std::vector<ChartPath> Paths; // in drawing order
    std::vector<ChartText> Texts; // drawn over the paths
    ChartData Data;
};

// Shared by every page and item that shows the chart, never changed.
class TppDrawChart : public TppDrawCommand {
public:
    std::shared_ptr<const ChartDrawing> Chart;
};

} // namespace repex
