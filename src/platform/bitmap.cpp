// Device-independent bitmaps: storage, palettes and conversions between the
// pixel formats. Rows are kept exactly as a BMP file holds them (bottom row
// first, each padded to four bytes), so encoders copy them unchanged.
#include "platform/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace repex {

namespace {

TPixelFormat StoredFormat(TPixelFormat f) {
    switch (f) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
    case TPixelFormat::pf24bit:
    case TPixelFormat::pf32bit:
        return f;
    default:
        // Device-dependent, 15/16-bit and custom formats have no layout of
        // their own here; 24-bit colour holds every pixel they could.
        return TPixelFormat::pf24bit;
    }
}

int BitsOf(TPixelFormat f) {
    switch (f) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf4bit:
        return 4;
    case TPixelFormat::pf8bit:
        return 8;
    case TPixelFormat::pf32bit:
        return 32;
    default:
        return 24;
    }
}

bool Indexed(TPixelFormat f) {
    return BitsOf(f) <= 8;
}

size_t RowBytesFor(int width, int bits) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

PaletteEntry Entry(uint8_t r, uint8_t g, uint8_t b) {
    return PaletteEntry{b, g, r, 0};
}

TColor ColorOf(const PaletteEntry& e) {
    return RGB(e.Red, e.Green, e.Blue);
}

// The 16 colours of the Windows VGA system palette, in its order.
const std::array<PaletteEntry, 16> kVga = {
    Entry(0x00, 0x00, 0x00), Entry(0x80, 0x00, 0x00), Entry(0x00, 0x80, 0x00),
    Entry(0x80, 0x80, 0x00), Entry(0x00, 0x00, 0x80), Entry(0x80, 0x00, 0x80),
    Entry(0x00, 0x80, 0x80), Entry(0xC0, 0xC0, 0xC0), Entry(0x80, 0x80, 0x80),
    Entry(0xFF, 0x00, 0x00), Entry(0x00, 0xFF, 0x00), Entry(0xFF, 0xFF, 0x00),
    Entry(0x00, 0x00, 0xFF), Entry(0xFF, 0x00, 0xFF), Entry(0x00, 0xFF, 0xFF),
    Entry(0xFF, 0xFF, 0xFF),
};

