#include "richtext/rich_text_layout.h"

#include "richtext/rich_text_measure.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/font_service.h"
#include "platform/units.h"

namespace repex {

namespace {

constexpr double kMicronsPerPoint = kMicronsPerInch / kPointsPerInch;
constexpr double kTwipsPerPoint = 20.0;
constexpr double kDefaultTabPoints = 36.0; // every half inch, as \deftab720
constexpr double kEpsilon = 1e-3;          // points

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
struct AttrListUnref {
    void operator()(PangoAttrList* p) const { pango_attr_list_unref(p); }
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
};
struct TabArrayFree {
    void operator()(PangoTabArray* p) const { pango_tab_array_free(p); }
};
struct LayoutIterFree {
    void operator()(PangoLayoutIter* p) const { pango_layout_iter_free(p); }
};
struct FontOptionsDestroy {
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
};

using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

// One font map and context for all rich-text layout: 72 units per inch (a
// unit is a point) and no hinting, so that metrics scale linearly to any
// resolution.
class PangoEnvironment {
public:
    static PangoEnvironment& Instance() {
        static PangoEnvironment environment;
        return environment;
    }
    PangoContext* Context() const { return context_.get(); }

private:
    PangoEnvironment()
        : fontMap_(pango_cairo_font_map_new()),
          context_(pango_font_map_create_context(fontMap_.get())) {
        std::unique_ptr<cairo_font_options_t, FontOptionsDestroy> options(
            cairo_font_options_create());
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_.get(), options.get());
        pango_cairo_context_set_resolution(context_.get(), 72.0);
    }

