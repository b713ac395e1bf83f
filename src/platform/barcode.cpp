// Bar codes: zint encodes the data and lays the symbol out in modules; this
// file turns that layout into pixels at a resolution (the narrow module from
// ModuleWidth, the bars as long as BarHeight, wide elements WideBarRatio
// times the narrow ones), adds the human-readable text in the bar code's
// font with pango, and turns the picture for the vertical orientations.
#include "platform/barcode.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cairo_text_lock.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/units.h"

namespace repex {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

template <typename T, void (*Free)(T*)> struct GDeleter {
    void operator()(T* p) const { Free(p); }
};
void UnrefObject(void* p) {
    g_object_unref(p);
}
using LayoutPtr = std::unique_ptr<PangoLayout, GDeleter<void, UnrefObject>>;
using ContextPtr = std::unique_ptr<PangoContext, GDeleter<void, UnrefObject>>;
using FontPtr = std::unique_ptr<PangoFontDescription,
                                GDeleter<PangoFontDescription, pango_font_description_free>>;
using SurfacePtr =
    std::unique_ptr<cairo_surface_t, GDeleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, GDeleter<cairo_t, cairo_destroy>>;

struct Symbology {
    int zint;
    const char* name;
    bool twoDimensional;
    bool wideBars; // narrow and wide elements, WideBarRatio applies
};

const Symbology& SymbologyOf(TBarCodeType type) {
    static const Symbology kTable[] = {
        {BARCODE_CODE39, "Code 39", false, true},
        {BARCODE_CODE128, "Code 128", false, false},
        {BARCODE_EANX, "EAN-13", false, false},
        {BARCODE_EANX, "EAN-8", false, false},
        {BARCODE_UPCA, "UPC-A", false, false},
        {BARCODE_UPCE, "UPC-E", false, false},
        {BARCODE_C25INTER, "Interleaved 2 of 5", false, true},
        {BARCODE_CODABAR, "Codabar", false, true},
        {BARCODE_POSTNET, "PostNet", false, false},
        {BARCODE_PDF417, "PDF417", true, false},
        {BARCODE_QRCODE, "QR Code", true, false},
    };
    return kTable[static_cast<size_t>(type) < std::size(kTable) ? static_cast<size_t>(type) : 0];
}

[[noreturn]] void Refuse(const BarCodeSpec& spec, const std::string& why) {
    throw InputError("", std::string("bar code ") + SymbologyOf(spec.Type).name + ": " + why +
                             " for data " + QuotedExcerpt(spec.Data));
}

constexpr int kMaxBarCodePixels = 32767;

// The symbol in pixels, laid out for the left-to-right orientation.
struct Layout {
    // Whole pixels, unless the symbol is shaded (see ShadedFit).
    struct Box {
        double left, top, right, bottom;
    };
    struct Label {
        int x;     // anchor, see align
        int align; // zint's: 0 centre, 1 left edge, 2 right edge
        int top;
        std::string text;
    };
    int length = 0;
    int height = 0;
    bool shaded = false; // edges inside pixels, drawn as partly covered
    std::vector<Box> bars;
    std::vector<Label> labels;
};

FontPtr FontDescription(const TFont& font, int dpi) {
    FontPtr desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), font.Name.c_str());
    int px = std::max(1, MulDiv(std::abs(font.Size), dpi, 72));
    pango_font_description_set_absolute_size(desc.get(), double(px) * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(),
                                      font.Bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc.get(),
                                     font.Italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

LayoutPtr TextLayout(PangoContext* context, const TFont& font, int dpi, const std::string& text) {
    LayoutPtr layout(pango_layout_new(context));
    FontPtr desc = FontDescription(font, dpi);
    pango_layout_set_font_description(layout.get(), desc.get());
    pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
    if (font.Style & (fsUnderline | fsStrikeOut)) {
        std::unique_ptr<PangoAttrList, GDeleter<PangoAttrList, pango_attr_list_unref>> attrs(
            pango_attr_list_new());
        if (font.Style & fsUnderline)
            pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.Style & fsStrikeOut)
            pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout.get(), attrs.get());
    }
    return layout;
}

// One font map for the bar code texts on each thread (a font map is not
// safe to share between threads), released when the thread ends: pango's
// default map keeps its caches past the program.
PangoFontMap* FontMap() {
    thread_local struct Holder {
        PangoFontMap* map = pango_cairo_font_map_new();
        ~Holder() { g_object_unref(map); }
    } holder;
    return holder.map;
}

