#include "richtext/rich_text_layout.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/font_service.h"
#include "richtext/paragraph_layout.h"

namespace repex {

namespace {

struct LayoutIterFree {
    void operator()(PangoLayoutIter* p) const { pango_layout_iter_free(p); }
};

// Lays out the paragraphs of a document one at a time; `visit` returns
// false to stop.
template <class Visit>
void ForEachParagraph(const RichTextDocument& doc, double width, Visit visit) {
    // An empty paragraph has no run of its own, so it is laid out with the format of the last run
    // before it in the range, or with the default format when there is none.
    RichCharFormat mark;
    for (const auto& p : doc.Paragraphs()) {
        if (!p.Runs.empty()) mark = p.Runs.back().Format;
        LaidParagraph laid = LayOutParagraph(p, width, mark);
        if (!visit(p, laid)) return;
    }
}

// One word (with the blanks after it) of a pango run, or a piece between tabs.
struct Piece {
    size_t From, To; // bytes of the layout's text
};

// Cuts [from, to) after each stretch of blanks and at tabs, which are dropped. For "ab  cd\te" the
// pieces are [0,4), [4,6) and [7,8); emit leaves out empty ones, as between two tabs in a row.
std::vector<Piece> Pieces(const std::string& text, size_t from, size_t to) {
    std::vector<Piece> out;
    size_t start = from;
    auto emit = [&](size_t end) {
        if (end > start) out.push_back({start, end});
    };
    for (size_t i = from; i < to; ++i) {
        char c = text[i];
        if (c == '\t') {
            emit(i);
            start = i + 1;
        } else if (c == ' ' && (i + 1 == to || text[i + 1] != ' ')) {
            emit(i + 1);
            start = i + 1;
        }
    }
    emit(to);
    return out;
}

// The piece's text as the canvas draws it: without line separators.
std::string Drawable(const std::string& text, const Piece& piece) {
    std::string s = text.substr(piece.From, piece.To - piece.From);
    for (size_t at; (at = s.find("\u2028")) != std::string::npos;)
        s.erase(at, 3);
    return s;
}

class ParagraphPainter {
public:
    ParagraphPainter(TCanvas& canvas, const TRect& rect, double dpi)
        : canvas_(canvas), rect_(rect), scale_(dpi / 72.0),
          dpi_(static_cast<int>(std::nearbyint(dpi))) {}

    // Draws the lines of the paragraph whose top is `top` points below the
    // rectangle's; false when a line no longer fits.
    bool Paint(const LaidParagraph& p, double top) {
        // Half a pixel of slack, 0.375 points at 96 dpi, keeps a last line that overshoots only
        // because the rectangle was rounded to whole pixels.
        const double limit = rect_.Height() / scale_ + 0.5 / scale_;
        std::vector<double> lineTops;
        double y = top + p.SpaceBefore;
        for (const auto& line : p.Lines) {
            lineTops.push_back(y);
            y += line.Height;
        }
        std::unique_ptr<PangoLayoutIter, LayoutIterFree> it(pango_layout_get_iter(p.Layout.get()));
        size_t lineIndex = 0;
        PangoLayoutLine* current = pango_layout_iter_get_line_readonly(it.get());
        bool fits = true;
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it.get());
            // The iterator goes run by run; a changed line pointer is the sign that it has moved
            // to the next line, which keeps lineIndex in step with p.Lines.
            if (line != current) {
                current = line;
                ++lineIndex;
            }
            if (lineIndex >= p.Lines.size()) break;
            if (lineTops[lineIndex] + p.Lines[lineIndex].Height > limit + kLayoutEpsilon) {
                fits = false;
                break;
            }
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it.get());
            // Pango gives a null run at the end of a line. In a do-while, continue still evaluates
            // the condition, so the iterator moves on.
            if (!run) continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(it.get(), nullptr, &logical);
            const double baseline = lineTops[lineIndex] + p.Lines[lineIndex].Baseline;
            PaintRun(p, run, p.X + double(logical.x) / PANGO_SCALE, baseline);
        } while (pango_layout_iter_next_run(it.get()));
        return fits;
    }

