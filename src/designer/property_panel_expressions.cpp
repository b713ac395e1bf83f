// The property panel's editors of what the data decides: the expression a
// DB text or memo prints, the condition a component prints under, and the
// style it takes while another holds. Each is checked as the template
// loader checks it, so what the panel takes loads again; a refused text
// stays in its field with the fault beside it until it is corrected.
#include <algorithm>

#include "designer/design_layout.h"
#include "designer/property_panel.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_expressions.h"
#include "engine/template/template_vocabulary.h"
#include "platform/font_substitution.h"

namespace repex::designer {

namespace {

// The attribute each editor stands for, in the loader's messages.
std::string AttributeOf(const std::string& editorName) {
    // The table links editor names to template attributes, so messages use the word the template
    // has. A name without an entry is returned as it is.
    for (const ComponentAttribute& a : ComponentAttributeTable())
        if (editorName == a.Editor) return a.Name;
    return editorName;
}

} // namespace

void PropertyPanel::AddConditionEditors() {
    AddExpressionEditor(editor::kExpression, "Expression");
    AddExpressionEditor(editor::kVisibleWhen, "Visible when");
    AddExpressionEditor(editor::kStyleWhen, "Style when");
    for (auto [name, caption] : {std::pair{editor::kStyleFontColor, "Style font colour"},
                                 std::pair{editor::kStyleColor, "Style background"},
                                 std::pair{editor::kStyleFontStyle, "Style font style"}}) {
        std::string n = name;
        Gtk::Entry& e = AddEntry(n, caption);
        e.set_placeholder_text(n == editor::kStyleFontStyle ? "bold italic" : "red, #ff8000");
        e.signal_activate().connect([this, n] { ApplyStylePart(n); });
    }
    namesCaption_.set_text("Names");
    namesCaption_.set_xalign(0);
    namesCaption_.set_yalign(0);
    // The caption leaves row_ alone and the list below advances it, so both land in the same grid
    // row.
    grid_.attach(namesCaption_, 0, row_);
    names_.set_hexpand(true);
    names_.set_name("ExpressionNames");
    names_.OnInsert = [this](const std::string& text) { InsertName(text); };
    grid_.attach(names_, 1, row_++);
}

// Builds an entry with a fault label in the row beneath it, under the entry's column. The label is
// stored by editor name, which is how Fault finds it later.
void PropertyPanel::AddExpressionEditor(const std::string& name, const std::string& caption) {
    Gtk::Entry& e = AddEntry(name, caption);
    e.signal_activate().connect([this, name] { ApplyExpression(name); });
    e.signal_focus_in_event().connect([this, name](GdkEventFocus*) {
        // Remembers the target for InsertName, since clicking in the list of names takes the focus
        // away from the entry. Returning false lets GTK go on with its own focus handling.
        lastExpressionEditor_ = name;
        return false;
    });
    auto fault = std::make_unique<Gtk::Label>();
    fault->set_name(name + "Fault");
    fault->set_xalign(0);
    fault->set_line_wrap(true);
    fault->set_max_width_chars(28); // wraps rather than widening the panel
    // Keeps a show_all on the panel from revealing an empty label; Fault makes it visible when
    // there is something to say.
    fault->set_no_show_all(true);
    grid_.attach(*fault, 1, row_++);
    faults_[name] = std::move(fault);
}

std::string PropertyPanel::Fault(const std::string& name) const {
    auto it = faults_.find(name);
    return it == faults_.end() ? std::string() : std::string(it->second->get_text());
}

// message_ keeps the plain text, while the labels get markup. Both texts are escaped because they
// can quote an expression, and a "<" or "&" in it would break the markup. Editors without a fault
// label, such as the style parts, show only the message.
void PropertyPanel::Fault(const std::string& name, const std::string& fault,
                          const std::string& message) {
    message_ = message;
    messageLabel_.set_markup("<span foreground=\"#b00000\">" + Glib::Markup::escape_text(message) +
                             "</span>");
    if (auto it = faults_.find(name); it != faults_.end()) {
        it->second->set_markup("<span foreground=\"#b00000\">" + Glib::Markup::escape_text(fault) +
                               "</span>");
        it->second->set_visible(true);
    }
}

// Checks the syntax first, then the rule of the particular editor, and applies last. Each refusal
// returns before Refresh, which would overwrite the typed text with the model's value.
void PropertyPanel::ApplyExpression(const std::string& name) {
    if (filling_ || doc_.Selection.empty()) return;
    auto* entry = static_cast<Gtk::Entry*>(Editor(name));
    const std::string text = entry->get_text();
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    if (!first) return;
    const std::string caption = captions_[name]->get_text();
    if (!text.empty()) {
        // Position counts characters from one and GTK offsets start at zero, so a fault at
        // position 5 selects the range 4 to 5. Empty text skips this check, as it means that the
        // expression is taken away.
        if (auto fault = TemplateExpressionFault(text)) {
            // The character at fault, selected for the author to see.
            entry->select_region(fault->Position - 1, fault->Position);
            return Fault(name, fault->Problem,
                         caption + ": " +
                             TemplateExpressionMessage(AttributeOf(name), text, *fault));
        }
    }
    if (name == editor::kExpression) {
        // Clearing the expression is allowed only while a field remains to print. Only the first
        // selected component is asked.
        if (text.empty() && first->Field.empty())
            return Fault(name, "a DB text prints a field or an expression",
                         caption + ": a DB text prints a field or an expression: choose the "
                                   "field instead");
        Apply(caption, [text](ComponentTemplate& c) {
            if (!EditsComponent(editor::kExpression, c.Kind)) return;
            c.Expression = text;
            if (!text.empty()) c.Field.clear(); // it prints the expression instead
        });
    } else if (name == editor::kVisibleWhen) {
        // Needs no check of the kind, unlike the other branches: the condition is set on every
        // selected component.
        Apply(caption, [text](ComponentTemplate& c) { c.VisibleWhen = text; });
    } else if (name == editor::kCategory || name == editor::kGroupBy ||
               name == editor::kSeriesValue) {
        ApplyChartExpression(name, text);
        // ApplyChartExpression returns nothing, so a message left behind is the sign of a refusal.
        // This relies on an accepted value emptying message_.
        if (!message_.empty()) return; // the text stays, with its fault
    } else {
        // A condition needs a style to give: red text until another is
        // chosen; without a condition the style goes too.
        Apply(caption, [text](ComponentTemplate& c) {
            if (!EditsComponent(editor::kStyleWhen, c.Kind)) return;
            ConditionalStyle& s = c.StyleWhen;
            // Only the condition is replaced, so a style chosen earlier survives a new condition.
            // With a background already set, for example, no red font is added.
            s.When = text;
            if (text.empty())
                s = ConditionalStyle();
            else if (!s.FontColor && !s.Color && !s.FontStyle)
                s.FontColor = clRed;
        });
    }
    Refresh();
}

// Sets one part of the conditional style. Empty text leaves the optional unset, which removes that
// part; the style is then judged as a whole before anything is written.
void PropertyPanel::ApplyStylePart(const std::string& name) {
    if (filling_ || doc_.Selection.empty()) return;
    const std::string text = Trim(std::string(static_cast<Gtk::Entry*>(Editor(name))->get_text()));
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), doc_.Selection[0]);
    if (!first) return;
    const std::string caption = captions_[name]->get_text();
    const std::string attribute = AttributeOf(name);
    std::function<void(ConditionalStyle&)> set;
    if (name == editor::kStyleFontStyle) {
        std::optional<TFontStyles> style;
        std::string unknown;
        // The result is assigned inside the condition, so empty text never reaches the parser, and
        // a failed parse is told apart from a part left out on purpose.
        if (!text.empty() && !(style = ParseFontStyle(text, &unknown)))
            return Fault(name, "", caption + ": " + NotAFontStyleMessage(attribute, unknown));
        set = [style](ConditionalStyle& s) { s.FontStyle = style; };
    } else {
        std::optional<TColor> colour;
        if (!text.empty() && !(colour = ParseColorName(text)))
            return Fault(name, "", caption + ": " + NotAColourMessage(attribute, text));
        const bool font = name == editor::kStyleFontColor;
        set = [colour, font](ConditionalStyle& s) { (font ? s.FontColor : s.Color) = colour; };
    }
    // Tried on a copy of the first component's style, because removing a part can make the rest
    // invalid even though the text itself is fine.
    ConditionalStyle would = first->StyleWhen;
    set(would);
    if (auto problem = ConditionalStyleProblem(would))
        return Fault(name, "", caption + ": " + *problem);
    Apply(caption, [set](ComponentTemplate& c) {
        if (EditsComponent(editor::kStyleWhen, c.Kind)) set(c.StyleWhen);
    });
    Refresh();
}

