// Record layouts follow the Windows metafile format ([MS-WMF]): every record
// is its size in 16-bit words, a function number and the parameters, the
// coordinates in reverse order (y before x, bottom before top).
#include "export/rtf/windows_metafile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/byte_order.h"
#include "platform/codepage.h"
#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/units.h"

namespace repex {

namespace {

enum : uint16_t {
    META_EOF = 0x0000,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_RECTANGLE = 0x041B,
    META_ELLIPSE = 0x0418,
    META_ROUNDRECT = 0x061C,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_TEXTOUT = 0x0521,
    META_STRETCHDIB = 0x0F43,
};

constexpr uint16_t MM_ANISOTROPIC = 8;
constexpr uint16_t TRANSPARENT_MODE = 1;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int kMaxCoordinate = 32767;

void AppendS16(std::string& out, int v) {
    AppendLE16(out, uint32_t(uint16_t(int16_t(std::clamp(v, -32768, kMaxCoordinate)))));
}

uint32_t ColorRef(TColor c) {
    return ResolveColor(c) & 0xFFFFFF;
}

// The rows of a 24-bit bitmap as 8-bit indices into `colours`, bottom row
// first, each padded to four bytes; false when it holds more than 256.
bool IndexedRows(const Bitmap& bitmap, std::vector<uint32_t>& colours, std::string& rows) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const size_t stride = (size_t(w) + 3) & ~size_t(3);
    std::unordered_map<uint32_t, uint8_t> index;
    rows.assign(stride * size_t(h), '\0');
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        char* out = rows.data() + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x, in += 3) {
            uint32_t bgr = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
            auto [it, added] = index.try_emplace(bgr, uint8_t(colours.size()));
            if (added) {
                if (colours.size() == 256) return false;
                colours.push_back(bgr);
            }
            out[x] = char(it->second);
        }
    }
    return true;
}

} // namespace

WindowsMetafile::WindowsMetafile(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > kMaxCoordinate || height > kMaxCoordinate)
        throw std::invalid_argument("metafile extent out of range");
    std::string p;
    AppendLE16(p, MM_ANISOTROPIC);
    Record(META_SETMAPMODE, p);
    p.clear();
    AppendS16(p, 0);
    AppendS16(p, 0);
    Record(META_SETWINDOWORG, p);
    p.clear();
    AppendS16(p, height);
    AppendS16(p, width);
    Record(META_SETWINDOWEXT, p);
}

void WindowsMetafile::Record(uint16_t function, const std::string& params) {
    std::string padded = params;
    if (padded.size() % 2) padded += '\0';
    uint32_t words = uint32_t(3 + padded.size() / 2);
    AppendLE32(records_, words);
    AppendLE16(records_, function);
    records_ += padded;
    maxRecord_ = std::max(maxRecord_, words);
}

uint16_t WindowsMetafile::AddObject(uint16_t function, const std::string& params) {
    // Objects go into the lowest free slot of the table; they are deleted
    // in reverse order of creation, so the free slots are the top ones.
    Record(function, params);
    uint16_t index = live_++;
    objects_ = std::max(objects_, live_);
    std::string p;
    AppendLE16(p, index);
    Record(META_SELECTOBJECT, p);
    return index;
}

void WindowsMetafile::DeleteObject(uint16_t index) {
    std::string p;
    AppendLE16(p, index);
    Record(META_DELETEOBJECT, p);
    --live_;
}

uint16_t WindowsMetafile::AddPen(bool visible, int width, TColor color) {
    std::string pen;
    AppendLE16(pen, visible ? 0 : 5); // PS_SOLID or PS_NULL
    AppendS16(pen, width);
    AppendS16(pen, 0);
    AppendLE32(pen, visible ? ColorRef(color) : 0);
    return AddObject(META_CREATEPENINDIRECT, pen);
}

uint16_t WindowsMetafile::AddBrush(bool filled, TColor color) {
    std::string brush;
    AppendLE16(brush, filled ? 0 : 1); // BS_SOLID or BS_NULL
    AppendLE32(brush, filled ? ColorRef(color) : 0);
    AppendLE16(brush, 0);
    return AddObject(META_CREATEBRUSHINDIRECT, brush);
}