    std::unique_ptr<PangoFontMap, GObjectUnref> fontMap_;
    std::unique_ptr<PangoContext, GObjectUnref> context_;
};

// The size text is drawn at: canvas fonts hold whole points.
int PointSize(const RichCharFormat& f) {
    return std::max(1, static_cast<int>(std::nearbyint(f.SizeHalfPoints / 2.0)));
}

TFontStyles StyleOf(const RichCharFormat& f) {
    TFontStyles s = 0;
    if (f.Bold) s |= fsBold;
    if (f.Italic) s |= fsItalic;
    if (f.Underline) s |= fsUnderline;
    if (f.StrikeOut) s |= fsStrikeOut;
    return s;
}

// The family fontconfig resolves the name to for the canvas, so that pango
// measures with the face the canvas draws with.
std::string FamilyOf(const RichCharFormat& f) {
    return FontService::Instance().Face(f.FontName, StyleOf(f) & (fsBold | fsItalic)).FamilyName;
}

std::unique_ptr<PangoFontDescription, FontDescriptionFree> Description(const RichCharFormat& f) {
    std::unique_ptr<PangoFontDescription, FontDescriptionFree> d(pango_font_description_new());
    pango_font_description_set_family(d.get(), FamilyOf(f).c_str());
    pango_font_description_set_size(d.get(), PointSize(f) * PANGO_SCALE);
    pango_font_description_set_weight(d.get(), f.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), f.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

void Insert(PangoAttrList* list, PangoAttribute* attr, size_t from, size_t to) {
    attr->start_index = static_cast<guint>(from);
    attr->end_index = static_cast<guint>(to);
    pango_attr_list_insert(list, attr);
}

struct LaidLine {
    double Height = 0;   // points, after line spacing
    double Baseline = 0; // from the line's top
    int EndChar = 0;     // characters of the paragraph up to the line's end
};

// A paragraph broken into lines at a width.
struct LaidParagraph {
    LayoutPtr Layout;
    std::string Text; // the layout's text: '\v' as U+2028
    double X = 0;     // the layout's left edge, points from the text's left
    double SpaceBefore = 0;
    double SpaceAfter = 0;
    std::vector<LaidLine> Lines;
    // Format of each byte range of Text, by start byte.
    std::vector<std::pair<size_t, const RichCharFormat*>> Formats;

    double Height() const {
        double h = SpaceBefore + SpaceAfter;
        for (const auto& l : Lines)
            h += l.Height;
        return h;
    }
    const RichCharFormat& FormatAt(size_t byte) const {
        auto it = std::upper_bound(Formats.begin(), Formats.end(), byte,
                                   [](size_t b, const auto& e) { return b < e.first; });
        return *std::prev(it)->second;
    }
};

PangoTabArray* TabsFor(const RichParaFormat& f, double x, double width) {
    PangoTabArray* tabs = pango_tab_array_new(0, FALSE);
    int n = 0;
    double last = 0;
    for (const auto& tab : f.Tabs) {
        double pos = tab.Position / kTwipsPerPoint - x;
        if (pos <= last) continue;
        PangoTabAlign align = PANGO_TAB_LEFT;
        if (tab.Kind == RichTabKind::Right) align = PANGO_TAB_RIGHT;
        if (tab.Kind == RichTabKind::Center) align = PANGO_TAB_CENTER;
        if (tab.Kind == RichTabKind::Decimal) align = PANGO_TAB_DECIMAL;
        pango_tab_array_resize(tabs, n + 1);
        pango_tab_array_set_tab(tabs, n, align, static_cast<int>(pos * PANGO_SCALE));
        if (align == PANGO_TAB_DECIMAL) pango_tab_array_set_decimal_point(tabs, n, '.');
        ++n;
        last = pos;
    }
    // Default stops every half inch after the explicit ones.
    double next = (std::floor((last + x) / kDefaultTabPoints) + 1) * kDefaultTabPoints - x;
    for (; next <= width + kDefaultTabPoints && n < 256; next += kDefaultTabPoints) {
        if (next <= last) continue;
        pango_tab_array_resize(tabs, n + 1);
        pango_tab_array_set_tab(tabs, n++, PANGO_TAB_LEFT, static_cast<int>(next * PANGO_SCALE));
    }
    return tabs;
}

LaidParagraph LayOut(const RichParagraph& p, double width, const RichCharFormat& markFormat) {
    LaidParagraph out;
    const RichParaFormat& f = p.Format;
    std::unique_ptr<PangoAttrList, AttrListUnref> attrs(pango_attr_list_new());
    for (const auto& run : p.Runs) {
        const size_t from = out.Text.size();
        out.Formats.emplace_back(from, &run.Format);
        for (char c : run.Text) {
            if (c == '\v')
                out.Text += "\u2028";
            else
                out.Text += c;
        }
        const size_t to = out.Text.size();
        const RichCharFormat& cf = run.Format;
        Insert(attrs.get(), pango_attr_font_desc_new(Description(cf).get()), from, to);
        // Characters the font lacks in the covering face the other writers
        // use, not in one pango picks.
        TFont font;
        font.Name = cf.FontName;
        font.Style = StyleOf(cf) & (fsBold | fsItalic);
        size_t at = from;
        for (const FaceRun& piece : FontService::Instance().FaceRuns(
                 font, std::string_view(out.Text).substr(from, to - from))) {
            if (!piece.Fallback.empty())
                Insert(attrs.get(), pango_attr_family_new(piece.Fallback.c_str()), at,
                       at + piece.Text.size());
            at += piece.Text.size();
        }
        if (cf.Underline)
            Insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), from, to);
        if (cf.StrikeOut) Insert(attrs.get(), pango_attr_strikethrough_new(TRUE), from, to);
    }
    if (out.Formats.empty()) out.Formats.emplace_back(0, &markFormat);

    const double left = std::max(0.0, f.LeftIndent / kTwipsPerPoint);
    const double right = f.RightIndent / kTwipsPerPoint;
    // A first line hanging out past the left edge starts at the edge, as in
    // the control, rather than being cut off.
    const double first = std::max(f.FirstIndent / kTwipsPerPoint, -std::max(left, 0.0));
    // Pango indents the first line (positive) or all the others (negative)
    // from the layout's edge; a hanging first line moves the edge left.
    out.X = first < 0 ? left + first : left;
    const double layoutWidth = std::max(1.0, width - right - out.X);
    out.SpaceBefore = f.SpaceBefore / kTwipsPerPoint;
    out.SpaceAfter = f.SpaceAfter / kTwipsPerPoint;