int TextHeight(const TFont& font, int dpi) {
    ContextPtr context(pango_font_map_create_context(FontMap()));
    LayoutPtr layout = TextLayout(context.get(), font, dpi, "0123456789");
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return logical.height;
}

SymbolPtr Encode(const BarCodeSpec& spec) {
    const Symbology& sym = SymbologyOf(spec.Type);
    std::string data = spec.Data;
    // The start and stop characters are part of Codabar's data; data
    // without them gets the usual A ... A.
    if (spec.Type == TBarCodeType::bcCodabar && !data.empty() &&
        !std::strchr("ABCDabcd", data.front()))
        data = "A" + data + "A";
    size_t digits = data.size();
    if (spec.Type == TBarCodeType::bcEAN13 && digits != 12 && digits != 13)
        Refuse(spec, "12 or 13 digits expected");
    if (spec.Type == TBarCodeType::bcEAN8 && digits != 7 && digits != 8)
        Refuse(spec, "7 or 8 digits expected");

    SymbolPtr s(ZBarcode_Create());
    if (!s) throw std::bad_alloc();
    s->symbology = sym.zint;
    s->input_mode = UNICODE_MODE;
    s->output_options = BARCODE_QUIET_ZONES;
    s->show_hrt = spec.PrintHumanReadable && !sym.twoDimensional ? 1 : 0;
    // Scale 0.5 makes one vector unit one module.
    s->scale = 0.5f;
    if (sym.wideBars) s->option_2 = spec.CalcCheckDigit ? 1 : 0;
    if (spec.Type == TBarCodeType::bcPDF417) {
        s->input_mode |= HEIGHTPERROW_MODE;
        s->height = 3; // modules per row, the usual 3:1 aspect
    } else if (!sym.twoDimensional) {
        s->height = float(std::max(1, spec.BarHeight)) / float(std::max(1, spec.ModuleWidth));
    }
    int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                             int(data.size()));
    if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(s.get(), 0);
    if (rc >= ZINT_ERROR) Refuse(spec, s->errtxt);
    return s;
}

// Maps module positions to lengths: pixels (whole, rounded) for a bitmap or
// micrometres (exact) for vectors. Symbols with narrow and wide elements get
// every element inside the bars resized: narrow ones one module wide, wide
// ones `wide` long; quiet zones keep their module count.
class ModuleScale {
public:
    ModuleScale(const zint_symbol& s, const Symbology& sym, double module, double wide, bool whole)
        : module_(module), whole_(whole) {
        if (!sym.wideBars) return;
        std::vector<float> edges{0.0f, s.vector->width};
        for (auto* r = s.vector->rectangles; r; r = r->next) {
            edges.push_back(r->x);
            edges.push_back(r->x + r->width);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end(),
                                [](float a, float b) { return std::fabs(a - b) < 0.01f; }),
                    edges.end());
        float first = edges.size() > 2 ? edges[1] : 0,
              last = edges.size() > 2 ? edges[edges.size() - 2] : 0;
        edges_ = edges;
        lengths_.push_back(0);
        for (size_t i = 1; i < edges.size(); ++i) {
            float length = edges[i] - edges[i - 1];
            bool inside = edges[i - 1] >= first - 0.01f && edges[i] <= last + 0.01f;
            double step = inside ? (length < 1.5f ? module : wide) : Whole(length * module);
            lengths_.push_back(lengths_.back() + step);
        }
    }

    double operator()(float modules) const {
        if (edges_.empty()) return Whole(modules * module_);
        auto it = std::lower_bound(edges_.begin(), edges_.end(), modules - 0.01f);
        if (it == edges_.end()) return lengths_.back();
        size_t i = size_t(it - edges_.begin());
        if (std::fabs(*it - modules) < 0.01f || i == 0) return lengths_[i];
        float t = (modules - edges_[i - 1]) / (edges_[i] - edges_[i - 1]);
        return lengths_[i - 1] + Whole(t * (lengths_[i] - lengths_[i - 1]));
    }

private:
    double Whole(double v) const { return whole_ ? std::nearbyint(v) : v; }

    double module_;
    bool whole_;
    std::vector<float> edges_;
    std::vector<double> lengths_;
};

