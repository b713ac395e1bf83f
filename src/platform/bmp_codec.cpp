// Windows bitmap files: written with a BITMAPINFOHEADER in any of the pixel
// formats, read in the forms other programs write (core and info headers up
// to version 5, 1 to 32 bits per pixel, bottom-up and top-down rows,
// uncompressed, bit fields and run-length encoded).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_limits.h"

namespace repex {

namespace {

// Values of the header's compression field. The two run-length codes go to ReadRle and the others
// to the raw-row readers; the last one differs from kBiBitfields in that an alpha mask follows the
// three colour masks whatever the header size.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// One colour channel described by a bit mask, scaled to eight bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        // A zero mask must leave here, since the search below would never meet a set bit.
        if (!m) return;
        while (!((m >> shift) & 1))
            ++shift;
        // The test against 32 comes first because shifting a 32-bit value by 32 is undefined;
        // 0xFF000000 reaches it with shift 24, bits 8.
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    uint8_t Of(uint32_t pixel) const {
        // An absent channel reads as 0; without this return, bits would be 0 and the division
        // below would be by zero.
        if (!mask) return 0;
        uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top eight bits: in a 10-bit one, 1023 >> 2 is 255.
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        uint32_t max = (uint32_t(1) << bits) - 1;
        // Scales to the full 0..255 range, rounding to nearest. With five bits max is 31, so 31
        // gives 255 and 16 gives (4080 + 15) / 31 = 132.
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// The header fields after ReadHeader has checked them. paletteAt and pixelsAt count from the start
// of the file, and the sizes are 64-bit so that the absolute value of the lowest 32-bit height
// still fits.
struct BmpHeader {
    int64_t width = 0, height = 0; // height negative: rows stored top-down
    int bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    size_t paletteAt = 0;
    int paletteEntryBytes = 4;
    size_t pixelsAt = 0;
};

// Decodes one file held in memory. ReadHeader fills h_ and the other methods depend on it, so it
// has to run first. Bytes and name are only referred to, not copied, and must outlive the reader.
class BmpReader {
public:
    BmpReader(std::string_view bytes, const std::string& what) : b_(bytes), what_(what) {}

    Bitmap Read() {
        ReadHeader();
        // Run-length data goes first because it also has 4 or 8 bits per pixel and would otherwise
        // be taken for plain indexed rows.
        if (h_.compression == kBiRle8 || h_.compression == kBiRle4) return ReadRle();
        if (h_.bits <= 8) return ReadIndexed();
        return ReadDirect();
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const { ThrowPictureError(what_, reason); }
    // `end` is the offset just past the last byte wanted, so a value equal to the size passes. The
    // little-endian readers check nothing themselves, so a call to this has to come before them.
    void Need(size_t end) const {
        if (end > b_.size()) Fail("truncated data");
    }

    void ReadHeader() {
        Need(18);
        if (b_[0] != 'B' || b_[1] != 'M') Fail("not a BMP file");
        uint32_t offBits = ReadLE32(b_, 10);
        uint32_t headerSize = ReadLE32(b_, 14);
        size_t afterHeader = 14 + size_t(headerSize);
        // The 12-byte core header has 16-bit unsigned sizes, so its rows are always bottom-up. It
        // has no compression or colour count; those keep their defaults, uncompressed and a full
        // palette, whose entries take three bytes.
        if (headerSize == 12) {
            Need(26);
            h_.width = ReadLE16(b_, 18);
            h_.height = ReadLE16(b_, 20);
            h_.bits = int(ReadLE16(b_, 24));
            h_.paletteEntryBytes = 3;
        } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
                   headerSize == 108 || headerSize == 124) {
            Need(afterHeader);
            h_.width = static_cast<int32_t>(ReadLE32(b_, 18));
            // The cast to a signed type keeps the minus sign that marks top-down rows.
            h_.height = static_cast<int32_t>(ReadLE32(b_, 22));
            h_.bits = int(ReadLE16(b_, 28));
            h_.compression = ReadLE32(b_, 30);
            h_.colorsUsed = ReadLE32(b_, 46);
        } else {
            Fail("unsupported BMP header");
        }
        if (h_.compression == kBiBitfields || h_.compression == kBiAlphaBitfields) {
            // The masks start right after the info header's 40 bytes: inside
            // a version 2 or later header, else following it. A header too
            // short for all of them (a 52-byte one naming an alpha mask) is
            // followed by the rest, so each mask is read only where the
            // header or the bytes after it hold it.
            constexpr size_t kMasksAt = 54;
            bool withAlpha = h_.compression == kBiAlphaBitfields || headerSize >= 56;
            size_t masksEnd = kMasksAt + (withAlpha ? 16 : 12);
            // Moves the palette start past masks that follow the header: a 40-byte header with
            // three masks ends at 54 but its palette starts at 66. A 124-byte header already
            // reaches 138 and stays there.
            afterHeader = std::max(afterHeader, masksEnd);
            Need(afterHeader);
            h_.red = ReadLE32(b_, kMasksAt);
            h_.green = ReadLE32(b_, kMasksAt + 4);
            h_.blue = ReadLE32(b_, kMasksAt + 8);
            if (withAlpha) h_.alpha = ReadLE32(b_, kMasksAt + 12);
        } else if (h_.compression == kBiRgb && headerSize >= 56 && h_.bits == 32) {
            h_.alpha = ReadLE32(b_, 66); // inside the header, which Need(afterHeader) holds
        }

        bool valid =
            (h_.compression == kBiRgb && (h_.bits == 1 || h_.bits == 4 || h_.bits == 8 ||
                                          h_.bits == 16 || h_.bits == 24 || h_.bits == 32)) ||
            (h_.compression == kBiRle8 && h_.bits == 8) ||
            (h_.compression == kBiRle4 && h_.bits == 4) ||
            ((h_.compression == kBiBitfields || h_.compression == kBiAlphaBitfields) &&
             (h_.bits == 16 || h_.bits == 32));
        if (!valid)
            Fail("unsupported BMP format (" + std::to_string(h_.bits) + " bits, compression " +
                 std::to_string(h_.compression) + ")");
        // After the check above, only the two run-length codes are left to fail this test; ReadRle
        // counts its rows from the bottom and has no top-down form.
        if (h_.compression != kBiRgb && h_.compression != kBiBitfields &&
            h_.compression != kBiAlphaBitfields && h_.height < 0)
            Fail("top-down run-length encoded bitmap");
        if (h_.width <= 0 || h_.height == 0)
            Fail("invalid picture size " + std::to_string(h_.width) + " x " +
                 std::to_string(h_.height));
        // 16-bit pixels count as 24 because ReadDirect unpacks them into a pf24bit bitmap.
        CheckPictureSize(h_.width, std::abs(h_.height), h_.bits == 16 ? 24 : h_.bits, what_);

        h_.paletteAt = afterHeader;
        h_.pixelsAt = offBits;
        if (h_.pixelsAt < 14 + size_t(headerSize)) Fail("invalid pixel data offset");
        if (h_.pixelsAt > b_.size()) Fail("truncated data");
    }

    std::vector<PaletteEntry> ReadPalette() {
        size_t limit = size_t(1) << h_.bits;
        // A count of 0 stands for the full palette, 16 entries at 4 bits; a larger count than the
        // format can index is cut to that limit.
        size_t count = h_.colorsUsed ? std::min<size_t>(h_.colorsUsed, limit) : limit;
        Need(h_.paletteAt + count * h_.paletteEntryBytes);
        std::vector<PaletteEntry> palette(count);
        for (size_t i = 0; i < count; ++i) {
            size_t at = h_.paletteAt + i * h_.paletteEntryBytes;
            // The fourth byte is dropped and stored as 0, so it can't make two otherwise equal
            // palettes compare as different.
            palette[i] = PaletteEntry{uint8_t(b_[at]), uint8_t(b_[at + 1]), uint8_t(b_[at + 2]), 0};
        }
        return palette;
    }

    int Width() const { return int(h_.width); }
    int Height() const { return int(std::abs(h_.height)); }
    bool TopDown() const { return h_.height < 0; }
    // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, 16 bytes.
    size_t SourceRowBytes() const { return ((size_t(Width()) * h_.bits + 31) / 32) * 4; }
    // The stored row that holds picture row y (counted from the top).
    const uint8_t* SourceRow(int y) const {
        int stored = TopDown() ? y : Height() - 1 - y;
        return reinterpret_cast<const uint8_t*>(b_.data()) + h_.pixelsAt +
               size_t(stored) * SourceRowBytes();
    }

    Bitmap ReadIndexed() {
        auto format = h_.bits == 1   ? TPixelFormat::pf1bit
                      : h_.bits == 4 ? TPixelFormat::pf4bit
                                     : TPixelFormat::pf8bit;
        Bitmap bitmap(Width(), Height(), format);
        bitmap.SetPalette(ReadPalette());
        // Covers all the rows at once, as SourceRow computes addresses without checking them.
        Need(h_.pixelsAt + SourceRowBytes() * Height());
        for (int y = 0; y < Height(); ++y)
            std::memcpy(bitmap.ScanLine(y), SourceRow(y), bitmap.RowBytes());
        return bitmap;
    }

    Bitmap ReadDirect() {
        Need(h_.pixelsAt + SourceRowBytes() * Height());
        if (h_.bits == 24) {
            Bitmap bitmap(Width(), Height(), TPixelFormat::pf24bit);
            for (int y = 0; y < Height(); ++y)
                std::memcpy(bitmap.ScanLine(y), SourceRow(y), bitmap.RowBytes());
            return bitmap;
        }
        Channel red, green, blue, alpha;
        if (h_.compression == kBiRgb) {
            // Uncompressed pixels have fixed masks: five bits a channel in 16-bit pixels, with the
            // top bit ignored, and one byte a channel in 32-bit ones.
            red = Channel(h_.bits == 16 ? 0x7C00 : 0xFF0000);
            green = Channel(h_.bits == 16 ? 0x03E0 : 0x00FF00);
            blue = Channel(h_.bits == 16 ? 0x001F : 0x0000FF);
        } else {
            red = Channel(h_.red);
            green = Channel(h_.green);
            blue = Channel(h_.blue);
        }
        // An alpha mask is used with 32-bit pixels only; AnyAlpha reads four bytes a pixel and
        // would run past 16-bit rows.
        if (h_.bits == 32) alpha = Channel(h_.alpha);
        // Many writers leave the alpha bytes zero though they name a mask;
        // such a picture is opaque, not invisible.
        bool useAlpha = alpha.mask && AnyAlpha(alpha);

        Bitmap bitmap(Width(), Height(),
                      h_.bits == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
        int outBytes = h_.bits == 32 ? 4 : 3;
        for (int y = 0; y < Height(); ++y) {
            const uint8_t* in = SourceRow(y);
            uint8_t* out = bitmap.ScanLine(y);
            for (int x = 0; x < Width(); ++x, out += outBytes) {
                // Built byte by byte, so the masks fit on a host of any byte order: bytes 00 7C
                // give 0x7C00, full red.
                uint32_t px = h_.bits == 16 ? uint32_t(in[2 * x]) | uint32_t(in[2 * x + 1]) << 8
                                            : uint32_t(in[4 * x]) | uint32_t(in[4 * x + 1]) << 8 |
                                                  uint32_t(in[4 * x + 2]) << 16 |
                                                  uint32_t(in[4 * x + 3]) << 24;
                uint8_t r = red.Of(px), g = green.Of(px), b = blue.Of(px);
                if (useAlpha) {
                    // Transparent parts show the white paper behind them.
                    int a = alpha.Of(px);
                    // Blends with white, 127 rounding to nearest: black at alpha 128 gives (0 +
                    // 32385 + 127) / 255 = 127.
                    r = uint8_t((r * a + 255 * (255 - a) + 127) / 255);
                    g = uint8_t((g * a + 255 * (255 - a) + 127) / 255);
                    b = uint8_t((b * a + 255 * (255 - a) + 127) / 255);
                }
                out[0] = b;
                out[1] = g;
                out[2] = r;
                // The alpha is already blended in, so the stored pixel is opaque.
                if (outBytes == 4) out[3] = 0xFF;
            }
        }
        return bitmap;
    }

    // Stops at the first pixel whose scaled alpha isn't zero, so only a picture with no alpha at
    // all is read to the end.
    bool AnyAlpha(const Channel& alpha) const {
        for (int y = 0; y < Height(); ++y) {
            const uint8_t* in = SourceRow(y);
            for (int x = 0; x < Width(); ++x) {
                uint32_t px = uint32_t(in[4 * x]) | uint32_t(in[4 * x + 1]) << 8 |
                              uint32_t(in[4 * x + 2]) << 16 | uint32_t(in[4 * x + 3]) << 24;
                if (alpha.Of(px)) return true;
            }
        }
        return false;
    }

    // Run-length encoded rows, bottom-up. Pixels the runs skip keep index 0,
    // as the system decoder leaves them.
    Bitmap ReadRle() {
        bool four = h_.compression == kBiRle4;
        Bitmap bitmap(Width(), Height(), four ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
        bitmap.SetPalette(ReadPalette());
        for (int y = 0; y < Height(); ++y)
            std::memset(bitmap.ScanLine(y), 0, bitmap.RowBytes());
        auto put = [&](int x, int row, int index) {
            // Pixels outside the picture are dropped while the caller's x keeps counting, so an
            // overlong run is cut at the right edge and doesn't wrap to the next row.
            if (x < 0 || x >= Width() || row < 0 || row >= Height()) return;
            uint8_t* line = bitmap.ScanLine(Height() - 1 - row);
            if (!four)
                line[x] = uint8_t(index);
            else if (x & 1)
                line[x >> 1] = uint8_t((line[x >> 1] & 0xF0) | (index & 0x0F));
            else
                line[x >> 1] = uint8_t((line[x >> 1] & 0x0F) | (index << 4));
        };
        size_t at = h_.pixelsAt;
        int x = 0, row = 0; // row counted from the bottom
        while (true) {
            // Each round consumes at least two bytes, so data without an end mark can't loop
            // forever: it runs into this check or past the top row.
            Need(at + 2);
            int count = uint8_t(b_[at]), value = uint8_t(b_[at + 1]);
            at += 2;
            if (count > 0) {
                for (int i = 0; i < count; ++i, ++x)
                    put(x, row, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++row;
            } else if (value == 1) { // end of bitmap
                break;
            } else if (value == 2) { // delta
                Need(at + 2);
                // The move is relative, right and up only, and the skipped pixels keep index 0.
                x += uint8_t(b_[at]);
                row += uint8_t(b_[at + 1]);
                at += 2;
            } else { // absolute run of `value` pixels, padded to a 16-bit boundary
                // Here value is 3 to 255. Five 4-bit pixels take 3 bytes, and the step below moves
                // on by 4; the pad byte is covered by the next round's check.
                size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
                Need(at + bytes);
                for (int i = 0; i < value; ++i, ++x) {
                    int byte = uint8_t(b_[at + (four ? i / 2 : i)]);
                    put(x, row, four ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte);
                }
                at += (bytes + 1) & ~size_t(1);
            }
            // Accepts a file that ends its last row but leaves out the end-of-bitmap code.
            if (row >= Height()) break;
        }
        return bitmap;
    }

    std::string_view b_;
    const std::string& what_;
    BmpHeader h_;
};

} // namespace

std::string EncodeBmp(const Bitmap& bitmap, int pixelsPerInch) {
    std::string out;
    EncodeBmp(bitmap, pixelsPerInch, out);
    return out;
}

// Replaces what `out` held; a caller encoding many pictures can pass the same string again to
// reuse its storage.
void EncodeBmp(const Bitmap& bitmap, int pixelsPerInch, std::string& out) {
    const auto& palette = bitmap.Palette();
    uint32_t paletteBytes = uint32_t(palette.size()) * 4;
    // The pixels follow both headers and the palette: 54 for a direct format, 54 + 1024 = 1078
    // with 256 entries.
    uint32_t offBits = 14 + 40 + paletteBytes;
    uint32_t imageBytes = uint32_t(bitmap.Bits().size());
    // Dots per inch to dots per metre, 0.0254 m to the inch: 96 gives 3779.5, stored as 3780. Zero
    // or less is stored as 0.
    uint32_t pelsPerMeter =
        pixelsPerInch > 0 ? uint32_t(std::nearbyint(pixelsPerInch / 0.0254)) : 0;

    out.clear();
    out.reserve(offBits + imageBytes);
    // BITMAPFILEHEADER
    out += "BM";
    AppendLE32(out, offBits + imageBytes);
    AppendLE32(out, 0);
    AppendLE32(out, offBits);
    // BITMAPINFOHEADER
    AppendLE32(out, 40);
    AppendLE32(out, uint32_t(bitmap.Width()));
    AppendLE32(out, uint32_t(bitmap.Height())); // positive: rows bottom-up
    AppendLE16(out, 1);
    AppendLE16(out, uint32_t(bitmap.BitsPerPixel()));
    AppendLE32(out, kBiRgb);
    AppendLE32(out, imageBytes);
    AppendLE32(out, pelsPerMeter);
    AppendLE32(out, pelsPerMeter);
    AppendLE32(out, uint32_t(palette.size()));
    AppendLE32(out, 0);
    for (const auto& e : palette) {
        out += char(e.Blue);
        out += char(e.Green);
        out += char(e.Red);
        out += char(0);
    }
    // The bitmap's rows are already bottom-up, BGR and padded to four bytes, so they go out
    // unchanged.
    out.append(reinterpret_cast<const char*>(bitmap.Bits().data()), bitmap.Bits().size());
}

std::string EncodeBmp(const Bitmap& bitmap) {
    return EncodeBmp(bitmap, 0);
}

// The reader lives only for this call, so its references to the arguments hold throughout.
Bitmap DecodeBmp(std::string_view bytes, const std::string& what) {
    return BmpReader(bytes, what).Read();
}

} // namespace repex