    out.Layout.reset(pango_layout_new(PangoEnvironment::Instance().Context()));
    PangoLayout* layout = out.Layout.get();
    pango_layout_set_font_description(layout, Description(markFormat).get());
    pango_layout_set_text(layout, out.Text.data(), static_cast<int>(out.Text.size()));
    pango_layout_set_attributes(layout, attrs.get());
    pango_layout_set_width(layout, static_cast<int>(layoutWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(layout, static_cast<int>(first * PANGO_SCALE));
    switch (f.Alignment) {
    case RichAlignment::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    case RichAlignment::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case RichAlignment::Justify:
        pango_layout_set_justify(layout, TRUE);
        break;
    case RichAlignment::Left:
        break;
    }
    std::unique_ptr<PangoTabArray, TabArrayFree> tabs(TabsFor(f, out.X, layoutWidth));
    pango_layout_set_tabs(layout, tabs.get());

    // Character offsets of the line ends, counted on from the line before:
    // counting from the start for every line would make a long paragraph
    // cost its length times its line count.
    const char* text = out.Text.c_str();
    size_t countedTo = 0;
    int charsBefore = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double natural = double(logical.height) / PANGO_SCALE;
        const double descent = double(logical.height + logical.y) / PANGO_SCALE;
        double height = natural;
        if (f.LineSpacing != 0 && f.LineMultiple)
            height = natural * std::abs(f.LineSpacing) / 240.0;
        else if (f.LineSpacing > 0)
            height = std::max(natural, f.LineSpacing / kTwipsPerPoint);
        else if (f.LineSpacing < 0)
            height = -f.LineSpacing / kTwipsPerPoint;
        LaidLine laid;
        laid.Height = height;
        laid.Baseline = height - descent;
        size_t end = std::min(out.Text.size(), size_t(line->start_index + line->length));
        end = std::max(end, countedTo);
        charsBefore += static_cast<int>(g_utf8_pointer_to_offset(text + countedTo, text + end));
        countedTo = end;
        laid.EndChar = charsBefore;
        out.Lines.push_back(laid);
    }
    // Characters the line ranges leave out (the separators) still belong to
    // the paragraph's last line.
    if (!out.Lines.empty()) out.Lines.back().EndChar = p.Length();
    return out;
}

double PointsOfMicrons(int microns) {
    return microns / kMicronsPerPoint;
}

// Lays out the paragraphs of a document one at a time; `visit` returns
// false to stop.
template <class Visit>
void ForEachParagraph(const RichTextDocument& doc, double width, Visit visit) {
    RichCharFormat mark;
    for (const auto& p : doc.Paragraphs()) {
        if (!p.Runs.empty()) mark = p.Runs.back().Format;
        LaidParagraph laid = LayOut(p, width, mark);
        if (!visit(p, laid)) return;
    }
}

// One word (with the blanks after it) of a pango run, or a piece between tabs.
struct Piece {
    size_t From, To; // bytes of the layout's text
};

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
            if (line != current) {
                current = line;
                ++lineIndex;
            }
            if (lineIndex >= p.Lines.size()) break;
            if (lineTops[lineIndex] + p.Lines[lineIndex].Height > limit + kEpsilon) {
                fits = false;
                break;
            }
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it.get());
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
        for (const Piece& piece : Pieces(p.Text, offset, offset + length)) {
            std::string s = Drawable(p.Text, piece);
            if (s.empty() || (s.find_first_not_of(' ') == std::string::npos && !f.HasHighlight &&
                              !f.Underline && !f.StrikeOut))
                continue;
            int dx = 0;
            pango_glyph_string_index_to_x(run->glyphs, runText, int(length), &run->item->analysis,
                                          int(piece.From - offset), FALSE, &dx);
            const double px = (x + double(dx) / PANGO_SCALE) * scale_;
            canvas_.TextOut(rect_.Left + static_cast<int>(std::nearbyint(px)), y, s);
        }
    }

    TCanvas& canvas_;
    TRect rect_;
    double scale_; // pixels per point
    int dpi_;
};

} // namespace

int RichTextHeight(const RichTextDocument& doc, int start, int end, int widthMicrons) {
    RichTextDocument range = doc.Range(start, end);
    double height = 0;
    ForEachParagraph(range, PointsOfMicrons(widthMicrons),
                     [&](const RichParagraph&, const LaidParagraph& laid) {
                         height += laid.Height();
                         return true;
                     });
    return static_cast<int>(std::ceil(height * kMicronsPerPoint - kEpsilon));
}