// The 256-colour palette: the 20 static colours of the Windows system
// palette in their usual places (0-9 and 246-255, so black is 0 and white
// 255), the 6x6x6 colour cube without the eight corners the static colours
// already hold (10-217) and 28 evenly spaced greys (218-245). Every entry is
// distinct, so each colour has one index.
std::vector<PaletteEntry> HalftonePalette() {
    std::vector<PaletteEntry> p;
    p.reserve(256);
    const PaletteEntry low[10] = {
        Entry(0x00, 0x00, 0x00), Entry(0x80, 0x00, 0x00), Entry(0x00, 0x80, 0x00),
        Entry(0x80, 0x80, 0x00), Entry(0x00, 0x00, 0x80), Entry(0x80, 0x00, 0x80),
        Entry(0x00, 0x80, 0x80), Entry(0xC0, 0xC0, 0xC0), Entry(0xC0, 0xDC, 0xC0),
        Entry(0xA6, 0xCA, 0xF0),
    };
    const PaletteEntry high[10] = {
        Entry(0xFF, 0xFB, 0xF0), Entry(0xA0, 0xA0, 0xA4), Entry(0x80, 0x80, 0x80),
        Entry(0xFF, 0x00, 0x00), Entry(0x00, 0xFF, 0x00), Entry(0xFF, 0xFF, 0x00),
        Entry(0x00, 0x00, 0xFF), Entry(0xFF, 0x00, 0xFF), Entry(0x00, 0xFF, 0xFF),
        Entry(0xFF, 0xFF, 0xFF),
    };
    p.insert(p.end(), std::begin(low), std::end(low));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                bool corner = (r == 0 || r == 5) && (g == 0 || g == 5) && (b == 0 || b == 5);
                if (!corner) p.push_back(Entry(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
            }
    for (int k = 1; k <= 28; ++k) {
        auto v = uint8_t((k * 255 + 14) / 29);
        p.push_back(Entry(v, v, v));
    }
    p.insert(p.end(), std::begin(high), std::end(high));
    return p;
}

int Distance(const PaletteEntry& e, int r, int g, int b) {
    int dr = e.Red - r, dg = e.Green - g, db = e.Blue - b;
    return dr * dr + dg * dg + db * db;
}

int SearchNearest(const std::vector<PaletteEntry>& palette, TColor c) {
    int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        int d = Distance(palette[i], r, g, b);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    return best;
}

// Pages are drawn with few colours, so converting one to an indexed format
// asks for the same handful of colours again and again: a small per-thread
// cache in front of the linear palette search makes that cheap.
class NearestCache {
public:
    explicit NearestCache(const std::vector<PaletteEntry>& palette = {}) { Reset(palette); }

    // The nearest entry of the palette the cache was made for.
    int Lookup(TColor c) {
        size_t slot = ((c * 0x9E3779B1u) >> 20) & (kSlots - 1);
        if (keys_[slot] != c) {
            keys_[slot] = c;
            values_[slot] = static_cast<uint8_t>(SearchNearest(palette_, c));
        }
        return values_[slot];
    }
    // The same for any palette, starting afresh when it is not the last one.
    int Find(const std::vector<PaletteEntry>& palette, TColor c) {
        if (palette.size() != palette_.size() ||
            std::memcmp(palette.data(), palette_.data(), palette.size() * sizeof(PaletteEntry)))
            Reset(palette);
        return Lookup(c);
    }

private:
    static constexpr size_t kSlots = 4096;
    void Reset(const std::vector<PaletteEntry>& palette) {
        palette_ = palette;
        keys_.fill(0xFFFFFFFFu); // never a resolved colour
    }
    std::vector<PaletteEntry> palette_;
    std::array<TColor, kSlots> keys_{};
    std::array<uint8_t, kSlots> values_{};
};

int CachedNearest(const std::vector<PaletteEntry>& palette, TColor c) {
    if (palette.empty()) return 0;
    if (palette.size() > 256) return SearchNearest(palette, c);
    thread_local NearestCache cache;
    return cache.Find(palette, c);
}

int IndexAt(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void SetIndexAt(uint8_t* row, int x, int bits, int index) {
    switch (bits) {
    case 1: {
        uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = index ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    default:
        row[x] = static_cast<uint8_t>(index);
    }
}

// Stores a run of one colour into a row of 24- or 32-bit pixels (the
// fourth byte 0xFF, as SetPixel writes it).
void StoreDirectRun(TColor c, int first, int count, int bits, uint8_t* to) {
    // The colour resolved once a run, not once a pixel.
    const uint8_t blue = BlueOf(c), green = GreenOf(c), red = RedOf(c);
    const int step = bits / 8;
    to += size_t(first) * step;
    for (int x = 0; x < count; ++x, to += step) {
        to[0] = blue;
        to[1] = green;
        to[2] = red;
        if (step == 4) to[3] = 0xFF;
    }
}

} // namespace

// The nearest entry of one palette for every colour of a conversion: a
// direct-mapped table keyed by the colour (sized to the picture, so a page
// of antialiased text keeps all its tones), and the last colour asked for,
// since a row is mostly runs of one colour. Each colour is searched for
// once, so the indices are those of SearchNearest.
class NearestTable {
public:
    NearestTable(const std::vector<PaletteEntry>& palette, size_t pixels) : palette_(palette) {
        while (shift_ > 16 && (size_t(1) << (32 - shift_)) < pixels)
            --shift_;
        keys_.assign(size_t(1) << (32 - shift_), kNoColour);
        values_.assign(keys_.size(), 0);
    }

    uint8_t Lookup(TColor c) {
        size_t slot = (c * 0x9E3779B1u) >> shift_;
        if (keys_[slot] != c) {
            keys_[slot] = c;
            values_[slot] = static_cast<uint8_t>(SearchNearest(palette_, c));
        }
        return values_[slot];
    }

    // Stores the nearest index of a run of one colour into a row of
    // `bits`-bit indices.
    void IndexRun(TColor c, int first, int count, int bits, uint8_t* to) {
        if (c != last_) {
            last_ = c;
            index_ = Lookup(c);
        }
        if (bits == 8) {
            std::memset(to + first, index_, size_t(count));
            return;
        }
        for (int x = first; x < first + count; ++x)
            SetIndexAt(to, x, bits, index_);
    }

private:
    static constexpr TColor kNoColour = 0xFFFFFFFFu; // never a resolved colour
    const std::vector<PaletteEntry>& palette_;
    int shift_ = 24; // 256 slots at least, 65536 at most
    std::vector<TColor> keys_;
    std::vector<uint8_t> values_;
    TColor last_ = kNoColour;
    uint8_t index_ = 0;
};

Bitmap::Bitmap(int width, int height, TPixelFormat format) : format_(StoredFormat(format)) {
    palette_ = DefaultPalette(format_);
    SetSize(width, height);
}

int Bitmap::BitsPerPixel() const {
    return BitsOf(format_);
}

int Bitmap::RowBytes() const {
    return static_cast<int>(RowBytesFor(width_, BitsOf(format_)));
}

uint8_t* Bitmap::ScanLine(int y) {
    if (y < 0 || y >= height_) throw std::out_of_range("Bitmap::ScanLine: row out of range");
    return bits_.data() + static_cast<size_t>(height_ - 1 - y) * RowBytes();
}

const uint8_t* Bitmap::ScanLine(int y) const {
    return const_cast<Bitmap*>(this)->ScanLine(y);
}

std::vector<PaletteEntry> Bitmap::DefaultPalette(TPixelFormat format) {
    switch (StoredFormat(format)) {
    case TPixelFormat::pf1bit:
        return {Entry(0, 0, 0), Entry(0xFF, 0xFF, 0xFF)};
    case TPixelFormat::pf4bit:
        return {kVga.begin(), kVga.end()};
    case TPixelFormat::pf8bit:
        return HalftonePalette();
    default:
        return {};
    }
}

void Bitmap::SetPalette(std::vector<PaletteEntry> palette) {
    // A palette means nothing to a direct-colour bitmap, as with the
    // platform's bitmaps; an indexed one keeps as many entries as its
    // indices can reach.
    if (!Indexed(format_)) return;
    size_t limit = size_t(1) << BitsOf(format_);
    if (palette.size() > limit) palette.resize(limit);
    palette_ = std::move(palette);
}

int Bitmap::NearestIndex(TColor c) const {
    return CachedNearest(palette_, ResolveColor(c));
}

TColor Bitmap::Pixel(int x, int y) const {
    if (x < 0 || x >= width_) throw std::out_of_range("Bitmap::Pixel: column out of range");
    const uint8_t* row = ScanLine(y);
    int bits = BitsOf(format_);
    if (bits <= 8) {
        int index = IndexAt(row, x, bits);
        return index < int(palette_.size()) ? ColorOf(palette_[index]) : clBlack;
    }
    const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    return RGB(p[2], p[1], p[0]);
}

void Bitmap::SetPixel(int x, int y, TColor c) {
    if (x < 0 || x >= width_) throw std::out_of_range("Bitmap::SetPixel: column out of range");
    uint8_t* row = ScanLine(y);
    int bits = BitsOf(format_);
    c = ResolveColor(c);
    if (bits <= 8) {
        SetIndexAt(row, x, bits, CachedNearest(palette_, c));
        return;
    }
    uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    p[0] = BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = RedOf(c);
    // The fourth byte of a 32-bit pixel is unused; it is kept at 0xFF so
    // readers that take it for alpha still see an opaque picture.
    if (bits == 32) p[3] = 0xFF;
}

void Bitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_ && !bits_.empty()) return;
    int bits = BitsOf(format_);
    size_t rowBytes = RowBytesFor(width, bits);
    if (height > 0 && rowBytes > std::numeric_limits<size_t>::max() / 2 / size_t(height))
        throw std::length_error("Bitmap::SetSize: bitmap too large");

    Bitmap fresh;
    fresh.format_ = format_;
    fresh.palette_ = palette_;
    fresh.width_ = width;
    fresh.height_ = height;
    if (Indexed(format_)) {
        // White, or the entry nearest to it in this palette, fills the rows.
        int white = CachedNearest(palette_, clWhite);
        uint8_t fill = static_cast<uint8_t>(bits == 1   ? (white ? 0xFF : 0x00)
                                            : bits == 4 ? (white << 4) | white
                                                        : white);
        fresh.bits_.assign(rowBytes * height, fill);
    } else {
        fresh.bits_.assign(rowBytes * height, 0xFF);
    }

    int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
    size_t keepBytes = (static_cast<size_t>(keepWidth) * bits) / 8;
    for (int y = 0; keepWidth > 0 && y < keepHeight; ++y) {
        const uint8_t* from = ScanLine(y);
        uint8_t* to = fresh.ScanLine(y);
        std::memcpy(to, from, keepBytes);
        // A trailing partial byte of packed pixels goes pixel by pixel.
        for (int x = int(keepBytes * 8 / bits); x < keepWidth; ++x)
            SetIndexAt(to, x, bits, IndexAt(from, x, bits));
    }
    *this = std::move(fresh);
}

