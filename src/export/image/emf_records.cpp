/*
 * Encodes metafile operations as little-endian enhanced-metafile records, one string per call.
 * Each function fills a local Record by chained calls, and Done pads it and stores its size, so
 * the functions share no state. The caller joins the strings with the header first and Eof last,
 * and keeps track of the object slots: an object is created in a slot before it is selected. Field
 * order and the fixed offsets follow the file format, so adding or moving a field means
 * recomputing the offsets after it.
 */
#include "export/image/emf_records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/byte_order.h"

namespace repex::emf {

namespace {

// Builds one record: type and a size placeholder, the fields, then padding
// to four bytes and the real size.
class Record {
public:
    // The type fills bytes 0 to 3 and the placeholder bytes 4 to 7, the offset Done writes to.
    explicit Record(uint32_t type) {
        U32(type);
        U32(0);
    }
    Record& U16(uint32_t v) {
        AppendLE16(bytes_, v);
        return *this;
    }
    Record& U32(uint32_t v) {
        AppendLE32(bytes_, v);
        return *this;
    }
    // Negative values keep their two's complement bits: -1 is stored as FFFFFFFF.
    Record& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Record& U8(uint8_t v) {
        bytes_.push_back(char(v));
        return *this;
    }
    // Copies the bit pattern; a cast would convert the number instead. 1.0f is stored as
    // 0x3F800000.
    Record& F32(float v) {
        static_assert(sizeof(float) == 4);
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    Record& Rect(const TRect& r) { return I32(r.Left).I32(r.Top).I32(r.Right).I32(r.Bottom); }
    Record& Size(const TSize& s) { return I32(s.Width).I32(s.Height); }
    Record& Bytes(std::string_view b) {
        bytes_.append(b);
        return *this;
    }
    // Counts from the start of the record, so it also aligns a field in mid-record, as ExtTextOutW
    // needs before its advances.
    Record& Pad() {
        while (bytes_.size() % 4)
            bytes_.push_back('\0');
        return *this;
    }
    size_t Size() const { return bytes_.size(); }
    // Moves the bytes out, so it must be the last call on a record. The length is checked before
    // it is narrowed to the 32-bit size field.
    std::string Done() {
        Pad();
        if (bytes_.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("metafile record too large");
        StoreLE32(bytes_, 4, static_cast<uint32_t>(bytes_.size()));
        return std::move(bytes_);
    }

private:
    std::string bytes_;
};

// System colours are resolved first; the mask then clears the top byte, which a COLORREF keeps
// zero.
uint32_t ColorRef(TColor c) {
    return ResolveColor(c) & 0x00FFFFFF; // 0x00BBGGRR, the same layout
}

} // namespace

// The record is 108 bytes whatever the values are. TEmfCanvas::Metafile relies on this: it builds
// the header once to measure it, then again with the final byte and record counts.
std::string Header(const HeaderInfo& info) {
    Record r(EMR_HEADER);
    r.Rect(info.Bounds).Rect(info.Frame);
    r.U32(0x464D4520); // " EMF"
    r.U32(0x00010000);
    r.U32(info.Bytes).U32(info.Records);
    r.U16(info.Handles).U16(0);
    r.U32(0).U32(0); // no description
    r.U32(0);        // no palette
    r.Size(info.DevicePixels).Size(info.DeviceMillimetres);
    r.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    r.Size(info.DeviceMicrometres);
    return r.Done();
}

std::string Eof() {
    Record r(EMR_EOF);
    r.U32(0);  // no palette entries
    r.U32(16); // their offset: right after these two fields
    r.U32(20); // the record's size, repeated last
    return r.Done();
}

// The pen width is stored as a point, whose y (the 0 after the width) is not used.
std::string CreatePen(uint32_t handle, uint32_t style, int width, TColor color) {
    Record r(EMR_CREATEPEN);
    r.U32(handle).U32(style).I32(width).I32(0).U32(ColorRef(color));
    return r.Done();
}

std::string CreateBrushIndirect(uint32_t handle, uint32_t style, TColor color, uint32_t hatch) {
    Record r(EMR_CREATEBRUSHINDIRECT);
    r.U32(handle).U32(style).U32(ColorRef(color)).U32(hatch);
    return r.Done();
}

// The 0 after the height is the width, which leaves it to the font's own proportions. The angle is
// written twice, as escapement and as orientation, so the characters turn together with their
// baseline.
std::string ExtCreateFontIndirectW(uint32_t handle, const LogFont& font) {
    Record r(EMR_EXTCREATEFONTINDIRECTW);
    r.U32(handle);
    r.I32(font.Height).I32(0).I32(font.Escapement).I32(font.Escapement).I32(font.Weight);
    r.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut).U8(font.CharSet);
    r.U8(0).U8(0).U8(0).U8(0); // out precision, clip precision, quality, pitch
    // The name field is always 32 UTF-16 units. Units from index 31 on are dropped, so a 40-unit
    // name keeps its first 31 and a terminating zero.
    for (size_t i = 0; i < 32; ++i)
        r.U16(i < 31 && i < font.FaceName.size() ? font.FaceName[i] : 0);
    return r.Done();
}

// Takes a slot filled by a create record or a stock object such as NULL_PEN, which needs no
// creating.
std::string SelectObject(uint32_t handle) {
    return Record(EMR_SELECTOBJECT).U32(handle).Done();
}

std::string DeleteObject(uint32_t handle) {
    return Record(EMR_DELETEOBJECT).U32(handle).Done();
}

std::string SetBkMode(uint32_t mode) {
    return Record(EMR_SETBKMODE).U32(mode).Done();
}

std::string SetTextAlign(uint32_t align) {
    return Record(EMR_SETTEXTALIGN).U32(align).Done();
}

std::string SetTextColor(TColor color) {
    return Record(EMR_SETTEXTCOLOR).U32(ColorRef(color)).Done();
}

std::string SetBkColor(TColor color) {
    return Record(EMR_SETBKCOLOR).U32(ColorRef(color)).Done();
}

std::string SaveDC() {
    return Record(EMR_SAVEDC).Done();
}

// -1 restores the most recently saved state, so SaveDC and RestoreDC pair up like brackets.
std::string RestoreDC() {
    return Record(EMR_RESTOREDC).I32(-1).Done();
}

// The six floats are the 2 by 2 matrix, then the x and y offsets. Left multiplication applies the
// scale before the transform already in force: with 1/16, coordinate 160 lands where 10 did. It
// lasts until the state is restored.
std::string ScaleWorldTransform(float scale) {
    constexpr uint32_t kLeftMultiply = 2;
    return Record(EMR_MODIFYWORLDTRANSFORM)
        .F32(scale)
        .F32(0)
        .F32(0)
        .F32(scale)
        .F32(0)
        .F32(0)
        .U32(kLeftMultiply)
        .Done();
}

// Can only shrink the current clip; widening it again takes a RestoreDC.
std::string IntersectClipRect(const TRect& clip) {
    return Record(EMR_INTERSECTCLIPRECT).Rect(clip).Done();
}

std::string MoveToEx(int x, int y) {
    return Record(EMR_MOVETOEX).I32(x).I32(y).Done();
}

// Draws from the current position, so a MoveToEx or another LineTo has to come first.
std::string LineTo(int x, int y) {
    return Record(EMR_LINETO).I32(x).I32(y).Done();
}

std::string Rectangle(const TRect& box) {
    return Record(EMR_RECTANGLE).Rect(box).Done();
}

std::string RoundRect(const TRect& box, int cornerWidth, int cornerHeight) {
    return Record(EMR_ROUNDRECT).Rect(box).Size({cornerWidth, cornerHeight}).Done();
}

namespace {
// The bounds (inclusive) and the points of a polygon or polyline record.
std::string PointsRecord(uint32_t type, const std::vector<TPoint>& points) {
    TRect bounds{};
    // Starts from the first point, not from zero, or the box would always reach the origin. Points
    // (5,9) and (2,12) give 2, 9, 5, 12; an empty list leaves all zeros.
    if (!points.empty()) bounds = {points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points)
        bounds = {std::min(bounds.Left, p.X), std::min(bounds.Top, p.Y),
                  std::max(bounds.Right, p.X), std::max(bounds.Bottom, p.Y)};
    Record r(type);
    r.Rect(bounds).U32(static_cast<uint32_t>(points.size()));
    for (const TPoint& p : points)
        r.I32(p.X).I32(p.Y);
    return r.Done();
}
} // namespace

std::string Polygon(const std::vector<TPoint>& points) {
    return PointsRecord(EMR_POLYGON, points);
}

std::string Polyline(const std::vector<TPoint>& points) {
    return PointsRecord(EMR_POLYLINE, points);
}

std::string Ellipse(const TRect& box) {
    return Record(EMR_ELLIPSE).Rect(box).Done();
}

std::string ExtTextOutW(const TRect& bounds, int x, int y, std::u16string_view text,
                        const std::vector<int32_t>& dx) {
    // Fixed part: 8 header, 16 bounds, 12 graphics mode and scales, then
    // the 40 bytes of the text structure; the string follows at 76.
    constexpr uint32_t kStringOffset = 76;
    // Counts UTF-16 units, not characters: a surrogate pair is two units and takes two entries in
    // dx.
    const uint32_t n = static_cast<uint32_t>(text.size());
    // Rounds the string up to four bytes and must agree with the Pad call after the text. Three
    // units take 6 bytes, rounded to 8, so the advances start at 84.
    const uint32_t dxOffset = kStringOffset + ((2 * n + 3) / 4) * 4;
    Record r(EMR_EXTTEXTOUTW);
    r.Rect(bounds);
    r.U32(1);        // GM_COMPATIBLE
    r.F32(0).F32(0); // scales: unused in that mode
    r.I32(x).I32(y);
    r.U32(n).U32(kStringOffset);
    r.U32(0); // no clipping, no opaque box
    r.Rect({0, 0, -1, -1});
    r.U32(dxOffset);
    for (char16_t c : text)
        r.U16(c);
    r.Pad();
    // Writes exactly n advances: missing ones become 0 and surplus ones are ignored.
    for (uint32_t i = 0; i < n; ++i)
        r.I32(i < dx.size() ? dx[i] : 0);
    return r.Done();
}

std::string StretchDIBits(const TRect& dest, const Bitmap& bitmap, uint32_t rop) {
    // The bytes before the bitmap header: 8 of record header, 16 of bounds and 56 of the fields up
    // to the destination size.
    constexpr uint32_t kFixed = 80;
    const std::vector<PaletteEntry>& palette = bitmap.Palette();
    // A 40-byte header plus four bytes per palette entry. With 256 entries that is 1064, so the
    // pixels start at 80 + 1064 = 1144.
    const uint32_t bmiSize = 40 + 4 * static_cast<uint32_t>(palette.size());
    const std::vector<uint8_t>& bits = bitmap.Bits();
    Record r(EMR_STRETCHDIBITS);
    // The bounds include their last pixel, hence the -1; the destination size below is the full
    // width and height.
    r.Rect({dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1});
    r.I32(dest.Left).I32(dest.Top);
    r.I32(0).I32(0).I32(bitmap.Width()).I32(bitmap.Height()); // the whole source
    r.U32(kFixed).U32(bmiSize);
    r.U32(kFixed + bmiSize).U32(static_cast<uint32_t>(bits.size()));
    r.U32(0); // DIB_RGB_COLORS
    r.U32(rop);
    r.I32(dest.Width()).I32(dest.Height());
    // BITMAPINFOHEADER of the bottom-up rows as the bitmap stores them.
    r.U32(40).I32(bitmap.Width()).I32(bitmap.Height());
    r.U16(1).U16(static_cast<uint32_t>(bitmap.BitsPerPixel()));
    // 0 means uncompressed rows, followed by their size in bytes.
    r.U32(0).U32(static_cast<uint32_t>(bits.size()));
    r.I32(0).I32(0);
    // The number of colours tells readers how many entries lie between this header and the pixels,
    // so it must match the loop below.
    r.U32(static_cast<uint32_t>(palette.size())).U32(0);
    for (const PaletteEntry& e : palette)
        r.U8(e.Blue).U8(e.Green).U8(e.Red).U8(0);
    r.Bytes(std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
    return r.Done();
}

} // namespace repex::emf
