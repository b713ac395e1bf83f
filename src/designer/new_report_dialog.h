// File > New: the paper and its orientation, and the data the report is
// over: the master, detail and auxiliary data files (data packets, CSV or
// JSON), or a database connection (sqlite:FILE, postgresql://...) with its
// queries. The data are loaded by the job loader when OK is pressed; a file
// that does not load keeps the dialog open with the loader's message.
#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

#include "designer/new_report.h"
#include "engine/data/report_data_sources.h"

namespace repex::designer {

struct NewReportChoice {
    NewReportSettings Page;
    DataSourceFiles Files;
    LoadedDataSets Data; // no master when none was named
};

class NewReportDialog : public Gtk::Dialog {
public:
    explicit NewReportDialog(Gtk::Window& parent);

    // Loads what the dialog names; the loader's message (and false) when it
    // cannot.
    bool Accept();
    // Runs the dialog until OK loads or the author cancels.
    std::optional<NewReportChoice> Choose();

    const NewReportChoice& Choice() const { return choice_; }
    const std::string& Message() const { return message_; }
    Gtk::Entry& Master() { return master_; }
    Gtk::Entry& Detail() { return detail_; }
    Gtk::Entry& Aux() { return aux_; }
    Gtk::Entry& Key() { return key_; }
    Gtk::Entry& Query() { return query_; }
    Gtk::Entry& DetailQuery() { return detailQuery_; }
    Gtk::ComboBoxText& Paper() { return paper_; }
    Gtk::ComboBoxText& Orientation() { return orientation_; }

private:
    void AddRow(const char* caption, Gtk::Widget& editor, const char* name, bool browse);

    Gtk::Grid grid_;
    int row_ = 0;
    Gtk::ComboBoxText paper_, orientation_;
    Gtk::Entry master_, detail_, aux_, key_, query_, detailQuery_;
    Gtk::Label messageLabel_;
    NewReportChoice choice_;
    std::string message_;
};

} // namespace repex::designer
