#include "export/image/emf_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/font_service.h"
#include "platform/units.h"

namespace repex {

namespace {

// Object-table slots of the three tools; slot 0 is the metafile itself.
constexpr uint32_t kPenSlot = 1;
constexpr uint32_t kBrushSlot = 2;
constexpr uint32_t kFontSlot = 3;
constexpr uint16_t kHandles = 4;

uint32_t PenStyle(TPenStyle s) {
    return static_cast<uint32_t>(s); // PS_SOLID ... PS_INSIDEFRAME in the same order
}

int HundredthsOfMm(int pixels, int ppi) {
    return static_cast<int>(std::nearbyint(pixels * (kMicronsPerInch / 10) / ppi));
}

std::u16string ToUtf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace

TEmfCanvas::TEmfCanvas(int width, int height, int pixelsPerInch)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96) {
    Font.PixelsPerInch = pixelsPerInch_;
    // Text is placed by the top-left corner of its cell, as TextOut says.
    Add(emf::SetTextAlign(0));
    Add(emf::SetBkMode(emf::TRANSPARENT));
}

void TEmfCanvas::Add(std::string record) {
    body_ += record;
    ++records_;
}

void TEmfCanvas::UsePen(const TPen& pen) {
    if (pen_ && *pen_ == pen) return;
    if (pen.Style == TPenStyle::psClear) {
        Add(emf::SelectObject(emf::NULL_PEN));
    } else {
        // The slot is free again once the old pen is no longer selected.
        if (penSlotUsed_) {
            if (pen_ && pen_->Style != TPenStyle::psClear) Add(emf::SelectObject(emf::BLACK_PEN));
            Add(emf::DeleteObject(kPenSlot));
        }
        penSlotUsed_ = true;
        Add(emf::CreatePen(kPenSlot, PenStyle(pen.Style), std::max(pen.Width, 0), pen.Color));
        Add(emf::SelectObject(kPenSlot));
    }
    pen_ = pen;
}

void TEmfCanvas::UseBrush(const TBrush& brush) {
    if (brush_ && *brush_ == brush) return;
    if (brush.Style == TBrushStyle::bsClear) {
        Add(emf::SelectObject(emf::NULL_BRUSH));
    } else {
        if (brushSlotUsed_) {
            if (brush_ && brush_->Style != TBrushStyle::bsClear)
                Add(emf::SelectObject(emf::WHITE_BRUSH));
            Add(emf::DeleteObject(kBrushSlot));
        }
        brushSlotUsed_ = true;
        uint32_t style = emf::BS_SOLID, hatch = 0;
        if (brush.Style != TBrushStyle::bsSolid) {
            style = emf::BS_HATCHED; // HS_HORIZONTAL ... HS_DIAGCROSS follow bsClear
            hatch = static_cast<uint32_t>(brush.Style) -
                    static_cast<uint32_t>(TBrushStyle::bsHorizontal);
        }
        Add(emf::CreateBrushIndirect(kBrushSlot, style, brush.Color, hatch));
        Add(emf::SelectObject(kBrushSlot));
    }
    brush_ = brush;
}

void TEmfCanvas::UseFont(const TFont& font) {
    if (font_ && *font_ == font && fontEscapement_ == escapement_) return;
    if (fontSlotUsed_) {
        if (font_) Add(emf::SelectObject(emf::SYSTEM_FONT));
        Add(emf::DeleteObject(kFontSlot));
    }
    fontSlotUsed_ = true;
    emf::LogFont lf;
    lf.Height = font.Height();
    lf.Escapement = escapement_;
    lf.Weight = font.Bold() ? 700 : 400;
    lf.Italic = font.Style & fsItalic;
    lf.Underline = font.Style & fsUnderline;
    lf.StrikeOut = font.Style & fsStrikeOut;
    // A symbol face (Wingdings' check boxes) carries the symbol character
    // set: readers then look its codes up in a symbol font, not as text.
    lf.CharSet = FontService::Instance().Face(font.Name, font.Style).Symbol
                     ? uint8_t(SYMBOL_CHARSET)
                     : static_cast<uint8_t>(font.Charset);
    lf.FaceName = ToUtf16(Utf8ToUtf32(font.Name));
    Add(emf::ExtCreateFontIndirectW(kFontSlot, lf));
    Add(emf::SelectObject(kFontSlot));
    font_ = font;
    fontEscapement_ = escapement_;
}

void TEmfCanvas::UseTextColor(TColor color) {
    if (textColor_ && *textColor_ == color) return;
    Add(emf::SetTextColor(color));
    textColor_ = color;
}

void TEmfCanvas::Line(int x1, int y1, int x2, int y2) {
    UsePen(Pen);
    Add(emf::MoveToEx(x1, y1));
    Add(emf::LineTo(x2, y2));
    MoveTo(x2, y2);
}

void TEmfCanvas::Rectangle(const TRect& r) {
    UsePen(Pen);
    UseBrush(Brush);
    Add(emf::Rectangle(r));
}

void TEmfCanvas::RoundRect(const TRect& r, int cornerWidth, int cornerHeight) {
    UsePen(Pen);
    UseBrush(Brush);
    Add(emf::RoundRect(r, cornerWidth, cornerHeight));
}

void TEmfCanvas::Ellipse(const TRect& r) {
    UsePen(Pen);
    UseBrush(Brush);
    Add(emf::Ellipse(r));
}

void TEmfCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 3) return Polyline(points);
    UsePen(Pen);
    UseBrush(Brush);
    Add(emf::Polygon(points));
}

void TEmfCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    UsePen(Pen);
    Add(emf::Polyline(points));
}

void TEmfCanvas::FillRect(const TRect& r) {
    if (Brush.Style == TBrushStyle::bsClear || r.Width() <= 0 || r.Height() <= 0) return;
    // Without a pen a rectangle covers one pixel less to the right and at
    // the bottom, so the box grows by one to fill r exactly.
    UsePen(TPen{clBlack, 1, TPenStyle::psClear});
    UseBrush(Brush);
    Add(emf::Rectangle({r.Left, r.Top, r.Right + 1, r.Bottom + 1}));
}

void TEmfCanvas::TextOut(int x, int y, std::string_view utf8) {
    if (utf8.empty()) return;
    TFont font = Font;
    std::u32string chars = Utf8ToUtf32(utf8);
    std::u16string units = ToUtf16(chars);
    // The advance of every character, so readers place the glyphs where the
    // page was laid out whatever face they substitute.
    std::vector<int32_t> dx;
    dx.reserve(units.size());
    FontService& fonts = FontService::Instance();
    std::string one;
    int total = 0;
    for (char32_t c : chars) {
        one.clear();
        AppendUtf8(one, c);
        int w = fonts.TextWidth(font, one);
        dx.push_back(w);
        if (c >= 0x10000) dx.push_back(0);
        total += w;
    }
    TSize extent = TextExtent(utf8);
    TRect cell{x, y, x + std::max(total, extent.Width), y + extent.Height};
    if (Brush.Style != TBrushStyle::bsClear) {
        TPen keep = Pen;
        FillRect(cell);
        Pen = keep;
    }
    UseFont(font);
    UseTextColor(font.Color);
    // A symbol face's codes go at U+F000 on, where its symbol cmap holds
    // them: GDI and LibreOffice then draw the face's glyph (a check box),
    // not the Western character of the same code ("¨").
    if (FontService::Instance().Face(font.Name, font.Style).Symbol)
        for (char16_t& u : units)
            if (u >= 0x20 && u < 0x100) u = char16_t(0xF000 + u);
    std::vector<FaceRun> runs = fonts.FaceRuns(font, utf8);
    if (runs.size() <= 1 && (runs.empty() || runs.front().Fallback.empty())) {
        Add(emf::ExtTextOutW({cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1}, x, y, units,
                             dx));
        return;
    }
    // Characters the font lacks are drawn in the covering face the pages
    // use, named in a font record of their own, so readers do not pick one
    // of theirs; each run starts where the advances before it end.
    size_t unit = 0;
    int pen = x;
    for (const FaceRun& run : runs) {
        TFont face = font;
        if (!run.Fallback.empty()) face.Name = run.Fallback;
        UseFont(face);
        std::u16string part = ToUtf16(Utf8ToUtf32(run.Text));
        if (unit + part.size() > units.size()) break;
        std::vector<int32_t> partDx(dx.begin() + std::ptrdiff_t(unit),
                                    dx.begin() + std::ptrdiff_t(unit + part.size()));
        int width = 0;
        for (int32_t d : partDx)
            width += d;
        Add(emf::ExtTextOutW({pen, cell.Top, pen + std::max(width, 1) - 1, cell.Bottom - 1}, pen, y,
                             part, partDx));
        pen += width;
        unit += part.size();
    }
}