int RichTextFit(const RichTextDocument& doc, int start, int widthMicrons, int heightMicrons) {
    start = std::clamp(start, 0, doc.CharCount());
    RichTextDocument rest = doc.Range(start, doc.CharCount());
    const double limit = PointsOfMicrons(heightMicrons) + kEpsilon;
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

// ---- RichTextMeasure: whole paragraphs laid out once per width.

struct RichTextMeasure::WholeParagraph {
    double SpaceBefore = 0, SpaceAfter = 0, Height = 0;
    long double Before = 0;                    // the heights of the paragraphs before it
    std::vector<std::pair<double, int>> Lines; // height, EndChar
    RichCharFormat Mark;                       // the mark format it was laid out with
};

RichTextMeasure::RichTextMeasure(const RichTextDocument& doc) : doc_(doc) {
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
    std::vector<WholeParagraph> all;
    all.reserve(starts_.size());
    RichCharFormat mark;
    for (const auto& p : doc_.Paragraphs()) {
        if (!p.Runs.empty()) mark = p.Runs.back().Format;
        LaidParagraph laid = LayOut(p, PointsOfMicrons(widthMicrons), mark);
        WholeParagraph w;
        w.SpaceBefore = laid.SpaceBefore;
        w.SpaceAfter = laid.SpaceAfter;
        w.Height = laid.Height();
        w.Mark = mark;
        w.Before = all.empty() ? 0 : all.back().Before + all.back().Height;
        for (const auto& line : laid.Lines)
            w.Lines.emplace_back(line.Height, line.EndChar);
        all.push_back(std::move(w));
    }
    return byWidth_.emplace(widthMicrons, std::move(all)).first->second;
}

// A whole paragraph lays out as it did in the whole document unless it is
// empty and the paragraphs before it in the range carry another mark format.
int RichTextMeasure::Height(int start, int end, int widthMicrons) const {
    start = std::max(start, 0);
    end = std::min(end, count_);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<WholeParagraph>& all = At(widthMicrons);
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
        RichTextDocument piece = Slice(j, std::max(start, a) - a, std::min(end, b) - a);
        for (const auto& q : piece.Paragraphs()) {
            if (!q.Runs.empty()) {
                sliceMark = q.Runs.back().Format;
                mark = &sliceMark;
            }
            height += LayOut(q, PointsOfMicrons(widthMicrons), *mark).Height();
        }
    }
    return static_cast<int>(std::ceil(height * kMicronsPerPoint - kEpsilon));
}

int RichTextMeasure::Fit(int start, int widthMicrons, int heightMicrons) const {
    start = std::clamp(start, 0, count_);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<WholeParagraph>& all = At(widthMicrons);
    const auto& paragraphs = doc_.Paragraphs();
    const double limit = PointsOfMicrons(heightMicrons) + kEpsilon;
    double y = 0;
    int fit = start;
    RichCharFormat sliceMark;
    const RichCharFormat* mark = &sliceMark;
    for (size_t j = ParagraphAt(start); j < paragraphs.size(); ++j) {
        const RichParagraph& p = paragraphs[j];
        const int a = starts_[j], b = End(j);
        if (b <= start) continue;
        WholeParagraph partial;
        const WholeParagraph* laid = &all[j];
        int from = a;
        if (start > a || (p.Runs.empty() && !(all[j].Mark == *mark))) {
            RichTextDocument piece = Slice(j, std::max(start, a) - a, b - a);
            if (piece.Paragraphs().empty()) continue;
            const RichParagraph& q = piece.Paragraphs().front();
            if (!q.Runs.empty()) {
                sliceMark = q.Runs.back().Format;
                mark = &sliceMark;
            }
            LaidParagraph l = LayOut(q, PointsOfMicrons(widthMicrons), *mark);
            partial.SpaceBefore = l.SpaceBefore;
            partial.SpaceAfter = l.SpaceAfter;
            for (const auto& line : l.Lines)
                partial.Lines.emplace_back(line.Height, line.EndChar);
            laid = &partial;
            from = std::max(start, a);
        } else if (!p.Runs.empty()) {
            mark = &p.Runs.back().Format;
        }
        y += laid->SpaceBefore;
        for (const auto& [lineHeight, endChar] : laid->Lines) {
            if (y + lineHeight > limit) return fit;
            y += lineHeight;
            fit = from + endChar;
        }
        fit = b;
        y += laid->SpaceAfter;
    }
    return count_;
}

} // namespace repex
