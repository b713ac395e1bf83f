#include "export/image/tiff_encoder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/byte_order.h"
#include "platform/errors.h"

namespace repex {

namespace {

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;

enum : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kResolutionUnit = 296,
    kColorMap = 320,
};

constexpr uint32_t kPackBits = 32773;

// The colour map of a palette page: red values, then green, then blue, 16
// bits each; colours the table lacks are black.
std::string ColorMapOf(const std::vector<PaletteEntry>& palette, int n) {
    std::string map;
    map.reserve(6 * size_t(n));
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < n; ++i) {
            PaletteEntry e = i < int(palette.size()) ? palette[size_t(i)] : PaletteEntry{};
            uint8_t v = channel == 0 ? e.Red : channel == 1 ? e.Green : e.Blue;
            // 16-bit colour values: 255 becomes 65535, so white reads back
            // as white.
            AppendLE16(map, uint32_t(v) * 257);
        }
    return map;
}

// The rows of a page as the strip holds them: `bytes` of each row, one
// after the other.
std::string RowsOf(const Bitmap& bitmap, size_t bytes) {
    std::string strip;
    strip.reserve(bytes * size_t(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y)
        strip.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bytes);
    return strip;
}

// A 24-bit page in 8-bit grey: Trunc(0.299 R + 0.587 G + 0.114 B) in exact
// integer steps, so white stays 255.
std::string GrayRows(const Bitmap& bitmap) {
    const size_t w = size_t(bitmap.Width());
    std::string strip(w * size_t(bitmap.Height()), '\0');
    char* out = strip.data();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (size_t x = 0; x < w; ++x, p += 3)
            *out++ = char((299u * p[2] + 587u * p[1] + 114u * p[0]) / 1000u);
    }
    return strip;
}

// A 24-bit page in RGB order (stored B, G, R).
std::string RGBRows(const Bitmap& bitmap) {
    const size_t w = size_t(bitmap.Width());
    std::string strip(3 * w * size_t(bitmap.Height()), '\0');
    char* out = strip.data();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (size_t x = 0; x < w; ++x, p += 3, out += 3) {
            out[0] = char(p[2]);
            out[1] = char(p[1]);
            out[2] = char(p[0]);
        }
    }
    return strip;
}

} // namespace

TTIFImage::TTIFImage(ByteSink& stream) : stream_(stream) {
    // Byte order "II", the magic number 42, and the first directory's
    // offset, fixed when the directories are written.
    stream_.Write(std::string_view("II\x2A\x00\x08\x00\x00\x00", 8));
}

TTIFImage::~TTIFImage() {
    if (finished_) return;
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; the owner calls Finish to learn of
        // a failure.
    }
}

uint32_t TTIFImage::Offset() const {
    uint64_t p = stream_.BytesWritten();
    if (p > std::numeric_limits<uint32_t>::max())
        throw PrintError("The TIFF file is larger than 4 GB, the most its offsets can address.");
    return static_cast<uint32_t>(p);
}

void TTIFImage::AddEntry(uint16_t tag, uint16_t fieldType, bool newDirectory, uint32_t value,
                         uint32_t count) {
    TDirItem item;
    item.NewDirectory = newDirectory;
    item.Tag = tag;
    item.FieldType = fieldType;
    item.Count = count;
    item.Value = value;
    entries_.push_back(item);
}

// The tag's entry in the current page's directory. The search starts at the
// page's first entry, so pages of different formats (a tag present on one
// page only) never reach into another page's directory.
TDirItem* TTIFImage::FindEntry(uint16_t tag) {
    auto start = std::find_if(entries_.rbegin(), entries_.rend(),
                              [](const TDirItem& e) { return e.NewDirectory; });
    if (start == entries_.rend()) return nullptr;
    for (auto it = std::prev(start.base()); it != entries_.end(); ++it)
        if (it->Tag == tag) return &*it;
    return nullptr;
}

void TTIFImage::SetEntryValue(uint16_t tag, uint32_t value) {
    if (TDirItem* e = FindEntry(tag)) e->Value = value;
}

void TTIFImage::WriteResolutions() {
    // A rational of tenths: 960/10 is 96 per inch.
    std::string rational = LE32Bytes(static_cast<uint32_t>(PixelsPerInch) * 10) + LE32Bytes(10);
    SetEntryValue(kXResolution, Offset());
    stream_.Write(rational);
    SetEntryValue(kYResolution, Offset());
    stream_.Write(rational);
}