void TEmfCanvas::StretchDraw(const TRect& dest, const Bitmap& bitmap) {
    if (bitmap.Empty() || dest.Width() == 0 || dest.Height() == 0) return;
    Add(emf::StretchDIBits(dest, bitmap, emf::SRCCOPY));
}

void TEmfCanvas::CopyRect(const TRect& dest, const Bitmap& src, const TRect& srcRect) {
    if (src.Empty() || dest.Width() == 0 || dest.Height() == 0) return;
    // Only the source rectangle goes into the picture.
    int left = std::clamp(srcRect.Left, 0, src.Width());
    int top = std::clamp(srcRect.Top, 0, src.Height());
    int right = std::clamp(srcRect.Right, left, src.Width());
    int bottom = std::clamp(srcRect.Bottom, top, src.Height());
    if (right == left || bottom == top) return;
    Bitmap part(right - left, bottom - top, src.PixelFormat());
    if (!src.Palette().empty()) part.SetPalette(src.Palette());
    const int bpp = src.BitsPerPixel();
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = src.ScanLine(y);
        uint8_t* to = part.ScanLine(y - top);
        if (bpp >= 8) {
            std::copy_n(from + left * (bpp / 8), (right - left) * (bpp / 8), to);
        } else {
            for (int x = left; x < right; ++x) {
                int perByte = 8 / bpp, mask = (1 << bpp) - 1;
                int v = (from[x / perByte] >> ((perByte - 1 - x % perByte) * bpp)) & mask;
                int tx = x - left;
                int shift = (perByte - 1 - tx % perByte) * bpp;
                to[tx / perByte] = uint8_t((to[tx / perByte] & ~(mask << shift)) | (v << shift));
            }
        }
    }
    uint32_t rop = emf::SRCCOPY;
    switch (CopyMode) {
    case TCopyMode::cmSrcCopy:
        rop = emf::SRCCOPY;
        break;
    case TCopyMode::cmSrcAnd:
        rop = emf::SRCAND;
        break;
    case TCopyMode::cmSrcPaint:
        rop = emf::SRCPAINT;
        break;
    case TCopyMode::cmSrcInvert:
        rop = emf::SRCINVERT;
        break;
    }
    Add(emf::StretchDIBits(dest, part, rop));
}

// A clip is a saved device state with the rectangle intersected. Stock
// objects are selected before the state is saved, so restoring it never
// brings back a pen, brush or font whose slot was reused in between.
void TEmfCanvas::PushClip(const TRect& r) {
    if (pen_) Add(emf::SelectObject(emf::BLACK_PEN));
    if (brush_) Add(emf::SelectObject(emf::WHITE_BRUSH));
    if (font_) Add(emf::SelectObject(emf::SYSTEM_FONT));
    pen_.reset();
    brush_.reset();
    font_.reset();
    clipTextColors_.push_back(textColor_);
    Add(emf::SaveDC());
    Add(emf::IntersectClipRect(r));
}

