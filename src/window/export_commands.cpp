#include "window/export_commands.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include <cstdlib>
#include <cstring>

#include "export/framework/conversions.h"
#include "platform/ascii.h"

namespace repex::host {

const std::vector<ExportCommand>& ExportCommands() {
    static const std::vector<ExportCommand> commands = {
        {"RTF", 1, "RTFFile", ".rtf"},
        {"HTML", 2, "HTMLFile", ".html"},
        // The dialog opens on the HTM filter, yet the file is a printer file.
        {"PrintFile", 3, "PrinterFile", ".prn"},
        {"BMP", 4, "GraphicFile", ".bmp"},
        {"JPG", 5, "GraphicFile", ".jpg"},
        {"LOTUS", 6, "LotusFile", ".wk1"},
        {"EXCEL", 7, "ExcelFile", ".xls"},
        // Office Open XML beside the Excel worksheet, on a filter of its own
        // after the eleven the dialog always had.
        {"XLSX", 12, "ExcelXFile", ".xlsx"},
        {"PDF", 8, "PDFFile", ".pdf"},
        {"TXT", 9, "ReportTextFile", ".txt", /*ShowsFileName=*/true},
    };
    return commands;
}

const std::vector<FileFilter>& SaveDialogFilters() {
    static const std::vector<FileFilter> filters = {
        {"RTF", "*.rtf"},  {"HTML", "*.html"},   {"HTM", "*.htm"},   {"BMP", "*.bmp"},
        {"JPEG", "*.jpg"}, {"LOTUS", "*.wk1"},   {"EXCEL", "*.xls"}, {"PDF", "*.pdf"},
        {"TXT", "*.txt"},  {"QUATTRO", "*.wq1"}, {"XML", "*.xml"},   {"XLSX", "*.xlsx"},
    };
    return filters;
}

std::string ExportFileName(const std::string& chosen, const std::string& extension) {
    if (EndsWithIgnoringCase(chosen, extension)) return chosen;
    return chosen + extension;
}

std::optional<std::string> RunSaveDialog(Gtk::Window& parent, int filterIndex) {
    // No title of its own: the toolkit's default for a save dialog.
    Gtk::FileChooserDialog dialog(parent, "Save File", Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.set_name("SaveDialog1");
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    const char* confirm = std::getenv("REPEX_CONFIRM_OVERWRITE");
    dialog.set_do_overwrite_confirmation(confirm && std::strcmp(confirm, "1") == 0);
    const auto& filters = SaveDialogFilters();
    for (size_t i = 0; i < filters.size(); ++i) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(filters[i].Name);
        filter->add_pattern(filters[i].Pattern);
        dialog.add_filter(filter);
        if (int(i) + 1 == filterIndex) dialog.set_filter(filter);
    }
    if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string name = dialog.get_filename();
    if (name.empty()) return std::nullopt;
    return name;
}

} // namespace repex::host