// The pixel scale of a bitmap: wide elements at least one pixel wider than
// narrow ones.
ModuleScale PixelScale(const zint_symbol& s, const Symbology& sym, const BarCodeSpec& spec,
                       int module) {
    int wide = std::max(module + 1, int(std::nearbyint(spec.WideBarRatio * module)));
    return ModuleScale(s, sym, module, wide, true);
}

// The scale of a shaded symbol: a module of any width, wide elements
// WideBarRatio modules (at least two), as the vector form has them.
ModuleScale ShadedScale(const zint_symbol& s, const Symbology& sym, const BarCodeSpec& spec,
                        double module) {
    return ModuleScale(s, sym, module, std::max(2.0, spec.WideBarRatio) * module, false);
}

// The symbol's pixels with a narrow module of `module` pixels (whole ones,
// or any width when `shaded`) and `perRow` pixels for each module of bar
// length (2D symbols: for each row module).
Layout LayOutSymbol(const BarCodeSpec& spec, const zint_symbol& s, double module, double perRow,
                    int dpi, bool shaded = false) {
    const Symbology& sym = SymbologyOf(spec.Type);
    ModuleScale scale =
        shaded ? ShadedScale(s, sym, spec, module) : PixelScale(s, sym, spec, int(module));
    auto x = [&scale](float modules) { return scale(modules); };
    auto y = [perRow](float modules) { return int(std::nearbyint(modules * perRow)); };

    Layout layout;
    layout.shaded = shaded;
    layout.length = int(std::ceil(x(s.vector->width) - 1e-6));
    auto tooLarge = [&](int height) {
        // Past what a drawing surface holds: a module width or bar height
        // no printer could use.
        if (layout.length > kMaxBarCodePixels || height > kMaxBarCodePixels)
            Refuse(spec, "too large to draw (" + std::to_string(layout.length) + " x " +
                             std::to_string(height) + " pixels)");
    };
    int barsBottom = 0, mainBottom = INT32_MAX;
    for (auto* r = s.vector->rectangles; r; r = r->next) {
        const int top = y(r->y), bottom = y(r->y + r->height);
        Layout::Box box{x(r->x), double(top), x(r->x + r->width), double(bottom)};
        if (box.right <= box.left || bottom <= top) continue;
        layout.bars.push_back(box);
        barsBottom = std::max(barsBottom, bottom);
        mainBottom = std::min(mainBottom, bottom);
    }
    if (!s.show_hrt || !s.vector->strings) {
        layout.height = std::max(barsBottom, y(s.vector->height));
        tooLarge(layout.height);
        return layout;
    }
    // The text runs below the ordinary bars, beside guard bars that reach
    // further down (EAN, UPC).
    int textTop = mainBottom == INT32_MAX ? barsBottom : mainBottom;
    for (auto* t = s.vector->strings; t; t = t->next)
        layout.labels.push_back({int(std::nearbyint(x(t->x))), t->halign, textTop,
                                 reinterpret_cast<const char*>(t->text)});
    layout.height = std::max(barsBottom, textTop + TextHeight(spec.Font, dpi));
    tooLarge(layout.height);
    return layout;
}

Layout LayOut(const BarCodeSpec& spec, int dpi) {
    if (dpi <= 0) throw std::invalid_argument("bar code: resolution must be positive");
    const Symbology& sym = SymbologyOf(spec.Type);
    SymbolPtr s = Encode(spec);
    int module = std::max(1, MicronsToPixelsH(std::max(1, spec.ModuleWidth), dpi));
    double perRow =
        sym.twoDimensional
            ? double(module)
            : double(std::max(1, MicronsToPixelsV(std::max(1, spec.BarHeight), dpi))) / s->height;
    return LayOutSymbol(spec, *s, module, perRow, dpi);
}

