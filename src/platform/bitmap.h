// A device-independent bitmap with the pixel formats the writers choose
// between (1, 4, 8, 24 and 32 bits per pixel), a palette for the indexed
// formats, and rows stored bottom-up in BGR order, padded to four bytes:
// the layout BMP files and the TIFF encoder take as it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/color.h"

namespace repex {

enum class TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

struct PaletteEntry {
    uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const PaletteEntry&) const = default;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // The stored format: pfDevice, pf15bit, pf16bit and pfCustom are kept
    // as pf24bit.
    TPixelFormat PixelFormat() const { return format_; }
    int BitsPerPixel() const;

    // Resizes; existing pixels within the new size are kept, new ones white.
    void SetSize(int width, int height);
    // Makes this a white picture of the size and format, on `palette` (an
    // indexed format's default palette when empty), in the storage it has
    // when that is large enough: a writer painting page after page keeps
    // one bitmap instead of asking the system for fresh memory every page.
    void Reset(int width, int height, TPixelFormat format, std::vector<PaletteEntry> palette = {});
    // Converts the pixels to another format. Going down to an indexed format
    // maps each colour to the nearest palette entry of the format's default
    // palette (black/white; the 16 VGA colours; the 256-colour halftone).
    void SetPixelFormat(TPixelFormat format);
    // The same onto a palette of the caller's (at most as many entries as
    // the indexed format holds): each pixel becomes its nearest entry.
    void SetPixelFormat(TPixelFormat format, std::vector<PaletteEntry> palette);

    // Palette of the indexed formats (2, 16 or 256 entries); empty otherwise.
    const std::vector<PaletteEntry>& Palette() const { return palette_; }
    void SetPalette(std::vector<PaletteEntry> palette);
    // pf1bit: black, white. pf4bit: the 16 VGA colours in Windows' order.
    // pf8bit: the 20 static system colours (black at 0, white at 255), the
    // 6x6x6 colour cube and greys, all 256 distinct. Empty for the others.
    static std::vector<PaletteEntry> DefaultPalette(TPixelFormat format);

    // Bytes per stored row, a multiple of four.
    int RowBytes() const;
    // Row y counted from the top of the picture (stored bottom-up).
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    // All rows, bottom row first.
    const std::vector<uint8_t>& Bits() const { return bits_; }

    TColor Pixel(int x, int y) const;
    // The colours of row y (counted from the top) into out[0 .. Width()),
    // as Pixel gives them.
    void RowColours(int y, TColor* out) const;
    // Calls run(colour, first, count) for each run of one colour in row y,
    // left to right, colours as Pixel gives them: the quick way to read a
    // whole picture, which is mostly runs (paper, fills, rules).
    template <class Run> void ForEachRun(int y, Run&& run) const;
    void SetPixel(int x, int y, TColor c); // indexed formats: nearest entry

    // Index of the palette entry nearest to a colour.
    int NearestIndex(TColor c) const;

    bool operator==(const Bitmap&) const = default;

private:
    void Convert(TPixelFormat format, std::vector<PaletteEntry> palette, bool mayKeepIndices);

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = TPixelFormat::pf24bit;
    std::vector<PaletteEntry> palette_;
    std::vector<uint8_t> bits_;
};

class NearestTable;

// Stores rows of colour into a bitmap of any format as SetPixelFormat would
// convert them (indexed formats take each colour's nearest palette entry,
// searched once a colour), so a page painted a strip of rows at a time ends
// up as if painted whole and converted.
class RowStore {
public:
    // The target's format and palette stay as they are while rows are stored.
    explicit RowStore(Bitmap& target);
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Every row of `rows` (as wide as the target), as target rows from `top`.
    void Store(const Bitmap& rows, int top);

private:
    Bitmap& target_;
    std::unique_ptr<NearestTable> nearest_;
};

template <class Run> void Bitmap::ForEachRun(int y, Run&& run) const {
    const uint8_t* row = ScanLine(y);
    const int bits = BitsPerPixel();
    auto runs = [&](auto key, auto colour) {
        int first = 0;
        while (first < width_) {
            const auto k = key(first);
            int end = first + 1;
            while (end < width_ && key(end) == k)
                ++end;
            run(colour(k, first), first, end - first);
            first = end;
        }
    };
    if (bits == 32) {
        // Blue, green, red and a byte that is no part of the colour.
        runs(
            [row](int x) {
                uint32_t v;
                std::memcpy(&v, row + 4 * size_t(x), 4);
                return v & 0xFFFFFFu;
            },
            [](uint32_t v, int) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); });
    } else if (bits == 24) {
        runs(
            [row](int x) {
                const uint8_t* p = row + 3 * size_t(x);
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            },
            [](uint32_t v, int) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); });
    } else {
        runs([this, y](int x) { return Pixel(x, y); }, [](TColor c, int) { return c; });
    }
}

} // namespace repex
