/*
 * Shows the loaded pipelines as parent rows with their fields below, and turns a field's row into
 * text that can be dragged or activated. SetPipelines fills the store and puts the output of
 * FieldDragText in each field row's hidden Drag column. A drag sends that text, and Enter or a
 * double-click emits it through activated_. DropOf reads the same text back and adds the toolbar's
 * current choices, so it must agree with FieldDragText on the order of the lines.
 */
#include "designer/field_tree.h"

#include <cstdlib>
#include <sstream>

#include "designer/property_panel.h"
#include "platform/ascii.h"

namespace repex::designer {

namespace {

// What the toolbar's list offers, in its order; the first drops by type.
struct DropChoice {
    const char* Caption;
    std::optional<ComponentKind> Kind;
};
// The constructor fills the combo box from this array and DropOf indexes it by the active row, so
// a row number means the same entry in both.
const DropChoice kDropChoices[] = {
    {"By type", std::nullopt},
    {"DB text", ComponentKind::DBText},
    {"DB memo", ComponentKind::DBMemo},
    {"DB image", ComponentKind::DBImage},
    {"DB check box", ComponentKind::DBCheckBox},
    {"DB bar code", ComponentKind::DBBarCode},
    {"DB calculation", ComponentKind::DBCalc},
    {"Chart", ComponentKind::Chart},
};

// Gives nullopt when the text does not start with a number, or when the number is negative or
// above FieldType::Nested. Nested therefore has to stay the highest value of the enum, or types
// numbered after it would be refused on a drop.
std::optional<FieldType> TypeNumbered(const std::string& text) {
    int n = -1;
    std::istringstream in(text);
    if (!(in >> n) || n < 0 || n > static_cast<int>(FieldType::Nested)) return std::nullopt;
    return static_cast<FieldType>(n);
}

} // namespace

std::string FieldTypeCaption(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return "text";
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32:
        return "integer";
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        return "number";
    case FieldType::Currency:
        return "currency";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
    case FieldType::SQLDateTime:
        return "date and time";
    case FieldType::Memo:
        return "memo";
    case FieldType::Graphic:
        return "picture";
    case FieldType::Blob:
        return "binary";
    case FieldType::Nested:
        return "records";
    }
    // Reached only by a value that none of the cases lists.
    return "";
}

// DropOf takes these lines by position, so a change of order or a new line has to be made there
// too. Field NAME of pipeline Main with width 40 gives the lines Main, NAME, the type's number and
// 40.
std::string FieldDragText(const std::string& pipeline, const FieldDef& field) {
    return pipeline + "\n" + field.Name + "\n" + std::to_string(static_cast<int>(field.Type)) +
           "\n" + std::to_string(field.Width);
}

FieldTree::FieldTree() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("FieldTree");
    withLabel_.set_name("FieldLabel");
    withLabel_.set_tooltip_text("A label naming the field goes beside it");
    for (const DropChoice& c : kDropChoices)
        dropAs_.append(c.Caption);
    dropAs_.set_active(0);
    dropAs_.set_name("FieldDropAs");
    dropAs_.set_tooltip_text("What a dropped field becomes");
    toolbar_.set_spacing(2);
    toolbar_.pack_start(withLabel_, Gtk::PACK_SHRINK);
    toolbar_.pack_start(dropAs_, Gtk::PACK_SHRINK);
    pack_start(toolbar_, Gtk::PACK_SHRINK);
    store_ = Gtk::TreeStore::create(columns_);
    view_.set_model(store_);
    // The type beside the name, smaller and grey, in the one column, so
    // it shows however narrow the tree is.
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Field"));
    auto* shown = Gtk::manage(new Gtk::CellRendererText());
    column->pack_start(*shown, true);
    // The column is drawn as Pango markup, so what goes into Shown has to be escaped first.
    column->add_attribute(shown->property_markup(), columns_.Shown);
    view_.append_column(*column);
    view_.set_name("FieldTreeView");
    view_.set_tooltip_text(
        "Drag a field onto a band, or press Enter to add it to the current band");
    // TARGET_SAME_APP keeps the drag within this application.
    view_.enable_model_drag_source({Gtk::TargetEntry(kFieldDragTarget, Gtk::TARGET_SAME_APP)},
                                   Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    view_.signal_drag_data_get().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            const std::string text = SelectedText();
            // The 8 is the size of one unit in bits, and the length is passed explicitly. A
            // pipeline's row sends empty text, which DropOf turns into nullopt.
            data.set(kFieldDragTarget, 8, reinterpret_cast<const guint8*>(text.data()),
                     static_cast<int>(text.size()));
        });
    view_.signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
            if (auto it = store_->get_iter(path)) {
                const std::string text = Glib::ustring((*it)[columns_.Drag]);
                // Pipeline rows and the "no data" row have no Drag text, so activating them emits
                // nothing.
                if (!text.empty()) activated_.emit(text);
            }
        });
    scroll_.add(view_);
    scroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    // Puts the "no data" row in the tree until the owner passes real pipelines.
    SetPipelines(nullptr);
}

