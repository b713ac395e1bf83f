// The property panel's editors of a chart: its kind and switches, legend,
// titles, fixed value axis, the category or groupBy expression, and its
// series (name, value expression, colour; added and removed). A value the
// template loader would refuse with the chart's other settings (a pie of two
// series, a minimum above the maximum) is refused in the loader's words, so
// what the panel takes saves as a template that loads again.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "designer/design_layout.h"
#include "designer/property_panel.h"
#include "engine/generation/chart_series.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_expressions.h"
#include "engine/template/template_vocabulary.h"
#include "platform/font_substitution.h"

namespace repex::designer {

namespace {

// Scales each 0-255 channel to the 0.0-1.0 range of Gdk::RGBA, so 255 gives 1.0 and 128 about
// 0.502. Dividing by 255.0 keeps the fraction that an integer division would drop. The series
// colour handler does the reverse.
Gdk::RGBA ColourOf(TColor c) {
    Gdk::RGBA rgba;
    rgba.set_rgba(RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
    return rgba;
}

// A series without a name is listed by its value expression. The number in front counts from one
// and keeps two series of the same name apart, so index 1 named Sales reads "2: Sales".
std::string SeriesCaption(const ChartSeriesTemplate& s, size_t i) {
    return std::to_string(i + 1) + ": " + (s.Name.empty() ? s.Value : s.Name);
}

} // namespace

void PropertyPanel::AddChartEditors() {
    // The third element picks the name table: 0 fills the combo from the chart kinds, 1 from the
    // legend positions. The two tables hold different value types, so each use branches on kind.
    for (auto [name, caption, table] : {std::tuple{editor::kChartKind, "Chart kind", 0},
                                        std::tuple{editor::kLegend, "Legend", 1}}) {
        // A string copy for the handler to own, as it runs long after the loop variables are gone.
        std::string n = name;
        const bool kind = table == 0;
        auto& combo = AddCombo(n, caption);
        if (kind)
            for (const auto& [text, v] : ChartKindNames())
                combo.append(text);
        else
            for (const auto& [text, v] : ChartLegendNames())
                combo.append(text);
        // The list is also set by ShowChart, which emits this signal too; ApplyChart drops those
        // calls while filling_ is set. A text that matches no table entry, such as none chosen,
        // applies nothing.
        combo.signal_changed().connect([this, n, kind] {
            const std::string text = static_cast<Gtk::ComboBoxText*>(Editor(n))->get_active_text();
            if (kind) {
                for (const auto& [name, v] : ChartKindNames())
                    if (text == name) return ApplyChart(n, [v](ChartTemplate& t) { t.Kind = v; });
            } else {
                for (const auto& [name, v] : ChartLegendNames())
                    if (text == name) return ApplyChart(n, [v](ChartTemplate& t) { t.Legend = v; });
            }
        });
    }
    for (auto [name, caption, member] :
         {std::tuple{editor::kHorizontal, "Horizontal", &ChartTemplate::Horizontal},
          std::tuple{editor::kStacked, "Stacked", &ChartTemplate::Stacked},
          std::tuple{editor::kMarkers, "Markers", &ChartTemplate::Markers},
          std::tuple{editor::kDataLabels, "Data labels", &ChartTemplate::DataLabels},
          std::tuple{editor::kGridlines, "Gridlines", &ChartTemplate::Gridlines}}) {
        // Copies the member pointer into the lambda, so one loop serves five different flags. The
        // flag is reached through the component because AddFlag works on whole components, not on
        // charts.
        auto m = member;
        AddFlag(name, caption, [m](ComponentTemplate& c) -> bool& { return c.Chart.*m; });
    }
    for (auto [name, caption, member] :
         {std::tuple{editor::kChartTitle, "Chart title", &ChartTemplate::Title},
          std::tuple{editor::kCategoryTitle, "Category axis title", &ChartTemplate::CategoryTitle},
          std::tuple{editor::kValueTitle, "Value axis title", &ChartTemplate::ValueTitle}}) {
        std::string n = name;
        auto m = member;
        AddEntry(n, caption).signal_activate().connect([this, n, m] {
            const std::string text = static_cast<Gtk::Entry*>(Editor(n))->get_text();
            ApplyChart(n, [m, text](ChartTemplate& t) { t.*m = text; });
        });
    }
    for (auto [name, caption] :
         {std::pair{editor::kMin, "Value axis from"}, std::pair{editor::kMax, "Value axis to"}}) {
        std::string n = name;
        Gtk::Entry& e = AddEntry(n, caption);
        // An empty entry stands for no limit: ApplyAxisLimit turns it into an unset optional, and
        // ShowChart turns that back into empty text.
        e.set_placeholder_text("automatic");
        e.signal_activate().connect([this, n] { ApplyAxisLimit(n); });
    }
    // These two and the series value go through ApplyExpression first, which checks the syntax and
    // then hands the text to ApplyChartExpression for the chart's own rules.
    AddExpressionEditor(editor::kCategory, "Category");
    AddExpressionEditor(editor::kGroupBy, "Group by");
    AddSeriesEditors();
}

void PropertyPanel::AddSeriesEditors() {
    AddCombo(editor::kSeries, "Series").signal_changed().connect([this] {
        // ShowChart empties and refills this list, which emits the signal again. Without this
        // guard each refill would start another Refresh from inside the one running.
        if (filling_) return;
        const int row =
            static_cast<Gtk::ComboBoxText*>(Editor(editor::kSeries))->get_active_row_number();
        // The choice of series belongs to the panel, not to the document, so it makes no undo
        // step. Row -1 means nothing is chosen and keeps the old index.
        if (row >= 0) series_ = row;
        Refresh();
    });
    AddEntry(editor::kSeriesName, "Series name").signal_activate().connect([this] {
        const std::string text = static_cast<Gtk::Entry*>(Editor(editor::kSeriesName))->get_text();
        // The index is copied, so the edit keeps its target if series_ moves later. The bound
        // check matters with several charts selected: index 2 leaves a chart of two series as it
        // is.
        const size_t i = series_;
        ApplyChart(editor::kSeriesName, [i, text](ChartTemplate& t) {
            if (i < t.Series.size()) t.Series[i].Name = text;
        });
    });
    AddExpressionEditor(editor::kSeriesValue, "Series value");
    AddRow(editor::kSeriesColor, "Series colour", std::make_unique<Gtk::ColorButton>())
        .signal_color_set()
        .connect([this] {
            const Gdk::RGBA rgba =
                static_cast<Gtk::ColorButton*>(Editor(editor::kSeriesColor))->get_rgba();
            // Rounds to the nearest step instead of cutting off, so a channel of 0.5 (127.5)
            // becomes 128 and a colour set by ColourOf comes back unchanged.
            auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
            const TColor c =
                RGB(byte(rgba.get_red()), byte(rgba.get_green()), byte(rgba.get_blue()));
            const size_t i = series_;
            ApplyChart(editor::kSeriesColor, [i, c](ChartTemplate& t) {
                if (i < t.Series.size()) t.Series[i].Color = c;
            });
        });
    AddRow(editor::kAddSeries, "", std::make_unique<Gtk::Button>("_Add series", true))
        .signal_clicked()
        .connect([this] {
            const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
            if (!first) return;
            // The new series charts what the one chosen charts, to be changed.
            ChartSeriesTemplate added = first->Chart.Series.empty()
                                            ? ChartSeriesTemplate{"", "1", std::nullopt, 0}
                                            : first->Chart.Series.at(series_);
            // Named by its place: a chart with two series gets "Series 3". The copied colour is
            // dropped below, so the new series takes the palette colour of its own position and
            // not that of the series it was copied from.
            added.Name = "Series " + std::to_string(first->Chart.Series.size() + 1);
            added.Color.reset();
            added.Line = 0;
            const size_t before = first->Chart.Series.size();
            ApplyChart(editor::kAddSeries,
                       [added](ChartTemplate& t) { t.Series.push_back(added); });
            // ApplyChart returns no result, so the series count tells whether the edit was taken.
            // The component is looked up again to read its state after the edit. With two series
            // before, index 2 is the new one, and the series editors move to it.
            if (const ComponentTemplate* now = ResolveComponent(doc_.Report(), doc_.Selection[0]);
                now && now->Chart.Series.size() > before) {
                series_ = static_cast<int>(before);
                Refresh();
            }
        });
    AddRow(editor::kRemoveSeries, "", std::make_unique<Gtk::Button>("_Remove series", true))
        .signal_clicked()
        .connect([this] {
            const size_t i = series_;
            ApplyChart(editor::kRemoveSeries, [i](ChartTemplate& t) {
                if (i < t.Series.size()) t.Series.erase(t.Series.begin() + i);
            });
            // Lets ShowChart rebuild the list and pull series_ back into range: after the last of
            // three is removed, series_ goes from 2 to 1.
            Refresh();
        });
}

// The edit runs first on a copy of the first selected chart, and on the model only if that copy
// passes. It therefore runs more than once and must depend on nothing but its captures and the
// chart it is given.
void PropertyPanel::ApplyChart(const std::string& name, const ChartEdit& edit, bool keepText) {
    if (filling_ || doc_.Selection.empty()) return;
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    if (!first || first->Kind != ComponentKind::Chart) return;
    ChartTemplate would = first->Chart;
    edit(would);
    std::string caption = captions_[name]->get_text();
    // The rows of the two buttons have an empty caption, so the button's label names the step
    // instead. The mnemonic underscore is then removed: "_Add series" becomes "Add series" in
    // messages and in the undo step.
    if (caption.empty()) caption = static_cast<Gtk::Button*>(Editor(name))->get_label();
    caption.erase(std::remove(caption.begin(), caption.end(), '_'), caption.end());
    // Checks the chart as a whole, because a value can be fine alone and still clash with another
    // setting, such as a minimum of 10 once the maximum is 5.
    if (std::string problem = ChartProblem(would); !problem.empty()) {
        if (keepText) return Fault(name, problem, caption + ": " + problem);
        return void(Refuse(caption + ": " + problem));
    }
    // The selection may mix kinds; components that are not charts pass through unchanged.
    Apply(caption, [edit](ComponentTemplate& c) {
        if (c.Kind == ComponentKind::Chart) edit(c.Chart);
    });
}

// The category, groupBy and series value expressions, checked already as
// expressions.
void PropertyPanel::ApplyChartExpression(const std::string& name, const std::string& text) {
    // An empty value is refused here, before any chart is tried. Empty category and groupBy texts
    // go on to ApplyChart, where ChartProblem decides.
    if (name == editor::kSeriesValue) {
        if (text.empty())
            return Fault(name, "a series needs a value",
                         captions_[name]->get_text() + ": a series needs a value");
        const size_t i = series_;
        return ApplyChart(
            name,
            [i, text](ChartTemplate& t) {
                if (i < t.Series.size()) t.Series[i].Value = text;
            },
            true);
    }
    const bool category = name == editor::kCategory;
    ApplyChart(
        name, [category, text](ChartTemplate& t) { (category ? t.Category : t.GroupBy) = text; },
        true);
}

void PropertyPanel::ApplyAxisLimit(const std::string& name) {
    if (filling_ || doc_.Selection.empty()) return;
    const std::string text = Trim(std::string(static_cast<Gtk::Entry*>(Editor(name))->get_text()));
    std::optional<double> limit;
    if (!text.empty()) {
        double v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // Three cases are refused: text that does not parse or overflows (1e400), text with a rest
        // after the number ("12abc", or "1,5", as from_chars reads only a decimal point), and
        // "inf" or "nan", which from_chars accepts.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
            return void(Refuse(captions_[name]->get_text() + ": \"" + text + "\" is not a number"));
        limit = v;
    }
    const bool min = name == editor::kMin;
    ApplyChart(name, [min, limit](ChartTemplate& t) { (min ? t.Min : t.Max) = limit; });
}

// Writes the model's values into the editors. Several setters emit the same signals as a user's
// change, so filling_ must be set while this runs.
void PropertyPanel::ShowChart(const ComponentTemplate& c) {
    auto entry = [this](const char* n) { return static_cast<Gtk::Entry*>(Editor(n)); };
    auto combo = [this](const char* n) { return static_cast<Gtk::ComboBoxText*>(Editor(n)); };
    const ChartTemplate& t = c.Chart;
    combo(editor::kChartKind)->set_active_text(NameOf(ChartKindNames(), t.Kind));
    combo(editor::kLegend)->set_active_text(NameOf(ChartLegendNames(), t.Legend));
    for (auto [name, on] :
         {std::pair{editor::kHorizontal, t.Horizontal}, std::pair{editor::kStacked, t.Stacked},
          std::pair{editor::kMarkers, t.Markers}, std::pair{editor::kDataLabels, t.DataLabels},
          std::pair{editor::kGridlines, t.Gridlines}})
        static_cast<Gtk::CheckButton*>(Editor(name))->set_active(on);
    entry(editor::kChartTitle)->set_text(t.Title);
    entry(editor::kCategoryTitle)->set_text(t.CategoryTitle);
    entry(editor::kValueTitle)->set_text(t.ValueTitle);
    // to_chars gives the shortest text that reads back as the same double, so 0.1 shows as "0.1"
    // and applying it unchanged alters nothing. The longest such text fits easily in 32
    // characters.
    auto number = [](const std::optional<double>& v) {
        if (!v) return std::string();
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *v);
        return std::string(buffer, ec == std::errc() ? end : buffer);
    };
    entry(editor::kMin)->set_text(number(t.Min));
    entry(editor::kMax)->set_text(number(t.Max));
    entry(editor::kCategory)->set_text(t.Category);
    entry(editor::kGroupBy)->set_text(t.GroupBy);
    Gtk::ComboBoxText* series = combo(editor::kSeries);
    series->remove_all();
    for (size_t i = 0; i < t.Series.size(); ++i)
        series->append(SeriesCaption(t.Series[i], i));
    // Another chart or an undo can leave fewer series than series_ expects. Index 2 on a chart
    // with one series becomes 0, and an empty list gives 0 as well.
    if (series_ >= static_cast<int>(t.Series.size()))
        series_ = std::max(0, static_cast<int>(t.Series.size()) - 1);
    // From here on series_ indexes the list directly, and in an empty list even 0 would be out of
    // bounds.
    if (t.Series.empty()) return;
    series->set_active(series_);
    const ChartSeriesTemplate& s = t.Series[series_];
    entry(editor::kSeriesName)->set_text(s.Name);
    entry(editor::kSeriesValue)->set_text(s.Value);
    // A series without a colour of its own shows the default palette's.
    static_cast<Gtk::ColorButton*>(Editor(editor::kSeriesColor))
        ->set_rgba(ColourOf(s.Color.value_or(ChartPaletteColor(series_))));
    // The last series cannot be removed from here; the button works again once there are two.
    static_cast<Gtk::Button*>(Editor(editor::kRemoveSeries))->set_sensitive(t.Series.size() > 1);
}

} // namespace repex::designer
