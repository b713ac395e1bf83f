// What a chart shows, read from the records: one point per record (its
// category and each series' value), or with groupBy one point per value of
// it and each series' total over that value's records. The records are
// those the band's place gives (a group's, the report's, a detail
// pipeline's for the master record).
#pragma once

#include <memory>
#include <vector>

#include "device/draw_chart.h"
#include "engine/data/pipeline.h"
#include "engine/expression/expression.h"
#include "engine/template/report_template.h"

namespace repex {

class ReportExpressions;

// A chart's compiled expressions over its pipeline.
struct ChartBinding {
    DataPipeline* Pipeline = nullptr;
    // The chart charts its band's records (its pipeline is the band's
    // section's), rather than all records its pipeline holds now.
    bool SectionPipeline = false;
    const Expression* Category = nullptr;
    const Expression* GroupBy = nullptr;
    std::vector<const Expression*> Values; // one per series
};

// The default colours of series (of slices, for a pie): steps of
// lightness far enough apart to stay told apart printed in grey.
TColor ChartPaletteColor(size_t index);

// Reads the chart's data from `rows` of the binding's pipeline, each made
// current in turn (the current record is put back after). Throws InputError
// naming the template's line and the record for a value that is not a
// number, and for a negative value in a pie or doughnut.
ChartData CollectChartData(const ComponentTemplate& c, const ChartBinding& binding,
                           const std::vector<int>& rows, const ReportExpressions& expressions,
                           const std::string& templateFile);

// The chart as the designer shows it before any data: its kind, titles,
// series and colours over four sample categories.
ChartData SampleChartData(const ComponentTemplate& c);

// The chart laid out for the component's box (chart_layout.h), in its font
// and with its fixed axis ends.
struct ChartDrawing;
class TextMeasurer;
std::shared_ptr<const ChartDrawing> LayOutComponentChart(const ComponentTemplate& c, ChartData data,
                                                         TextMeasurer& measurer);

} // namespace repex
