// The export menu: its entries in order, each with the save dialog's filter
// it opens on, the device it prints to and the extension of its files; the
// save dialog with its eleven filters; and the rule for the file name.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>
#include <vector>

namespace repex::host {

struct ExportCommand {
    std::string Caption;
    int FilterIndex = 0; // from 1, in SaveDialogFilters()
    std::string DeviceType;
    std::string Extension;
    bool ShowsFileName = false; // "TXT": the file name in a message box first
};

// "RTF", "HTML", "PrintFile", "BMP", "JPG", "LOTUS", "EXCEL", "PDF", "TXT".
const std::vector<ExportCommand>& ExportCommands();

struct FileFilter {
    std::string Name, Pattern;
};
// RTF, HTML, HTM, BMP, JPEG, LOTUS, EXCEL, PDF, TXT, QUATTRO, XML.
const std::vector<FileFilter>& SaveDialogFilters();

// The name the export writes: the chosen name with the extension appended,
// unless it already ends with it (ignoring letter case).
std::string ExportFileName(const std::string& chosen, const std::string& extension);

// Runs the save dialog on the filter `filterIndex` (from 1); empty when the
// user cancels. An existing file is replaced without a question, unless
// REPEX_CONFIRM_OVERWRITE=1 is set in the environment.
std::optional<std::string> RunSaveDialog(Gtk::Window& parent, int filterIndex);

} // namespace repex::host
