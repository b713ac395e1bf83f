// The window's message boxes: the application's error message (an error
// that ended a command; the window stays open), an information box with one
// OK button, and a plain message box. Each waits until it is dismissed.
#pragma once

#include <gtkmm/window.h>

#include <string>

namespace repex::host {

// `detail`, when given, is a second line under the message (what became of
// the command's file).
void ShowErrorMessage(Gtk::Window& parent, const std::string& text, const std::string& detail = "");
void ShowInformation(Gtk::Window& parent, const std::string& text);
void ShowPlainMessage(Gtk::Window& parent, const std::string& text);

} // namespace repex::host
