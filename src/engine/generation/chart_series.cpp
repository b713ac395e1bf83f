/*
 * Turns report records into the ChartData that the layout draws, and makes sample data where there
 * are no records to read. Collecting copies the template's options, makes each given row current
 * and evaluates the bound expressions through a Collector, then either appends one point per row
 * or first adds the rows up in Total cells, one per point and series. Categories and each series'
 * values and texts are matched by index, so a point that is left out must be left out of all of
 * them. The finished data is moved into LayOutChart together with the component's font, size and
 * axis ends.
 */
#include "engine/generation/chart_series.h"

#include <cmath>
#include <map>

#include "engine/data/display_format.h"
#include "engine/expression/expression_functions.h"
#include "engine/generation/chart_layout.h"
#include "engine/generation/report_expressions.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// Dark, light and middle tones by turns (grey levels about 55, 190, 125,
// 90, 225, 160, 30, 110 of 255).
constexpr TColor kPalette[] = {RGB(0x1F, 0x3A, 0x68), RGB(0xF2, 0xB5, 0x5E), RGB(0x4E, 0x86, 0xB8),
                               RGB(0x9C, 0x3D, 0x1E), RGB(0xD5, 0xE6, 0xF2), RGB(0x8D, 0xB3, 0x6E),
                               RGB(0x1A, 0x1A, 0x1A), RGB(0xA0, 0x60, 0x9A)};

// Running figures of one series within one groupBy value. Sum, smallest and largest are all kept
// as the rows go by, so Value can pick any of them at the end without a second pass over the
// records.
struct Total {
    double Sum = 0, Min = 0, Max = 0;
    // Counts the numbers added, not the records; while it is 0, Min and Max hold no real value
    // yet.
    int64_t Count = 0;
    // The first number replaces the initial zeros of Min and Max; otherwise a group of 5 and 8
    // would report a minimum of 0.
    void Add(double v) {
        Min = Count ? std::min(Min, v) : v;
        Max = Count ? std::max(Max, v) : v;
        Sum += v;
        ++Count;
    }
    // `records` counts the group's rows including those whose value is NULL, while the other
    // functions see only the numbers added. Rows of 4, NULL and 8 give Count 3, Sum 12, Average 6
    // and Minimum 4. A group without any number has a Count but no Sum: it comes out as none, not
    // as 0.
    std::optional<double> Value(CalcFunction f, int64_t records) const {
        switch (f) {
        case CalcFunction::Count:
            return static_cast<double>(records);
        case CalcFunction::Sum:
            return Count ? std::optional<double>(Sum) : std::nullopt;
        case CalcFunction::Average:
            return Count ? std::optional<double>(Sum / static_cast<double>(Count)) : std::nullopt;
        case CalcFunction::Minimum:
            return Count ? std::optional<double>(Min) : std::nullopt;
        case CalcFunction::Maximum:
            return Count ? std::optional<double>(Max) : std::nullopt;
        }
        return std::nullopt;
    }
};

// The value's own type wins over the expression's declared type, because an expression can yield
// something other than it declares. With groupBy this text is also the key, so it decides which
// records fall together.
std::string CategoryText(const ExprValue& v, ExprType type, const std::string& format) {
    FieldType t = FieldTypeOf(type);
    // A time that is a whole number of days is shown as a plain date, decided for each value by
    // itself and not for the column.
    if (auto* d = std::get_if<DateTimeValue>(&v); d && d->Milliseconds % 86400000 == 0)
        t = FieldType::Date;
    if (std::holds_alternative<double>(v) && t != FieldType::Double) t = FieldType::Double;
    if (std::holds_alternative<std::string>(v)) t = FieldType::String;
    return FormatValue(FieldValueOf(v), t, format);
}

// Evaluates expressions for whichever record is current in the pipeline, so the caller must set
// the row before each call. It keeps references only: the component, binding, expressions and file
// name have to outlive it.
class Collector {
public:
    Collector(const ComponentTemplate& c, const ChartBinding& b, const ReportExpressions& x,
              const std::string& file)
        : c_(c), b_(b), x_(x), file_(file) {}

    // Adds the component's name and template line, so that an error in any chart expression can be
    // traced to its place in the template.
    ExprValue Evaluate(const Expression& e, const std::string& what) const {
        return x_.Evaluate(e, c_.Line, "component \"" + c_.Name + "\": " + what);
    }

    // A series' value of the current record as a number; NULL as none.
    std::optional<double> Number(size_t series) const {
        const ChartSeriesTemplate& s = c_.Chart.Series[series];
        // Values is indexed in step with the template's series, so the binding needs one
        // expression for each of them.
        ExprValue v = Evaluate(*b_.Values[series], "series value");
        if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
        if (auto* d = std::get_if<double>(&v)) {
            // Infinity and NaN, as a division may give, become a gap like NULL and never reach the
            // totals or the axis range.
            if (!std::isfinite(*d)) return std::nullopt;
            return *d;
        }
        // Rows count from 0 but the message counts from 1: with row 4 current it says record 5.
        throw InputError(file_, s.Line,
                         "component \"" + c_.Name + "\": series value " +
                             QuotedExcerpt(s.Value, 60) + " is " + QuotedExcerpt(ExprText(v), 40) +
                             " (record " + std::to_string(b_.Pipeline->CurrentRow() + 1) + " of " +
                             b_.Pipeline->Source() + "), not a number");
    }

