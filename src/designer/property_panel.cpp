/*
 * Shows the properties of the first selected component and writes an edited value to the whole
 * selection. Editors are registered by name in editors_, and that name decides which kinds of
 * component show them. An edit goes from a widget signal to a handler that checks the value, then
 * to Apply, which changes the document, or to Refuse, which shows why not and restores the old
 * value. Refresh runs the other way, from document to widgets, and holds filling_ true so that the
 * signals it sets off are not taken for edits.
 */
#include "designer/property_panel.h"

#include <utility>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "designer/design_layout.h"
#include "engine/data/display_format.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_vocabulary.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/font_substitution.h"
#include "platform/picture.h"

namespace repex::designer {

namespace {

Gdk::RGBA ToRgba(TColor c) {
    Gdk::RGBA rgba;
    rgba.set_rgba(RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
    return rgba;
}

// Rounds rather than truncates, so a colour that went through ToRgba comes back the same; a
// channel of 0.5 gives 127.5 and so 128. Values outside 0 to 1 are clamped first.
TColor FromRgba(const Gdk::RGBA& rgba) {
    auto byte = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return RGB(byte(rgba.get_red()), byte(rgba.get_green()), byte(rgba.get_blue()));
}

// The installed family that shows a template's face name (Arial: Liberation
// Sans), so the font chooser finds it.
std::string ShownFamily(const std::string& name) {
    const char* standIn = SubstituteFamily(ToLowerAscii(Trim(name)));
    return standIn ? standIn : name;
}

// Goes down through nested containers, because a font button keeps its labels inside a box of its
// own.
void EllipsizeLabels(Gtk::Widget& w) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&w)) label->set_ellipsize(Pango::ELLIPSIZE_END);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (Gtk::Widget* child : c->get_children())
            EllipsizeLabels(*child);
}

template <class E> void FillChoice(Gtk::ComboBoxText& combo, NameTable<E> table) {
    for (const auto& [n, v] : table)
        combo.append(n);
}

// A choice the panel takes as it is.
auto NoCheck() {
    // An empty string means the value is accepted; a check that refuses returns the reason
    // instead.
    return [](const ComponentTemplate&, auto) { return std::string(); };
}

// Turns the shown name back into its value. With no active row the text is empty and matches no
// named entry, so the caller gets nullopt and does nothing.
template <class E> std::optional<E> ChoiceOf(Gtk::ComboBoxText& combo, NameTable<E> table) {
    const std::string text = combo.get_active_text();
    for (const auto& [n, v] : table)
        if (text == n) return v;
    return std::nullopt;
}

} // namespace

// Adds a combo box for an enumerated attribute. The table supplies both the names listed and the
// values they stand for, check may refuse a choice with a reason, and set writes an accepted one.
// The check sees only the first selected component, while set runs on the whole selection through
// Apply.
template <class V, class Set, class Check>
void PropertyPanel::AddChoice(const std::string& name, const std::string& caption,
                              NameTable<V> table, Set set, Check check) {
    auto& combo = AddCombo(name, caption);
    FillChoice(combo, table);
    combo.signal_changed().connect([this, name, table, set, check] {
        // ShowValues also changes the active row, which fires this signal; without the test,
        // showing a component would count as editing it.
        if (filling_ || doc_.Selection.empty()) return;
        auto v = ChoiceOf(*static_cast<Gtk::ComboBoxText*>(Editor(name)), table);
        if (!v) return;
        const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
        if (std::string why = first ? check(*first, *v) : ""; !why.empty())
            return void(Refuse(name + ": " + why));
        Apply(name, [set, v](ComponentTemplate& c) { set(c, *v); });
    });
}

// The order of the Add calls is the order of the rows. Refresh comes last because ShowValues looks
// up editors from several of these groups and does not test for a missing one. pipelines may be
// null, which leaves the lists empty and skips the checks against loaded data.
PropertyPanel::PropertyPanel(DesignDocument& document, const PipelineSet* pipelines)
    : doc_(document), pipelines_(pipelines) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_size_request(230, -1);
    grid_.set_row_spacing(2);
    grid_.set_column_spacing(6);
    grid_.set_border_width(4);
    add(grid_);
    AddPlacementEditors();
    AddContentEditors();
    AddLookEditors();
    AddKindEditors();
    AddChartEditors();
    AddConditionEditors();
    messageLabel_.set_line_wrap(true);
    messageLabel_.set_xalign(0);
    messageLabel_.set_name("PropertyMessage");
    grid_.attach(messageLabel_, 0, row_++, 2, 1);
    Refresh();
}

