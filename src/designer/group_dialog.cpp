/*
 * Lists the groups of one report section and lets the user add, change, remove and reorder them.
 * The editors below the list hold the settings: ShowSelected loads them from the selected group,
 * and Settings reads them back. Add, Change, Remove and Move all go through Edit, which tries the
 * change on a copy of the report before making it in the document, then refills the list and
 * selects a row. The section is kept as a path and looked up again at each use, so no pointer into
 * the report is held across an edit.
 */
#include "designer/group_dialog.h"

#include <utility>

#include "viewer/preview_report.h"

namespace repex::designer {

GroupDialog::GroupDialog(Gtk::Window& parent, DesignDocument& document, BandPath section,
                         std::vector<std::string> fields)
    : Gtk::Dialog("Groups", parent, true), doc_(document), section_(std::move(section)) {
    set_default_size(420, 360);
    Gtk::Box& box = *get_content_area();
    box.set_spacing(6);
    box.set_border_width(6);
    store_ = Gtk::ListStore::create(columns_);
    list_.set_model(store_);
    list_.append_column("Group field (outermost first)", columns_.Field);
    list_.append_column("Bands", columns_.Bands);
    list_.set_name("GroupList");
    list_.get_selection()->signal_changed().connect([this] { ShowSelected(); });
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->add(list_);
    scroll->set_min_content_height(100);
    box.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

    auto* caption = Gtk::manage(new Gtk::Label("Group _field", true));
    caption->set_mnemonic_widget(*field_.get_entry());
    caption->set_xalign(0);
    for (const std::string& f : fields)
        field_.append(f);
    field_.set_name("GroupField");
    // Enter in the field's entry presses the default button, which is set to Add below.
    field_.get_entry()->set_activates_default(true);
    editors_.set_row_spacing(2);
    editors_.set_column_spacing(6);
    editors_.attach(*caption, 0, 0, 1, 1);
    editors_.attach(field_, 1, 0, 1, 1);
    field_.set_hexpand(true);
    header_.set_active(true);
    footer_.set_active(true);
    // Row 0 of the grid holds the field's caption and combo box.
    int row = 1;
    for (Gtk::CheckButton* c : {&header_, &footer_, &newPage_, &together_, &resetPages_, &reprint_})
        editors_.attach(*c, 0, row++, 2, 1);
    box.pack_start(editors_, Gtk::PACK_SHRINK);
    auto button = [this](const char* label, std::function<void()> action) {
        auto* b = Gtk::manage(new Gtk::Button(label, true));
        b->signal_clicked().connect(std::move(action));
        buttons_.pack_start(*b, Gtk::PACK_SHRINK);
        return b;
    };
    Gtk::Button* add = button("_Add", [this] { Add(); });
    button("C_hange", [this] { Change(); });
    button("_Remove", [this] { Remove(); });
    button("_Out", [this] { Move(-1); });
    button("_In", [this] { Move(1); });
    buttons_.set_spacing(4);
    box.pack_start(buttons_, Gtk::PACK_SHRINK);
    messageLabel_.set_xalign(0);
    messageLabel_.set_line_wrap(true);
    messageLabel_.set_name("GroupMessage");
    box.pack_start(messageLabel_, Gtk::PACK_SHRINK);
    add_button("_Close", Gtk::RESPONSE_CLOSE);
    // GTK accepts a widget as the default only once it can be one, so this comes before
    // grab_default.
    add->set_can_default(true);
    add->grab_default();
    Fill();
    show_all_children();
    field_.get_entry()->grab_focus();
}

void GroupDialog::Fill() {
    // Clearing the store can signal a change of selection. While filling_ is set, ShowSelected
    // ignores it and the editors keep their contents.
    filling_ = true;
    store_->clear();
    if (const ReportSection* s = SectionOf(doc_.Report(), section_))
        for (const GroupTemplate& g : s->Groups) {
            auto row = *store_->append();
            row[columns_.Field] = g.Field;
            std::string bands = g.Header.Present ? "header" : "";
            // Both bands give "header, footer", a footer alone gives "footer", and neither gives
            // "none".
            if (g.Footer.Present) bands += bands.empty() ? "footer" : ", footer";
            row[columns_.Bands] = bands.empty() ? "none" : bands;
        }
    filling_ = false;
}

int GroupDialog::Selected() const {
    auto it = const_cast<Gtk::TreeView&>(list_).get_selection()->get_selected();
    if (!it) return -1;
    // The list is flat, so the path is a single number: the third row has path "2" and gives 2.
    return std::stoi(store_->get_path(it).to_string());
}

void GroupDialog::SelectGroup(int group) {
    // Callers may pass an index outside the list; the selection then stays as it is, which after
    // Fill means no row is selected.
    if (group < 0 || group >= static_cast<int>(store_->children().size())) return;
    list_.get_selection()->select(Gtk::TreePath(std::to_string(group)));
}

void GroupDialog::ShowSelected() {
    if (filling_) return;
    const int g = Selected();
    const ReportSection* s = SectionOf(doc_.Report(), section_);
    if (!s || g < 0 || g >= static_cast<int>(s->Groups.size())) return;
    const GroupSettings set = SettingsOf(s->Groups[g]);
    field_.get_entry()->set_text(set.Field);
    header_.set_active(set.Header);
    footer_.set_active(set.Footer);
    newPage_.set_active(set.StartOnNewPage);
    together_.set_active(set.KeepTogether);
    resetPages_.set_active(set.ResetPageNumbers);
    reprint_.set_active(set.ReprintHeader);
}

GroupSettings GroupDialog::Settings() const {
    GroupSettings s;
    s.Field = const_cast<Gtk::ComboBoxText&>(field_).get_entry()->get_text();
    s.Header = header_.get_active();
    s.Footer = footer_.get_active();
    s.StartOnNewPage = newPage_.get_active();
    s.KeepTogether = together_.get_active();
    s.ResetPageNumbers = resetPages_.get_active();
    s.ReprintHeader = reprint_.get_active();
    const int g = Selected();
    // The dialog has no editor for the pipeline, so it is taken from the selected group. Change
    // thus passes the group's own pipeline on, while Add clears it.
    if (const ReportSection* sec = SectionOf(doc_.Report(), section_);
        sec && g >= 0 && g < static_cast<int>(sec->Groups.size()))
        s.Pipeline = sec->Groups[g].Pipeline;
    return s;
}

// Runs edit twice, first on a copy and then on the document, so edit must give the same result
// both times and keep no state of its own. A non-empty string from the trial is the reason for
// refusal: it is shown, and the document, its selection and the list stay untouched. An empty
// string also clears an earlier message.
void GroupDialog::Edit(const std::string& what,
                       const std::function<std::string(ReportTemplate&)>& edit, int select) {
    ReportTemplate trial = host::CopyReportTemplate(doc_.Report());
    message_ = edit(trial);
    messageLabel_.set_text(message_);
    if (!message_.empty()) return;
    // Emptied before the change, so that nothing stays selected in bands the edit moves or
    // removes.
    doc_.Selection.clear();
    doc_.Change(what, [&](ReportTemplate& t) { edit(t); });
    Fill();
    // Comes after Fill, which has emptied the list and reset filling_, so selecting the row loads
    // the group's stored settings into the editors.
    SelectGroup(select);
}

void GroupDialog::Add() {
    GroupSettings s = Settings();
    s.Pipeline.clear();
    const ReportSection* sec = SectionOf(doc_.Report(), section_);
    // The row to select afterwards is the old number of groups: with two groups, in rows 0 and 1,
    // it is row 2.
    const int at = sec ? static_cast<int>(sec->Groups.size()) : 0;
    Edit(
        "Add group", [&](ReportTemplate& t) { return AddGroup(t, section_, s); }, at);
}

void GroupDialog::Change() {
    const int g = Selected();
    if (g < 0) {
        messageLabel_.set_text(message_ = "Choose the group to change in the list");
        return;
    }
    const GroupSettings s = Settings();
    Edit(
        "Group", [&](ReportTemplate& t) { return SetGroup(t, section_, g, s); }, g);
}

void GroupDialog::Remove() {
    const int g = Selected();
    if (g < 0) {
        messageLabel_.set_text(message_ = "Choose the group to remove in the list");
        return;
    }
    // Selects the group before the removed one: removing row 2 selects row 1. Removing row 0
    // passes -1, so no row is selected.
    Edit(
        "Remove group", [&](ReportTemplate& t) { return RemoveGroup(t, section_, g); }, g - 1);
}

void GroupDialog::Move(int delta) {
    const int g = Selected();
    if (g < 0) {
        messageLabel_.set_text(message_ = "Choose the group to move in the list");
        return;
    }
    // The list runs from the outermost group inwards, so -1 moves a group out and 1 moves it in.
    // The selection follows it: row 2 moved out is selected again as row 1.
    Edit(
        "Move group", [&](ReportTemplate& t) { return MoveGroup(t, section_, g, delta); },
        g + delta);
}

} // namespace repex::designer
