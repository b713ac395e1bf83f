// Prints a report's pages through GTK's print operation (CUPS): with the
// print dialog, or straight to the printer the report's printer setup names
// (the CUPS queue of that name, description or make and model, else the
// default queue: printer_queues.h).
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
    // Without the dialog: whether the queue was the setup's printer, or the
    // default queue as no queue matched.
    bool Matched = false;
    std::string MatchedBy; // "name", "description" or "make and model"
};

// Throws Error naming the problem when no printer can be used or the print
// system refuses the job.
PrintOutcome PrintPages(Gtk::Window& parent, const PageSpool& pages, const std::string& jobName,
                        const std::string& printerName, bool showDialog);

} // namespace repex::host