TTIFPage TTIFImage::PreparePage(Bitmap& bitmap, bool grayScale) {
    TTIFPage page;
    page.Width = static_cast<uint32_t>(std::max(bitmap.Width(), 0));
    page.Height = static_cast<uint32_t>(std::max(bitmap.Height(), 0));
    const size_t w = page.Width;
    switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
        page.Kind = TTIFPage::Bilevel;
        page.Strip = RowsOf(bitmap, (w + 7) / 8);
        break;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        page.Kind =
            bitmap.PixelFormat() == TPixelFormat::pf4bit ? TTIFPage::Palette4 : TTIFPage::Palette8;
        page.ColorMap = ColorMapOf(bitmap.Palette(), page.Kind == TTIFPage::Palette4 ? 16 : 256);
        for (int y = 0; y < bitmap.Height(); ++y)
            AppendPackBits(page.Strip,
                           std::string_view(reinterpret_cast<const char*>(bitmap.ScanLine(y)),
                                            page.Kind == TTIFPage::Palette4 ? (w + 1) / 2 : w));
        break;
    case TPixelFormat::pf24bit:
        if (grayScale) {
            page.Kind = TTIFPage::Gray;
            page.Strip = GrayRows(bitmap);
        } else {
            page.Kind = TTIFPage::RGB;
            page.Strip = RGBRows(bitmap);
        }
        break;
    default:
        // 32-bit (and anything the bitmap keeps in another form) goes out as
        // 24-bit RGB, whatever the grayscale switch says.
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        page.Kind = TTIFPage::RGB;
        page.Strip = RGBRows(bitmap);
        break;
    }
    return page;
}

void TTIFImage::AddPage(Bitmap& bitmap) {
    AddPage(PreparePage(bitmap, GrayScale));
}

void TTIFImage::AddPage(const TTIFPage& page) {
    if (finished_) throw std::logic_error("TIFF page added after the file was completed");
    ++pageCount_;
    // SHORT holds the sizes of every page picture; a LONG keeps a wider one
    // from wrapping round.
    const uint16_t sizeType = (page.Width > 0xFFFF || page.Height > 0xFFFF) ? kLong : kShort;
    AddEntry(kImageWidth, sizeType, true, 0, 1);
    AddEntry(kImageLength, sizeType, false, 0, 1);
    AddEntry(kCompression, kShort, false, kPackBits, 1);
    AddEntry(kPhotometric, kShort, false, 2, 1);
    AddEntry(kStripOffsets, kLong, false, 0, 1);
    AddEntry(kRowsPerStrip, kLong, false, 0, 1);
    AddEntry(kStripByteCounts, kLong, false, 0, 1);
    AddEntry(kXResolution, kRational, false, 0, 1);
    AddEntry(kYResolution, kRational, false, 0, 1);
    AddEntry(kResolutionUnit, kShort, false, 2, 1);
    SetEntryValue(kImageWidth, page.Width);
    SetEntryValue(kImageLength, page.Height);
    SetEntryValue(kRowsPerStrip, page.Height);

    switch (page.Kind) {
    case TTIFPage::Bilevel:
        WriteBilevel(page);
        break;
    case TTIFPage::Palette4:
    case TTIFPage::Palette8:
        WritePalette(page);
        break;
    case TTIFPage::Gray:
        WriteGray(page);
        break;
    case TTIFPage::RGB:
        WriteRGB(page);
        break;
    }
}

void TTIFImage::WriteStrip(const TTIFPage& page) {
    SetEntryValue(kStripOffsets, Offset());
    stream_.Write(page.Strip);
}

void TTIFImage::WriteBilevel(const TTIFPage& page) {
    SetEntryValue(kCompression, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(page.Strip.size()));
    SetEntryValue(kPhotometric, 1);
    WriteResolutions();
    WriteStrip(page);
}

