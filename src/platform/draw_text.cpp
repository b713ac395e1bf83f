// The system's multi-line text call: splitting at line breaks, breaking at
// spaces to the rectangle's width, tab expansion, alignment, and the
// rectangle calculation the auto-sized texts of the writers rely on.
//
// Word breaking follows the system's rules: a line takes words while they
// fit; the spaces where a line breaks are neither drawn nor measured, and
// the next line starts after them; spaces that run past the edge hang
// there without forcing a break; a word wider than the whole line is
// broken before the first character that does not fit (every line takes
// at least one character, so a zero width still ends). Lines lie
// Metrics.Height apart; the text is clipped to the rectangle.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/font_service.h"

namespace repex {

namespace {

// Text with a flag per character: set for the characters a prefix mark
// ("&") asks to underline.
struct MarkedText {
    std::u32string Text;
    std::vector<bool> Marked;

    void Append(char32_t c, bool marked) {
        Text += c;
        Marked.push_back(marked);
    }
    MarkedText Sub(size_t pos, size_t n) const {
        n = std::min(n, Text.size() - pos);
        return {Text.substr(pos, n),
                std::vector<bool>(Marked.begin() + long(pos), Marked.begin() + long(pos + n))};
    }
    size_t size() const { return Text.size(); }
};

struct TextLine {
    MarkedText Text;
    int Width = 0;
};

// Measures characters with tab stops every `tabWidth` pixels from the line
// start (tabs take no room when tabWidth is 0).
class LineMeasure {
public:
    LineMeasure(const TFont& font, int tabWidth) : font_(font), tab_(tabWidth) {}

    // The pen position after character c drawn at x.
    int Advance(char32_t c, int x) const {
        if (c == U'\t') return tab_ > 0 ? (x / tab_ + 1) * tab_ : x;
        return x + FontService::Instance().CharWidth(font_, c);
    }

    int Width(std::u32string_view s) const {
        int x = 0;
        for (char32_t c : s)
            x = Advance(c, x);
        return x;
    }

private:
    const TFont& font_;
    int tab_;
};

// Reads the prefix marks: "&&" is an ampersand, a single "&" goes and
// marks the character after it; without prefix processing nothing changes.
MarkedText ReadPrefixes(const std::u32string& s, bool prefixes) {
    MarkedText out;
    bool mark = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (prefixes && s[i] == U'&') {
            if (i + 1 < s.size() && s[i + 1] == U'&') {
                out.Append(U'&', mark);
                mark = false;
                ++i;
            } else {
                mark = true;
            }
            continue;
        }
        out.Append(s[i], mark);
        mark = false;
    }
    return out;
}

// Paragraphs at CR LF, CR or LF. A break at the very end starts no line.
std::vector<MarkedText> SplitParagraphs(const MarkedText& s) {
    std::vector<MarkedText> out;
    MarkedText current;
    size_t i = 0;
    while (i < s.size()) {
        char32_t c = s.Text[i];
        bool marked = s.Marked[i];
        ++i;
        if (c != U'\r' && c != U'\n') {
            current.Append(c, marked);
            continue;
        }
        if (c == U'\r' && i < s.size() && s.Text[i] == U'\n') ++i;
        out.push_back(std::move(current));
        current = {};
    }
    if (current.size() > 0 || out.empty()) out.push_back(std::move(current));
    return out;
}

void BreakParagraph(const MarkedText& para, int maxWidth, const LineMeasure& measure,
                    std::vector<TextLine>& lines) {
    const std::u32string& p = para.Text;
    size_t pos = 0;
    do {
        int x = 0;
        size_t lastSpace = std::u32string::npos; // start of the last run of spaces
        size_t end = p.size(), next = p.size();
        for (size_t k = pos; k < p.size(); ++k) {
            char32_t c = p[k];
            if (c == U' ') {
                if (k == pos || p[k - 1] != U' ') lastSpace = k;
                x = measure.Advance(c, x);
                continue;
            }
            int after = measure.Advance(c, x);
            if (after > maxWidth && k > pos) {
                if (lastSpace != std::u32string::npos && lastSpace > pos) {
                    end = lastSpace;
                    next = lastSpace;
                } else if (lastSpace == pos) {
                    end = pos; // the line held only spaces
                    next = pos;
                } else {
                    end = k;
                    next = k;
                }
                while (next < p.size() && p[next] == U' ')
                    ++next;
                break;
            }
            x = after;
        }
        TextLine line;
        line.Text = para.Sub(pos, end - pos);
        line.Width = measure.Width(line.Text.Text);
        lines.push_back(std::move(line));
        pos = next;
    } while (pos < p.size());
}

// Underlines the characters of a line that prefix marks name, with the
// font's underline stroke in the font colour.
void UnderlinePrefixed(TCanvas& canvas, const TextLine& line, int x, int baseline,
                       const LineMeasure& measure, const FontMetrics& metrics) {
    const std::u32string& t = line.Text.Text;
    int pen = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        int next = measure.Advance(t[k], pen);
        if (line.Text.Marked[k] && next > pen) {
            TBrush saved = canvas.Brush;
            canvas.Brush = {canvas.Font.Color, TBrushStyle::bsSolid};
            int top = baseline + metrics.UnderlinePosition - metrics.UnderlineThickness / 2;
            canvas.FillRect({x + pen, top, x + next, top + metrics.UnderlineThickness});
            canvas.Brush = saved;
        }
        pen = next;
    }
}

} // namespace

