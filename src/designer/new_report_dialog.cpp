/*
 * Asks for the paper and the data of a new report and lets OK through only once the data have
 * loaded. Choose runs the dialog in a loop and hands an OK to Accept, which gathers the editors
 * into a new choice, loads its data under the engine lock and keeps it in choice_ only if that
 * worked. The constructor lays out the rows through AddRow, which counts them in row_, so the
 * order of the calls is the order on screen.
 */
#include "designer/new_report_dialog.h"

#include "engine/job/job_loader.h"
#include "platform/errors.h"
#include "viewer/engine_lock.h"

namespace repex::designer {

NewReportDialog::NewReportDialog(Gtk::Window& parent) : Gtk::Dialog("New report", parent, true) {
    set_default_size(520, -1);
    Gtk::Box& box = *get_content_area();
    box.set_border_width(6);
    box.set_spacing(6);
    grid_.set_row_spacing(4);
    grid_.set_column_spacing(6);
    for (const PaperSize& p : Papers())
        paper_.append(p.Name);
    // Row 0 is the first entry of Papers(), A4.
    paper_.set_active(0);
    orientation_.append("Portrait");
    orientation_.append("Landscape");
    // Accept tells the two apart by row number, 0 for portrait and 1 for landscape, so a new entry
    // must not come before them.
    orientation_.set_active(0);
    key_.set_text("PROVIDER_ID");
    AddRow("_Paper", paper_, "NewPaper", false);
    AddRow("_Orientation", orientation_, "NewOrientation", false);
    AddRow("_Master data", master_, "NewMaster", true);
    AddRow("Master _query", query_, "NewQuery", false);
    AddRow("_Detail data", detail_, "NewDetail", true);
    AddRow("D_etail query", detailQuery_, "NewDetailQuery", false);
    AddRow("_Auxiliary data", aux_, "NewAux", true);
    AddRow("_Link field", key_, "NewKey", false);
    master_.set_tooltip_text("A data packet, CSV or JSON file, or a connection: sqlite:FILE, "
                             "postgresql://...");
    query_.set_tooltip_text("The master's SQL query, for a connection");
    detailQuery_.set_tooltip_text("The detail's SQL query; :NAME takes the master's field");
    box.pack_start(grid_, Gtk::PACK_SHRINK);
    messageLabel_.set_xalign(0);
    messageLabel_.set_line_wrap(true);
    messageLabel_.set_name("NewMessage");
    box.pack_start(messageLabel_, Gtk::PACK_SHRINK);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("O_K", Gtk::RESPONSE_OK)->grab_default();
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

void NewReportDialog::AddRow(const char* caption, Gtk::Widget& editor, const char* name,
                             bool browse) {
    auto* label = Gtk::manage(new Gtk::Label(caption, true));
    label->set_xalign(0);
    label->set_mnemonic_widget(editor);
    editor.set_name(name);
    editor.set_hexpand(true);
    // Enter in a text row presses the default button, OK.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&editor)) entry->set_activates_default(true);
    grid_.attach(*label, 0, row_, 1, 1);
    grid_.attach(editor, 1, row_, 1, 1);
    if (browse) {
        auto* b = Gtk::manage(new Gtk::Button("Browse..."));
        // The cast is unchecked: browse may be true only for a row whose editor is a Gtk::Entry,
        // as the master, detail and auxiliary rows are.
        auto* entry = static_cast<Gtk::Entry*>(&editor);
        b->signal_clicked().connect([this, entry] {
            Gtk::FileChooserDialog chooser(*this, "Data file", Gtk::FILE_CHOOSER_ACTION_OPEN);
            chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
            chooser.add_button("_Open", Gtk::RESPONSE_OK);
            auto filter = Gtk::FileFilter::create();
            filter->set_name("Data files (*.xml, *.csv, *.json)");
            for (const char* p : {"*.xml", "*.csv", "*.txt", "*.json", "*.db", "*.sqlite"})
                filter->add_pattern(p);
            chooser.add_filter(filter);
            // Cancelling the chooser leaves the typed text alone. A connection string can still be
            // typed, as the entry is not tied to the chooser.
            if (chooser.run() == Gtk::RESPONSE_OK) entry->set_text(chooser.get_filename());
        });
        grid_.attach(*b, 2, row_, 1, 1);
    }
    ++row_;
}

bool NewReportDialog::Accept() {
    NewReportChoice c;
    c.Page.Paper = paper_.get_active_text();
    c.Page.Orientation = orientation_.get_active_row_number() == 1
                             ? TppPrinterOrientation::poLandscape
                             : TppPrinterOrientation::poPortrait;
    c.Files.Master = master_.get_text();
    c.Files.Detail = detail_.get_text();
    c.Files.Aux = aux_.get_text();
    c.Files.MasterQuery = query_.get_text();
    c.Files.DetailQuery = detailQuery_.get_text();
    // An empty link field keeps the default key of DataSourceFiles rather than overwriting it with
    // nothing.
    if (!key_.get_text().empty()) c.Files.Key = key_.get_text();
    // Naming no data at all passes this test; only detail or auxiliary data without a master are
    // refused.
    if (c.Files.Master.empty() && !(c.Files.Detail.empty() && c.Files.Aux.empty())) {
        messageLabel_.set_text(message_ = "The detail and auxiliary data need the master data");
        return false;
    }
    try {
        JobFiles files;
        files.Data = c.Files;
        // The font service and the readers serve one thread at a time; a
        // preview may be generating on another.
        host::EngineAccess access(host::EngineLock::Instance());
        c.Data = LoadJobData(files);
    } catch (const Error& e) {
        // choice_ is not touched here, so after a failed load it still holds the last choice that
        // worked, or the initial one.
        messageLabel_.set_text(message_ = e.what());
        return false;
    }
    choice_ = std::move(c);
    message_.clear();
    messageLabel_.set_text("");
    return true;
}

std::optional<NewReportChoice> NewReportDialog::Choose() {
    // After a refusal the same dialog runs again with its entries as typed, so the author can
    // correct them. Any response other than OK, closing the window included, ends the loop without
    // a choice.
    while (run() == Gtk::RESPONSE_OK)
        if (Accept()) return choice_;
    return std::nullopt;
}

} // namespace repex::designer
