#include "window/cancel_dialog.h"

namespace repex::host {

CancelDialog::CancelDialog(Gtk::Window& parent, std::function<void()> onCancel)
    : Gtk::Dialog("Printing", parent, /*modal=*/false), onCancel_(std::move(onCancel)) {
    set_name("CancelDialog");
    set_deletable(false);
    set_default_size(420, -1);
    line_.set_name("CancelDialogLine");
    line_.set_line_wrap(true);
    line_.set_margin_top(12);
    line_.set_margin_bottom(12);
    line_.set_margin_start(12);
    line_.set_margin_end(12);
    get_content_area()->pack_start(line_, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Button* cancel = add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    cancel->set_name("CancelButton");
    signal_response().connect([this](int) {
        if (onCancel_) onCancel_();
        set_sensitive(false); // the job stops at the end of its page
    });
    show_all_children();
}

void CancelDialog::SetLine(const std::string& line) {
    line_.set_text(line);
}

} // namespace repex::host