void Bitmap::Reset(int width, int height, TPixelFormat format, std::vector<PaletteEntry> palette) {
    format_ = StoredFormat(format);
    palette_ = palette.empty() ? DefaultPalette(format_) : std::move(palette);
    if (!Indexed(format_)) palette_.clear();
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int bits = BitsOf(format_);
    const size_t rowBytes = RowBytesFor(width, bits);
    if (height > 0 && rowBytes > std::numeric_limits<size_t>::max() / 2 / size_t(height))
        throw std::length_error("Bitmap::Reset: bitmap too large");
    width_ = width;
    height_ = height;
    // The fill SetSize gives new rows: white, or its nearest palette entry.
    uint8_t fill = 0xFF;
    if (Indexed(format_)) {
        const int white = CachedNearest(palette_, clWhite);
        fill = static_cast<uint8_t>(bits == 1   ? (white ? 0xFF : 0x00)
                                    : bits == 4 ? (white << 4) | white
                                                : white);
    }
    bits_.assign(rowBytes * size_t(height), fill); // keeps the storage it has
}

void Bitmap::SetPixelFormat(TPixelFormat format) {
    format = StoredFormat(format);
    if (format == format_) return;
    Convert(format, DefaultPalette(format), /*mayKeepIndices=*/true);
}