// The name, position and size every component has.
void PropertyPanel::AddPlacementEditors() {
    AddEntry(editor::kName, "Name").signal_activate().connect([this] {
        auto* e = static_cast<Gtk::Entry*>(Editor(editor::kName));
        std::string name = e->get_text();
        if (name.empty()) return void(Refuse("Name: a component needs a name"));
        Apply("Name", [name](ComponentTemplate& c) { c.Name = name; });
    });
    for (auto [name, member, negative] :
         {std::tuple{editor::kLeft, &ComponentTemplate::Left, true},
          std::tuple{editor::kTop, &ComponentTemplate::Top, false},
          std::tuple{editor::kWidth, &ComponentTemplate::Width, false},
          std::tuple{editor::kHeight, &ComponentTemplate::Height, false}}) {
        // Copied into plain variables for the capture, because structured bindings cannot be
        // captured by a lambda before C++20. Only Left may be negative.
        std::string n = name;
        auto m = member;
        bool neg = negative;
        AddEntry(n, n + " (mm)").signal_activate().connect([this, n, m, neg] {
            ApplyLength(n, m, neg);
        });
    }
}

// What a component prints: its text, or the pipeline and field it takes.
void PropertyPanel::AddContentEditors() {
    AddEntry(editor::kText, "Text").signal_activate().connect([this] { ApplyText(); });
    auto& pipeline = AddCombo(editor::kPipeline, "Pipeline");
    // Called after AddCombo, since it finds the combo by name, and before the signal is connected.
    FillPipelines();
    pipeline.signal_changed().connect([this] { ApplyPipeline(); });
    auto& field = AddCombo(editor::kField, "Field", true);
    field.signal_changed().connect([this] {
        // A choice from the list applies at once; typed text on Enter.
        auto* combo = static_cast<Gtk::ComboBoxText*>(Editor(editor::kField));
        if (combo->get_active_row_number() >= 0) ApplyField();
    });
    field.get_entry()->signal_activate().connect([this] { ApplyField(); });
}

// The font, the colours and the switches of how a component prints.
void PropertyPanel::AddLookEditors() {
    auto font = std::make_unique<Gtk::FontButton>();
    // The button's label stays in the interface font instead of being drawn in the chosen face.
    font->set_use_font(false);
    font->set_show_size(true);
    // A long face name is cut short on the button rather than widening
    // the panel; the chooser shows it whole.
    EllipsizeLabels(*font);
    AddRow(editor::kFont, "Font", std::move(font)).signal_font_set().connect([this] {
        ApplyFont();
    });
    AddRow(editor::kFontColor, "Font colour", std::make_unique<Gtk::ColorButton>())
        .signal_color_set()
        .connect([this] {
            TColor c =
                FromRgba(static_cast<Gtk::ColorButton*>(Editor(editor::kFontColor))->get_rgba());
            Apply("Font colour", [c](ComponentTemplate& t) { t.Style.Font.Color = c; });
        });
    AddRow(editor::kColor, "Background", std::make_unique<Gtk::ColorButton>())
        .signal_color_set()
        .connect([this] {
            TColor c = FromRgba(static_cast<Gtk::ColorButton*>(Editor(editor::kColor))->get_rgba());
            // Choosing a background also ends transparency. A shape takes the colour in its brush
            // as well, which is where ShowValues reads it from.
            Apply("Background", [c](ComponentTemplate& t) {
                t.Style.Color = c;
                t.Style.Transparent = false;
                if (t.Kind == ComponentKind::Shape) t.Brush.Color = c;
            });
        });
    AddFlag(editor::kTransparent, "Transparent",
            [](ComponentTemplate& c) -> bool& { return c.Style.Transparent; });
    AddFlag(editor::kAutoSize, "Auto-size",
            [](ComponentTemplate& c) -> bool& { return c.Style.AutoSize; });
    AddFlag(editor::kWordWrap, "Word wrap",
            [](ComponentTemplate& c) -> bool& { return c.Style.WordWrap; });
    // Pictures keep this switch in StretchImage, other kinds in Stretch. ShowValues makes the same
    // distinction, and the two must stay alike or the box would show one field and set the other.
    AddFlag(editor::kStretch, "Stretch", [](ComponentTemplate& c) -> bool& {
        return c.Kind == ComponentKind::Image || c.Kind == ComponentKind::DBImage ? c.StretchImage
                                                                                  : c.Stretch;
    });
    AddFlag(editor::kVisible, "Visible", [](ComponentTemplate& c) -> bool& { return c.Visible; });
    AddFlag(editor::kChecked, "Checked", [](ComponentTemplate& c) -> bool& { return c.Checked; });
    AddChoice(
        editor::kAlignment, "Alignment", AlignmentNames(),
        [](ComponentTemplate& c, TTextAlignment a) { c.Style.Alignment = a; }, NoCheck());
    AddEntry(editor::kDisplayFormat, "Display format").signal_activate().connect([this] {
        std::string f = static_cast<Gtk::Entry*>(Editor(editor::kDisplayFormat))->get_text();
        // The template loader's own check: what the panel takes, a saved
        // template loads again.
        if (auto problem = DisplayFormatProblem(f))
            return void(Refuse("Display format: " + *problem));
        Apply("Display format", [f](ComponentTemplate& c) { c.DisplayFormat = f; });
    });
}