// A part that is not set shows as empty text, the same form ApplyStylePart reads as removal, so
// showing and applying agree.
void PropertyPanel::ShowConditions(const ComponentTemplate& c) {
    auto entry = [this](const char* n) { return static_cast<Gtk::Entry*>(Editor(n)); };
    entry(editor::kExpression)->set_text(c.Expression);
    entry(editor::kVisibleWhen)->set_text(c.VisibleWhen);
    const ConditionalStyle& s = c.StyleWhen;
    entry(editor::kStyleWhen)->set_text(s.When);
    entry(editor::kStyleFontColor)->set_text(s.FontColor ? ColorName(*s.FontColor) : "");
    entry(editor::kStyleColor)->set_text(s.Color ? ColorName(*s.Color) : "");
    entry(editor::kStyleFontStyle)->set_text(s.FontStyle ? FontStyleName(*s.FontStyle) : "");
    // The list depends on the component's pipeline, so it is rebuilt each time another component
    // is shown.
    names_.Show(ExpressionNames(doc_.Report(), pipelines_, PipelineOf(c)));
}

// Changes only the text in the entry. The model stays as it is until the entry is applied, so an
// expression can be put together from several names.
void PropertyPanel::InsertName(const std::string& text) {
    std::string target = lastExpressionEditor_;
    // The editor used last may be hidden for the component now selected, as a chart's category is
    // for a text. The name then goes to the expression, or to the visibility condition where the
    // expression is hidden too.
    if (target.empty() || !Editor(target)->get_visible())
        target =
            Editor(editor::kExpression)->get_visible() ? editor::kExpression : editor::kVisibleWhen;
    auto* entry = static_cast<Gtk::Entry*>(Editor(target));
    int at = entry->get_position();
    // A plain grab_focus would select the whole text, and the next key typed would replace it.
    entry->grab_focus_without_selecting();
    // The -1 inserts the whole string, and the call moves at past it: "Sum()" inserted at 3 leaves
    // at on 8, and the cursor is then set to 7.
    entry->insert_text(text, -1, at);
    // A function's cursor goes between its parentheses.
    entry->set_position(text.ends_with("()") ? at - 1 : at);
    lastExpressionEditor_ = target;
}

} // namespace repex::designer
