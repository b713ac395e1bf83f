// The field tree beside the layout surface: each pipeline of the loaded
// data sets (file, database or JSON alike) with its fields and their types,
// from which a field is dragged onto a band. Its toolbar chooses what a
// dropped field becomes (by its type, or a kind asked for) and whether a
// label naming it goes beside it.
#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

#include "designer/design_edits.h"
#include "engine/data/pipeline.h"

namespace repex::designer {

// The drag target the tree offers and the layout surface takes.
constexpr const char* kFieldDragTarget = "application/x-repex-field";

class FieldTree : public Gtk::Box {
public:
    FieldTree();

    // pipelines may be null (no data loaded: the tree says so).
    void SetPipelines(const PipelineSet* pipelines);

    // A dragged row's text (FieldDragText) as the
    // drop the toolbar's choices make of it; nullopt for a pipeline's row or
    // text that is not one.
    std::optional<FieldDrop> DropOf(const std::string& dragged) const;

    Gtk::TreeView& View() { return view_; }
    Gtk::CheckButton& WithLabel() { return withLabel_; }
    Gtk::ComboBoxText& DropAs() { return dropAs_; }

    // The text a drag of the selected row carries ("" for a pipeline's row).
    std::string SelectedText() const;
    // Enter (or a double click) on a field's row: its drag text.
    sigc::signal<void, std::string>& SignalFieldActivated() { return activated_; }

private:
    struct Columns : Gtk::TreeModel::ColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> Name, Type, Drag, Shown;
        Columns() {
            add(Name);
            add(Type);
            add(Drag);
            add(Shown); // the name and, smaller and grey, the type
        }
    };
    Columns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
    Gtk::Box toolbar_{Gtk::ORIENTATION_VERTICAL};
    Gtk::CheckButton withLabel_{"With _label", true};
    Gtk::ComboBoxText dropAs_;
    Gtk::ScrolledWindow scroll_;
    Gtk::TreeView view_;
    sigc::signal<void, std::string> activated_;
};

// "PIPELINE\nFIELD\nTYPE\nWIDTH" for a field (the type by its number, the
// declared characters).
std::string FieldDragText(const std::string& pipeline, const FieldDef& field);
// The type as the tree shows it: "text", "integer", "currency", "memo"...
std::string FieldTypeCaption(FieldType type);

} // namespace repex::designer