// What one kind of component has alone: a bar code's type, a picture's
// file, a calculation's function and reset, a variable, a shape.
void PropertyPanel::AddKindEditors() {
    AddChoice(
        editor::kBarCodeType, "Bar-code type", BarCodeTypeNames(),
        [](ComponentTemplate& c, TBarCodeType t) { c.BarCodeType = t; }, NoCheck());
    auto picture =
        std::make_unique<Gtk::FileChooserButton>("Picture file", Gtk::FILE_CHOOSER_ACTION_OPEN);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Pictures (PNG, JPEG, BMP)");
    for (const char* p : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.bmp", "*.BMP"})
        filter->add_pattern(p);
    picture->add_filter(filter);
    AddRow(editor::kPicture, "Picture file", std::move(picture)).signal_file_set().connect([this] {
        ApplyPicture();
    });
    AddCalculationEditors();
    AddChoice(
        editor::kVariable, "Variable", SystemVariableNames(),
        [](ComponentTemplate& c, SystemVariableKind v) { c.Variable = v; }, NoCheck());
    AddChoice(
        editor::kShape, "Shape", ShapeNames(),
        [](ComponentTemplate& c, TShapeType s) { c.Shape = s; }, NoCheck());
}

void PropertyPanel::AddCalculationEditors() {
    AddChoice(
        editor::kFunction, "Calculation", CalcFunctionNames(),
        [](ComponentTemplate& c, CalcFunction f) { c.Function = f; },
        [](const ComponentTemplate& c, CalcFunction f) -> std::string {
            // Count alone works without a field. ApplyField keeps the same rule from the other
            // side: it refuses to empty the field unless the component is a Count calculation.
            return f != CalcFunction::Count && c.Field.empty()
                       ? NameOf(CalcFunctionNames(), f) + " needs a field: choose the field first"
                       : "";
        });
    // Reset by group takes the innermost group's field; the field can then
    // be changed to an outer group's.
    AddChoice(
        editor::kReset, "Reset", CalcResetNames(),
        [this](ComponentTemplate& c, CalcReset r) {
            c.Reset = r;
            // Any other reset drops the group field, so none is left behind unused. The call to
            // back() needs a non-empty list and relies on the check below, which refuses reset by
            // group when there is no group.
            if (r != CalcReset::Group)
                c.ResetGroup.clear();
            else if (c.ResetGroup.empty())
                c.ResetGroup = GroupFields().back();
        },
        [this](const ComponentTemplate&, CalcReset r) -> std::string {
            return r == CalcReset::Group && GroupFields().empty() ? "the report has no group" : "";
        });
    AddEntry(editor::kResetGroup, "Reset group field").signal_activate().connect([this] {
        if (filling_ || doc_.Selection.empty()) return;
        std::string g = static_cast<Gtk::Entry*>(Editor(editor::kResetGroup))->get_text();
        const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
        // Has to come before the refusals: leaving the entry applies it too, and an unchanged
        // empty field on a component that does not reset by group would otherwise raise a message.
        if (!first || first->ResetGroup == g) return;
        if (first->Reset != CalcReset::Group)
            return void(Refuse("Reset group field: only for reset by group"));
        std::vector<std::string> fields = GroupFields();
        if (std::find(fields.begin(), fields.end(), g) == fields.end())
            return void(Refuse("Reset group field: " + g + " is not the field of a group"));
        Apply("Reset group", [g](ComponentTemplate& c) { c.ResetGroup = g; });
    });
}

// member returns a reference to the switch inside a component, so one function serves both for the
// trial copy and for the real change in Apply.
void PropertyPanel::AddFlag(const std::string& name, const std::string& caption,
                            std::function<bool&(ComponentTemplate&)> member) {
    AddCheck(name, caption).signal_toggled().connect([this, name, member] {
        bool on = static_cast<Gtk::CheckButton*>(Editor(name))->get_active();
        Apply(name, [member, on](ComponentTemplate& c) { member(c) = on; });
    });
}

// Puts a caption and its editor on the next grid row. The panel's maps own both widgets, and the
// grid only shows them. The name is at once the key for Editor, the widget's name and what
// EditsComponent is asked about, so it must be the same in all three uses. A second row under the
// same name would replace the first.
template <class W>
W& PropertyPanel::AddRow(const std::string& name, const std::string& caption,
                         std::unique_ptr<W> widget) {
    auto label = std::make_unique<Gtk::Label>(caption);
    label->set_xalign(0);
    label->set_mnemonic_widget(*widget);
    widget->set_name(name);
    widget->set_hexpand(true);
    grid_.attach(*label, 0, row_);
    grid_.attach(*widget, 1, row_);
    ++row_;
    // Taken before the pointer is moved into the map; the widget itself stays where it is.
    W& ref = *widget;
    captions_[name] = std::move(label);
    editors_[name] = std::move(widget);
    return ref;
}

// The kinds of editor the chart editors (property_panel_chart.cpp) add too.
template Gtk::ColorButton& PropertyPanel::AddRow(const std::string&, const std::string&,
                                                 std::unique_ptr<Gtk::ColorButton>);
// The body of AddRow is in this source file, so a further widget type used from the other one
// needs an instantiation here or it will not link.
template Gtk::Button& PropertyPanel::AddRow(const std::string&, const std::string&,
                                            std::unique_ptr<Gtk::Button>);

Gtk::Entry& PropertyPanel::AddEntry(const std::string& name, const std::string& caption) {
    auto& e = AddRow(name, caption, std::make_unique<Gtk::Entry>());
    e.set_width_chars(6);
    // Leaving the field applies it too, as the object inspector does.
    e.signal_focus_out_event().connect([this, &e](GdkEventFocus*) {
        // Skipped while closing_ is set and for a hidden entry, whose text is no longer the
        // author's to apply. An unchanged value gets no further than the comparisons in the
        // handler or in Apply.
        if (!closing_ && e.get_visible()) e.activate();
        // False lets GTK go on with its own handling of the lost focus.
        return false;
    });
    return e;
}

Gtk::CheckButton& PropertyPanel::AddCheck(const std::string& name, const std::string& caption) {
    return AddRow(name, caption, std::make_unique<Gtk::CheckButton>());
}

Gtk::ComboBoxText& PropertyPanel::AddCombo(const std::string& name, const std::string& caption,
                                           bool withEntry) {
    return AddRow(name, caption, std::make_unique<Gtk::ComboBoxText>(withEntry));
}

// Gives null for a name that was not registered. The callers cast the result without testing it,
// so the name must exist and its widget must be of the type they cast to.
Gtk::Widget* PropertyPanel::Editor(const std::string& name) {
    auto it = editors_.find(name);
    return it == editors_.end() ? nullptr : it->second.get();
}

// Names are compared without regard to case and the declared spelling wins: with "City" declared
// and "CITY" and "Zip" in the data, the list is "City", "Zip".
std::vector<std::string> PropertyPanel::FieldsOf(const DataPipeline& pipeline) {
    // The declared fields first, then the data's others.
    std::vector<std::string> names = pipeline.DeclaredFields();
    if (pipeline.Data())
        for (const FieldDef& f : pipeline.Data()->Fields())
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::string& n) { return EqualsIgnoringCase(n, f.Name); }))
                names.push_back(f.Name);
    return names;
}

