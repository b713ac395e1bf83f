// Turns a placed band into draw commands on a page: one command per
// component, at the band's position, in the band's component order.
#pragma once

#include "device/page.h"
#include "engine/generation/band_instance.h"

namespace repex {

void EmitBand(TppPage& page, const BandInstance& band, int left, int top);

// The bar-code properties a component gives its draw command (not its box).
void SetBarCode(TppDrawBarCode& barCode, const ComponentTemplate& c, const std::string& data);

} // namespace repex
