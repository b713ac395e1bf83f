#include "richtext/paragraph_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/cairo_text_lock.h"
#include "platform/font_service.h"

namespace repex {

namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kDefaultTabPoints = 36.0; // every half inch, as \deftab720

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
struct FontOptionsDestroy {
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
};

// One font map and context for the rich-text layout of a thread: 72 units
// per inch (a unit is a point) and no hinting, so that metrics scale
// linearly to any resolution. Pango objects must not be shared between
// threads, so each thread that lays out rich text (the picture writer's
// workers paint pages with rich text) has its own.
class PangoEnvironment {
public:
    static PangoEnvironment& Instance() {
        thread_local PangoEnvironment environment;
        return environment;
    }
    PangoContext* Context() const { return context_.get(); }
    // Freeing the font map frees cairo's scaled fonts: under the lock too.
    ~PangoEnvironment() {
        std::lock_guard<std::recursive_mutex> lock(CairoTextLock());
        context_.reset();
        fontMap_.reset();
    }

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

// The text and attributes of the paragraph's runs; fills out.Text and
// out.Formats.
std::unique_ptr<PangoAttrList, AttrListUnref> Attributes(const RichParagraph& p,
                                                         LaidParagraph& out) {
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
    return attrs;
}

void SetAlignment(PangoLayout* layout, RichAlignment alignment) {
    switch (alignment) {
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
}

double LineHeight(const RichParaFormat& f, double natural) {
    if (f.LineSpacing != 0 && f.LineMultiple) return natural * std::abs(f.LineSpacing) / 240.0;
    if (f.LineSpacing > 0) return std::max(natural, f.LineSpacing / kTwipsPerPoint);
    if (f.LineSpacing < 0) return -f.LineSpacing / kTwipsPerPoint;
    return natural;
}

} // namespace

int64_t MicronsOfPointHeight(double points) {
    const double microns = std::ceil(points * kMicronsPerPoint - kLayoutEpsilon);
    if (!(microns < 4e18)) return int64_t{4'000'000'000'000'000'000}; // NaN too
    return static_cast<int64_t>(microns);
}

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

double SpaceBeforeOf(const RichParaFormat& f) {
    return f.SpaceBefore / kTwipsPerPoint;
}

double SpaceAfterOf(const RichParaFormat& f) {
    return f.SpaceAfter / kTwipsPerPoint;
}

double LaidParagraph::Height() const {
    double h = SpaceBefore + SpaceAfter;
    for (const auto& l : Lines)
        h += l.Height;
    return h;
}

const RichCharFormat& LaidParagraph::FormatAt(size_t byte) const {
    auto it = std::upper_bound(Formats.begin(), Formats.end(), byte,
                               [](size_t b, const auto& e) { return b < e.first; });
    return *std::prev(it)->second;
}

LaidParagraph LayOutParagraph(const RichParagraph& p, double width,
                              const RichCharFormat& markFormat, FirstLine firstLine) {
    LaidParagraph out;
    out.Lock = std::unique_lock<std::recursive_mutex>(CairoTextLock());
    const RichParaFormat& f = p.Format;
    std::unique_ptr<PangoAttrList, AttrListUnref> attrs = Attributes(p, out);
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
    int pangoWidth = static_cast<int>(layoutWidth * PANGO_SCALE);
    int pangoIndent = static_cast<int>(first * PANGO_SCALE);
    std::unique_ptr<PangoTabArray, TabArrayFree> tabs(TabsFor(f, out.X, layoutWidth));
    if (firstLine == FirstLine::Continued) {
        // Every line as the paragraph's lines after the first: no indent,
        // and the width pango gives those lines (less a hanging indent).
        if (pangoIndent < 0) {
            pangoWidth += pangoIndent;
            out.X -= first;
        }
        pangoIndent = 0;
    }
    out.SpaceBefore = SpaceBeforeOf(f);
    out.SpaceAfter = SpaceAfterOf(f);

    out.Layout.reset(pango_layout_new(PangoEnvironment::Instance().Context()));
    PangoLayout* layout = out.Layout.get();
    pango_layout_set_font_description(layout, Description(markFormat).get());
    pango_layout_set_text(layout, out.Text.data(), static_cast<int>(out.Text.size()));
    pango_layout_set_attributes(layout, attrs.get());
    pango_layout_set_width(layout, pangoWidth);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(layout, pangoIndent);
    SetAlignment(layout, f.Alignment);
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
        LaidLine laid;
        laid.Height = LineHeight(f, natural);
        laid.Baseline = laid.Height - descent;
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

} // namespace repex
