/*
 * Builds a modal dialog over the parent window and blocks until it is answered; the three public
 * functions differ only in message type, widget name and whether a detail line can be given.
 */
#include "window/message_box.h"

#include <gtkmm/messagedialog.h>

namespace repex::host {

namespace {

void Show(Gtk::Window& parent, const std::string& text, Gtk::MessageType type, const char* name,
          const std::string& detail = "") {
    Gtk::MessageDialog dialog(parent, text, /*use_markup=*/false, type, Gtk::BUTTONS_OK,
                              /*modal=*/true);
    if (!detail.empty()) dialog.set_secondary_text(detail);
    dialog.set_name(name);
    dialog.set_title(parent.get_title());
    // run() spins a nested main loop, so timers and idle callbacks can still fire while the caller
    // waits here.
    dialog.run();
}

} // namespace

void ShowErrorMessage(Gtk::Window& parent, const std::string& text, const std::string& detail) {
    Show(parent, text, Gtk::MESSAGE_ERROR, "ErrorMessage", detail);
}

void ShowInformation(Gtk::Window& parent, const std::string& text) {
    Show(parent, text, Gtk::MESSAGE_INFO, "Information");
}

void ShowPlainMessage(Gtk::Window& parent, const std::string& text) {
    Show(parent, text, Gtk::MESSAGE_OTHER, "Message");
}

} // namespace repex::host
