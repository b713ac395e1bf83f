// One rich-text paragraph broken into lines with pango: the step that
// drawing, heights and fits all share. Layout is at 72 units per inch (a
// unit is a point) without hinting, so the lines are the same at every
// resolution.
#pragma once

#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/units.h"
#include "richtext/rich_text_format.h"

namespace repex {

constexpr double kMicronsPerPoint = kMicronsPerInch / kPointsPerInch;
constexpr double kLayoutEpsilon = 1e-3; // points

// A laid-out height in points as whole micrometres, rounded up, in 64 bits
// (600,000 paragraphs reach beyond 32); saturates rather than wrapping.
int64_t MicronsOfPointHeight(double points);

inline double PointsOfMicrons(int microns) {
    return microns / kMicronsPerPoint;
}

// The size text is drawn at: canvas fonts hold whole points.
int PointSize(const RichCharFormat& f);
TFontStyles StyleOf(const RichCharFormat& f);

struct LayoutUnref {
    void operator()(PangoLayout* p) const {
        if (p) g_object_unref(p);
    }
};

struct LaidLine {
    double Height = 0;   // points, after line spacing
    double Baseline = 0; // from the line's top
    int EndChar = 0;     // characters of the paragraph up to the line's end
};

// A paragraph broken into lines at a width. It holds the cairo text lock
// (platform/cairo_text_lock.h) from its layout to its end, so whatever
// reads or draws the layout on any thread does so under it; the lock is
// the first member, released after the layout is freed.
struct LaidParagraph {
    std::unique_lock<std::recursive_mutex> Lock;
    std::unique_ptr<PangoLayout, LayoutUnref> Layout;
    std::string Text; // the layout's text: '\v' as U+2028
    double X = 0;     // the layout's left edge, points from the text's left
    double SpaceBefore = 0;
    double SpaceAfter = 0;
    std::vector<LaidLine> Lines;
    // Format of each byte range of Text, by start byte.
    std::vector<std::pair<size_t, const RichCharFormat*>> Formats;

    double Height() const;
    const RichCharFormat& FormatAt(size_t byte) const;
};

// Space before and after the paragraph, in points.
double SpaceBeforeOf(const RichParaFormat& f);
double SpaceAfterOf(const RichParaFormat& f);

// How the first line of a layout stands: as the paragraph's first line
// (with the first-line indent), or as a line further down, for a piece of a
// paragraph that starts at one of its line starts.
enum class FirstLine { OfParagraph, Continued };

// Breaks `p` into lines at `width` points. `mark` is the format of the
// paragraph mark, which gives an empty paragraph its height. The layout
// refers to `p`'s formats, so `p` must outlive it.
LaidParagraph LayOutParagraph(const RichParagraph& p, double width, const RichCharFormat& mark,
                              FirstLine first = FirstLine::OfParagraph);

} // namespace repex
