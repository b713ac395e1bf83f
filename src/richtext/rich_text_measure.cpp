#include "richtext/rich_text_measure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "richtext/line_chains.h"
#include "richtext/paragraph_layout.h"
#include "richtext/paragraph_lines.h"

namespace repex {

struct RichTextMeasure::WholeParagraph {
    double SpaceBefore = 0, SpaceAfter = 0, Height = 0;
    long double Before = 0;        // the heights of the paragraphs before it
    std::vector<BrokenLine> Lines; // EndChar from the paragraph's start
    RichCharFormat Mark;           // the mark format it was laid out with
    // A paragraph longer than four windows, and its lines from the page
    // starts inside it (made when first asked for).
    std::unique_ptr<ParagraphText> Text;
    mutable std::unique_ptr<LineChains> Chains;
};

RichTextMeasure::RichTextMeasure(const RichTextDocument& doc, int windowChars)
    : doc_(doc), windowChars_(windowChars) {
    for (const auto& p : doc_.Paragraphs()) {
        starts_.push_back(count_);
        count_ += p.Length() + (p.HasEnd ? 1 : 0);
    }
}

RichTextMeasure::~RichTextMeasure() = default;

size_t RichTextMeasure::ParagraphAt(int pos) const {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return after == starts_.begin() ? 0 : static_cast<size_t>(after - starts_.begin()) - 1;
}

int RichTextMeasure::End(size_t i) const {
    return i + 1 < starts_.size() ? starts_[i + 1] : count_;
}

RichTextDocument RichTextMeasure::Slice(size_t i, int from, int to) const {
    RichTextDocument one;
    one.Paragraphs().push_back(doc_.Paragraphs()[i]);
    return one.Range(from, to);
}

const std::vector<RichTextMeasure::WholeParagraph>& RichTextMeasure::At(int widthMicrons) const {
    auto it = byWidth_.find(widthMicrons);
    if (it != byWidth_.end()) return it->second;
    const double width = PointsOfMicrons(widthMicrons);
    std::vector<WholeParagraph> all(starts_.size());
    RichCharFormat mark;
    for (size_t i = 0; i < all.size(); ++i) {
        const RichParagraph& p = doc_.Paragraphs()[i];
        if (!p.Runs.empty()) mark = p.Runs.back().Format;
        WholeParagraph& w = all[i];
        w.SpaceBefore = SpaceBeforeOf(p.Format);
        w.SpaceAfter = SpaceAfterOf(p.Format);
        w.Mark = mark;
        if (p.Length() > 4 * windowChars_) {
            w.Text = std::make_unique<ParagraphText>(p);
            w.Lines = BreakLines(*w.Text, 0, w.Text->Length(), width, mark, windowChars_);
        } else {
            for (const LaidLine& line : LayOutParagraph(p, width, mark).Lines)
                w.Lines.push_back({line.Height, line.EndChar});
        }
        // Summed as LaidParagraph::Height sums, so that the whole paragraph
        // comes out to the last bit as its layout does.
        w.Height = w.SpaceBefore + w.SpaceAfter;
        for (const BrokenLine& line : w.Lines)
            w.Height += line.Height;
        w.Before = i == 0 ? 0 : all[i - 1].Before + all[i - 1].Height;
    }
    return byWidth_.emplace(widthMicrons, std::move(all)).first->second;
}

namespace {

LineChains& ChainsOf(const RichTextMeasure::WholeParagraph& w, double width, int windowChars) {
    if (!w.Chains)
        w.Chains = std::make_unique<LineChains>(*w.Text, width, w.Mark, windowChars, w.Lines);
    return *w.Chains;
}

} // namespace

double RichTextMeasure::PieceHeight(const WholeParagraph& w, int from, int to, double width) const {
    const int length = w.Text->Length();
    if (from == 0 && to == length) return w.Height;
    double height = w.SpaceBefore + w.SpaceAfter;
    if (to == length)
        return height + static_cast<double>(ChainsOf(w, width, windowChars_).HeightFrom(from));
    for (const BrokenLine& line :
         BreakLines(*w.Text, from, to, width, w.Text->FormatAt(to - 1), windowChars_))
        height += line.Height;
    return height;
}

// A whole paragraph lays out as it did in the whole document unless it is
// empty and the paragraphs before it in the range carry another mark format.
int64_t RichTextMeasure::Height(int start, int end, int widthMicrons) const {
    start = std::max(start, 0);
    end = std::min(end, count_);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<WholeParagraph>& all = At(widthMicrons);
    const double width = PointsOfMicrons(widthMicrons);
    const auto& paragraphs = doc_.Paragraphs();
    const size_t n = paragraphs.size();
    // The heights of paragraphs [from, to) laid out whole, in constant time.
    auto wholeHeights = [&](size_t from, size_t to) {
        const long double last = to < n ? all[to].Before : all[n - 1].Before + all[n - 1].Height;
        return static_cast<double>(last - all[from].Before);
    };
    double height = 0;
    // The mark format so far: a pointer into the document, or to the copy
    // of a slice's.
    RichCharFormat sliceMark;
    const RichCharFormat* mark = &sliceMark;
    for (size_t j = ParagraphAt(start); j < n && starts_[j] < end; ++j) {
        const RichParagraph& p = paragraphs[j];
        const int a = starts_[j], b = End(j);
        if (b <= start) continue;
        if (start <= a && end >= b && (!p.Runs.empty() || all[j].Mark == *mark)) {
            // From here on the marks are those of the whole document: every
            // paragraph that ends inside the range counts as laid out whole.
            size_t k = ParagraphAt(end);
            if (End(k) <= end) ++k;
            height += wholeHeights(j, k);
            mark = &all[k - 1].Mark;
            j = k - 1;
            continue;
        }
        const int from = std::max(start, a) - a, to = std::min(end, b) - a;
        if (all[j].Text && from < all[j].Text->Length()) {
            const int textEnd = std::min(to, all[j].Text->Length());
            sliceMark = all[j].Text->FormatAt(textEnd - 1);
            mark = &sliceMark;
            height += PieceHeight(all[j], from, textEnd, width);
            continue;
        }
        RichTextDocument piece = Slice(j, from, to);
        for (const auto& q : piece.Paragraphs()) {
            if (!q.Runs.empty()) {
                sliceMark = q.Runs.back().Format;
                mark = &sliceMark;
            }
            height += LayOutParagraph(q, width, *mark).Height();
        }
    }
    return MicronsOfPointHeight(height);
}

int RichTextMeasure::Fit(int start, int widthMicrons, int heightMicrons) const {
    start = std::clamp(start, 0, count_);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<WholeParagraph>& all = At(widthMicrons);
    const double width = PointsOfMicrons(widthMicrons);
    const auto& paragraphs = doc_.Paragraphs();
    const double limit = PointsOfMicrons(heightMicrons) + kLayoutEpsilon;
    double y = 0;
    int fit = start;
    // Takes the lines in turn (EndChar from the paragraph's start at `a`);
    // false when one no longer fits.
    auto take = [&](const BrokenLine& line, int a) {
        if (y + line.Height > limit) return false;
        y += line.Height;
        fit = a + line.EndChar;
        return true;
    };
    RichCharFormat sliceMark;
    const RichCharFormat* mark = &sliceMark;
    for (size_t j = ParagraphAt(start); j < paragraphs.size(); ++j) {
        const RichParagraph& p = paragraphs[j];
        const WholeParagraph& w = all[j];
        const int a = starts_[j], b = End(j);
        if (b <= start) continue;
        std::vector<BrokenLine> partial;
        const std::vector<BrokenLine>* lines = &w.Lines;
        if (start > a && w.Text && start - a < w.Text->Length()) {
            // A page starting inside a long paragraph.
            sliceMark = w.Mark;
            mark = &sliceMark;
            y += w.SpaceBefore;
            bool full = false;
            ChainsOf(w, width, windowChars_).Visit(start - a, [&](const BrokenLine& line) {
                full = !take(line, a);
                return !full;
            });
            if (full) return fit;
            fit = b;
            y += w.SpaceAfter;
            continue;
        }
        double spaceBefore = w.SpaceBefore, spaceAfter = w.SpaceAfter;
        if (start > a || (p.Runs.empty() && !(w.Mark == *mark))) {
            RichTextDocument piece = Slice(j, std::max(start, a) - a, b - a);
            if (piece.Paragraphs().empty()) continue;
            const RichParagraph& q = piece.Paragraphs().front();
            if (!q.Runs.empty()) {
                sliceMark = q.Runs.back().Format;
                mark = &sliceMark;
            }
            LaidParagraph l = LayOutParagraph(q, width, *mark);
            spaceBefore = l.SpaceBefore;
            spaceAfter = l.SpaceAfter;
            const int from = std::max(start, a) - a;
            for (const LaidLine& line : l.Lines)
                partial.push_back({line.Height, from + line.EndChar});
            lines = &partial;
        } else if (!p.Runs.empty()) {
            mark = &p.Runs.back().Format;
        }
        y += spaceBefore;
        for (const BrokenLine& line : *lines)
            if (!take(line, a)) return fit;
        fit = b;
        y += spaceAfter;
    }
    return count_;
}

} // namespace repex
