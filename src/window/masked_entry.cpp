/*
 * Keeps an entry's text to digits by filtering what is inserted, and reads the value back by
 * skipping all other characters. A non-empty suffix makes the box read-only, and its text then
 * comes whole from SetValue, past the filter.
 */
#include "window/masked_entry.h"

#include <cctype>

namespace repex::host {

MaskedEntry::MaskedEntry(int digits, std::string suffix)
    : digits_(digits), suffix_(std::move(suffix)) {
    set_max_length(5);
    set_width_chars(5);
    if (!suffix_.empty()) set_editable(false);
}

std::string MaskedEntry::Value() const {
    std::string text = get_text();
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits;
}

void MaskedEntry::SetValue(const std::string& digits) {
    set_text(digits.substr(0, size_t(digits_)) + suffix_);
}

void MaskedEntry::on_insert_text(const Glib::ustring& text, int* position) {
    if (!suffix_.empty()) { // display-only: the program sets the whole text
        Gtk::Entry::on_insert_text(text, position);
        return;
    }
    Glib::ustring accepted;
    // Places left after the digits already present: with five places and "12" in the box, pasting
    // "3a456" inserts "345".
    int room = digits_ - int(Value().size());
    for (gunichar c : text)
        if (c < 128 && std::isdigit(int(c)) && room > 0) {
            accepted += c;
            --room;
        }
    if (!accepted.empty()) Gtk::Entry::on_insert_text(accepted, position);
}

void MaskedEntry::on_grab_focus() {
    gtk_entry_grab_focus_without_selecting(gobj());
}

} // namespace repex::host