// Tries the edit on copies first and changes the document only if some component would come out
// different. The edit can therefore run twice for a component and must touch nothing but its
// argument. Both passes use the same copy of the selection.
void PropertyPanel::Apply(const std::string& what, const Edit& edit) {
    if (filling_ || doc_.Selection.empty()) return;
    const std::vector<ComponentRef> sel = doc_.Selection;
    // An accepted value clears the last refusal, even when it turns out to change nothing.
    Accept();
    // A value that changes nothing (an editor applied again as it leaves
    // the focus, a choice made twice) is no undo step.
    const bool changes = std::any_of(sel.begin(), sel.end(), [&](const ComponentRef& r) {
        const ComponentTemplate* c = ResolveComponent(doc_.Report(), r);
        if (!c) return false;
        ComponentTemplate after = *c;
        // The copy is compared by the attributes it would be written with, so a change outside
        // them goes unnoticed unless it is tested separately, as the chart's series are.
        edit(after);
        // A chart's series are elements of their own, not attributes.
        return ComponentAttributes(after, doc_.Report().File) !=
                   ComponentAttributes(*c, doc_.Report().File) ||
               after.Chart.Series != c->Chart.Series;
    });
    if (!changes) return;
    // The whole selection is edited within one Change, under one name. The references are resolved
    // again in t, the template being changed, and those that lead nowhere are passed over.
    doc_.Change(what, [&](ReportTemplate& t) {
        for (const ComponentRef& r : sel)
            if (ComponentTemplate* c = ResolveComponent(t, r)) edit(*c);
    });
}

