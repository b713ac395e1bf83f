// The palette of an 8-bit picture chosen from the picture's own colours, so
// that a page's navy stays navy: a page of at most 256 colours keeps every
// one exactly, a page of more keeps its most used colours (flat fills, text)
// exactly and approximates the rest (the tones of smoothed edges). Pixels go
// to their nearest entry, never dithered.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/bitmap.h"

namespace repex {

// The palette for `bitmap` (any format) with at most `entries` colours,
// 1 to 256, in the order of first use from the top row; exact when the
// bitmap has no more colours than that.
std::vector<PaletteEntry> OwnPalette(const Bitmap& bitmap, size_t entries = 256);

// Converts `bitmap` to pf8bit on OwnPalette, padded with black to 256
// entries as the platform's 8-bit pictures are; each pixel becomes its
// nearest entry.
void ReduceToOwnPalette(Bitmap& bitmap);

// Converts `bitmap` to `format`: pf4bit and pf8bit on the picture's own
// 16 or 256 colours (padded with black), so that a 4-bit navy logo stays
// navy instead of going to the nearest of the fixed VGA colours; the other
// formats as SetPixelFormat converts them.
void ReduceToPixelFormat(Bitmap& bitmap, TPixelFormat format);

} // namespace repex
