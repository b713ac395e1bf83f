// The base of every export writer. The engine drives it with BeginJob,
// AcceptPage and FinishJob; the base turns each requested final page into
// rows of page items and calls the writer's BeginPage, BeginBand,
// ProcessBand, FinishBand and FinishPage. It also owns a memory buffer, the
// page and row counters, and a cache that stores identical images once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_registry.h"
#include "device/file_device.h"
#include "export/framework/item_builder.h"
#include "export/framework/report_item.h"
#include "platform/bitmap.h"

namespace repex {

// One image already written in this job.
struct TImageCRC {
    std::string FileName; // as written, without directory
    uint32_t CRC = 0;
};

class TExportDevice : public TppFileDevice {
public:
    TExportDevice() = default;

    // Class-level texts; writers override all four.
    virtual std::string FileExtension() const = 0;
    virtual std::string FileFilter() const = 0;
    virtual std::string FileDescription(int languageIndex) const = 0;

    void BeginJob() override;
    void AcceptPage(TppPage& page) override;
    void FinishJob() override;
    // The pages begun: those with something on them.
    int PagesWritten() const override { return PageNo; }

    // Writes the bytes of s to the output file; nothing for an empty s.
    virtual void WriteOutput(std::string_view s);
    virtual void ProcessBand(TReportBand& band);
    virtual void BeginBand();
    virtual void FinishBand();
    virtual void BeginPage();
    virtual void FinishPage();

    // Services for the writers.
    void ProcessPage(TppPage& page);
    void SaveToOutput(std::string_view stream);
    void WriteToBuffer(std::string_view s);
    // Stores the bitmap once per job as a JPEG file beside the output file
    // (renamed into place with the output, see file_device.h); returns its
    // name without directory. Throws PrintError "File Error: <path>
    // (<reason>)" when it cannot be written.
    std::string SaveJPEGImage(const Bitmap& bitmap, bool nameFromReport);
    // The same as a PNG file (".PNG"), for pictures that must keep sharp
    // edges (bar codes). Shares the numbering and the cache with the JPEGs.
    std::string SavePNGImage(const Bitmap& bitmap, bool nameFromReport);
    // Looks the encoded picture up in ImageList by checksum: its index, or
    // -1 after adding it under fileName.
    int FindImage(std::string_view encoded, const std::string& fileName);
    // The same for a bitmap, encoded as BMP (asBitmap) or JPEG first.
    int FindImage(const Bitmap& graphic, const std::string& fileName, bool asBitmap);
    uint32_t StreamCRC(std::string_view stream) const;
    void BuildCRCTable();

    // Fields, as the writers read and set them.
    TppPage* Page = nullptr;
    int RowNo = 0;
    int ColNo = 0;
    int PageNo = 0;
    int ImageNo = 0;
    uint8_t OutputFormat = 0; // 1 XHTML, 4 TIFF, 5 BMP, 6 JPEG, 7 metafile
    bool NoFile = false;
    std::string Buffer;
    bool BandByRow = true;
    std::vector<TImageCRC> ImageList;
    TReportExportItems ItemsToExport = TReportExportItems::All();
    // Set when the writer shows a chart as its data, in cells or lines of
    // text (ChartDataTexts), rather than drawn.
    std::optional<ChartValues> ChartsAsTexts;
    std::array<uint32_t, 256> CRCTable{};

private:
    std::string StoreImage(const std::string& encoded, const std::string& extension,
                           bool nameFromReport);
};

// The registry entry of a writer class T (default-constructible).
template <class T> DeviceClass MakeDeviceClass() {
    T probe;
    return DeviceClass{probe.DeviceTypeName(), probe.FileExtension(), probe.FileFilter(),
                       probe.FileDescription(0), [] { return std::make_unique<T>(); }};
}

} // namespace repex
