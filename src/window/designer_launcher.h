// The seam between the preview window and the report designer: the
// toolbar's designer button calls OpenReportDesigner with the window and the
// report it shows. The designer edits the report in memory, modally; what it
// changes stays on the report (the next print or export uses it). Returns
// whether it changed the report, so the window can show the changed pages.
#pragma once

#include <gtkmm/window.h>

#include "viewer/preview_report.h"

namespace repex::host {

bool OpenReportDesigner(Gtk::Window& parent, PreviewReport& report);

} // namespace repex::host
