/*
 * Turns a chart's data into a flat list of paths and texts inside a given width and height. Run
 * takes strips off one shrinking area, first the title and then the legend, and hands what is left
 * to Round, Scatter or Categories by the chart's kind. Labels are measured before the plot is
 * placed, because their widths decide where the plot begins and how many of them are shown. The
 * drawing helpers append to the shared out_, so the order of the calls is the order of the items
 * in the drawing. The axis that was chosen goes back to the caller in the returned data.
 */
#include "engine/generation/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "engine/data/display_format.h"
#include "engine/generation/chart_axis.h"
#include "engine/generation/chart_series.h"

namespace repex {

namespace {

constexpr TColor kAxisColor = RGB(0x40, 0x40, 0x40);
constexpr TColor kGridColor = RGB(0xD0, 0xD0, 0xD0);
constexpr TColor kEmptyColor = RGB(0xA0, 0xA0, 0xA0);
constexpr int kPad = 1500;       // around the chart
constexpr int kGap = 1000;       // between a label and what it labels
constexpr int kThinLine = 150;   // gridlines and axes
constexpr int kSeriesLine = 500; // a line chart's lines

// A rectangle in doubles with y growing downwards. Layout stays in fractions until At or Text
// rounds it, so that many narrow slots in a row do not add up their rounding errors.
struct Box {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
};

// The one place where path coordinates become whole numbers: two shapes that share an edge in
// doubles share it after rounding too.
ChartPoint At(double x, double y) {
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// Each series' marker differs in shape as well as colour, so a chart
// printed in grey still tells them apart.
std::vector<ChartPoint> MarkerPoints(size_t series, double x, double y, double r) {
    // The shapes repeat after four series, so the fifth is a square again and only its colour
    // tells it from the first.
    switch (series % 4) {
    case 0: // square
        return {At(x - r, y - r), At(x + r, y - r), At(x + r, y + r), At(x - r, y + r)};
    case 1: // diamond
        // The factors above 1 make up for the corners a diamond or triangle lacks, so that it does
        // not look smaller than a square of the same r.
        return {At(x, y - r * 1.3), At(x + r * 1.3, y), At(x, y + r * 1.3), At(x - r * 1.3, y)};
    case 2: // triangle
        return {At(x, y - r * 1.3), At(x + r * 1.2, y + r), At(x - r * 1.2, y + r)};
    default: { // circle
        std::vector<ChartPoint> p;
        // Twelve points, 30 degrees apart, are enough for a circle of marker size.
        for (int i = 0; i < 12; ++i) {
            double a = i * std::numbers::pi / 6;
            p.push_back(At(x + r * std::cos(a), y + r * std::sin(a)));
        }
        return p;
    }
    }
}

// Lays out one chart. All steps read the data from out_.Data and add to the same out_, and Run
// moves out_ away at its end, so an object serves for one Run only. The fixed ends must be set
// before that call.
class ChartLayouter {
public:
    // Keeps a reference to the measurer, which must outlive the object. The title's font is
    // derived from the chart's font, two sizes larger and bold, and is measured on its own because
    // its lines are higher than lineH_.
    ChartLayouter(ChartData data, const ChartLook& look, TextMeasurer& measurer)
        : look_(look), m_(measurer) {
        out_.Data = std::move(data);
        font_ = look.Font;
        lineH_ = m_.LineHeight(font_);
        titleFont_ = font_;
        titleFont_.Size = font_.Size + 2;
        titleFont_.Style |= fsBold;
    }

    ChartDrawing Run() {
        const ChartData& d = out_.Data;
        Box area{kPad, kPad, double(look_.Width - kPad), double(look_.Height - kPad)};
        // With no room inside the padding the result holds the data and no shapes, rather than
        // boxes of negative size.
        if (area.Width() <= 0 || area.Height() <= 0) return std::move(out_);
        if (!d.Title.empty()) {
            int h = m_.LineHeight(titleFont_);
            Text(area.Left, area.Top, area.Width(), h, d.Title, titleFont_,
                 TTextAlignment::taCentered);
            area.Top += h + kGap;
        }
        // Must run after the title and before the plot: it takes its strip from what the title
        // left and shrinks area by it.
        Legend(area);
        // The title and legend already placed stay in the drawing even when nothing is left for a
        // plot.
        if (area.Width() <= 2 * kGap || area.Height() <= 2 * kGap) return std::move(out_);
        if (d.Kind == ChartKind::Pie || d.Kind == ChartKind::Doughnut)
            Round(area);
        else if (d.Kind == ChartKind::Scatter)
            Scatter(area);
        else
            Categories(area);
        return std::move(out_);
    }

private:
    bool IsRound() const {
        return out_.Data.Kind == ChartKind::Pie || out_.Data.Kind == ChartKind::Doughnut;
    }
    // The chart's font in white over a dark fill, so a label inside a bar
    // stays legible (and inked) printed in grey too.
    TFont On(TColor fill) const {
        TFont f = font_;
        // The weights add up to 1000 and follow the eye, which sees green brightest. Pure blue
        // gives 114 * 255 / 1000 = 29 and gets white text; yellow gives 225 and keeps the font's
        // own colour.
        const int grey = (299 * RedOf(fill) + 587 * GreenOf(fill) + 114 * BlueOf(fill)) / 1000;
        if (grey < 128) f.Color = clWhite;
        return f;
    }

    // The top of the labels below a plot: clear of the lowest label of the
    // axis beside it, which is centred on the plot's bottom edge.
    double Below(const Box& plot) const { return plot.Bottom + lineH_ / 2.0 + kGap / 4.0; }

    // A pie's slices take the palette in turn.
    TColor SliceColor(size_t i) const {
        // Needs at least one series. Colours given per point win; a slice past the end of that
        // list falls back to the palette at its own index. The legend and the slices both ask
        // here, so their colours agree.
        const auto& colors = out_.Data.Series.front().PointColors;
        return i < colors.size() ? colors[i] : ChartPaletteColor(i);
    }

    void Text(double left, double top, double width, double height, const std::string& text,
              const TFont& font, TTextAlignment align) {
        // Inside the chart, whatever the layout asked.
        const double right = std::min<double>(left + width, look_.Width);
        // The right edge was fixed first, so pulling the left edge in narrows the box instead of
        // shifting it: left -500 with width 2000 becomes left 0 with width 1500.
        left = std::max(0.0, left);
        // The inner maximum keeps the upper bound from going below 0 when the text is higher than
        // the chart, since clamp needs its bounds in order.
        top = std::clamp<double>(top, 0, std::max(0.0, double(look_.Height) - height));
        width = right - left;
        if (width <= 0 || text.empty()) return;
        ChartText t;
        t.Left = static_cast<int>(std::lround(left));
        t.Top = static_cast<int>(std::lround(top));
        t.Width = static_cast<int>(std::lround(width));
        t.Height = static_cast<int>(std::lround(height));
        // Fitted to the rounded width, the one that is stored. A text of which not even one
        // character fits comes back empty and is dropped below.
        t.Text = FitText(m_, font, text, t.Width);
        t.Font = font;
        t.Alignment = align;
        if (!t.Text.empty()) out_.Texts.push_back(std::move(t));
    }

    void Line(double x1, double y1, double x2, double y2, TColor color, int width) {
        ChartPath p;
        p.Points = {At(x1, y1), At(x2, y2)};
        p.Stroke = color;
        p.StrokeWidth = width;
        out_.Paths.push_back(std::move(p));
    }

    void Rect(double l, double t, double r, double b, TColor fill) {
        // Callers pass the start and the end of a bar in the order of its value, so a negative bar
        // arrives with its edges reversed.
        if (r < l) std::swap(l, r);
        if (b < t) std::swap(t, b);
        ChartPath p;
        p.Points = {At(l, t), At(r, t), At(r, b), At(l, b)};
        p.Closed = true;
        p.Fill = fill;
        out_.Paths.push_back(std::move(p));
    }

    void Polygon(std::vector<ChartPoint> points, TColor fill, TColor stroke = clNone) {
        ChartPath p;
        p.Points = std::move(points);
        p.Closed = true;
        p.Fill = fill;
        p.Stroke = stroke;
        p.StrokeWidth = stroke == clNone ? 0 : kThinLine;
        out_.Paths.push_back(std::move(p));
    }

    // The legend's entries: the series, or a pie's categories.
    struct Entry {
        std::string Text;
        TColor Color;
        double Width;
    };
    std::vector<Entry> LegendEntries() {
        std::vector<Entry> entries;
        const ChartData& d = out_.Data;
        const double swatch = lineH_ * 0.7 + kGap;
        // A pie has one series whose colours differ by slice, so its legend names the categories;
        // the other kinds name their series.
        if (IsRound()) {
            for (size_t i = 0; i < d.Categories.size(); ++i)
                entries.push_back({d.Categories[i], SliceColor(i), 0});
        } else {
            for (const ChartSeriesData& s : d.Series)
                entries.push_back({s.Name, s.Color, 0});
        }
        for (Entry& e : entries)
            e.Width = swatch + m_.TextWidth(font_, e.Text);
        return entries;
    }

    void Swatch(double x, double y, TColor color) {
        double s = lineH_ * 0.7;
        Rect(x, y + (lineH_ - s) / 2, x + s, y + (lineH_ + s) / 2, color);
    }

    // Draws the legend at its side and cuts the space it took, with a gap, out of the caller's
    // area. No legend, or one without entries, leaves the area as it was.
    void Legend(Box& area) {
        const ChartData& d = out_.Data;
        if (d.Legend == ChartLegend::None) return;
        std::vector<Entry> entries = LegendEntries();
        if (entries.empty()) return;
        const double swatch = lineH_ * 0.7 + kGap;
        if (d.Legend == ChartLegend::Top || d.Legend == ChartLegend::Bottom) {
            // Rows of entries, wrapped to the width; at most a third of the
            // height, entries past it left out.
            const double spacing = 2.0 * kGap;
            std::vector<std::vector<const Entry*>> rows(1);
            double used = 0;
            for (const Entry& e : entries) {
                double w = std::min(e.Width, area.Width());
                // A new row starts only when the current one holds something, so an entry as wide
                // as the area gets a row to itself and no row stays empty. In a width of 20000
                // with spacing 2000, two entries of 9000 just fill a row (9000 + 2000 + 9000) and
                // the third wraps.
                if (!rows.back().empty() && used + spacing + w > area.Width()) {
                    rows.emplace_back();
                    used = 0;
                }
                used += (rows.back().empty() ? 0 : spacing) + w;
                rows.back().push_back(&e);
            }
            // At least one row is kept however low the chart is. A height of 30000 with lines of
            // 4000 gives 30000 / 3 / 4000 = 2.5, cut to 2 rows.
            size_t most = std::max<size_t>(1, static_cast<size_t>(area.Height() / 3 / lineH_));
            if (rows.size() > most) rows.resize(most);
            // Taken after the cut, so that the area loses only the height of the rows that are
            // drawn.
            double h = rows.size() * lineH_;
            double y = d.Legend == ChartLegend::Top ? area.Top : area.Bottom - h;
            for (const auto& row : rows) {
                double total = 0;
                for (const Entry* e : row)
                    total += std::min(e->Width, area.Width()) + (total > 0 ? spacing : 0);
                // Each row is centred by its own total, which counts spacing between entries but
                // not after the last.
                double x = area.Left + std::max(0.0, (area.Width() - total) / 2);
                for (const Entry* e : row) {
                    double w = std::min(e->Width, area.Width());
                    Swatch(x, y, e->Color);
                    Text(x + swatch, y, w - swatch, lineH_, e->Text, font_,
                         TTextAlignment::taLeftJustified);
                    x += w + spacing;
                }
                y += lineH_;
            }
            if (d.Legend == ChartLegend::Top)
                area.Top += h + kGap;
            else
                area.Bottom -= h + kGap;
            return;
        }
        // A column beside the plot, at most a third of the width.
        double w = 0;
        for (const Entry& e : entries)
            w = std::max(w, e.Width);
        // An entry wider than the third is shortened by Text: entries 9000 wide beside an area of
        // 21000 get 7000, and the plot then loses 9000 with the double gap.
        w = std::min(w, area.Width() / 3);
        // Entries below the last full line are left out; the first is kept even where the height
        // is less than a line.
        size_t fit = static_cast<size_t>(std::max(1.0, area.Height() / lineH_));
        size_t n = std::min(entries.size(), fit);
        double x = d.Legend == ChartLegend::Right ? area.Right - w : area.Left;
        double y = area.Top + std::max(0.0, (area.Height() - n * lineH_) / 2);
        for (size_t i = 0; i < n; ++i, y += lineH_) {
            Swatch(x, y, entries[i].Color);
            Text(x + swatch, y, w - swatch, lineH_, entries[i].Text, font_,
                 TTextAlignment::taLeftJustified);
        }
        if (d.Legend == ChartLegend::Right)
            area.Right -= w + 2 * kGap;
        else
            area.Left += w + 2 * kGap;
    }

    std::string ValueText(double v, double step) const {
        return AxisNumberText(v, step, out_.Data.DisplayFormat);
    }
    std::string LabelText(double v) const {
        const std::string& f = out_.Data.DisplayFormat;
        return f.empty() ? FormatValue(v, FieldType::Double, "")
                         : FormatValue(v, FieldType::Double, f);
    }

    void NoData(const Box& plot) {
        Text(plot.Left, plot.Top + (plot.Height() - lineH_) / 2, plot.Width(), lineH_, "No data",
             font_, TTextAlignment::taCentered);
    }

    // The value range of what the bars, lines or areas show: stacked ones
    // their sums of positive and of negative values per category.
    ValueRange Range() const {
        const ChartData& d = out_.Data;
        ValueRange range;
        const bool stacked = d.Stacked && d.Kind != ChartKind::Line;
        for (size_t i = 0; i < d.Categories.size(); ++i) {
            long double up = 0, down = 0;
            for (const ChartSeriesData& s : d.Series) {
                if (i >= s.Values.size() || !s.Values[i]) continue;
                double v = *s.Values[i];
                if (!stacked) {
                    range.Add(v);
                    continue;
                }
                (v >= 0 ? up : down) += v;
            }
            if (stacked) {
                // ValueRange::Add ignores infinities, so a sum beyond the doubles is held just
                // inside them to keep it in the range.
                range.Add(static_cast<double>(std::clamp<long double>(up, -1.7e308, 1.7e308)));
                range.Add(static_cast<double>(std::clamp<long double>(down, -1.7e308, 1.7e308)));
            }
        }
        return range;
    }

    // Bars, lines and areas over the categories.
    void Categories(Box area) {
        const ChartData& d = out_.Data;
        const bool horizontal = d.Horizontal && d.Kind == ChartKind::Bar;
        const size_t n = d.Categories.size();
        // The space the category labels and the axis titles take.
        double catLabelW = 0;
        for (const std::string& c : d.Categories)
            catLabelW = std::max<double>(catLabelW, m_.TextWidth(font_, c));
        if (!d.ValueTitle.empty() && !horizontal) area.Top += lineH_ + kGap / 2.0;
        if (!d.CategoryTitle.empty()) {
            if (horizontal)
                area.Top += lineH_ + kGap / 2.0;
            else
                area.Bottom -= lineH_ + kGap / 2.0;
        }
        if (!d.ValueTitle.empty() && horizontal) area.Bottom -= lineH_ + kGap / 2.0;
        // The value axis: its ticks about two and a half lines apart.
        const double valueLen = horizontal ? area.Width() * 0.75 : area.Height() - lineH_;
        const double tickSpace = horizontal ? 6.0 * lineH_ : 2.5 * lineH_;
        const int maxTicks = std::max(1, static_cast<int>(valueLen / tickSpace));
        // Bars and areas are filled from a base line, so their axis must reach 0 unless an end is
        // fixed; a line chart may start near its smallest value.
        ChartAxis axis =
            NiceAxis(Range(), fixedMin_, fixedMax_, maxTicks, d.Kind != ChartKind::Line);
        SetAxis(axis, false);
        std::vector<double> ticks = axis.Ticks();
        std::vector<std::string> tickTexts;
        double tickW = 0;
        // Formatted and measured before the plot is placed: the widest text sets the left margin
        // of a vertical axis, or the room kept free on the right of a horizontal one, where half
        // of the last label sticks out past the plot.
        for (double t : ticks) {
            tickTexts.push_back(ValueText(t, axis.Step));
            tickW = std::max<double>(tickW, m_.TextWidth(font_, tickTexts.back()));
        }
        Box plot = area;
        if (horizontal) {
            plot.Left += std::min(catLabelW, area.Width() / 3) + kGap;
            plot.Bottom -= lineH_ * 1.5 + kGap / 4.0;
            plot.Right -= tickW / 2;
        } else {
            plot.Left += std::min(tickW, area.Width() / 3) + kGap;
            // One and a half lines and a quarter gap is what Below adds plus the label's own line,
            // so the category or tick labels end exactly at the area's bottom edge, where the
            // strip of the axis title begins.
            plot.Bottom -= lineH_ * 1.5 + kGap / 4.0;
            // Half a line of room for the top tick label, which is centred on the plot's upper
            // edge.
            plot.Top += lineH_ / 2.0;
        }
        if (plot.Width() <= kGap || plot.Height() <= kGap) return;
        // Value to position along the value axis.
        auto pos = [&](double v) {
            // A value outside a fixed end is cut off just beyond the plot. On an axis from 0 to
            // 100 a value of 150 has the fraction 1.5 and is drawn at 1.02, which shows that it
            // goes on without running over the titles.
            double f = std::clamp(axis.Fraction(v), -0.02, 1.02);
            return horizontal ? plot.Left + f * plot.Width() : plot.Bottom - f * plot.Height();
        };
        // Gridlines and tick labels.
        for (size_t i = 0; i < ticks.size(); ++i) {
            double p = pos(ticks[i]);
            if (horizontal) {
                if (d.Gridlines) Line(p, plot.Top, p, plot.Bottom, kGridColor, kThinLine);
                // The box is twice the widest label and centred on the tick, so Text has no need
                // to shorten the label.
                Text(p - tickW, Below(plot), 2 * tickW, lineH_, tickTexts[i], font_,
                     TTextAlignment::taCentered);
            } else {
                if (d.Gridlines) Line(plot.Left, p, plot.Right, p, kGridColor, kThinLine);
                Text(area.Left, p - lineH_ / 2.0, plot.Left - kGap - area.Left, lineH_,
                     tickTexts[i], font_, TTextAlignment::taRightJustified);
            }
        }
        // Axis titles.
        if (!d.ValueTitle.empty()) {
            if (horizontal)
                Text(plot.Left, Below(plot) + lineH_ + kGap / 4.0, plot.Width(), lineH_,
                     d.ValueTitle, font_, TTextAlignment::taCentered);
            else
                Text(area.Left, area.Top - lineH_ - kGap / 2.0, area.Width(), lineH_, d.ValueTitle,
                     font_, TTextAlignment::taLeftJustified);
        }
        if (!d.CategoryTitle.empty()) {
            if (horizontal)
                Text(area.Left, area.Top - lineH_ - kGap / 2.0, area.Width(), lineH_,
                     d.CategoryTitle, font_, TTextAlignment::taLeftJustified);
            else
                Text(plot.Left, Below(plot) + lineH_ + kGap / 4.0, plot.Width(), lineH_,
                     d.CategoryTitle, font_, TTextAlignment::taCentered);
        }
        if (n == 0) {
            // Without categories the empty axes are still drawn, and returning here keeps the slot
            // width below from dividing by zero.
            Axes(plot, horizontal, pos(0), axis);
            NoData(plot);
            return;
        }
        // Category labels, every k-th where they would touch.
        const double slot = (horizontal ? plot.Height() : plot.Width()) / n;
        const double need = horizontal ? lineH_ : catLabelW + kGap;
        // Labels 9000 wide with a gap of 1000 in slots of 4000 need 2.5 slots, rounded up to 3, so
        // categories 0, 3, 6 and so on are labelled.
        const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(need / slot)));
        for (size_t i = 0; i < n; i += every) {
            if (horizontal) {
                double y = plot.Top + (i + 0.5) * slot;
                Text(area.Left, y - lineH_ / 2.0, plot.Left - kGap - area.Left, lineH_,
                     d.Categories[i], font_, TTextAlignment::taRightJustified);
            } else {
                // Centred under its bar, clear of the value axis's labels.
                double x = plot.Left + (i + 0.5) * slot;
                double w = std::min(slot * every, plot.Width());
                double l = std::max(x - w / 2, area.Left), r = std::min(x + w / 2, area.Right);
                // The smaller half is used on both sides. A box cut at one edge of the area thus
                // stays centred on its bar instead of sliding away from it.
                double half = std::min(x - l, r - x);
                Text(x - half, Below(plot), 2 * half, lineH_, d.Categories[i], font_,
                     TTextAlignment::taCentered);
            }
        }
        // The line bars and areas start from. Where the axis does not contain 0 it is the nearer
        // end: with a fixed minimum of 10 and a maximum of 50, bars rise from 10.
        const double zero = pos(std::clamp(0.0, axis.Min, axis.Max));
        if (d.Kind == ChartKind::Bar)
            Bars(plot, horizontal, slot, zero, pos);
        else
            LinesOrAreas(plot, slot, zero, pos);
        // Added after the series, so that the axis lines come later in the drawing than the fills
        // that touch them.
        Axes(plot, horizontal, zero, axis);
    }

