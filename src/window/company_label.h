// The company label at the toolbar's right edge: "Calderix" in bold blue,
// with the extrude effect drawn simply as a few copies of the text stepped
// down and right, shading from the near colour to the far one (white).
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

namespace repex::host {

class CompanyLabel : public Gtk::DrawingArea {
public:
    explicit CompanyLabel(std::string caption);
    const std::string& Caption() const { return caption_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::string caption_;
};

} // namespace repex::host