void WindowsMetafile::StretchBitmap(const Bitmap& bitmap, int left, int top, int width,
                                    int height) {
    if (bitmap.Empty()) return;
    Bitmap converted;
    const Bitmap* source = &bitmap;
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
        converted = bitmap;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        source = &converted;
    }
    std::string p;
    AppendLE32(p, SRCCOPY);
    AppendLE16(p, 0); // DIB_RGB_COLORS
    AppendS16(p, source->Height());
    AppendS16(p, source->Width());
    AppendS16(p, 0);
    AppendS16(p, 0);
    AppendS16(p, height);
    AppendS16(p, width);
    AppendS16(p, top);
    AppendS16(p, left);
    // BITMAPINFOHEADER, the colour table and the rows, bottom-up and padded
    // to four bytes. A picture of at most 256 colours (a logo, a drawing)
    // goes as 8 bits a pixel with exactly its colours, a third of the size.
    std::vector<uint32_t> colours; // BGR as the rows hold them
    std::string indexed;
    if (!IndexedRows(*source, colours, indexed)) colours.clear();
    const bool eightBit = !colours.empty();
    const auto& bits = source->Bits();
    AppendLE32(p, 40);
    AppendLE32(p, uint32_t(source->Width()));
    AppendLE32(p, uint32_t(source->Height()));
    AppendLE16(p, 1);
    AppendLE16(p, eightBit ? 8 : 24);
    AppendLE32(p, 0); // BI_RGB
    AppendLE32(p, uint32_t(eightBit ? indexed.size() : bits.size()));
    AppendLE32(p, 3780); // 96 pixels per inch
    AppendLE32(p, 3780);
    AppendLE32(p, uint32_t(colours.size()));
    AppendLE32(p, 0);
    if (eightBit) {
        for (uint32_t c : colours)
            AppendLE32(p, c); // blue, green, red, reserved
        p += indexed;
    } else {
        p.append(reinterpret_cast<const char*>(bits.data()), bits.size());
    }
    Record(META_STRETCHDIB, p);
}

void WindowsMetafile::FillRects(const std::vector<Box>& boxes, TColor color) {
    if (boxes.empty()) return;
    uint16_t penIndex = AddPen(false, 0, color);
    uint16_t brushIndex = AddBrush(true, color);
    for (const Box& b : boxes) {
        // Without a pen a rectangle leaves out its right and bottom edge: one
        // unit more keeps the filled area the given one.
        std::string p;
        AppendS16(p, b.Bottom + 1);
        AppendS16(p, b.Right + 1);
        AppendS16(p, b.Top);
        AppendS16(p, b.Left);
        Record(META_RECTANGLE, p);
    }
    DeleteObject(brushIndex);
    DeleteObject(penIndex);
}

void WindowsMetafile::DrawFigure(Figure figure, const Box& box, int cornerWidth, int cornerHeight,
                                 const Paint& paint) {
    int penWidth = paint.Outlined ? std::max(paint.PenWidth, 1) : 0;
    uint16_t penIndex = AddPen(paint.Outlined, penWidth, paint.Outline);
    uint16_t brushIndex = AddBrush(paint.Filled, paint.Fill);
    // A pen is centred on the outline: half its width in from the box keeps
    // all of it inside. Without a pen the right and bottom edge are left
    // out: one unit more keeps the filled area the given one.
    int inset = penWidth / 2, grow = paint.Outlined ? 0 : 1;
    std::string p;
    if (figure == Figure::RoundRectangle) {
        AppendS16(p, cornerHeight);
        AppendS16(p, cornerWidth);
    }
    AppendS16(p, box.Bottom - inset + grow);
    AppendS16(p, box.Right - inset + grow);
    AppendS16(p, box.Top + inset);
    AppendS16(p, box.Left + inset);
    Record(figure == Figure::RoundRectangle ? META_ROUNDRECT
           : figure == Figure::Ellipse      ? META_ELLIPSE
                                            : META_RECTANGLE,
           p);
    DeleteObject(brushIndex);
    DeleteObject(penIndex);
}