    void Axes(const Box& plot, bool horizontal, double zero, const ChartAxis&) {
        if (horizontal) {
            Line(plot.Left, plot.Bottom, plot.Right, plot.Bottom, kAxisColor, kThinLine);
            Line(zero, plot.Top, zero, plot.Bottom, kAxisColor, kThinLine);
        } else {
            Line(plot.Left, plot.Top, plot.Left, plot.Bottom, kAxisColor, kThinLine);
            Line(plot.Left, zero, plot.Right, zero, kAxisColor, kThinLine);
        }
    }

    template <class Pos>
    void Bars(const Box& plot, bool horizontal, double slot, double zero, Pos pos) {
        const ChartData& d = out_.Data;
        const size_t series = d.Series.size();
        // Bars fill 70 percent of a slot and the rest is space between categories. A slot of 10000
        // with two series side by side has bars 3500 wide at 1500 and 5000; stacked, one bar of
        // 7000 starts at 1500.
        const double group = slot * 0.7;
        const double each = d.Stacked ? group : group / series;
        // The running ends of each category's stack, kept across the series. Positive and negative
        // values grow away from zero separately, as Range counted them.
        std::vector<long double> up(d.Categories.size(), 0), down(d.Categories.size(), 0);
        for (size_t s = 0; s < series; ++s) {
            const ChartSeriesData& sd = d.Series[s];
            for (size_t i = 0; i < sd.Values.size(); ++i) {
                if (!sd.Values[i]) continue;
                double v = *sd.Values[i];
                double from = zero, to = pos(v);
                if (d.Stacked) {
                    // The piece runs from the old end to the new one, so base is read before and
                    // after the addition. Values 3, -2 and 4 give pieces 0 to 3, 0 to -2 and 3 to
                    // 7.
                    long double& base = v >= 0 ? up[i] : down[i];
                    from = pos(static_cast<double>(base));
                    base += v;
                    to = pos(static_cast<double>(base));
                }
                double a = (horizontal ? plot.Top : plot.Left) + i * slot + (slot - group) / 2 +
                           (d.Stacked ? 0 : s * each);
                if (horizontal)
                    Rect(from, a, to, a + each, sd.Color);
                else
                    Rect(a, from, a + each, to, sd.Color);
                // Bars thinner than most of a line get no labels, since the labels of neighbouring
                // bars would run into each other.
                if (d.DataLabels && each >= lineH_ * 0.8) {
                    std::string t = LabelText(v);
                    double tw = m_.TextWidth(font_, t);
                    if (horizontal && d.Stacked) {
                        // Inside its piece of the bar, where it fits.
                        if (tw + kGap <= std::fabs(to - from))
                            Text((from + to) / 2 - tw / 2, a + (each - lineH_) / 2, tw, lineH_, t,
                                 On(sd.Color), TTextAlignment::taCentered);
                    } else if (horizontal) {
                        // Beyond the bar's end, on the side it points to. For a negative value the
                        // text's width is subtracted too, so that the text ends before the bar
                        // rather than covering it.
                        Text(to + (v >= 0 ? kGap / 2.0 : -kGap / 2.0 - tw), a + (each - lineH_) / 2,
                             tw, lineH_, t, font_, TTextAlignment::taLeftJustified);
                    } else if (tw <= each * 1.6) {
                        double y = d.Stacked ? (from + to) / 2 - lineH_ / 2.0
                                   : v >= 0  ? to - lineH_
                                             : to;
                        Text(a + each / 2 - tw / 2, y, tw, lineH_, t,
                             d.Stacked ? On(sd.Color) : font_, TTextAlignment::taCentered);
                    }
                }
            }
        }
    }