int TCanvas::DrawText(std::string_view utf8, TRect& rect, unsigned flags) {
    FontService& fonts = FontService::Instance();
    FontMetrics metrics = fonts.Metrics(Font);
    int lineHeight = metrics.Height;
    int tabWidth = (flags & DT_EXPANDTABS) ? 8 * std::max(1, metrics.AveCharWidth) : 0;
    LineMeasure measure(Font, tabWidth);

    MarkedText text = ReadPrefixes(Utf8ToUtf32(utf8), !(flags & DT_NOPREFIX));

    std::vector<TextLine> lines;
    if (flags & DT_SINGLELINE) {
        // One line; line breaks do not break it and take no room.
        TextLine line;
        for (size_t i = 0; i < text.size(); ++i)
            if (text.Text[i] != U'\r' && text.Text[i] != U'\n')
                line.Text.Append(text.Text[i], text.Marked[i]);
        line.Width = measure.Width(line.Text.Text);
        lines.push_back(std::move(line));
    } else {
        for (const MarkedText& p : SplitParagraphs(text)) {
            if (flags & DT_WORDBREAK) {
                BreakParagraph(p, rect.Width(), measure, lines);
            } else {
                lines.push_back({p, measure.Width(p.Text)});
            }
        }
    }

    int height = lineHeight * int(lines.size());
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines)
            widest = std::max(widest, l.Width);
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }

    PushClip(rect);
    int y = rect.Top;
    for (const TextLine& line : lines) {
        int x = rect.Left;
        if (flags & DT_CENTER)
            x = (rect.Left + rect.Right - line.Width) / 2;
        else if (flags & DT_RIGHT)
            x = rect.Right - line.Width;
        // Each run between tabs is drawn at its tab stop.
        const std::u32string& t = line.Text.Text;
        size_t start = 0;
        int pen = 0;
        for (size_t k = 0; k <= t.size(); ++k) {
            if (k < t.size() && t[k] != U'\t') continue;
            std::u32string_view run(t.data() + start, k - start);
            if (!run.empty()) TextOut(x + pen, y, Utf32ToUtf8(run));
            pen += measure.Width(run);
            if (k < t.size()) pen = measure.Advance(U'\t', pen);
            start = k + 1;
        }
        UnderlinePrefixed(*this, line, x, y + metrics.Ascent, measure, metrics);
        y += lineHeight;
    }
    PopClip();
    return height;
}

} // namespace repex
