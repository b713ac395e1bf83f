// The cancel dialog of a running job: the job's progress line ("Printing
// page 3 of 64 for report ... on the out.pdf") and a Cancel button that
// stops the job after the page it is on.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace repex::host {

class CancelDialog : public Gtk::Dialog {
public:
    CancelDialog(Gtk::Window& parent, std::function<void()> onCancel);
    void SetLine(const std::string& line);

private:
    static constexpr int kLineCharacters = 60;
    Gtk::Label line_;
    std::function<void()> onCancel_;
};

} // namespace repex::host