    template <class Pos> void LinesOrAreas(const Box& plot, double slot, double zero, Pos pos) {
        const ChartData& d = out_.Data;
        const bool area = d.Kind == ChartKind::Area;
        const size_t n = d.Categories.size();
        auto x = [&](size_t i) { return plot.Left + (i + 0.5) * slot; };
        std::vector<long double> base(n, 0);
        const double r = lineH_ * 0.22;
        // Markers closer together than one and a half times their width would merge into a band,
        // so they are left out.
        const bool markers = d.Markers && !area && slot >= 3 * r;
        const bool labels = d.DataLabels && slot >= lineH_ * 1.5;
        for (size_t s = 0; s < d.Series.size(); ++s) {
            const ChartSeriesData& sd = d.Series[s];
            if (area) {
                // Between the series below (or the zero line) and this one;
                // a NULL counts as nothing added.
                std::vector<ChartPoint> top, bottom;
                for (size_t i = 0; i < n; ++i) {
                    double v = i < sd.Values.size() && sd.Values[i] ? *sd.Values[i] : 0;
                    long double from = d.Stacked ? base[i] : 0;
                    long double to = from + v;
                    if (d.Stacked) base[i] = to;
                    bottom.push_back(At(x(i), d.Stacked ? pos(static_cast<double>(from)) : zero));
                    top.push_back(At(x(i), pos(static_cast<double>(to))));
                }
                // Along the upper edge from left to right and back along the lower one, which
                // makes a single outline that does not cross itself between the two edges.
                std::vector<ChartPoint> poly = top;
                poly.insert(poly.end(), bottom.rbegin(), bottom.rend());
                Polygon(std::move(poly), sd.Color, d.Series.size() > 1 ? clWhite : clNone);
                continue;
            }
            // A line, broken where a value is NULL; neighbouring points at
            // the same spot are one.
            ChartPath piece;
            piece.Stroke = sd.Color;
            piece.StrokeWidth = kSeriesLine;
            piece.Dashed = false;
            auto flush = [&] {
                // A path needs two points, so a lone value between two NULLs adds no line and
                // shows only through its marker or label. Clearing the points but not the colours
                // lets the same piece serve for the next stretch.
                if (piece.Points.size() > 1) out_.Paths.push_back(piece);
                piece.Points.clear();
            };
            for (size_t i = 0; i < n; ++i) {
                if (i >= sd.Values.size() || !sd.Values[i]) {
                    flush();
                    continue;
                }
                ChartPoint p = At(x(i), pos(*sd.Values[i]));
                if (piece.Points.empty() || !(piece.Points.back() == p)) piece.Points.push_back(p);
            }
            flush();
            // A second pass, so that a series' markers and labels come after its whole line in the
            // drawing.
            for (size_t i = 0; i < n && (markers || labels); ++i) {
                if (i >= sd.Values.size() || !sd.Values[i]) continue;
                double y = pos(*sd.Values[i]);
                if (markers) Polygon(MarkerPoints(s, x(i), y, r), sd.Color, clWhite);
                if (labels) {
                    std::string t = LabelText(*sd.Values[i]);
                    double tw = m_.TextWidth(font_, t);
                    Text(x(i) - tw / 2, y - lineH_ - r, tw, lineH_, t, font_,
                         TTextAlignment::taCentered);
                }
            }
        }
    }

