#include "host/window/designer_launcher.h"

#include "host/window/message_box.h"

namespace repex::host {

// Until the designer is part of the build the button says so.
void OpenReportDesigner(Gtk::Window& parent, PreviewReport& /*report*/) {
    ShowInformation(parent, "The report designer is not part of this build.");
}

} // namespace repex::host