bool PropertyPanel::Refuse(const std::string& message) {
    // Set before Refresh, which empties the label only while message_ is empty; the other way
    // round the reason would vanish at once.
    message_ = message;
    // Escaped because the message can quote typed text, and a "<" in it would be read as markup.
    messageLabel_.set_markup("<span foreground=\"#b00000\">" + Glib::Markup::escape_text(message) +
                             "</span>");
    // The editor shows the model's value again.
    Refresh();
    messageLabel_.set_markup("<span foreground=\"#b00000\">" + Glib::Markup::escape_text(message) +
                             "</span>");
    return false;
}

void PropertyPanel::Accept() {
    message_.clear();
    messageLabel_.set_text("");
}

void PropertyPanel::ApplyLength(const std::string& name, int ComponentTemplate::*member,
                                bool allowNegative) {
    if (filling_ || doc_.Selection.empty()) return;
    const std::string text = static_cast<Gtk::Entry*>(Editor(name))->get_text();
    double mm = 0;
    // from_chars ignores the locale and stops at the first character it cannot use. The whole text
    // must be used up, so "12.5" passes while "12,5" and "12 mm" are refused. It also accepts
    // "inf" and "nan", which the isfinite test turns away.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mm);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(mm))
        return void(Refuse(name + ": \"" + text + "\" is not a number of millimetres"));
    if (!allowNegative && mm < 0) return void(Refuse(name + ": " + text + " mm is below 0"));
    if (std::abs(mm) > 100000)
        return void(Refuse(name + ": " + text + " mm is out of range (up to 100000)"));
    // Lengths are kept in whole micrometres: 12.7 mm becomes 12700. The limit of 100000 mm gives
    // 100000000, which still fits a 32-bit int.
    const int microns = static_cast<int>(std::nearbyint(mm * 1000));
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    // Entries are applied on leaving them, so this also stops a mere pass through the field from
    // giving the first component's value to the rest of the selection. Comparing micrometres makes
    // "12.70" equal to "12.7".
    if (first && first->*member == microns) return;
    Apply(name, [member, microns](ComponentTemplate& c) { c.*member = microns; });
}

