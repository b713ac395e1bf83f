// The window's message boxes: the application's error message (an error
// that ended a command; the window stays open), an information box with one
// OK button, and a plain message box. Each waits until it is dismissed.
#pragma once

#include <gtkmm/window.h>

#include <string>

namespace repex::host {

void ShowErrorMessage(Gtk::Window& parent, const std::string& text);
void ShowInformation(Gtk::Window& parent, const std::string& text);
void ShowPlainMessage(Gtk::Window& parent, const std::string& text);

} // namespace repex::host