    // The y axis is settled first, because the width of its tick texts fixes the plot's left edge
    // and so the length that decides how many ticks the x axis gets.
    void Scatter(Box area) {
        const ChartData& d = out_.Data;
        ValueRange xs, ys;
        for (const ChartSeriesData& s : d.Series)
            for (size_t i = 0; i < s.X.size() && i < s.Values.size(); ++i)
                if (s.Values[i]) {
                    xs.Add(s.X[i]);
                    ys.Add(*s.Values[i]);
                }
        if (!d.ValueTitle.empty()) area.Top += lineH_ + kGap / 2.0;
        if (!d.CategoryTitle.empty()) area.Bottom -= lineH_ + kGap / 2.0;
        // A twentieth of room beyond the outermost points, so that no
        // marker sits on an axis or is cut at the plot's edge.
        for (ValueRange* r : {&xs, &ys})
            if (r->Low) {
                // Computed once before the first Add moves Low, so both sides get the same room: 0
                // to 100 becomes -5 to 105. Equal values give a pad of 0, and NiceAxis widens
                // them. A distance too large for a double gives an infinite pad, which Add
                // ignores.
                const double pad = (*r->High - *r->Low) / 20;
                r->Add(*r->Low - pad);
                r->Add(*r->High + pad);
            }
        ChartAxis yAxis =
            NiceAxis(ys, fixedMin_, fixedMax_,
                     std::max(1, static_cast<int>(area.Height() / (2.5 * lineH_))), false);
        std::vector<double> yTicks = yAxis.Ticks();
        double tickW = 0;
        for (double t : yTicks)
            tickW = std::max<double>(tickW, m_.TextWidth(font_, ValueText(t, yAxis.Step)));
        Box plot = area;
        plot.Left += std::min(tickW, area.Width() / 3) + kGap;
        plot.Bottom -= lineH_ * 1.5 + kGap / 4.0;
        plot.Top += lineH_ / 2.0;
        if (plot.Width() <= kGap || plot.Height() <= kGap) return;
        ChartAxis xAxis =
            NiceAxis(xs, std::nullopt, std::nullopt,
                     std::max(1, static_cast<int>(plot.Width() / (6.0 * lineH_))), false);
        SetAxis(yAxis, false);
        SetAxis(xAxis, true);
        auto px = [&](double v) {
            return plot.Left + std::clamp(xAxis.Fraction(v), -0.02, 1.02) * plot.Width();
        };
        auto py = [&](double v) {
            return plot.Bottom - std::clamp(yAxis.Fraction(v), -0.02, 1.02) * plot.Height();
        };
        for (double t : yTicks) {
            if (d.Gridlines) Line(plot.Left, py(t), plot.Right, py(t), kGridColor, kThinLine);
            Text(area.Left, py(t) - lineH_ / 2.0, plot.Left - kGap - area.Left, lineH_,
                 ValueText(t, yAxis.Step), font_, TTextAlignment::taRightJustified);
        }
        std::vector<double> xTicks = xAxis.Ticks();
        // Each label gets the width of one tick interval, so neighbours can meet but not overlap;
        // a longer text is shortened.
        const double xw = plot.Width() / std::max<size_t>(1, xTicks.size() - 1);
        for (double t : xTicks) {
            if (d.Gridlines) Line(px(t), plot.Top, px(t), plot.Bottom, kGridColor, kThinLine);
            Text(px(t) - xw / 2, Below(plot), xw, lineH_, ValueText(t, xAxis.Step), font_,
                 TTextAlignment::taCentered);
        }
        if (!d.ValueTitle.empty())
            Text(area.Left, area.Top - lineH_ - kGap / 2.0, area.Width(), lineH_, d.ValueTitle,
                 font_, TTextAlignment::taLeftJustified);
        if (!d.CategoryTitle.empty())
            Text(plot.Left, Below(plot) + lineH_ + kGap / 4.0, plot.Width(), lineH_,
                 d.CategoryTitle, font_, TTextAlignment::taCentered);
        Line(plot.Left, plot.Top, plot.Left, plot.Bottom, kAxisColor, kThinLine);
        Line(plot.Left, plot.Bottom, plot.Right, plot.Bottom, kAxisColor, kThinLine);
        // Both ranges are filled from the same points, so an empty x range means there is none at
        // all.
        if (!xs.Low) {
            NoData(plot);
            return;
        }
        const double r = lineH_ * 0.22;
        const double cell = std::max(1.0, r / 2);
        for (size_t s = 0; s < d.Series.size(); ++s) {
            const ChartSeriesData& sd = d.Series[s];
            // A point within half a marker of one drawn already would be
            // hidden under it: thousands of points make one marker each
            // spot, not thousands drawn over each other.
            std::unordered_set<int64_t> drawn;
            for (size_t i = 0; i < sd.X.size() && i < sd.Values.size(); ++i) {
                if (!sd.Values[i]) continue;
                const double x = px(sd.X[i]), y = py(*sd.Values[i]);
                // The number of the grid cell the point falls in, column and row folded into one
                // key. The first point in a cell is drawn and later ones are skipped. The set is
                // made anew for each series, so one series does not suppress another's markers.
                const int64_t spot = static_cast<int64_t>(std::floor(x / cell)) * 1000003 +
                                     static_cast<int64_t>(std::floor(y / cell));
                if (!drawn.insert(spot).second) continue;
                Polygon(MarkerPoints(s, x, y, r), sd.Color);
            }
        }
    }

