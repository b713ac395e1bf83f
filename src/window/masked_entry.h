// An entry box with an edit mask of digits, as the toolbar's page box
// ("99999;0; ": up to five digits) and zoom box ("999\ %;0; ": three digits
// followed by " %", for display only) have: only digits can be typed, up to
// the mask's count, and the literal suffix is shown but not part of the value.
// Taking the focus does not select the text (the boxes' AutoSelect is off), so
// digits typed after a click or a Tab add to what is there.
#pragma once

#include <gtkmm/entry.h>

#include <string>

namespace repex::host {

class MaskedEntry : public Gtk::Entry {
public:
    // `digits` places; `suffix` shown after the digits (display-only boxes).
    MaskedEntry(int digits, std::string suffix);

    // The digits typed (the mask's literals not stored).
    std::string Value() const;
    void SetValue(const std::string& digits);

protected:
    void on_insert_text(const Glib::ustring& text, int* position) override;
    void on_grab_focus() override;

private:
    int digits_;
    std::string suffix_;
};

} // namespace repex::host