void PropertyPanel::ApplyText() {
    if (filling_ || doc_.Selection.empty()) return;
    const std::string text = static_cast<Gtk::Entry*>(Editor("Text"))->get_text();
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    // As with lengths, text that still matches the first component is not spread to the others.
    if (!first || first->Text == text) return;
    if (first->Kind == ComponentKind::BarCode && text.empty())
        return void(Refuse("Text: a bar code needs data"));
    Apply("Text", [text](ComponentTemplate& c) {
        // A mixed selection may hold kinds without a text, and these are left as they are.
        if (EditsComponent(editor::kText, c.Kind)) c.Text = text;
    });
}

// Lists the fields of the main report's groups, followed by those of the section the first
// selected component is in. With groups Region and Customer in the report and Order in the
// sub-report, the result is Region, Customer, Order, so the last entry is the innermost.
std::vector<std::string> PropertyPanel::GroupFields() {
    std::vector<std::string> fields;
    auto add = [&](const ReportSection* s) {
        if (s)
            for (const GroupTemplate& g : s->Groups)
                fields.push_back(g.Field);
    };
    add(&doc_.Report().Main);
    if (!doc_.Selection.empty()) {
        const ReportSection* s = SectionOf(doc_.Report(), doc_.Selection[0].Band);
        // Compared by address, so that a component in the main report does not list its groups
        // twice.
        if (s != &doc_.Report().Main) add(s);
    }
    return fields;
}

// A component without a pipeline of its own takes its section's. The section is found from the
// first selected component, not from c, so the result holds for c only when it is that component
// or shares its section.
std::string PropertyPanel::PipelineOf(const ComponentTemplate& c) const {
    if (!c.Pipeline.empty()) return c.Pipeline;
    if (doc_.Selection.empty()) return {};
    const ReportSection* s = SectionOf(doc_.Report(), doc_.Selection[0].Band);
    return s ? s->Pipeline : std::string();
}

void PropertyPanel::ApplyPipeline() {
    if (filling_ || doc_.Selection.empty()) return;
    std::string p = static_cast<Gtk::ComboBoxText*>(Editor("Pipeline"))->get_active_text();
    // An empty name is allowed and means the section's pipeline. Without a pipeline set there is
    // nothing to check against, and the name is taken as typed.
    if (pipelines_ && !p.empty() && !pipelines_->Find(p))
        return void(Refuse("Pipeline: " + p + " is not loaded"));
    Apply("Pipeline", [p](ComponentTemplate& c) { c.Pipeline = p; });
    // The field list must follow the pipeline now in force, which ShowValues sees to.
    Refresh();
}

void PropertyPanel::ApplyField() {
    if (filling_ || doc_.Selection.empty()) return;
    auto* combo = static_cast<Gtk::ComboBoxText*>(Editor("Field"));
    const std::string field = combo->get_entry()->get_text();
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    if (!first || first->Field == field) return;
    if (field.empty() &&
        !(first->Kind == ComponentKind::DBCalc && first->Function == CalcFunction::Count))
        return void(Refuse("Field: a data component needs a field"));
    const std::string pipeline = PipelineOf(*first);
    // The field is looked for in the pipeline the component really reads, inherited or its own. An
    // empty field, possible here only for a Count, needs no lookup.
    if (pipelines_ && !field.empty()) {
        const DataPipeline* p = pipelines_->Find(pipeline);
        if (!p) return void(Refuse("Field: the pipeline " + pipeline + " is not loaded"));
        if (!p->OffersField(field))
            return void(Refuse("Field: " + field + " is not a field of " + pipeline));
    }
    Apply("Field", [field](ComponentTemplate& c) {
        // Passes over components in the selection whose kind has no field.
        if (!EditsComponent(editor::kField, c.Kind)) return;
        c.Field = field;
        // A DB text prints a field or an expression, not both.
        if (!field.empty()) c.Expression.clear();
    });
}

