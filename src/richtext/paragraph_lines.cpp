#include "richtext/paragraph_lines.h"

#include <algorithm>

namespace repex {

namespace {

constexpr int kCheckpoint = 64;

// Characters whose line breaks or direction depend on text far from them.
bool FarReaching(uint32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) ||   // Hebrew, Arabic, Syriac, Thaana, NKo, ...
           c == 0x061C || c == 0x200F ||     // Arabic letter mark, right-to-left mark
           (c >= 0x202A && c <= 0x202E) ||   // embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||   // isolates
           (c >= 0xFB1D && c <= 0xFDFF) ||   // presentation forms
           (c >= 0xFE70 && c <= 0xFEFF) ||   //
           (c >= 0x10800 && c <= 0x10FFF) || // right-to-left scripts of plane 1
           (c >= 0x1E800 && c <= 0x1EFFF) || //
           (c >= 0x1F1E6 && c <= 0x1F1FF) || // regional indicators
           c == '\n' || c == '\r' || c == 0x85 || c == 0x2029; // paragraph separators
}

// Decodes the code point that starts at text[i] and moves i past it.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    uint32_t c = byte(i++);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more > 0 && i < text.size() && (byte(i) & 0xC0) == 0x80; --more)
        c = (c << 6) | (byte(i++) & 0x3F);
    return c;
}

// The lines of one layout of positions [from, to), counted from the
// paragraph's start.
std::vector<BrokenLine> LayOutPiece(const ParagraphText& text, int from, int to, double width,
                                    const RichCharFormat& mark, FirstLine first) {
    const RichParagraph piece = text.Slice(from, to);
    const LaidParagraph laid = LayOutParagraph(piece, width, mark, first);
    std::vector<BrokenLine> lines;
    lines.reserve(laid.Lines.size());
    for (const LaidLine& line : laid.Lines)
        lines.push_back({line.Height, from + line.EndChar});
    return lines;
}

} // namespace

const RichCharFormat& ParagraphText::FormatAt(int pos) const {
    auto run = std::upper_bound(runStarts_.begin(), runStarts_.end(), pos);
    return p_.Runs[run == runStarts_.begin() ? 0 : size_t(run - runStarts_.begin()) - 1].Format;
}

ParagraphText::ParagraphText(const RichParagraph& p) : p_(p) {
    bool tabs = false;
    for (const RichRun& run : p.Runs) {
        runStarts_.push_back(length_);
        length_ += run.Length;
        std::vector<uint32_t> marks;
        int chars = 0;
        for (size_t i = 0; i < run.Text.size(); ++chars) {
            if (chars % kCheckpoint == 0) marks.push_back(static_cast<uint32_t>(i));
            const uint32_t c = NextCodePoint(run.Text, i);
            tabs = tabs || c == '\t';
            windowable_ = windowable_ && !FarReaching(c);
        }
        checkpoints_.push_back(std::move(marks));
    }
    if (tabs && p.Format.FirstIndent < 0) windowable_ = false;
}

size_t ParagraphText::ByteOf(size_t run, int chars) const {
    const std::string& text = p_.Runs[run].Text;
    const std::vector<uint32_t>& marks = checkpoints_[run];
    const size_t mark = static_cast<size_t>(chars / kCheckpoint);
    if (mark >= marks.size()) return text.size();
    size_t i = marks[mark];
    for (int n = chars % kCheckpoint; n > 0 && i < text.size(); --n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

RichParagraph ParagraphText::Slice(int from, int to) const {
    RichParagraph out;
    out.Format = p_.Format;
    out.HasEnd = p_.HasEnd && to >= length_;
    auto run = std::upper_bound(runStarts_.begin(), runStarts_.end(), from);
    for (size_t r = run == runStarts_.begin() ? 0 : size_t(run - runStarts_.begin()) - 1;
         r < p_.Runs.size() && runStarts_[r] < to; ++r) {
        const RichRun& source = p_.Runs[r];
        const int a = std::max(from, runStarts_[r]) - runStarts_[r];
        const int b = std::min(to, runStarts_[r] + source.Length) - runStarts_[r];
        if (a >= b) continue;
        const size_t byteA = ByteOf(r, a), byteB = ByteOf(r, b);
        std::string piece = source.Text.substr(byteA, byteB - byteA);
        // Runs join as RichTextDocument::Range joins them.
        if (!out.Runs.empty() && out.Runs.back().Format == source.Format) {
            out.Runs.back().Text += piece;
            out.Runs.back().Length += b - a;
        } else {
            out.Runs.push_back(RichRun{std::move(piece), source.Format, b - a});
        }
    }
    return out;
}

std::vector<BrokenLine>
BreakLines(const ParagraphText& text, int from, int to, double width, const RichCharFormat& mark,
           int windowChars, const std::function<bool(const std::vector<BrokenLine>&)>& enough) {
    const auto whole = [&] {
        return LayOutPiece(text, from, to, width, mark, FirstLine::OfParagraph);
    };
    windowChars = std::max(windowChars, 16);
    if (!text.Windowable() || to - from <= 2 * windowChars) return whole();
    std::vector<BrokenLine> lines;
    int window = windowChars;
    while (true) {
        // The first window starts the piece; every later one starts two
        // kept lines back, and those two lines must come out the same.
        const bool first = lines.empty();
        const size_t n = lines.size();
        const int start = first ? from : lines[n - 3].EndChar;
        const int end = std::min(to, start + window);
        std::vector<BrokenLine> got = LayOutPiece(
            text, start, end, width, mark, first ? FirstLine::OfParagraph : FirstLine::Continued);
        const size_t repeat = first ? 0 : 2;
        if (!first && (got.size() < 2 || !(got[0] == lines[n - 2]) || !(got[1] == lines[n - 1])))
            return whole();
        if (end == to) {
            lines.insert(lines.end(), got.begin() + long(repeat), got.end());
            return lines;
        }
        // The last two lines of a window depend on where it was cut.
        if (got.size() < 5) {
            window *= 2;
            continue;
        }
        lines.insert(lines.end(), got.begin() + long(repeat), got.end() - 2);
        if (enough && enough(lines)) return lines;
        // About ten lines a window: a window costs its length times its lines.
        const int perLine = (lines.back().EndChar - from) / int(lines.size());
        window = std::max(windowChars, 10 * perLine);
    }
}

} // namespace repex
