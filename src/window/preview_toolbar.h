// The preview window's toolbar: a cream panel 36 pixels high with flat
// 25 by 25 buttons, the page box and the zoom box, the export menu button
// and the company label at the right edge, each at its place and with its
// hint as a tooltip. Every control carries its name (SpeedButton1 ...) so
// that tests and accessibility tools can find it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/togglebutton.h>

#include "window/company_label.h"
#include "window/masked_entry.h"

namespace repex::host {

class PreviewToolbar : public Gtk::EventBox {
public:
    static constexpr int kHeight = 36;

    PreviewToolbar();

    Gtk::Button print, zoomIn, zoomOut;
    Gtk::ToggleButton wholePage; // latching, may be released
    Gtk::Button pageWidth, actualSize, firstPage, priorPage;
    MaskedEntry pageBox;
    Gtk::Button nextPage, lastPage;
    MaskedEntry zoomBox;
    Gtk::Button designer;
    Gtk::MenuButton exportButton;
    Gtk::Menu exportMenu;
    Gtk::Button exit;
    CompanyLabel company;

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL}; // the controls, and the label at the right
    Gtk::Fixed fixed_;
};

} // namespace repex::host
