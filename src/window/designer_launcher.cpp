#include "window/designer_launcher.h"

#include "designer/designer_window.h"
#include "window/message_box.h"

namespace repex::host {

// The designer edits the window's template itself; Save writes the file it
// was loaded from.
bool OpenReportDesigner(Gtk::Window& parent, PreviewReport& report) {
    if (!report.Template) {
        ShowInformation(parent, "There is no report to design: no template is loaded.");
        return false;
    }
    return designer::RunDesigner(&parent, *report.Template, report.Data, report.Template->File,
                                 /*askToSave=*/false);
}

} // namespace repex::host