void TEmfCanvas::PopClip() {
    if (clipTextColors_.empty()) return;
    Add(emf::RestoreDC());
    pen_.reset();
    brush_.reset();
    font_.reset();
    textColor_ = clipTextColors_.back();
    clipTextColors_.pop_back();
}

void TEmfCanvas::DrawBarCode(const BarCodeSpec& spec, int dpi, const TRect& box) {
    if (box.Width() <= 0 || box.Height() <= 0) return;
    const double micronsPerPixel = kMicronsPerInch / dpi;
    BarCodeGeometry g =
        BarCodeVectorsInBox(spec, box.Width() * micronsPerPixel, box.Height() * micronsPerPixel);
    // Sixteenths of a pixel: module widths keep their exact ratio.
    constexpr int kUnits = 16;
    auto u = [&](double microns) { return int(std::lround(microns / micronsPerPixel * kUnits)); };
    const int ox = box.Left * kUnits, oy = box.Top * kUnits;
    TBrush keepBrush = Brush;
    TFont keepFont = Font;
    PushClip(box);
    Add(emf::ScaleWorldTransform(1.0f / kUnits));
    if (g.Background != clNone) {
        Brush = {g.Background, TBrushStyle::bsSolid};
        FillRect({ox, oy, ox + u(g.Width), oy + u(g.Height)});
    }
    Brush = {g.BarColor, TBrushStyle::bsSolid};
    for (const BarCodeRect& r : g.Bars)
        FillRect(
            {ox + u(r.Left), oy + u(r.Top), ox + u(r.Left + r.Width), oy + u(r.Top + r.Height)});
    Brush = {clWhite, TBrushStyle::bsClear};
    Font = g.Font;
    Font.PixelsPerInch = dpi * kUnits;
    for (const BarCodeText& t : g.Texts) {
        // Placed again from its anchor with this canvas's own measure, its
        // cell's top-left corner (the text's reference point) turned with it.
        double a = t.Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
        double width = TextWidth(t.Text) / double(kUnits) * micronsPerPixel;
        double ascent =
            FontService::Instance().Metrics(Font).Ascent / double(kUnits) * micronsPerPixel;
        double along = t.Align == 1 ? 0 : t.Align == 2 ? t.Width : t.Width / 2;
        double back = t.Align == 1 ? 0 : t.Align == 2 ? width : width / 2;
        double x = t.X + (along - back) * c - ascent * s;
        double y = t.Y - (along - back) * s - ascent * c;
        escapement_ = t.Angle * 10;
        TextOut(ox + u(x), oy + u(y), t.Text);
    }
    escapement_ = 0;
    PopClip();
    Brush = keepBrush;
    Font = keepFont;
}

std::string TEmfCanvas::Metafile() const {
    std::string eof = emf::Eof();
    emf::HeaderInfo info;
    info.Bounds = {0, 0, width_ - 1, height_ - 1};
    info.Frame = {0, 0, HundredthsOfMm(width_, pixelsPerInch_) - 1,
                  HundredthsOfMm(height_, pixelsPerInch_) - 1};
    info.Handles = kHandles;
    info.DevicePixels = {width_, height_};
    info.DeviceMillimetres = {std::max(1, HundredthsOfMm(width_, pixelsPerInch_) / 100),
                              std::max(1, HundredthsOfMm(height_, pixelsPerInch_) / 100)};
    info.DeviceMicrometres = {HundredthsOfMm(width_, pixelsPerInch_) * 10,
                              HundredthsOfMm(height_, pixelsPerInch_) * 10};
    std::string header = emf::Header(info);
    info.Records = static_cast<uint32_t>(records_ + 2);
    info.Bytes = static_cast<uint32_t>(header.size() + body_.size() + eof.size());
    header = emf::Header(info);
    std::string out;
    out.reserve(info.Bytes);
    out += header;
    out += body_;
    out += eof;
    return out;
}

} // namespace repex