void SetSource(cairo_t* cr, TColor c) {
    c = ResolveColor(c);
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

Bitmap Paint(const Layout& layout, const BarCodeSpec& spec, int dpi) {
    // The labels' fonts are cairo's shared scaled fonts (cairo_text_lock.h).
    std::lock_guard<std::recursive_mutex> textLock(CairoTextLock());
    SurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.length, layout.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    CairoPtr cr(cairo_create(surface.get()));
    // A bitmap has no transparency: an unpainted background stays white.
    SetSource(cr.get(), spec.Color == clNone ? clWhite : spec.Color);
    cairo_paint(cr.get());
    cairo_set_antialias(cr.get(), layout.shaded ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    SetSource(cr.get(), spec.BarColor);
    for (const auto& b : layout.bars)
        cairo_rectangle(cr.get(), b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_fill(cr.get());

    ContextPtr context(pango_font_map_create_context(FontMap()));
    pango_cairo_update_context(cr.get(), context.get());
    for (const auto& label : layout.labels) {
        LayoutPtr text = TextLayout(context.get(), spec.Font, dpi, label.text);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(text.get(), nullptr, &logical);
        int left = label.align == 1   ? label.x
                   : label.align == 2 ? label.x - logical.width
                                      : label.x - logical.width / 2;
        SetSource(cr.get(), spec.Font.Color);
        cairo_move_to(cr.get(), left - logical.x, label.top);
        pango_cairo_show_layout(cr.get(), text.get());
    }
    cairo_surface_flush(surface.get());

    Bitmap bitmap(layout.length, layout.height, TPixelFormat::pf24bit);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < layout.height; ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + size_t(row) * stride);
        uint8_t* out = bitmap.ScanLine(row);
        for (int col = 0; col < layout.length; ++col, out += 3) {
            uint32_t px = in[col];
            out[0] = uint8_t(px);
            out[1] = uint8_t(px >> 8);
            out[2] = uint8_t(px >> 16);
        }
    }
    return bitmap;
}

Bitmap Orient(const Bitmap& in, TBarCodeOrientation o) {
    if (o == TBarCodeOrientation::orLeftToRight) return in;
    int w = in.Width(), h = in.Height();
    bool vertical = IsVertical(o);
    Bitmap out(vertical ? h : w, vertical ? w : h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = in.ScanLine(y);
        for (int x = 0; x < w; ++x, src += 3) {
            int tx, ty;
            switch (o) {
            case TBarCodeOrientation::orRightToLeft:
                tx = w - 1 - x, ty = h - 1 - y;
                break;
            case TBarCodeOrientation::orTopToBottom:
                tx = h - 1 - y, ty = x;
                break; // clockwise
            default:
                tx = y, ty = w - 1 - x;
                break; // anticlockwise
            }
            std::memcpy(out.ScanLine(ty) + size_t(tx) * 3, src, 3);
        }
    }
    return out;
}

// ---- Raster symbols fitted into a box --------------------------------------

// The widest whole-pixel module whose symbol (quiet zones included) is no
// longer than `length`, and never less than one pixel.
int ModuleToFit(const BarCodeSpec& spec, const zint_symbol& s, int length) {
    const Symbology& sym = SymbologyOf(spec.Type);
    float modules = std::max(1.0f, s.vector->width);
    // Wide elements may come out narrower than zint lays them (WideBarRatio
    // below its ratio), so the search starts above the plain quotient.
    int module = std::max(1, int(2 * length / modules) + 1);
    while (module > 1 && PixelScale(s, sym, spec, module)(s.vector->width) > length)
        --module;
    return module;
}

// The module a linear symbol gets in a box of `length` pixels. Whole pixels
// where two or more fit. Where only one does, a module of one sharp pixel
// leaves a third of the box empty, and zbar misses one symbol in twenty of
// them; from 1.5 pixels up, a module that makes the symbol exactly as long
// as the box, its edges drawn as partly covered pixels, scans every time
// (a module of one or two whole pixels by turns scans hardly ever). Below
// 1.5 the sharp pixel scans better than the shaded one.
struct BoxFit {
    double Module = 1; // pixels; below 1 when the symbol is cut
    bool Shaded = false;
};

BoxFit FitLinear(const BarCodeSpec& spec, const zint_symbol& s, int length) {
    const Symbology& sym = SymbologyOf(spec.Type);
    const int whole = ModuleToFit(spec, s, length);
    if (whole > 1) return {double(whole), false};
    const double exact = length / ShadedScale(s, sym, spec, 1.0)(s.vector->width);
    if (exact >= kReadableModulePixels && exact < 2) return {exact, true};
    return {std::min(1.0, exact), false};
}

// Copies `from` into `into` with its top-left at (left, top), cut at the
// edges of `into`.
void Place(const Bitmap& from, Bitmap& into, int left, int top) {
    for (int y = std::max(0, -top); y < from.Height() && y + top < into.Height(); ++y) {
        int x0 = std::max(0, -left), x1 = std::min(from.Width(), into.Width() - left);
        if (x1 <= x0) return;
        std::memcpy(into.ScanLine(y + top) + size_t(x0 + left) * 3,
                    from.ScanLine(y) + size_t(x0) * 3, size_t(x1 - x0) * 3);
    }
}

// Pango measures vector texts at one pixel per micrometre (kMicronsPerInch).

struct TextMeasure {
    double width, ascent, descent;
};

TextMeasure MeasureLabelText(const TFont& font, const std::string& text) {
    ContextPtr context(pango_font_map_create_context(FontMap()));
    LayoutPtr layout = TextLayout(context.get(), font, 72, text);
    FontPtr desc = FontDescription(font, 72);
    pango_font_description_set_absolute_size(desc.get(), std::abs(font.Size) * kMicronsPerInch /
                                                             72.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc.get());
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    double ascent = double(pango_layout_get_baseline(layout.get()) - logical.y) / PANGO_SCALE;
    return {double(logical.width) / PANGO_SCALE, ascent,
            double(logical.height) / PANGO_SCALE - ascent};
}

// The bars' extent in zint's row modules: where the shortest (ordinary) bars
// end, where the longest (guard bars) end.
struct BarExtent {
    float mainBottom, barsBottom;
};

BarExtent BarsOf(const zint_symbol& s) {
    float mainBottom = s.vector->height, barsBottom = 0;
    bool any = false;
    for (auto* r = s.vector->rectangles; r; r = r->next) {
        mainBottom = std::min(mainBottom, r->y + r->height);
        barsBottom = std::max(barsBottom, r->y + r->height);
        any = true;
    }
    if (!any) mainBottom = barsBottom = std::max(1.0f, s.vector->height);
    return {mainBottom, barsBottom};
}

bool HasText(const zint_symbol& s) {
    return s.show_hrt && s.vector->strings;
}

// The symbol left to right, unturned, in micrometres: a narrow module of
// `module`, `perRow` for each module of bar length (2D symbols: of each row).
// Wide elements are WideBarRatio modules, at least two (narrower ones do not
// scan; the bitmap likewise keeps them a pixel wider than narrow ones).
BarCodeGeometry VectorLayOut(const BarCodeSpec& spec, const zint_symbol& s, double module,
                             double perRow) {
    const Symbology& sym = SymbologyOf(spec.Type);
    ModuleScale x(s, sym, module, std::max(2.0, spec.WideBarRatio) * module, false);
    auto y = [perRow](float modules) { return double(modules) * perRow; };

    BarCodeGeometry g;
    g.BarColor = spec.BarColor;
    g.Background = spec.Color;
    g.Font = spec.Font;
    g.Width = x(s.vector->width);
    double barsBottom = 0, mainBottom = -1;
    for (auto* r = s.vector->rectangles; r; r = r->next) {
        double left = x(r->x), right = x(r->x + r->width);
        double top = y(r->y), bottom = y(r->y + r->height);
        if (right <= left || bottom <= top) continue;
        g.Bars.push_back({left, top, right - left, bottom - top});
        barsBottom = std::max(barsBottom, bottom);
        mainBottom = mainBottom < 0 ? bottom : std::min(mainBottom, bottom);
    }
    g.Height = std::max(barsBottom, y(s.vector->height));
    if (!HasText(s)) return g;
    // As in the bitmap: the text's line box starts below the ordinary bars.
    double textTop = mainBottom < 0 ? barsBottom : mainBottom;
    TextMeasure digits = MeasureLabelText(spec.Font, "0123456789");
    for (auto* t = s.vector->strings; t; t = t->next) {
        BarCodeText text;
        text.Text = reinterpret_cast<const char*>(t->text);
        TextMeasure m = MeasureLabelText(spec.Font, text.Text);
        text.Size = std::abs(spec.Font.Size);
        text.Width = m.width;
        text.Ascent = m.ascent;
        text.Descent = m.descent;
        text.Anchor = x(t->x);
        text.Align = t->halign;
        text.X = t->halign == 1   ? text.Anchor
                 : t->halign == 2 ? text.Anchor - m.width
                                  : text.Anchor - m.width / 2;
        text.Y = textTop + m.ascent;
        g.Texts.push_back(text);
    }
    g.Height = std::max(barsBottom, textTop + digits.ascent + digits.descent);
    return g;
}

void Shift(BarCodeGeometry& g, double dx, double dy) {
    for (auto& r : g.Bars)
        r.Left += dx, r.Top += dy;
    for (auto& t : g.Texts)
        t.X += dx, t.Y += dy;
}

// Turns a left-to-right point in a box of length w and height h into the
// orientation, as Orient turns the bitmap.
void TurnPoint(TBarCodeOrientation o, double w, double h, double& px, double& py) {
    double x = px, y = py;
    switch (o) {
    case TBarCodeOrientation::orLeftToRight:
        return;
    case TBarCodeOrientation::orRightToLeft:
        px = w - x, py = h - y;
        return;
    case TBarCodeOrientation::orTopToBottom: // clockwise
        px = h - y, py = x;
        return;
    case TBarCodeOrientation::orBottomToTop: // anticlockwise
        px = y, py = w - x;
        return;
    }
}

void Turn(BarCodeGeometry& g, TBarCodeOrientation o) {
    if (o == TBarCodeOrientation::orLeftToRight) return;
    double w = g.Width, h = g.Height;
    for (auto& r : g.Bars) {
        double x1 = r.Left, y1 = r.Top, x2 = r.Left + r.Width, y2 = r.Top + r.Height;
        TurnPoint(o, w, h, x1, y1);
        TurnPoint(o, w, h, x2, y2);
        r = {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
    }
    int angle = o == TBarCodeOrientation::orRightToLeft   ? 180
                : o == TBarCodeOrientation::orTopToBottom ? 270
                                                          : 90;
    for (auto& t : g.Texts) {
        TurnPoint(o, w, h, t.X, t.Y);
        t.Angle = angle;
    }
    if (IsVertical(o)) std::swap(g.Width, g.Height);
}

} // namespace

bool IsVertical(TBarCodeOrientation o) {
    return o == TBarCodeOrientation::orTopToBottom || o == TBarCodeOrientation::orBottomToTop;
}

BarCodeSize MeasureBarCode(const BarCodeSpec& spec, int dpi) {
    Layout layout = LayOut(spec, dpi);
    return {layout.length, layout.height};
}

Bitmap RenderBarCode(const BarCodeSpec& spec, int dpi) {
    Layout layout = LayOut(spec, dpi);
    return Orient(Paint(layout, spec, dpi), spec.Orientation);
}

Bitmap RenderBarCodeInBox(const BarCodeSpec& spec, int dpi, int width, int height) {
    if (dpi <= 0) throw std::invalid_argument("bar code: resolution must be positive");
    if (width <= 0 || height <= 0) return Bitmap();
    const bool vertical = IsVertical(spec.Orientation);
    const int boxLength = vertical ? height : width;
    const int boxHeight = vertical ? width : height;
    const Symbology& sym = SymbologyOf(spec.Type);
    SymbolPtr s = Encode(spec);

    int module = ModuleToFit(spec, *s, boxLength);
    const BoxFit fit = sym.twoDimensional ? BoxFit{} : FitLinear(spec, *s, boxLength);
    double perRow;
    if (sym.twoDimensional) {
        // Square modules (PDF417: rows of three): the height must fit too.
        while (module > 1 && int(std::nearbyint(s->vector->height * module)) > boxHeight)
            --module;
        perRow = module;
    } else {
        // The bars take the height the human-readable text leaves; guard
        // bars that reach down beside the text stay inside the box.
        float mainBottom = s->vector->height, barsBottom = 0;
        bool any = false;
        for (auto* r = s->vector->rectangles; r; r = r->next) {
            mainBottom = std::min(mainBottom, r->y + r->height);
            barsBottom = std::max(barsBottom, r->y + r->height);
            any = true;
        }
        if (!any) mainBottom = barsBottom = std::max(1.0f, s->vector->height);
        if (s->show_hrt && s->vector->strings) {
            int text = TextHeight(spec.Font, dpi);
            perRow =
                std::min(double(boxHeight - text) / mainBottom, double(boxHeight) / barsBottom);
        } else {
            perRow = double(boxHeight) / std::max(barsBottom, s->vector->height);
        }
        perRow = std::max(perRow, 1.0 / mainBottom); // at least one pixel of bars
    }
    Layout layout = fit.Shaded ? LayOutSymbol(spec, *s, fit.Module, perRow, dpi, /*shaded=*/true)
                               : LayOutSymbol(spec, *s, module, perRow, dpi);
    Bitmap symbol = Paint(layout, spec, dpi);

    Bitmap box(boxLength, boxHeight, TPixelFormat::pf24bit);
    const TColor background = ResolveColor(spec.Color == clNone ? clWhite : spec.Color);
    const uint8_t bgr[3] = {BlueOf(background), GreenOf(background), RedOf(background)};
    for (int y = 0; y < boxHeight; ++y) {
        uint8_t* row = box.ScanLine(y);
        for (int x = 0; x < boxLength; ++x)
            std::memcpy(row + size_t(x) * 3, bgr, 3);
    }
    // Centred: a box too small for one pixel a module loses quiet zone first.
    Place(symbol, box, (boxLength - symbol.Width()) / 2,
          sym.twoDimensional ? (boxHeight - symbol.Height()) / 2 : 0);
    return Orient(box, spec.Orientation);
}

double BarCodeModuleInBox(const BarCodeSpec& spec, int dpi, int width, int height) {
    if (dpi <= 0) throw std::invalid_argument("bar code: resolution must be positive");
    if (width <= 0 || height <= 0) return 0;
    const bool vertical = IsVertical(spec.Orientation);
    const int boxLength = vertical ? height : width;
    const int boxHeight = vertical ? width : height;
    SymbolPtr s = Encode(spec);
    if (!SymbologyOf(spec.Type).twoDimensional) return FitLinear(spec, *s, boxLength).Module;
    int module = ModuleToFit(spec, *s, boxLength);
    while (module > 1 && int(std::nearbyint(s->vector->height * module)) > boxHeight)
        --module;
    // A symbol cut at the box: the part of a module the box has room for.
    const double across = std::min(boxLength / std::max(1.0f, s->vector->width),
                                   boxHeight / std::max(1.0f, s->vector->height));
    return std::min(double(module), across);
}

BarCodeGeometry BarCodeVectors(const BarCodeSpec& spec) {
    const Symbology& sym = SymbologyOf(spec.Type);
    SymbolPtr s = Encode(spec);
    double module = std::max(1, spec.ModuleWidth);
    double perRow = sym.twoDimensional ? module : double(std::max(1, spec.BarHeight)) / s->height;
    BarCodeGeometry g = VectorLayOut(spec, *s, module, perRow);
    Turn(g, spec.Orientation);
    return g;
}

BarCodeGeometry BarCodeVectorsInBox(const BarCodeSpec& spec, double width, double height) {
    if (!(width > 0) || !(height > 0)) {
        BarCodeGeometry empty;
        empty.BarColor = spec.BarColor;
        empty.Background = spec.Color;
        empty.Font = spec.Font;
        return empty;
    }
    const bool vertical = IsVertical(spec.Orientation);
    const double boxLength = vertical ? height : width;
    const double boxHeight = vertical ? width : height;
    const Symbology& sym = SymbologyOf(spec.Type);
    SymbolPtr s = Encode(spec);

    // The module that makes the symbol exactly as long as the box: every
    // length of the layout is proportional to the module.
    double natural =
        ModuleScale(*s, sym, 1.0, std::max(2.0, spec.WideBarRatio), false)(s->vector->width);
    double module = boxLength / std::max(natural, 1e-9);
    double perRow;
    if (sym.twoDimensional) {
        module = std::min(module, boxHeight / std::max(1.0f, s->vector->height));
        perRow = module;
    } else {
        BarExtent bars = BarsOf(*s);
        if (HasText(*s)) {
            TextMeasure digits = MeasureLabelText(spec.Font, "0123456789");
            double text = digits.ascent + digits.descent;
            perRow = std::min((boxHeight - text) / bars.mainBottom, boxHeight / bars.barsBottom);
        } else {
            perRow = boxHeight / std::max(bars.barsBottom, s->vector->height);
        }
        // A box lower than the text keeps a sliver of bars.
        perRow = std::max(perRow, boxHeight * 0.05 / bars.mainBottom);
    }
    BarCodeGeometry g = VectorLayOut(spec, *s, module, perRow);
    // Centred along the box (and across it for matrix symbols), as the
    // bitmap is.
    Shift(g, (boxLength - g.Width) / 2, sym.twoDimensional ? (boxHeight - g.Height) / 2 : 0);
    g.Width = boxLength;
    g.Height = boxHeight;
    Turn(g, spec.Orientation);
    return g;
}

} // namespace repex
