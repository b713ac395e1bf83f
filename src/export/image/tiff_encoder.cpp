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

void TTIFImage::AddPage(Bitmap& bitmap) {
    if (finished_) throw std::logic_error("TIFF page added after the file was completed");
    ++pageCount_;
    const uint32_t width = static_cast<uint32_t>(std::max(bitmap.Width(), 0));
    const uint32_t height = static_cast<uint32_t>(std::max(bitmap.Height(), 0));
    // SHORT holds the sizes of every page picture; a LONG keeps a wider one
    // from wrapping round.
    const uint16_t sizeType = (width > 0xFFFF || height > 0xFFFF) ? kLong : kShort;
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
    SetEntryValue(kImageWidth, width);
    SetEntryValue(kImageLength, height);
    SetEntryValue(kRowsPerStrip, height);

    switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
        WriteBilevel(bitmap);
        break;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        WritePalette(bitmap);
        break;
    case TPixelFormat::pf24bit:
        if (GrayScale)
            WriteGray(bitmap);
        else
            WriteRGB(bitmap);
        break;
    default:
        // 32-bit (and anything the bitmap keeps in another form) goes out as
        // 24-bit RGB, whatever the grayscale switch says.
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        WriteRGB(bitmap);
        break;
    }
}

void TTIFImage::WriteBilevel(const Bitmap& bitmap) {
    const int b = (bitmap.Width() + 7) / 8;
    SetEntryValue(kCompression, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(b) * bitmap.Height());
    SetEntryValue(kPhotometric, 1);
    WriteResolutions();
    SetEntryValue(kStripOffsets, Offset());
    for (int y = 0; y < bitmap.Height(); ++y)
        stream_.Write(std::string_view(reinterpret_cast<const char*>(bitmap.ScanLine(y)), b));
}

void TTIFImage::WritePalette(const Bitmap& bitmap) {
    const bool four = bitmap.PixelFormat() == TPixelFormat::pf4bit;
    const int n = four ? 16 : 256;
    const int b = four ? (bitmap.Width() + 1) / 2 : bitmap.Width();
    AddEntry(kBitsPerSample, kShort, false, 8, 1);
    if (four) SetEntryValue(kBitsPerSample, 4);
    AddEntry(kColorMap, kShort, false, 8, 3 * n);
    SetEntryValue(kPhotometric, 3);

    // Red values, then green, then blue; colours the table lacks are black.
    const std::vector<PaletteEntry>& palette = bitmap.Palette();
    std::string map;
    map.reserve(6 * n);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < n; ++i) {
            PaletteEntry e = i < int(palette.size()) ? palette[i] : PaletteEntry{};
            uint8_t v = channel == 0 ? e.Red : channel == 1 ? e.Green : e.Blue;
            // 16-bit colour values: 255 becomes 65535, so white reads back
            // as white.
            AppendLE16(map, uint32_t(v) * 257);
        }
    SetEntryValue(kColorMap, Offset());
    stream_.Write(map);
    WriteResolutions();
    SetEntryValue(kStripOffsets, Offset());
    uint64_t strip = 0;
    std::string packed;
    for (int y = 0; y < bitmap.Height(); ++y) {
        AppendPackBits(packed,
                       std::string_view(reinterpret_cast<const char*>(bitmap.ScanLine(y)), b));
        // Written in pieces of about a megabyte, not row by row.
        if (packed.size() >= (1u << 20) || y + 1 == bitmap.Height()) {
            stream_.Write(packed);
            strip += packed.size();
            packed.clear();
        }
    }
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(strip));
}

void TTIFImage::WriteGray(const Bitmap& bitmap) {
    const int w = bitmap.Width();
    AddEntry(kBitsPerSample, kShort, false, 8, 1);
    SetEntryValue(kCompression, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(w) * bitmap.Height());
    SetEntryValue(kPhotometric, 1);
    WriteResolutions();
    SetEntryValue(kStripOffsets, Offset());
    std::string row(w, '\0');
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // Trunc(0.299 R + 0.587 G + 0.114 B) in exact integer steps, so
            // white stays 255.
            unsigned v = (299u * p[2] + 587u * p[1] + 114u * p[0]) / 1000u;
            row[x] = char(v);
        }
        stream_.Write(row);
    }
}

void TTIFImage::WriteRGB(const Bitmap& bitmap) {
    const int w = bitmap.Width();
    AddEntry(kBitsPerSample, kShort, false, 8, 3);
    AddEntry(kSamplesPerPixel, kShort, false, 3, 1);
    SetEntryValue(kStripByteCounts, static_cast<uint32_t>(w) * 3 * bitmap.Height());
    SetEntryValue(kCompression, 1);
    WriteResolutions();
    SetEntryValue(kBitsPerSample, Offset());
    stream_.Write(std::string_view("\x08\x00\x08\x00\x08\x00", 6));
    SetEntryValue(kStripOffsets, Offset());
    std::string row(size_t(w) * 3, '\0');
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) { // stored B, G, R
            row[3 * x] = char(p[2]);
            row[3 * x + 1] = char(p[1]);
            row[3 * x + 2] = char(p[0]);
        }
        stream_.Write(row);
    }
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
