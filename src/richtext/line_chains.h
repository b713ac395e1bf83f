// The lines of one long paragraph at one width, from every start a page
// break gave it. Each page of a paragraph that flows across pages is laid
// out from the page's start, so its lines are not simply the paragraph's;
// but once the lines from a new start end where lines known already end,
// they go on as those do (a line depends on its start and the text after
// it). So every start costs a window or two, and the height of the rest of
// the paragraph is a sum kept per line.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "richtext/paragraph_lines.h"

namespace repex {

class LineChains {
public:
    // Refers to `text` and `mark`, which must outlive it; `lines` are the
    // paragraph's lines from its start.
    LineChains(const ParagraphText& text, double width, const RichCharFormat& mark, int windowChars,
               std::vector<BrokenLine> lines);

    // The lines of positions [start, paragraph end) laid out as a paragraph
    // of their own: visited in order until `visit` returns false.
    void Visit(int start, const std::function<bool(const BrokenLine&)>& visit);
    // The sum of those lines' heights.
    long double HeightFrom(int start);

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    struct Chain {
        std::vector<BrokenLine> Lines;
        // Rest[i]: the heights of line i and every line after it, the lines
        // of Next included (Lines.size() + 1 entries).
        std::vector<long double> Rest;
        size_t Next = kNone; // the chain whose lines follow, from NextLine on
        size_t NextLine = 0;
    };
    size_t From(int start);
    void Add(std::vector<BrokenLine> lines, int start);

    const ParagraphText& text_;
    double width_;
    const RichCharFormat& mark_;
    int windowChars_;
    std::vector<Chain> chains_;
    std::unordered_map<int, size_t> byStart_;
    std::unordered_map<int, std::pair<size_t, size_t>> byEnd_; // chain and line ending there
};

} // namespace repex