    // A pie or doughnut: slices clockwise from twelve o'clock, each
    // labelled with its share outside the circle; labels on each side are
    // moved apart downwards, then upwards from the bottom, where they would
    // overlap.
    void Round(const Box& area) {
        // Needs at least one series; only the first is drawn.
        const ChartData& d = out_.Data;
        const auto& values = d.Series.front().Values;
        long double total = 0;
        for (const auto& v : values)
            if (v && *v > 0) total += *v;
        const double labelW = std::min(area.Width() / 4, 12.0 * m_.TextWidth(font_, "0"));
        // The circle leaves room for labels on both sides and a line above and below. An area of
        // 100000 by 60000 with labels of 10000 and lines of 4000 allows 39000 across and 26000
        // down, so the radius is 26000. Where that leaves next to nothing, the label room is given
        // up.
        double radius =
            std::min((area.Width() - 2 * labelW - 2 * kGap) / 2, (area.Height() - 2 * lineH_) / 2);
        if (radius <= kGap) radius = std::min(area.Width(), area.Height()) / 2 - kGap;
        if (radius <= 0) return;
        const double cx = area.Left + area.Width() / 2, cy = area.Top + area.Height() / 2;
        const double inner = d.Kind == ChartKind::Doughnut ? radius * 0.5 : 0;
        // Nothing to divide by: a bare ring takes the place of the slices.
        if (!(total > 0)) {
            ChartPath ring;
            for (int i = 0; i < 72; ++i) {
                double a = i * std::numbers::pi / 36;
                ring.Points.push_back(At(cx + radius * std::cos(a), cy + radius * std::sin(a)));
            }
            ring.Closed = true;
            ring.Stroke = kEmptyColor;
            ring.StrokeWidth = kThinLine;
            out_.Paths.push_back(std::move(ring));
            NoData(Box{area.Left, cy - lineH_ / 2.0, area.Right, cy + lineH_ / 2.0});
            return;
        }
        struct Label {
            double Y;
            double Angle;
            std::string Text;
        };
        std::vector<Label> left, right;
        long double start = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            if (!values[i] || !(*values[i] > 0)) continue;
            // Both angles come from the running sum and not from adding up slice angles, so each
            // slice starts exactly where the last one ended and the final one closes the circle.
            const double a0 = static_cast<double>(start / total * 2 * std::numbers::pi);
            start += *values[i];
            const double a1 = static_cast<double>(start / total * 2 * std::numbers::pi);
            // Angle from twelve o'clock, clockwise; y grows downwards.
            auto pt = [&](double r, double a) {
                return At(cx + r * std::sin(a), cy - r * std::cos(a));
            };
            std::vector<ChartPoint> poly;
            // The arc is made of chords of at most 0.05 radians. A quarter slice, about 1.571
            // radians, takes 32 of them, and the smallest slice still gets one.
            const int steps = std::max(1, static_cast<int>(std::ceil((a1 - a0) / 0.05)));
            for (int k = 0; k <= steps; ++k)
                poly.push_back(pt(radius, a0 + (a1 - a0) * k / steps));
            // A doughnut's slice returns along the inner arc in the opposite direction; a pie's
            // closes through the centre.
            if (inner > 0)
                for (int k = steps; k >= 0; --k)
                    poly.push_back(pt(inner, a0 + (a1 - a0) * k / steps));
            else
                poly.push_back(At(cx, cy));
            Polygon(std::move(poly), SliceColor(i), clWhite);
            const double mid = (a0 + a1) / 2;
            const double share = static_cast<double>(*values[i] / total * 100);
            std::string text =
                FormatValue(share, FieldType::Double, share < 10 ? "0.0" : "0") + "%";
            if (d.DataLabels) text = LabelText(*values[i]) + " (" + text + ")";
            Label l{cy - (radius + kGap) * std::cos(mid) - lineH_ / 2.0, mid, text};
            (std::sin(mid) >= 0 ? right : left).push_back(std::move(l));
        }
        for (auto* side : {&left, &right}) {
            // The passes below compare only neighbours, so the labels must be in order from top to
            // bottom.
            std::sort(side->begin(), side->end(),
                      [](const Label& a, const Label& b) { return a.Y < b.Y; });
            for (size_t i = 1; i < side->size(); ++i)
                (*side)[i].Y = std::max((*side)[i].Y, (*side)[i - 1].Y + lineH_);
            double bottom = area.Bottom - lineH_;
            // With lines of 4000 and an area from 0 to 20000, labels at 14000, 15000 and 17000
            // were first pushed to 14000, 18000 and 22000; going up from the last possible place,
            // 16000, they end at 8000, 12000 and 16000.
            for (size_t i = side->size(); i-- > 0;) {
                (*side)[i].Y = std::min((*side)[i].Y, bottom);
                bottom = (*side)[i].Y - lineH_;
            }
            // The upward pass can push labels over the top when a side has too many, so the first
            // is held at the area's top and each next one at least a line lower.
            for (size_t i = 0; i < side->size(); ++i)
                (*side)[i].Y = std::max((*side)[i].Y, area.Top + i * lineH_);
            const bool isRight = side == &right;
            for (const Label& l : *side) {
                // Taken from the slice's own angle, even if the label was moved up or down. The
                // text then runs from there to the area's edge, which limits its width.
                double edge = cx + (radius + kGap) * std::sin(l.Angle);
                double w = isRight ? area.Right - edge : edge - area.Left;
                Text(isRight ? edge : area.Left, l.Y, w, lineH_, l.Text, font_,
                     isRight ? TTextAlignment::taLeftJustified : TTextAlignment::taRightJustified);
            }
        }
    }

