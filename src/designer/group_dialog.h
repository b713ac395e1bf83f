// Report > Groups: the groups of one section (the report, or the sub-report
// the current band belongs to), outermost first, with the group field and
// its options. Add, Change, Remove, Out and In each make one undo step of
// the document at once; the layout surface shows the new bands as the
// dialog stays open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "designer/design_document.h"
#include "designer/design_edits.h"

namespace repex::designer {

class GroupDialog : public Gtk::Dialog {
public:
    // fields: what the group field list offers (the section's pipeline's).
    GroupDialog(Gtk::Window& parent, DesignDocument& document, BandPath section,
                std::vector<std::string> fields);

    // The editors, for tests and keyboard users.
    Gtk::Entry& FieldEntry() { return *field_.get_entry(); }
    Gtk::CheckButton& HeaderCheck() { return header_; }
    Gtk::CheckButton& FooterCheck() { return footer_; }
    // Why the last button did nothing; empty after one that worked.
    const std::string& Message() const { return message_; }

    void Add();
    void Change();
    void Remove();
    void Move(int delta);
    void SelectGroup(int group);

private:
    void Fill();
    void ShowSelected();
    GroupSettings Settings() const;
    int Selected() const;
    // Runs the edit on a copy first, so a refused one leaves no undo step.
    void Edit(const std::string& what, const std::function<std::string(ReportTemplate&)>& edit,
              int select);

    DesignDocument& doc_;
    BandPath section_;
    std::string message_;
    struct Columns : Gtk::TreeModel::ColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> Field, Bands;
        Columns() {
            add(Field);
            add(Bands);
        }
    } columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::TreeView list_;
    Gtk::Grid editors_;
    Gtk::ComboBoxText field_{true};
    Gtk::CheckButton header_{"Group _header", true}, footer_{"Group _footer", true},
        newPage_{"Start on a _new page", true}, together_{"_Keep together", true},
        resetPages_{"Reset _page numbers", true}, reprint_{"Re_print header on each page", true};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label messageLabel_;
    bool filling_ = false;
};

} // namespace repex::designer
