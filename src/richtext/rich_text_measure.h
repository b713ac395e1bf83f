// Heights and fits of one rich-text document, with each whole paragraph
// laid out once per width. The generator asks, for every page a stretching
// rich text crosses, how much fits and how high the rest is; laying the
// rest out again each time would cost the text's length for every page.
// A long paragraph is broken a window at a time (paragraph_lines.h) and
// keeps its lines from every page start (line_chains.h).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "richtext/rich_text_document.h"

namespace repex {

class RichTextMeasure {
public:
    // Characters of a window when a long paragraph is broken into lines;
    // paragraphs up to four windows long are laid out whole.
    static constexpr int kWindowChars = 1024;

    // Refers to `doc`, which must outlive the measure and stay unchanged.
    explicit RichTextMeasure(const RichTextDocument& doc, int windowChars = kWindowChars);
    ~RichTextMeasure();
    RichTextMeasure(const RichTextMeasure&) = delete;
    RichTextMeasure& operator=(const RichTextMeasure&) = delete;

    int CharCount() const { return count_; }
    // The results of RichTextHeight and RichTextFit on the document.
    // 64-bit: a long text stretches past what 32 bits of micrometres hold (2 km).
    int64_t Height(int start, int end, int widthMicrons) const;
    int Fit(int start, int widthMicrons, int heightMicrons) const;

    struct WholeParagraph; // a paragraph laid out whole (rich_text_measure.cpp)

private:
    const std::vector<WholeParagraph>& At(int widthMicrons) const;
    // The paragraph that holds position `pos`, and where paragraph i ends.
    size_t ParagraphAt(int pos) const;
    int End(size_t i) const;
    // Positions [from, to) of paragraph i, counted from its start, as a
    // document of its own (as RichTextDocument::Range cuts it).
    RichTextDocument Slice(size_t i, int from, int to) const;
    // The height of positions [from, to) of paragraph i, which has text
    // there, laid out as a paragraph of their own.
    double PieceHeight(const WholeParagraph& w, int from, int to, double width) const;

    const RichTextDocument& doc_;
    int windowChars_;
    std::vector<int> starts_; // first position of each paragraph
    int count_ = 0;
    mutable std::mutex mutex_;
    mutable std::map<int, std::vector<WholeParagraph>> byWidth_;
};

} // namespace repex