void TTIFImage::WritePalette(const TTIFPage& page) {
    const bool four = page.Kind == TTIFPage::Palette4;
    AddEntry(kBitsPerSample, kShort, false, 8, 1);
    if (four) SetEntryValue(kBitsPerSample, 4);
    AddEntry(kColorMap, kShort, false, 8, 3 * (four ? 16 : 256));
    SetEntryValue(kPhotometric, 3);
    SetEntryValue(kColorMap, Offset());
    stream_.Write(page.ColorMap);
    WriteResolutions();
    WriteStrip(page);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(page.Strip.size()));
}

void TTIFImage::WriteGray(const TTIFPage& page) {
    AddEntry(kBitsPerSample, kShort, false, 8, 1);
    SetEntryValue(kCompression, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(page.Strip.size()));
    SetEntryValue(kPhotometric, 1);
    WriteResolutions();
    WriteStrip(page);
}

void TTIFImage::WriteRGB(const TTIFPage& page) {
    AddEntry(kBitsPerSample, kShort, false, 8, 3);
    AddEntry(kSamplesPerPixel, kShort, false, 3, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(page.Strip.size()));
    SetEntryValue(kCompression, 1);
    WriteResolutions();
    SetEntryValue(kBitsPerSample, Offset());
    stream_.Write(std::string_view("\x08\x00\x08\x00\x08\x00", 6));
    WriteStrip(page);
}

// PackBits cuts the row into runs of equal bytes, at most 128 long. A run
// of two or more goes out as 257 - k and the byte; single bytes gather into
// a literal stretch (m - 1 and the bytes, at most 128), which goes out
// before the next run. The row's last byte, when it is a run of one, goes
// out on its own after the pending literal stretch.
void TTIFImage::AppendPackBits(std::string& out, std::string_view row) {
    const size_t n = row.size();
    size_t literal = 0, literalLength = 0; // a stretch of the row
    auto flushLiteral = [&] {
        if (literalLength == 0) return;
        out.push_back(char(literalLength - 1));
        out.append(row.data() + literal, literalLength);
        literalLength = 0;
    };
    size_t i = 0;
    while (i < n) {
        const char b = row[i];
        const size_t limit = std::min(n, i + 128);
        size_t end = i + 1;
        while (end < limit && row[end] == b)
            ++end;
        const size_t k = end - i;
        if (k >= 2) {
            flushLiteral();
            out.push_back(char(257 - k));
            out.push_back(b);
        } else if (end == n) {
            flushLiteral();
            out.push_back('\0');
            out.push_back(b);
        } else {
            if (literalLength == 0) literal = i;
            if (++literalLength == 128) flushLiteral();
        }
        i = end;
    }
    flushLiteral();
}

std::string TTIFImage::EncodePackBits(std::string_view row) {
    std::string out;
    AppendPackBits(out, row);
    return out;
}

void TTIFImage::Finish() {
    if (finished_) return;
    finished_ = true;
    std::string dir;
    uint64_t base = stream_.BytesWritten();
    size_t i = 0;
    while (i < entries_.size()) {
        size_t end = i + 1;
        while (end < entries_.size() && !entries_[end].NewDirectory)
            ++end;
        // TIFF 6.0 wants each directory's entries in ascending tag order
        // (libtiff warns about any other); the first keeps the page's mark.
        std::stable_sort(entries_.begin() + i, entries_.begin() + end,
                         [](const TDirItem& a, const TDirItem& b) { return a.Tag < b.Tag; });
        for (size_t k = i; k < end; ++k)
            entries_[k].NewDirectory = k == i;
        AppendLE16(dir, static_cast<uint32_t>(end - i));
        for (; i < end; ++i) {
            TDirItem& e = entries_[i];
            e.Position = static_cast<int32_t>(base + dir.size());
            AppendLE16(dir, e.Tag);
            AppendLE16(dir, e.FieldType);
            AppendLE32(dir, e.Count);
            AppendLE32(dir, e.Value);
        }
        // The next directory begins right after this offset field.
        if (i < entries_.size()) AppendLE32(dir, static_cast<uint32_t>(base + dir.size() + 4));
    }
    AppendLE32(dir, 0);
    if (base + dir.size() > std::numeric_limits<uint32_t>::max())
        throw PrintError("The TIFF file is larger than 4 GB, the most its offsets can address.");
    stream_.Write(dir);
    if (!entries_.empty())
        stream_.Overwrite(4, LE32Bytes(static_cast<uint32_t>(entries_.front().Position - 2)));
}

} // namespace repex
