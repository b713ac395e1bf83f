/*
 * Works out from a band's items, afresh on each call, whether a page break may cut it.
 */
#include "engine/generation/band_instance.h"

#include <algorithm>

namespace repex {

bool BandInstance::HasFlowingItems() const {
    return std::any_of(Items.begin(), Items.end(),
                       [](const PlacedComponent& c) { return c.Splittable; });
}

bool BandInstance::Splittable() const {
    return !KeepTogether && HasFlowingItems();
}

} // namespace repex
