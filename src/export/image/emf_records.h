// Encoders of the enhanced-metafile records the page pictures use. Each
// returns one complete record (type, size, fields, padded to four bytes),
// little-endian, with coordinates in the metafile's logical units (pixels of
// the page picture).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"

namespace repex::emf {

enum RecordType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_LINETO = 54,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
};

// Stock objects are selected by their index with the top bit set.
enum StockObject : uint32_t {
    WHITE_BRUSH = 0x80000000,
    NULL_BRUSH = 0x80000005,
    BLACK_PEN = 0x80000007,
    NULL_PEN = 0x80000008,
    SYSTEM_FONT = 0x8000000D,
};

enum : uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : uint32_t { PS_SOLID = 0, PS_NULL = 5 };
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCAND = 0x008800C6,
    SRCPAINT = 0x00EE0086,
    SRCINVERT = 0x00660046
};

struct HeaderInfo {
    TRect Bounds;         // inclusive, logical units
    TRect Frame;          // inclusive, hundredths of a millimetre
    uint32_t Bytes = 0;   // size of the whole metafile
    uint32_t Records = 0; // number of records, header and end included
    uint16_t Handles = 1; // object table size, slot 0 included
    TSize DevicePixels;   // the reference device
    TSize DeviceMillimetres;
    TSize DeviceMicrometres;
};

struct LogFont {
    int32_t Height = 0;     // negative: em height in logical units
    int32_t Escapement = 0; // tenths of a degree, anticlockwise (also the orientation)
    int32_t Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 1;
    std::u16string FaceName; // at most 31 units are kept
};

std::string Header(const HeaderInfo& info);
std::string Eof();
std::string CreatePen(uint32_t handle, uint32_t style, int width, TColor color);
std::string CreateBrushIndirect(uint32_t handle, uint32_t style, TColor color, uint32_t hatch);
std::string ExtCreateFontIndirectW(uint32_t handle, const LogFont& font);
std::string SelectObject(uint32_t handle);
std::string DeleteObject(uint32_t handle);
std::string SetBkMode(uint32_t mode);
std::string SetTextAlign(uint32_t align);
std::string SetTextColor(TColor color);
std::string SetBkColor(TColor color);
std::string SaveDC();
// Back to the state of the last SaveDC.
std::string RestoreDC();
std::string IntersectClipRect(const TRect& clip);
// Multiplies the world transform by a scale (MWT_LEFTMULTIPLY): drawing in
// finer units than the picture's pixels, for what must not snap to them.
std::string ScaleWorldTransform(float scale);
std::string MoveToEx(int x, int y);
std::string LineTo(int x, int y);
std::string Rectangle(const TRect& box);
std::string RoundRect(const TRect& box, int cornerWidth, int cornerHeight);
std::string Ellipse(const TRect& box);
// A filled and outlined polygon, or lines through the points.
std::string Polygon(const std::vector<TPoint>& points);
std::string Polyline(const std::vector<TPoint>& points);
// Text at its reference point (top-left with the default alignment), with
// the advance of every UTF-16 unit in dx.
std::string ExtTextOutW(const TRect& bounds, int x, int y, std::u16string_view text,
                        const std::vector<int32_t>& dx);
// The whole bitmap (its rows and palette as stored) stretched into dest.
std::string StretchDIBits(const TRect& dest, const Bitmap& bitmap, uint32_t rop);

} // namespace repex::emf
