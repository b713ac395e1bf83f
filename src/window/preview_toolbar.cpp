/*
 * Builds the toolbar once, in the constructor: styles it, gives the buttons their icons, puts the
 * controls at fixed pixel positions and packs the company label at the far end. No click handlers
 * are connected here; the controls are public members for the owner to connect. Widget names tie
 * the parts together, since the style sheet selects by the names that the constructor and Place
 * set.
 */
#include "window/preview_toolbar.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

namespace repex::host {

namespace {

// Flat buttons without the theme's padding, so 25 pixels hold the icon;
// the boxes in "MS Sans Serif" height -12 (a 12-pixel em) as black text.
const char kCss[] = R"(
#PreviewToolbar { background-color: #FFFBF0; }
#PreviewToolbar button { padding: 0; min-width: 0; min-height: 0; border-radius: 0; }
#PreviewToolbar entry { padding: 0 2px; min-height: 0; font-family: "MS Sans Serif", Sans;
                        font-size: 12px; color: black; }
#mskPreviewPercentage { border-style: none; background: transparent; }
)";

// Offsets are pixels within the fixed container. A null hint leaves the widget without a tooltip,
// as for the print button and the page box. The size is a minimum request, so a widget that needs
// more room grows past it.
void Place(Gtk::Fixed& fixed, Gtk::Widget& w, const char* name, const char* hint, int left, int top,
           int width, int height) {
    w.set_name(name);
    if (hint) w.set_tooltip_text(hint);
    w.set_size_request(width, height);
    fixed.put(w, left, top);
}

// With focus on click off, a click leaves the keyboard with the widget that had it. The last call
// shows the icon even where the desktop's settings hide button images.
void Flat(Gtk::Button& button, const char* icon) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_focus_on_click(false);
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
    button.set_always_show_image(true);
}

} // namespace

PreviewToolbar::PreviewToolbar() : pageBox(5, ""), zoomBox(3, " %"), company("Calderix") {
    set_name("PreviewToolbar");
    set_size_request(-1, kHeight);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(kCss);
    // The provider applies to the whole screen, not to this widget alone; only the name selectors
    // in the style sheet keep its rules to this toolbar.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    add(row_);

    Flat(print, "document-print");
    Flat(zoomIn, "zoom-in");
    Flat(zoomOut, "zoom-out");
    Flat(wholePage, "zoom-fit-best");
    Flat(pageWidth, "view-fullscreen");
    Flat(actualSize, "zoom-original");
    Flat(firstPage, "go-first");
    Flat(priorPage, "go-previous");
    Flat(nextPage, "go-next");
    Flat(lastPage, "go-last");
    Flat(designer, "document-properties");
    Flat(exit, "application-exit");
    exportButton.set_relief(Gtk::RELIEF_NONE);
    exportButton.set_focus_on_click(false);
    exportButton.set_image_from_icon_name("document-save-as", Gtk::ICON_SIZE_SMALL_TOOLBAR);
    exportButton.set_always_show_image(true);
    exportButton.set_popup(exportMenu);
    exportMenu.set_name("PopupMenu1");

    Place(fixed_, print, "SpeedButton1", nullptr, 12, 7, 25, 25);
    Place(fixed_, zoomIn, "SpeedButton2", "放大", 42, 7, 25, 25);
    Place(fixed_, zoomOut, "SpeedButton3", "縮小", 69, 7, 25, 25);
    Place(fixed_, wholePage, "SpeedButton4", "整頁", 96, 7, 25, 25);
    Place(fixed_, pageWidth, "SpeedButton5", "頁寬", 123, 7, 25, 25);
    Place(fixed_, actualSize, "SpeedButton6", "原始尺寸", 150, 7, 25, 25);
    Place(fixed_, firstPage, "SpeedButton7", "第一頁", 177, 7, 25, 25);
    Place(fixed_, priorPage, "SpeedButton8", "上一頁", 204, 7, 25, 25);
    // The page box ends at 233 + 37 = 270, one pixel before the next button at 271, so a wider box
    // means moving the offsets after it.
    Place(fixed_, pageBox, "mskPreviewPage", nullptr, 233, 10, 37, 21);
    Place(fixed_, nextPage, "SpeedButton9", "下一頁", 271, 7, 25, 25);
    Place(fixed_, lastPage, "SpeedButton10", "最後一頁", 298, 7, 25, 25);
    Place(fixed_, zoomBox, "mskPreviewPercentage", nullptr, 326, 10, 37, 21);
    Place(fixed_, designer, "SpeedButton12", "報表編輯", 368, 7, 25, 25);
    Place(fixed_, exportButton, "bsSkinMenuSpeedButton1", "另存檔案", 393, 7, 45, 25);
    Place(fixed_, exit, "SpeedButton11", "離開", 440, 7, 27, 25);
    company.set_name("fcLabel1");
    company.set_valign(Gtk::ALIGN_START);
    // The fixed area takes the spare width, which keeps the label at the right edge when the
    // window is resized.
    row_.pack_start(fixed_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(company, Gtk::PACK_SHRINK);
    pageBox.set_can_focus(true);
    pageBox.property_can_default() = false;
    zoomBox.set_can_focus(false);
    zoomBox.set_has_frame(false);
    // Until a zoom setting is chosen the box shows only its mask's " %", as
    // an empty masked box does, so it can be seen at all without a frame.
    zoomBox.SetValue("");
}

} // namespace repex::host