void PropertyPanel::ApplyFont() {
    if (filling_ || doc_.Selection.empty()) return;
    Pango::FontDescription desc(static_cast<Gtk::FontButton*>(Editor("Font"))->get_font_name());
    const std::string family = desc.get_family();
    // Pango counts in units of 1/1024 point, so 10752 is 10.5 points and rounds to 11. Sizes below
    // 1 are raised to 1.
    const int size =
        std::max(1, static_cast<int>(std::lround(desc.get_size() / double(PANGO_SCALE))));
    if (size > kMaxFontSize)
        return void(Refuse("Font: " + std::to_string(size) + " points is above " +
                           std::to_string(kMaxFontSize)));
    // Only bold and heavier weights count as bold, so semi-bold is stored as regular. Oblique
    // counts as italic.
    const bool bold = desc.get_weight() >= Pango::WEIGHT_BOLD;
    const bool italic = desc.get_style() != Pango::STYLE_NORMAL;
    if (family.empty()) return void(Refuse("Font: no face chosen"));
    Apply("Font", [=](ComponentTemplate& c) {
        // A face the template names through its stand-in keeps its name.
        if (ShownFamily(c.Style.Font.Name) != family) c.Style.Font.Name = family;
        c.Style.Font.Size = size;
        // Replaces the bold and italic bits alone; other style bits are kept.
        c.Style.Font.Style = (c.Style.Font.Style & ~(fsBold | fsItalic)) | (bold ? fsBold : 0) |
                             (italic ? fsItalic : 0);
    });
}

void PropertyPanel::ApplyPicture() {
    if (filling_ || doc_.Selection.empty()) return;
    const std::string file =
        static_cast<Gtk::FileChooserButton*>(Editor("Picture"))->get_filename();
    std::shared_ptr<const TPicture> picture;
    try {
        // Loaded before anything is changed, so a file that cannot be read leaves the components
        // with their old picture.
        picture = TPicture::Load(file);
    } catch (const Error& e) {
        return void(Refuse(std::string("Picture: ") + e.what()));
    }
    Apply("Picture", [file, picture](ComponentTemplate& c) {
        if (c.Kind != ComponentKind::Image) return;
        // The file name and the loaded picture are set together so that they keep describing the
        // same image.
        c.SourceFile = file;
        c.Picture = picture;
    });
}

// Does not set filling_ itself. ShowValues calls it during a Refresh, where the flag is already
// up; a caller elsewhere would have to raise it, as emptying the list can fire the combo's signal.
void PropertyPanel::FillFields(const std::string& pipeline) {
    auto* combo = static_cast<Gtk::ComboBoxText*>(Editor("Field"));
    combo->remove_all();
    if (!pipelines_) return;
    if (const DataPipeline* p = pipelines_->Find(pipeline))
        for (const std::string& f : FieldsOf(*p))
            combo->append(f);
}

void PropertyPanel::FillPipelines() {
    auto* combo = static_cast<Gtk::ComboBoxText*>(Editor(editor::kPipeline));
    // Remembers the flag instead of simply clearing it afterwards, so a call made while the panel
    // is already filling does not end that state early.
    const bool filling = std::exchange(filling_, true);
    combo->remove_all();
    // The empty row lets the author go back to the section's pipeline.
    combo->append("");
    if (pipelines_)
        for (const auto& p : pipelines_->All())
            combo->append(p->UserName());
    filling_ = filling;
}

// Keeps the pointer, not a copy, so the set must stay alive until another, or null, is given.
// Refresh is needed because refilling the list drops the row that was shown.
void PropertyPanel::SetPipelines(const PipelineSet* pipelines) {
    pipelines_ = pipelines;
    FillPipelines();
    Refresh();
}

// Brings the panel in line with the first selected component. Whatever it sets can fire a change
// signal, so filling_ stays true until the end, and the early return has to lower it as well or
// the handlers would ignore the author from then on.
void PropertyPanel::Refresh() {
    filling_ = true;
    const ComponentTemplate* c =
        doc_.Selection.empty() ? nullptr : ResolveComponent(doc_.Report(), doc_.Selection[0]);
    // The editors of the attributes the component's kind has.
    for (auto& [name, w] : editors_) {
        // The caption is hidden with its editor, which AddRow stored under the same name.
        const bool shown = c && EditsComponent(name.c_str(), c->Kind);
        w->set_visible(shown);
        captions_[name]->set_visible(shown);
    }
    // A fault was for the text the editor showed before.
    for (auto& [name, label] : faults_) {
        label->set_text("");
        label->set_visible(false);
    }
    names_.set_visible(c != nullptr);
    namesCaption_.set_visible(c != nullptr);
    if (!c) {
        // A refusal still on show takes precedence over the hint about selecting a component.
        if (message_.empty())
            messageLabel_.set_text(
                doc_.Selection.empty() ? "Select a component to see its properties." : "");
        filling_ = false;
        return;
    }
    if (message_.empty()) messageLabel_.set_text("");
    ShowValues(*c);
    filling_ = false;
}

