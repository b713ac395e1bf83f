// The lines of a long paragraph, found a window at a time. Pango breaks a
// run into lines by measuring the whole rest of the run for every line, so
// laying out one paragraph costs its length times its line count: one word
// of 200,000 letters takes minutes.
//
// Greedy line breaking decides each line from its start and the text up to
// a little past its end. So a piece of the paragraph cut out of it gives the
// paragraph's own lines, except for the last line or two, which the cut
// changes. The paragraph is laid out a window of characters at a time; the
// last two lines of a window are dropped and the next window starts two
// lines before where the kept lines end, laid out as lines after the first
// (no first-line indent). Its first two lines must come out as the two kept
// lines they repeat, which checks that the window starts as the whole
// layout does; where they do not, the paragraph is laid out whole as
// before. Paragraphs whose lines depend on text far away are also laid out
// whole: right-to-left text (its direction and levels come from the whole
// paragraph), regional-indicator pairs (paired from the paragraph's start),
// and tabs under a hanging indent (the tab stops count from the layout's
// edge, which the hanging indent moves).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "richtext/paragraph_layout.h"
#include "richtext/rich_text_format.h"

namespace repex {

// A line of a laid-out paragraph: its height in points (after line spacing)
// and where it ends, in characters from the paragraph's start.
struct BrokenLine {
    double Height = 0;
    int EndChar = 0;
    bool operator==(const BrokenLine&) const = default;
};

// A paragraph that can be cut into pieces by character positions cheaply.
// Refers to the paragraph, which must outlive it and stay unchanged.
class ParagraphText {
public:
    explicit ParagraphText(const RichParagraph& p);

    const RichParagraph& Paragraph() const { return p_; }
    int Length() const { return length_; }
    // Whether a window of the paragraph breaks as the whole paragraph does.
    bool Windowable() const { return windowable_; }
    // Positions [from, to) as a paragraph of their own, in the paragraph's
    // format (as RichTextDocument::Range cuts it).
    RichParagraph Slice(int from, int to) const;
    // The format of the character at `pos` (the paragraph must have runs).
    const RichCharFormat& FormatAt(int pos) const;

private:
    // Byte offset of the character at `chars` in run `run`.
    size_t ByteOf(size_t run, int chars) const;

    const RichParagraph& p_;
    int length_ = 0;
    bool windowable_ = true;
    std::vector<int> runStarts_; // first character of each run
    // The byte of every kCheckpoint-th character of each run.
    std::vector<std::vector<uint32_t>> checkpoints_;
};

// Breaks positions [from, to) of a paragraph, laid out as a paragraph of
// their own, into lines: exactly the lines one layout of them gives.
// `windowChars` is the size of the first window. After every window
// `enough(lines)` may end the work early (the lines found so far are
// exact); it is not asked when the piece is laid out in one go.
std::vector<BrokenLine>
BreakLines(const ParagraphText& text, int from, int to, double width, const RichCharFormat& mark,
           int windowChars,
           const std::function<bool(const std::vector<BrokenLine>&)>& enough = nullptr);

} // namespace repex
