// Builds the instance of a band for the current records: fills each
// component with its value (field, calculation, page number ...), measures
// and wraps text, stretches memos and rich text and shifts what lies below
// them.
#pragma once

#include <optional>
#include <vector>

#include "engine/generation/band_instance.h"
#include "engine/generation/generation_state.h"

namespace repex {

// `components` are the band's (or a band segment's) components; their
// positions count from `offsetTop` within the band, and the segment is
// `designHeight` high.
BandInstance BuildBand(const std::vector<const ComponentTemplate*>& components, int offsetTop,
                       int designHeight, bool keepTogether, GenerationState& state);

// How a message names a component and what it prints now: `component
// "Memo1" (record 3 of data.csv, field NOTES)`. The record is that of the
// component's field, else of `record` (the band's pipeline) when given.
std::string ComponentAndRecord(const ComponentTemplate& c, const GenerationState& state,
                               const DataPipeline* record = nullptr);

// The text a text component prints now, its data type, and the colour its
// display format's section names (when asked).
std::string ComponentText(const ComponentTemplate& c, GenerationState& state, TppDataType& dataType,
                          std::optional<TColor>* formatColor = nullptr);

} // namespace repex