// Sets every editor to the component's value (the hidden ones too).
void PropertyPanel::ShowValues(const ComponentTemplate& c) {
    auto entry = [this](const char* n) { return static_cast<Gtk::Entry*>(Editor(n)); };
    auto combo = [this](const char* n) { return static_cast<Gtk::ComboBoxText*>(Editor(n)); };
    auto checkbox = [this](const char* n) { return static_cast<Gtk::CheckButton*>(Editor(n)); };
    const ComponentKind k = c.Kind;
    entry(editor::kName)->set_text(c.Name);
    entry(editor::kLeft)->set_text(MillimetreText(c.Left));
    entry(editor::kTop)->set_text(MillimetreText(c.Top));
    entry(editor::kWidth)->set_text(MillimetreText(c.Width));
    entry(editor::kHeight)->set_text(MillimetreText(c.Height));
    entry(editor::kText)->set_text(c.Text);
    if (EditsComponent(editor::kField, k)) {
        // The order matters: the field list is filled for the pipeline in force, and only then is
        // the field's text set, since a field that is not in the list must still be shown.
        combo(editor::kPipeline)->set_active_text(c.Pipeline);
        FillFields(PipelineOf(c));
        combo(editor::kField)->get_entry()->set_text(c.Field);
    }
    if (EditsComponent(editor::kFont, k)) {
        Pango::FontDescription desc;
        desc.set_family(ShownFamily(c.Style.Font.Name));
        // A negative size is shown by its magnitude: -12 gives 12 points, or 12288 Pango units.
        desc.set_size(std::abs(c.Style.Font.Size) * PANGO_SCALE);
        desc.set_weight(c.Style.Font.Bold() ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
        desc.set_style(c.Style.Font.Italic() ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
        static_cast<Gtk::FontButton*>(Editor(editor::kFont))->set_font_name(desc.to_string());
        static_cast<Gtk::ColorButton*>(Editor(editor::kFontColor))
            ->set_rgba(ToRgba(c.Style.Font.Color));
    }
    // Reads a shape's colour from its brush, matching what the Background editor writes.
    static_cast<Gtk::ColorButton*>(Editor(editor::kColor))
        ->set_rgba(ToRgba(k == ComponentKind::Shape ? c.Brush.Color : c.Style.Color));
    checkbox(editor::kTransparent)->set_active(c.Style.Transparent);
    combo(editor::kAlignment)->set_active_text(NameOf(AlignmentNames(), c.Style.Alignment));
    checkbox(editor::kAutoSize)->set_active(c.Style.AutoSize);
    checkbox(editor::kWordWrap)->set_active(c.Style.WordWrap);
    const bool picture = k == ComponentKind::Image || k == ComponentKind::DBImage;
    checkbox(editor::kStretch)->set_active(picture ? c.StretchImage : c.Stretch);
    checkbox(editor::kVisible)->set_active(c.Visible);
    checkbox(editor::kChecked)->set_active(c.Checked);
    entry(editor::kDisplayFormat)->set_text(c.DisplayFormat);
    combo(editor::kBarCodeType)->set_active_text(NameOf(BarCodeTypeNames(), c.BarCodeType));
    if (k == ComponentKind::Image && !c.SourceFile.empty())
        static_cast<Gtk::FileChooserButton*>(Editor(editor::kPicture))->set_filename(c.SourceFile);
    combo(editor::kFunction)->set_active_text(NameOf(CalcFunctionNames(), c.Function));
    combo(editor::kReset)->set_active_text(NameOf(CalcResetNames(), c.Reset));
    entry(editor::kResetGroup)->set_text(c.ResetGroup);
    combo(editor::kVariable)->set_active_text(NameOf(SystemVariableNames(), c.Variable));
    combo(editor::kShape)->set_active_text(NameOf(ShapeNames(), c.Shape));
    // The chart's editors are filled only for a chart, while the conditions are shown for any
    // kind.
    if (k == ComponentKind::Chart) ShowChart(c);
    ShowConditions(c);
}

} // namespace repex::designer