    // Runs on the finished values, so with groupBy it judges the totals: records of -2 and 5
    // summed to 3 pass. Only the first series is looked at, since a round chart draws its slices
    // from that one; there must be at least one series.
    void CheckRound(const ChartData& data) const {
        if (data.Kind != ChartKind::Pie && data.Kind != ChartKind::Doughnut) return;
        const auto& values = data.Series.front().Values;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] && *values[i] < 0)
                throw InputError(file_, c_.Line,
                                 "component \"" + c_.Name + "\": a " +
                                     (data.Kind == ChartKind::Pie ? "pie" : "doughnut") +
                                     " shows no negative values, and " +
                                     QuotedExcerpt(data.Categories[i], 40) + " is " +
                                     FormatValue(*values[i], FieldType::Double, "") +
                                     " (a bar chart shows them)");
    }

    const ComponentTemplate& c_;
    const ChartBinding& b_;
    const ReportExpressions& x_;
    const std::string& file_;
};

// The chart's data as its template gives it: the kind, options, titles and
// display format, without points.
ChartData ChartDataFromTemplate(const ComponentTemplate& c) {
    const ChartTemplate& t = c.Chart;
    ChartData data;
    data.Kind = t.Kind;
    data.Horizontal = t.Horizontal;
    data.Stacked = t.Stacked;
    data.Markers = t.Markers;
    data.DataLabels = t.DataLabels;
    data.Gridlines = t.Gridlines;
    data.Legend = t.Legend;
    data.Title = t.Title;
    data.CategoryTitle = t.CategoryTitle;
    data.ValueTitle = t.ValueTitle;
    data.DisplayFormat = c.DisplayFormat;
    return data;
}

} // namespace

// Starts again after the eighth colour, so index 8 gets the same colour as index 0 and no index is
// out of range.
TColor ChartPaletteColor(size_t index) {
    return kPalette[index % std::size(kPalette)];
}

ChartData SampleChartData(const ComponentTemplate& c) {
    const ChartTemplate& t = c.Chart;
    ChartData data = ChartDataFromTemplate(c);
    static constexpr double kSamples[][4] = {{4, 7, 5, 9}, {3, 4, 6, 5}, {6, 3, 4, 2}};
    data.Categories = {"A", "B", "C", "D"};
    // A template without series still gets one, so that the preview has something to draw and
    // Series.front() below exists.
    const size_t series = std::max<size_t>(1, t.Series.size());
    for (size_t s = 0; s < series; ++s) {
        ChartSeriesData d;
        d.Name = s < t.Series.size() && !t.Series[s].Name.empty()
                     ? t.Series[s].Name
                     : "Series " + std::to_string(s + 1);
        d.Color =
            s < t.Series.size() && t.Series[s].Color ? *t.Series[s].Color : ChartPaletteColor(s);
        // The three rows of samples repeat by s % 3: a fourth series shows 4, 7, 5, 9 again, like
        // the first. A scatter gets x values 1 to 4.
        for (size_t i = 0; i < 4; ++i) {
            d.Values.push_back(kSamples[s % 3][i]);
            d.Texts.push_back(FormatValue(kSamples[s % 3][i], FieldType::Double, c.DisplayFormat));
            if (t.Kind == ChartKind::Scatter) d.X.push_back(double(i + 1));
        }
        data.Series.push_back(std::move(d));
        // A round chart takes one series, so any further ones in the template are not sampled.
        if (t.Kind == ChartKind::Pie || t.Kind == ChartKind::Doughnut) break;
    }
    if (t.Kind == ChartKind::Pie || t.Kind == ChartKind::Doughnut)
        for (size_t i = 0; i < 4; ++i)
            data.Series.front().PointColors.push_back(ChartPaletteColor(i));
    return data;
}

// Takes `data` by value and moves it on, so a caller that no longer needs its copy can move it in.
// The drawing is returned shared and const, so holders can keep the same one without changing it
// for each other.
std::shared_ptr<const ChartDrawing> LayOutComponentChart(const ComponentTemplate& c, ChartData data,
                                                         TextMeasurer& measurer) {
    ChartLook look;
    look.Font = c.Style.Font;
    look.Width = c.Width;
    look.Height = c.Height;
    look.FixedMin = c.Chart.Min;
    look.FixedMax = c.Chart.Max;
    return std::make_shared<const ChartDrawing>(LayOutChart(std::move(data), look, measurer));
}