// A record holds at most 32767 points; longer lines go in pieces that
// share their end points, longer polygons keep every n-th point.
void WindowsMetafile::Polygon(const std::vector<Point>& points, const Paint& paint) {
    if (points.size() < 3) return;
    uint16_t penIndex =
        AddPen(paint.Outlined, paint.Outlined ? std::max(paint.PenWidth, 1) : 0, paint.Outline);
    uint16_t brushIndex = AddBrush(paint.Filled, paint.Fill);
    const size_t step = points.size() / 32000 + 1;
    std::string p;
    AppendS16(p, static_cast<int>((points.size() + step - 1) / step));
    for (size_t i = 0; i < points.size(); i += step) {
        AppendS16(p, points[i].X);
        AppendS16(p, points[i].Y);
    }
    Record(META_POLYGON, p);
    DeleteObject(brushIndex);
    DeleteObject(penIndex);
}

void WindowsMetafile::Polyline(const std::vector<Point>& points, TColor color, int penWidth) {
    if (points.size() < 2) return;
    uint16_t penIndex = AddPen(true, std::max(penWidth, 1), color);
    for (size_t from = 0; from + 1 < points.size(); from += 32000) {
        const size_t to = std::min(points.size(), from + 32001);
        std::string p;
        AppendS16(p, static_cast<int>(to - from));
        for (size_t i = from; i < to; ++i) {
            AppendS16(p, points[i].X);
            AppendS16(p, points[i].Y);
        }
        Record(META_POLYLINE, p);
    }
    DeleteObject(penIndex);
}

void WindowsMetafile::Text(int x, int y, uint16_t align, std::string_view bytes, const TFont& font,
                           int height, int escapement, int charset) {
    if (bytes.empty()) return;
    std::string f;
    AppendS16(f, -std::max(1, height));
    AppendS16(f, 0);
    AppendS16(f, escapement);
    AppendS16(f, escapement);
    AppendS16(f, font.Bold() ? 700 : 400);
    f += char(font.Italic() ? 1 : 0);
    f += char(font.Style & fsUnderline ? 1 : 0);
    f += char(font.Style & fsStrikeOut ? 1 : 0);
    f += char(uint8_t(charset));
    f += '\0'; // OUT_DEFAULT_PRECIS
    f += '\0'; // CLIP_DEFAULT_PRECIS
    f += '\0'; // DEFAULT_QUALITY
    f += '\0'; // DEFAULT_PITCH | FF_DONTCARE
    std::string face = font.Name.substr(0, 31);
    face.resize(32, '\0');
    f += face;
    uint16_t fontIndex = AddObject(META_CREATEFONTINDIRECT, f);
    std::string p;
    AppendLE32(p, ColorRef(font.Color));
    Record(META_SETTEXTCOLOR, p);
    p.clear();
    AppendLE16(p, TRANSPARENT_MODE);
    Record(META_SETBKMODE, p);
    p.clear();
    AppendLE16(p, align);
    Record(META_SETTEXTALIGN, p);
    p.clear();
    std::string_view text = bytes.substr(0, size_t(kMaxCoordinate));
    AppendS16(p, int(text.size()));
    p += text;
    if (p.size() % 2) p += '\0';
    AppendS16(p, y);
    AppendS16(p, x);
    Record(META_TEXTOUT, p);
    DeleteObject(fontIndex);
}

std::string WindowsMetafile::Bytes() const {
    std::string eof;
    AppendLE32(eof, 3);
    AppendLE16(eof, META_EOF);
    uint32_t words = uint32_t(9 + (records_.size() + eof.size()) / 2);
    std::string out;
    AppendLE16(out, 1);      // memory metafile
    AppendLE16(out, 9);      // header words
    AppendLE16(out, 0x0300); // Windows 3.0
    AppendLE32(out, words);
    AppendLE16(out, objects_);
    AppendLE32(out, std::max<uint32_t>(maxRecord_, 3));
    AppendLE16(out, 0);
    out += records_;
    out += eof;
    return out;
}

std::string PlaceableHeader(int width, int height, int unitsPerInch) {
    std::string h;
    AppendLE32(h, 0x9AC6CDD7);
    AppendLE16(h, 0); // handle
    AppendS16(h, 0);
    AppendS16(h, 0);
    AppendS16(h, width);
    AppendS16(h, height);
    AppendLE16(h, uint32_t(unitsPerInch));
    AppendLE32(h, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < h.size(); i += 2)
        sum ^= ReadLE16(h, i);
    AppendLE16(h, sum);
    return h;
}

