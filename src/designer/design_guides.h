// Alignment guides while a component is dragged: its left edge, centre and
// right edge (top, middle, bottom) are drawn to those of the other
// components of its band and of the band itself when they come within a
// few pixels, and a line shows each edge they then share.
#pragma once

#include <vector>

namespace repex::designer {

struct GuideBox {
    int Left = 0, Top = 0, Width = 0, Height = 0; // micrometres in the band
};

// A guide line: vertical at x = At (from From to To down the band), or
// horizontal at y = At.
struct Guide {
    bool Vertical = true;
    int At = 0, From = 0, To = 0;
    bool operator==(const Guide&) const = default;
};

struct GuideSnap {
    int Dx = 0, Dy = 0;                  // what the box moves by to meet the guides
    bool FoundX = false, FoundY = false; // whether a guide was within slack
    std::vector<Guide> Guides;
};

// Snaps the moving box along the axes asked for (x, y) to the nearest edge
// or centre within slack (micrometres), of the others or of the band (0 to
// bandWidth, 0 to bandHeight).
GuideSnap FindGuides(const GuideBox& moving, const std::vector<GuideBox>& others, int bandWidth,
                     int bandHeight, int slack, bool x = true, bool y = true);

} // namespace repex::designer