ChartData CollectChartData(const ComponentTemplate& c, const ChartBinding& binding,
                           const std::vector<int>& rows, const ReportExpressions& expressions,
                           const std::string& templateFile) {
    const ChartTemplate& t = c.Chart;
    ChartData data = ChartDataFromTemplate(c);
    for (size_t s = 0; s < t.Series.size(); ++s) {
        ChartSeriesData series;
        series.Name =
            t.Series[s].Name.empty() ? "Series " + std::to_string(s + 1) : t.Series[s].Name;
        series.Color = t.Series[s].Color ? *t.Series[s].Color : ChartPaletteColor(s);
        data.Series.push_back(std::move(series));
    }
    Collector collect(c, binding, expressions, templateFile);
    DataPipeline& pipeline = *binding.Pipeline;
    const int saved = pipeline.CurrentRow();
    // Puts the current row back in its destructor, so this also happens when an expression or a
    // value that is not a number throws halfway through the rows.
    struct Restore {
        DataPipeline& p;
        int row;
        ~Restore() { p.SetCurrentRow(row); }
    } restore{pipeline, saved};

    if (binding.GroupBy) {
        // One point per value, in the order the values first come.
        std::map<std::string, size_t> index;
        // Indexed by point, then by series; `records` has one entry per point in the same order.
        std::vector<std::vector<Total>> totals;
        std::vector<int64_t> records;
        for (int row : rows) {
            pipeline.SetCurrentRow(row);
            ExprValue key = collect.Evaluate(*binding.GroupBy, "groupBy");
            // Grouping goes by the formatted text, not the raw value: with a format that shows
            // only the year, all dates of one year make one point.
            std::string text = CategoryText(key, binding.GroupBy->Type(), t.CategoryFormat);
            // The size before the push is the new category's index. The map only finds points
            // again; their order comes from Categories, so keys B, A, B give points B, A with 2
            // records and 1.
            auto [it, fresh] = index.emplace(text, data.Categories.size());
            if (fresh) {
                data.Categories.push_back(text);
                totals.emplace_back(t.Series.size());
                records.push_back(0);
            }
            // Counted before the values are read, so a record whose values are all NULL still
            // counts.
            ++records[it->second];
            for (size_t s = 0; s < t.Series.size(); ++s)
                if (auto v = collect.Number(s)) totals[it->second][s].Add(*v);
        }
        // Turns the totals round, from point by series to the series by point that ChartData
        // holds.
        for (size_t s = 0; s < t.Series.size(); ++s)
            for (size_t i = 0; i < totals.size(); ++i)
                data.Series[s].Values.push_back(totals[i][s].Value(t.Total, records[i]));
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            pipeline.SetCurrentRow(rows[i]);
            std::optional<double> x;
            if (binding.Category) {
                ExprValue v = collect.Evaluate(*binding.Category, "category");
                if (t.Kind == ChartKind::Scatter) {
                    auto* d = std::get_if<double>(&v);
                    if (!d || !std::isfinite(*d)) {
                        // Leaves before anything is pushed for this row, so categories, values and
                        // x stay in step. An infinite or NaN x is not skipped like NULL but
                        // reported.
                        if (std::holds_alternative<std::monostate>(v)) continue; // no x: no point
                        throw InputError(templateFile, c.Line,
                                         "component \"" + c.Name + "\": category " +
                                             QuotedExcerpt(t.Category, 60) + " is " +
                                             QuotedExcerpt(ExprText(v), 40) + " (record " +
                                             std::to_string(rows[i] + 1) + " of " +
                                             pipeline.Source() +
                                             "), not a number, which a scatter's x must be");
                    }
                    x = *d;
                    data.Categories.push_back(FormatValue(*d, FieldType::Double, t.CategoryFormat));
                } else {
                    data.Categories.push_back(
                        CategoryText(v, binding.Category->Type(), t.CategoryFormat));
                }
            } else {
                // Without a category expression, points are numbered by their place in `rows`,
                // from 1, not by record number.
                data.Categories.push_back(std::to_string(i + 1));
            }
            for (size_t s = 0; s < t.Series.size(); ++s) {
                // A NULL value is pushed as none, and its x is still pushed, so that index i means
                // the same point in every list.
                data.Series[s].Values.push_back(collect.Number(s));
                if (x) data.Series[s].X.push_back(*x);
            }
        }
    }
    collect.CheckRound(data);
    // Slices are coloured one by one, hence a colour per category on the first series in place of
    // the series' own colour.
    if (data.Kind == ChartKind::Pie || data.Kind == ChartKind::Doughnut)
        for (size_t i = 0; i < data.Categories.size(); ++i)
            data.Series.front().PointColors.push_back(ChartPaletteColor(i));
    // Made last, since totals are known only after all rows are read; a gap gets an empty text to
    // keep the indexes matched.
    for (ChartSeriesData& series : data.Series)
        for (const auto& v : series.Values)
            series.Texts.push_back(v ? FormatValue(*v, FieldType::Double, c.DisplayFormat)
                                     : std::string());
    return data;
}

} // namespace repex