void Bitmap::SetPixelFormat(TPixelFormat format, std::vector<PaletteEntry> palette) {
    format = StoredFormat(format);
    if (!Indexed(format))
        throw std::invalid_argument("Bitmap::SetPixelFormat: not an indexed format");
    if (palette.empty() || palette.size() > (size_t(1) << BitsOf(format)))
        throw std::invalid_argument("Bitmap::SetPixelFormat: palette does not fit the format");
    Convert(format, std::move(palette), /*mayKeepIndices=*/false);
}

void Bitmap::Convert(TPixelFormat format, std::vector<PaletteEntry> palette, bool mayKeepIndices) {
    Bitmap converted;
    converted.format_ = format;
    converted.palette_ = std::move(palette);
    int fromBits = BitsOf(format_), toBits = BitsOf(format);
    // Going up between indexed formats, the old palette fits the new one and
    // the indices stay as they are.
    bool keepIndices = mayKeepIndices && Indexed(format_) && Indexed(format) && toBits > fromBits;
    if (keepIndices) converted.palette_ = palette_;
    converted.SetSize(width_, height_);
    if (keepIndices) {
        for (int y = 0; y < height_; ++y) {
            const uint8_t* from = ScanLine(y);
            uint8_t* to = converted.ScanLine(y);
            for (int x = 0; x < width_; ++x)
                SetIndexAt(to, x, toBits, IndexAt(from, x, fromBits));
        }
        *this = std::move(converted);
        return;
    }
    RowStore(converted).Store(*this, 0);
    *this = std::move(converted);
}

RowStore::RowStore(Bitmap& target) : target_(target) {
    if (Indexed(target.PixelFormat()))
        nearest_ = std::make_unique<NearestTable>(target.Palette(),
                                                  size_t(target.Width()) * size_t(target.Height()));
}

RowStore::~RowStore() = default;

// Run by run: each run of one colour stored in the target's format; for an
// indexed one through the nearest-entry table, which searches the palette
// once per colour.
void RowStore::Store(const Bitmap& rows, int top) {
    if (rows.Width() != target_.Width())
        throw std::invalid_argument("RowStore::Store: rows of another width");
    const int toBits = target_.BitsPerPixel();
    for (int y = 0; y < rows.Height(); ++y) {
        uint8_t* to = target_.ScanLine(top + y);
        rows.ForEachRun(y, [&](TColor c, int first, int count) {
            if (nearest_)
                nearest_->IndexRun(c, first, count, toBits, to);
            else
                StoreDirectRun(c, first, count, toBits, to);
        });
    }
}

void Bitmap::RowColours(int y, TColor* out) const {
    const uint8_t* row = ScanLine(y);
    const int bits = BitsOf(format_);
    if (bits == 32) {
        // Blue, green, red, unused: the colour's bytes the other way round.
        for (int x = 0; x < width_; ++x, row += 4) {
            uint32_t v;
            std::memcpy(&v, row, 4);
            out[x] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        }
        return;
    }
    if (bits == 24) {
        for (int x = 0; x < width_; ++x, row += 3)
            out[x] = RGB(row[2], row[1], row[0]);
        return;
    }
    // Indices past the palette read as black, as Pixel does.
    std::array<TColor, 256> table;
    table.fill(clBlack);
    for (size_t i = 0; i < palette_.size() && i < table.size(); ++i)
        table[i] = ColorOf(palette_[i]);
    if (bits == 8) {
        for (int x = 0; x < width_; ++x)
            out[x] = table[row[x]];
        return;
    }
    for (int x = 0; x < width_; ++x)
        out[x] = table[size_t(IndexAt(row, x, bits))];
}

} // namespace repex