    // Writes the axis in use into the data that is returned with the drawing, for the x axis of a
    // scatter chart or else for the value axis.
    void SetAxis(const ChartAxis& axis, bool x) {
        ChartData& d = out_.Data;
        (x ? d.XAxisMin : d.AxisMin) = axis.Min;
        (x ? d.XAxisMax : d.AxisMax) = axis.Max;
        (x ? d.XAxisStep : d.AxisStep) = axis.Step;
    }

public:
    // Ends for the value axis; an unset one is chosen from the values. A scatter chart applies
    // them to y, while its x axis always follows its points.
    std::optional<double> fixedMin_, fixedMax_;

private:
    ChartLook look_;
    TextMeasurer& m_;
    ChartDrawing out_;
    TFont font_, titleFont_;
    int lineH_ = 0;
};

} // namespace

// Returns the text unchanged if it fits, else the longest beginning that fits together with an
// ellipsis, or an empty string when not even one character does. Takes for granted that a longer
// beginning is not narrower, which the search by halves relies on.
std::string FitText(TextMeasurer& measurer, const TFont& font, const std::string& text, int width) {
    if (measurer.TextWidth(font, text) <= width) return text;
    // Character boundaries of the UTF-8 text.
    std::vector<size_t> ends;
    // Bytes of the form 10xxxxxx continue a character, so a cut is allowed only before other bytes
    // or at the end. An "n" followed by a two-byte letter gives the ends 1 and 3, never 2.
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    size_t lo = 0, hi = ends.size(); // the first `lo` characters fit with the ellipsis
    while (lo < hi) {
        // Rounded up, so mid is at least 1 and greater than lo. Rounded down, lo = 0 and hi = 1
        // would give mid = 0, an index before the first end.
        size_t mid = (lo + hi + 1) / 2;
        if (measurer.TextWidth(font, text.substr(0, ends[mid - 1]) + "\u2026") <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0) return {};
    return text.substr(0, ends[lo - 1]) + "\u2026";
}

// Takes the data by value and gives it back inside the drawing with the axis filled in. The fixed
// ends are handed over before Run, which reads them when it builds the axis.
ChartDrawing LayOutChart(ChartData data, const ChartLook& look, TextMeasurer& measurer) {
    ChartLayouter layouter(std::move(data), look, measurer);
    layouter.fixedMin_ = look.FixedMin;
    layouter.fixedMax_ = look.FixedMax;
    return layouter.Run();
}

} // namespace repex