private:
    void PaintRun(const LaidParagraph& p, PangoLayoutRun* run, double x, double baseline) {
        const size_t offset = size_t(run->item->offset);
        const size_t length = size_t(run->item->length);
        const RichCharFormat& f = p.FormatAt(offset);
        TFont font;
        font.Name = f.FontName;
        font.Size = PointSize(f);
        font.Style = StyleOf(f);
        font.Color = f.Color;
        font.Charset = f.Charset;
        font.PixelsPerInch = dpi_;
        canvas_.Font = font;
        if (f.HasHighlight) {
            canvas_.Brush.Style = TBrushStyle::bsSolid;
            canvas_.Brush.Color = f.Highlight;
        } else {
            canvas_.Brush.Style = TBrushStyle::bsClear;
        }
        const int ascent = FontService::Instance().Metrics(font).Ascent;
        const int y = rect_.Top + static_cast<int>(std::nearbyint(baseline * scale_)) - ascent;
        char* runText = const_cast<char*>(p.Text.data()) + offset;
        // Where the layout puts the byte `at` of the run, in pixels.
        auto placeOf = [&](size_t at) {
            int dx = 0;
            pango_glyph_string_index_to_x(run->glyphs, runText, int(length), &run->item->analysis,
                                          int(at - offset), FALSE, &dx);
            return (x + double(dx) / PANGO_SCALE) * scale_;
        };
        const bool marked = f.HasHighlight || f.Underline || f.StrikeOut;
        const int blank = canvas_.TextWidth(" ");
        for (const Piece& piece : Pieces(p.Text, offset, offset + length)) {
            std::string s = Drawable(p.Text, piece);
            if (s.empty() || (s.find_first_not_of(' ') == std::string::npos && !marked)) continue;
            const double px = placeOf(piece.From);
            // The word in the font at this resolution is about as wide as
            // the layout's (at the screen's resolution it nearly always
            // is): drawn as it is. Whole-pixel font heights at other
            // resolutions make it wider or narrower; when that would leave
            // less than a third of the blank after it (a pixel at least) or
            // double it, it is drawn squeezed or stretched to the layout's
            // width, so every word starts and ends where the layout has it.
            const size_t inkEnd = p.Text.find_last_not_of(' ', piece.To - 1);
            const size_t wordEnd =
                inkEnd == std::string::npos || inkEnd < piece.From ? piece.From : inkEnd + 1;
            const double laid = placeOf(wordEnd) - px;
            const int drawn = canvas_.TextWidth(Drawable(p.Text, {piece.From, wordEnd}));
            const int left = rect_.Left + static_cast<int>(std::nearbyint(px));
            if (drawn - laid <= blank - std::max(1, blank / 3) && laid - drawn <= blank)
                canvas_.TextOut(left, y, s);
            else
                canvas_.TextOutWidth(left, y, s, rect_.Left + placeOf(piece.To) - left);
        }
    }

    TCanvas& canvas_;
    TRect rect_;
    double scale_; // pixels per point
    int dpi_;
};

} // namespace

int64_t RichTextHeight(const RichTextDocument& doc, int start, int end, int widthMicrons) {
    RichTextDocument range = doc.Range(start, end);
    double height = 0;
    ForEachParagraph(range, PointsOfMicrons(widthMicrons),
                     [&](const RichParagraph&, const LaidParagraph& laid) {
                         height += laid.Height();
                         return true;
                     });
    return MicronsOfPointHeight(height);
}

// Returns the position in doc, not in the cut-out range, after the last line that fits whole;
// start itself when not even the first line does.
int RichTextFit(const RichTextDocument& doc, int start, int widthMicrons, int heightMicrons) {
    start = std::clamp(start, 0, doc.CharCount());
    RichTextDocument rest = doc.Range(start, doc.CharCount());
    const double limit = PointsOfMicrons(heightMicrons) + kLayoutEpsilon;
    double y = 0;
    int paragraphStart = 0;
    int fit = 0;
    bool full = false;
    ForEachParagraph(rest, PointsOfMicrons(widthMicrons),
                     [&](const RichParagraph& p, const LaidParagraph& laid) {
                         y += laid.SpaceBefore;
                         for (size_t i = 0; i < laid.Lines.size(); ++i) {
                             if (y + laid.Lines[i].Height > limit) {
                                 full = true;
                                 return false;
                             }
                             y += laid.Lines[i].Height;
                             fit = paragraphStart + laid.Lines[i].EndChar;
                         }
                         // The paragraph mark counts as one position: ten characters and their
                         // mark move fit to 11. SpaceAfter is added only afterwards, so it can
                         // push out the next paragraph but not this one.
                         paragraphStart += p.Length() + (p.HasEnd ? 1 : 0);
                         fit = paragraphStart;
                         y += laid.SpaceAfter;
                         return true;
                     });
    return start + (full ? fit : rest.CharCount());
}

void DrawRichText(TCanvas& canvas, const RichTextDocument& doc, int start, int end,
                  const TRect& rect, int dpi) {
    DrawRichText(canvas, doc, start, end, rect, static_cast<double>(dpi));
}

void DrawRichText(TCanvas& canvas, const RichTextDocument& doc, int start, int end,
                  const TRect& rect, double dpi) {
    // Written as a negation so that a NaN resolution returns here too; the division by dpi below
    // relies on it.
    if (!(dpi >= 1) || rect.Width() <= 0 || rect.Height() <= 0) return;
    RichTextDocument range = doc.Range(start, end);
    ParagraphPainter painter(canvas, rect, dpi);
    double top = 0;
    ForEachParagraph(range, rect.Width() * 72.0 / dpi,
                     [&](const RichParagraph&, const LaidParagraph& laid) {
                         if (!painter.Paint(laid, top)) return false;
                         top += laid.Height();
                         return true;
                     });
}

} // namespace repex
