// Turns a placed band into draw commands on a page: one command per
// component, at the band's position, in the band's component order.
#pragma once

#include "device/page.h"
#include "engine/generation/band_instance.h"

namespace repex {

// Each command carries its component's structure, and its place in the
// page's reading order (TppStructure::Order).
void EmitBand(TppPage& page, const BandInstance& band, int left, int top);
// One component's command (none for a picture with no picture or a
// sub-report).
void EmitComponent(TppPage& page, const PlacedComponent& p, int left, int top);

// The bar-code properties a component gives its draw command (not its box).
void SetBarCode(TppDrawBarCode& barCode, const ComponentTemplate& c, const std::string& data);

} // namespace repex
