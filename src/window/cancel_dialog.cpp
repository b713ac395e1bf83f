#include "window/cancel_dialog.h"

namespace repex::host {

// Modal and transient for the window: the preview window is modal itself,
// so a dialog that were not would get no input at all. Of one fixed size,
// the progress line cut with an ellipsis rather than wrapped, so the Cancel
// button never moves under the pointer. Escape and Alt+C answer it as the
// button does.
CancelDialog::CancelDialog(Gtk::Window& parent, std::function<void()> onCancel)
    : Gtk::Dialog("Printing", parent, /*modal=*/true), onCancel_(std::move(onCancel)) {
    set_name("CancelDialog");
    set_deletable(false);
    set_resizable(false);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    line_.set_name("CancelDialogLine");
    line_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    line_.set_single_line_mode(true);
    line_.set_width_chars(kLineCharacters);
    line_.set_max_width_chars(kLineCharacters);
    line_.set_xalign(0);
    line_.set_margin_top(12);
    line_.set_margin_bottom(12);
    line_.set_margin_start(12);
    line_.set_margin_end(12);
    get_content_area()->pack_start(line_, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Button* cancel = add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    cancel->set_name("CancelButton");
    set_default_response(Gtk::RESPONSE_CANCEL);
    // Any answer (the button, Escape, Alt+C) stops the job.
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