void FieldTree::SetPipelines(const PipelineSet* pipelines) {
    store_->clear();
    if (!pipelines) {
        auto row = *store_->append();
        row[columns_.Name] = "No data sets loaded (File > New)";
        row[columns_.Shown] = Glib::Markup::escape_text(row[columns_.Name]);
        return;
    }
    for (const auto& p : pipelines->All()) {
        if (!p->Data()) continue; // a data set that was not given
        auto parent = *store_->append();
        parent[columns_.Name] = p->UserName();
        parent[columns_.Shown] = Glib::Markup::escape_text(p->UserName());
        for (const std::string& name : PropertyPanel::FieldsOf(*p)) {
            // Starts with just the name, so a listed field that the data set does not define still
            // gets a row, with the defaults of FieldDef. A match ignoring case replaces the whole
            // definition, and the row then shows the data set's own spelling.
            FieldDef def;
            def.Name = name;
            for (const FieldDef& f : p->Data()->Fields())
                if (EqualsIgnoringCase(f.Name, name)) def = f;
            if (def.Type == FieldType::Nested) continue; // a detail data set, listed on its own
            auto row = *store_->append(parent.children());
            row[columns_.Name] = def.Name;
            row[columns_.Type] = FieldTypeCaption(def.Type);
            // The name is escaped because a character such as the ampersand in "R&D" would make
            // the markup invalid and the cell would not show it. The type captions are fixed plain
            // words and need no escaping.
            row[columns_.Shown] = Glib::Markup::escape_text(def.Name) +
                                  "  <span foreground=\"#707070\" size=\"smaller\">" +
                                  FieldTypeCaption(def.Type) + "</span>";
            row[columns_.Drag] = FieldDragText(p->UserName(), def);
        }
    }
    // Expanding affects rows that exist at the time of the call, so it comes after the filling.
    view_.expand_all();
}

std::string FieldTree::SelectedText() const {
    auto selection = const_cast<Gtk::TreeView&>(view_).get_selection();
    auto it = selection->get_selected();
    if (!it) return "";
    return Glib::ustring((*it)[columns_.Drag]);
}

std::optional<FieldDrop> FieldTree::DropOf(const std::string& dragged) const {
    std::istringstream in(dragged);
    FieldDrop drop;
    std::string type;
    // The first three lines are required and the field must not be empty. Empty text already fails
    // at the first getline.
    if (!std::getline(in, drop.Pipeline) || !std::getline(in, drop.Field) ||
        !std::getline(in, type) || drop.Field.empty())
        return std::nullopt;
    std::optional<FieldType> t = TypeNumbered(type);
    if (!t) return std::nullopt;
    drop.Type = *t;
    std::string width;
    // The width may be missing, which leaves the default of FieldDrop; text that is not a number
    // counts as 0.
    if (std::getline(in, width)) drop.Characters = std::atoi(width.c_str());
    const int choice = const_cast<Gtk::ComboBoxText&>(dropAs_).get_active_row_number();
    // Row 0, "By type", and -1, no active row, both leave drop.Kind as FieldDrop sets it. Row 3
    // gives DBImage, for example.
    if (choice > 0 && choice < static_cast<int>(std::size(kDropChoices)))
        drop.Kind = kDropChoices[choice].Kind;
    drop.WithLabel = withLabel_.get_active();
    return drop;
}

} // namespace repex::designer
