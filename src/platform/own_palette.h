// The palette of an 8-bit picture chosen from the picture's own colours, so
// that a page's navy stays navy: a page of at most 256 colours keeps every
// one exactly, a page of more keeps its most used colours (flat fills, text)
// exactly and approximates the rest (the tones of smoothed edges). Pixels go
// to their nearest entry, never dithered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"

namespace repex {

// The colours of a picture given a strip of rows at a time, top strip first,
// and the palette they make: the same palette as OwnPalette of the whole
// picture, for a page painted strip by strip.
class ColourCount {
public:
    void Add(const Bitmap& rows);
    // At most `entries` colours, 1 to 256, as OwnPalette gives them.
    std::vector<PaletteEntry> Palette(size_t entries = 256) const;

    struct Counted {
        TColor Colour = 0;
        uint64_t Pixels = 0;
    };

private:
    std::vector<Counted> colours_; // in order of first use
    std::unordered_map<TColor, size_t> where_;
};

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

// Pads an own palette with black to `entries` entries, as ReduceToPixelFormat
// does after mapping the pixels (so no pixel takes a black the picture lacks).
void PadOwnPalette(Bitmap& bitmap, size_t entries = 256);

} // namespace repex
