// Prints a report's pages through GTK's print operation (CUPS): with the
// print dialog, or straight to the printer the report's printer setup names
// (a CUPS queue of that name or description, else the default printer).
// Each page is painted onto the print context with cairo, text and lines as
// vectors, at 600 pixels per inch of paper.
#pragma once

#include <gtkmm/window.h>

#include <string>

#include "viewer/page_spool.h"

namespace repex::host {

struct PrintOutcome {
    bool Printed = false;    // false: the user cancelled the print dialog
    std::string PrinterName; // the printer the pages went to
};

// Throws Error naming the problem when no printer can be used or the print
// system refuses the job.
PrintOutcome PrintPages(Gtk::Window& parent, const PageSpool& pages, const std::string& jobName,
                        const std::string& printerName, bool showDialog);

// The printer to use for a name: a queue whose name or description equals it
// (ignoring case), else the default printer; empty when there is none.
std::string ChoosePrinter(const std::string& printerName);

} // namespace repex::host
