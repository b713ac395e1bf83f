// The layout surface as a picture: each band's components turned into the
// draw commands they print as (a field's name in place of its data, a
// calculation's function and field, a page number's variable), then painted
// by the page painter the page pictures use, so a component looks in the
// designer as it does in the report.
#pragma once

#include <vector>

#include "designer/design_layout.h"
#include "device/page.h"
#include "platform/bitmap.h"

namespace repex::designer {

// The text a component shows in the designer.
std::string DesignText(const ComponentTemplate& c);

// The draw commands of every band's components onto page, positioned on the
// layout surface (micrometres), in each band's drawing order.
void EmitDesign(ReportTemplate& t, const std::vector<DesignBand>& bands, TppPage& page);

// Paints the layout surface (widthMicrons wide, DesignHeight high) at
// pixelsPerInch, white with the components on it.
Bitmap RenderDesign(ReportTemplate& t, const std::vector<DesignBand>& bands, int widthMicrons,
                    int pixelsPerInch);

} // namespace repex::designer