WindowsMetafile BarCodeMetafile(const BarCodeSpec& spec, int width, int height) {
    BarCodeGeometry g = BarCodeVectorsInBox(spec, width, height);
    // Units per micrometre: one, or fewer so that the box fits 16 bits.
    double s = std::min(1.0, 30000.0 / std::max({width, height, 1}));
    auto u = [s](double microns) { return int(std::lround(microns * s)); };
    WindowsMetafile wmf(std::max(1, u(width)), std::max(1, u(height)));
    if (g.Background != clNone) wmf.FillRects({{0, 0, wmf.Width(), wmf.Height()}}, g.Background);
    std::vector<WindowsMetafile::Box> bars;
    for (const BarCodeRect& r : g.Bars)
        bars.push_back({u(r.Left), u(r.Top), u(r.Left + r.Width), u(r.Top + r.Height)});
    wmf.FillRects(bars, g.BarColor);
    for (const BarCodeText& t : g.Texts) {
        // Placed from its anchor with the reader's own metrics: centred, at
        // the start or at the end, on the baseline.
        double along = t.Align == 1 ? 0 : t.Align == 2 ? t.Width : t.Width / 2;
        double a = t.Angle * M_PI / 180;
        double x = t.X + along * std::cos(a), y = t.Y - along * std::sin(a);
        uint16_t align = uint16_t(TA_BASELINE | (t.Align == 1   ? TA_LEFT
                                                 : t.Align == 2 ? TA_RIGHT
                                                                : TA_CENTER));
        wmf.Text(u(x), u(y), align, EncodeToCodePage(t.Text, 1252), g.Font,
                 u(t.Size * kMicronsPerInch / kPointsPerInch), t.Angle * 10, 0);
    }
    return wmf;
}

WindowsMetafile ChartMetafile(const ChartDrawing& chart, int width, int height) {
    // Units per micrometre: one, or fewer so that the box fits 16 bits.
    const double s = std::min(1.0, 30000.0 / std::max({width, height, 1}));
    auto u = [s](double microns) { return int(std::lround(microns * s)); };
    WindowsMetafile wmf(std::max(1, u(width)), std::max(1, u(height)));
    std::vector<WindowsMetafile::Point> points;
    for (const ChartPath& path : chart.Paths) {
        points.clear();
        for (const ChartPoint& p : path.Points) {
            WindowsMetafile::Point q{u(p.X), u(p.Y)};
            if (points.empty() || points.back().X != q.X || points.back().Y != q.Y)
                points.push_back(q);
        }
        const int pen = std::max(1, u(path.StrokeWidth));
        if (path.Closed && path.Fill != clNone && points.size() >= 3) {
            WindowsMetafile::Paint paint;
            paint.Fill = path.Fill;
            paint.Outlined = path.Stroke != clNone;
            paint.Outline = path.Stroke;
            paint.PenWidth = pen;
            wmf.Polygon(points, paint);
        } else if (path.Stroke != clNone && points.size() >= 2) {
            if (path.Closed) points.push_back(points.front());
            wmf.Polyline(points, path.Stroke, pen);
        }
    }
    for (const ChartText& t : chart.Texts) {
        // On the baseline an ascent below the top of the line, the line
        // centred in its box, as the other writers place it.
        TFont font = t.Font;
        font.Size = std::abs(font.Size);
        font.PixelsPerInch = ScreenPixelsPerInch();
        const FontMetrics m = FontService::Instance().Metrics(font);
        const double lineH = PixelsToMicrons(m.Height, font.PixelsPerInch);
        const double baseline =
            t.Top + (t.Height - lineH) / 2 + PixelsToMicrons(m.Ascent, font.PixelsPerInch);
        double x = t.Left;
        uint16_t align = TA_BASELINE | TA_LEFT;
        if (t.Alignment == TTextAlignment::taRightJustified) {
            x = t.Left + t.Width;
            align = TA_BASELINE | TA_RIGHT;
        } else if (t.Alignment == TTextAlignment::taCentered) {
            x = t.Left + t.Width / 2.0;
            align = TA_BASELINE | TA_CENTER;
        }
        wmf.Text(u(x), u(baseline), align, EncodeToCodePage(t.Text, 1252), font,
                 u(font.Size * kMicronsPerInch / kPointsPerInch), 0, 0);
    }
    return wmf;
}

} // namespace repex
