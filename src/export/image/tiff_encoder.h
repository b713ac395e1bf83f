// Writes a multi-page TIFF (little-endian, one strip per page) into a byte
// sink its owner supplies (the output file, or memory). Each page's pixel data goes out when the
// page is added; the image directories are kept in memory as one flat list of entries and written
// together when the encoder completes, followed by the fix-up of the header's first-directory
// offset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/byte_sink.h"
#include "platform/bitmap.h"

namespace repex {

// One entry of an image file directory. The last four fields are the
// entry's 12 bytes in the file.
struct TDirItem {
    int32_t Position = 0;      // where the entry was written (set by Finish)
    bool NewDirectory = false; // the first entry of a page's directory
    uint16_t Tag = 0;
    uint16_t FieldType = 0; // 3 SHORT, 4 LONG, 5 RATIONAL
    uint32_t Count = 0;
    uint32_t Value = 0; // the value itself, or the offset of the values
};

// One page's picture as the TIFF holds it, made from a bitmap apart from
// the file: pages may be prepared on any thread and added in order.
struct TTIFPage {
    enum Kinds : uint8_t { Bilevel, Palette4, Palette8, Gray, RGB };
    Kinds Kind = RGB;
    uint32_t Width = 0, Height = 0;
    std::string ColorMap; // of the palette pages
    std::string Strip;    // the pixel data, PackBits for the palette pages
};

class TTIFImage {
public:
    // Keeps the sink (not owned; it must outlive the encoder) and writes the
    // 8-byte header at once.
    explicit TTIFImage(ByteSink& stream);
    // Completes the file unless Finish ran already. Errors are swallowed
    // here; call Finish to see them.
    ~TTIFImage();
    TTIFImage(const TTIFImage&) = delete;
    TTIFImage& operator=(const TTIFImage&) = delete;

    // Writes one page's pixel data and keeps its directory in memory. The
    // bitmap may be converted to 24 bits on the way.
    void AddPage(Bitmap& bitmap);
    // The same in two steps: the page's pixel data made from the bitmap (8-bit
    // grayscale for 24-bit pages when grayScale; the bitmap may be converted
    // to 24 bits), then written.
    static TTIFPage PreparePage(Bitmap& bitmap, bool grayScale);
    void AddPage(const TTIFPage& page);
    // Writes the directories and fixes the header; nothing more may be
    // added afterwards.
    void Finish();
    // Gives up a file that will be discarded: nothing more is written.
    void Abandon() { finished_ = true; }

    // 8-bit grayscale for 24-bit pages.
    bool GrayScale = false;
    // The resolution recorded in every directory.
    int PixelsPerInch = 96;

    int PageCount() const { return pageCount_; }
    const std::vector<TDirItem>& Entries() const { return entries_; }

    // The PackBits encoding of one row, alone or appended to `out`.
    static std::string EncodePackBits(std::string_view row);
    static void AppendPackBits(std::string& out, std::string_view row);

private:
    void AddEntry(uint16_t tag, uint16_t fieldType, bool newDirectory, uint32_t value,
                  uint32_t count);
    TDirItem* FindEntry(uint16_t tag);
    void SetEntryValue(uint16_t tag, uint32_t value);
    uint32_t Offset() const;
    void WriteResolutions();

    void WriteBilevel(const TTIFPage& page);
    void WritePalette(const TTIFPage& page);
    void WriteGray(const TTIFPage& page);
    void WriteRGB(const TTIFPage& page);
    void WriteStrip(const TTIFPage& page);

    ByteSink& stream_;
    std::vector<TDirItem> entries_;
    int pageCount_ = 0;
    bool finished_ = false;
};

} // namespace repex
