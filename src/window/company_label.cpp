#include "window/company_label.h"

#include <pangomm/layout.h>

namespace repex::host {

namespace {

constexpr int kDepth = 4; // extrude steps, in pixels

} // namespace

CompanyLabel::CompanyLabel(std::string caption) : caption_(std::move(caption)) {
    set_size_request(71, 34);
    set_tooltip_text("");
}

bool CompanyLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto layout = create_pango_layout(caption_);
    // "標楷體" (DFKai-SB) in Big5 where it is installed; a Kai face or the
    // default sans otherwise. Height -13 is a 13-pixel em.
    Pango::FontDescription font("標楷體, AR PL UKai TW, AR PL UMing TW, Sans Bold");
    font.set_weight(Pango::WEIGHT_BOLD);
    font.set_absolute_size(13 * PANGO_SCALE);
    layout->set_font_description(font);
    // From the near colour $FFDAB5 (B5 DA FF as red, green, blue bytes
    // reversed: a light blue) to the far colour white.
    const double nearR = 0xB5 / 255.0, nearG = 0xDA / 255.0, nearB = 1.0;
    for (int step = kDepth; step >= 1; --step) {
        const double t = double(step - 1) / kDepth;
        cr->set_source_rgb(nearR + (1 - nearR) * t, nearG + (1 - nearG) * t, nearB);
        cr->move_to(step, step);
        layout->show_in_cairo_context(cr);
    }
    cr->set_source_rgb(0, 0, 1); // clBlue
    cr->move_to(0, 0);
    layout->show_in_cairo_context(cr);
    return true;
}

} // namespace repex::host
