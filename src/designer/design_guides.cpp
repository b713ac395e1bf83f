/*
 * Works out the snap for a dragged box by comparing its three lines per axis with those of the
 * other boxes and the band. The two axes are solved independently, each giving a signed move.
 * Guides are then collected by exact equality against the box as moved, so they also show lines
 * that meet besides the pair that decided the snap.
 */
#include "designer/design_guides.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace repex::designer {

namespace {

// The three lines of a box along one axis: start, centre, end.
struct Lines {
    int V[3];
};

// The centre rounds down for an odd width (5 gives 2), but a whole-number move shifts all three
// lines alike, so a snapped centre still matches exactly.
Lines Horizontal(const GuideBox& b) {
    return {{b.Left, b.Left + b.Width / 2, b.Left + b.Width}};
}
Lines Vertical(const GuideBox& b) {
    return {{b.Top, b.Top + b.Height / 2, b.Top + b.Height}};
}

// The smallest move within slack that puts a line of moving on a target.
std::optional<int> Nearest(const Lines& moving, const std::vector<Lines>& targets, int slack) {
    std::optional<int> best;
    for (const Lines& t : targets)
        for (int m : moving.V)
            for (int v : t.V) {
                const int d = v - m;
                // With slack 300, lines at 1000 and 3000 and targets at 900 and 3200 give -100 and
                // +200; -100 wins. On a tie the first found stays.
                if (std::abs(d) <= slack && (!best || std::abs(d) < std::abs(*best))) best = d;
            }
    return best;
}

} // namespace

GuideSnap FindGuides(const GuideBox& moving, const std::vector<GuideBox>& others, int bandWidth,
                     int bandHeight, int slack, bool x, bool y) {
    GuideSnap snap;
    const GuideBox band{0, 0, bandWidth, bandHeight};
    std::vector<GuideBox> all = others;
    // Last, so another component wins a tie with the band.
    all.push_back(band);
    std::vector<Lines> xs, ys;
    for (const GuideBox& b : all) {
        xs.push_back(Horizontal(b));
        ys.push_back(Vertical(b));
    }
    if (x)
        if (auto d = Nearest(Horizontal(moving), xs, slack)) snap.Dx = *d, snap.FoundX = true;
    if (y)
        if (auto d = Nearest(Vertical(moving), ys, slack)) snap.Dy = *d, snap.FoundY = true;
    // Both moves come first, because a guide's extent depends on the other axis.
    GuideBox moved = moving;
    moved.Left += snap.Dx;
    moved.Top += snap.Dy;
    // A line for every edge or centre the moved box now shares, spanning
    // the boxes that share it.
    auto add = [&](bool vertical, int at, int from, int to) {
        Guide g{vertical, at, from, to};
        // One line per position: a further match only lengthens it.
        for (Guide& h : snap.Guides)
            if (h.Vertical == vertical && h.At == at) {
                h.From = std::min(h.From, from);
                h.To = std::max(h.To, to);
                return;
            }
        snap.Guides.push_back(g);
    };
    for (const GuideBox& b : all) {
        if (x)
            for (int m : Horizontal(moved).V)
                for (int v : Horizontal(b).V)
                    if (m == v)
                        add(true, v, std::min(moved.Top, b.Top),
                            std::max(moved.Top + moved.Height, b.Top + b.Height));
        if (y)
            for (int m : Vertical(moved).V)
                for (int v : Vertical(b).V)
                    if (m == v)
                        add(false, v, std::min(moved.Left, b.Left),
                            std::max(moved.Left + moved.Width, b.Left + b.Width));
    }
    return snap;
}

} // namespace repex::designer
