// The PDF writer, registered as "PDFFile": one PDF 1.2 file per report job,
// written front to back in one pass. Object numbers are handed out as they
// are needed, every object's offset is counted as it is written, stream
// lengths follow their streams as objects of their own, and the
// cross-reference table is assembled at the end.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/pdf/pdf_encryption.h"
#include "export/pdf/pdf_fonts.h"
#include "export/pdf/pdf_images.h"

namespace repex {

class TPDFDevice : public TExportDevice {
public:
    TPDFDevice();
    ~TPDFDevice() override;

    std::string DeviceTypeName() const override { return "PDFFile"; }
    std::string FileExtension() const override { return "PDF"; }
    std::string FileFilter() const override { return "PDF files|*.PDF|All files|*.*"; }
    std::string FileDescription(int) const override { return "PDF File"; }

    void BeginJob() override;
    void FinishJob() override;
    void CancelJob() noexcept override;
    // One line: CR LF added outside streams (and inside text streams).
    void WriteOutput(std::string_view s) override;
    void ProcessBand(TReportBand& band) override;
    void BeginBand() override;
    void FinishBand() override;
    void BeginPage() override;
    void FinishPage() override;

    // Output primitives for the page, font and image writers.
    std::string NextObjectNumber();
    void AddXRefEntry(const std::string& objectNumber);
    void WritePart(std::string_view s);
    void BeginStream();
    void EndStream(const std::string& objectNumber);
    // Writes a length object: object line, value, "endobj".
    void WriteLengthObject(const std::string& objectNumber, int64_t length);

    // The option object of the running job (owned by the global holder).
    TPDFDeviceOptions* Options = nullptr;
    std::unique_ptr<TPDFEncryption> Encryption;
    std::unique_ptr<TPDFFonts> FontList;
    std::vector<std::string> XRefList;
    std::vector<std::string> AnnotList;
    int NextObject = 4;
    std::string ContentsObject;
    std::string ProcSetObject;
    std::string LengthObject;
    int KidsPerNode = 10;
    bool PageHasImages = false;
    bool InStream = false;
    bool BinaryStream = false;
    std::vector<std::string> PageNodes;
    int PageCount = 0;
    int64_t StreamBytes = 0;
    int PageHeightPt = 0;
    int PageWidthPt = 0;
    int64_t FileOffset = 0;
    int64_t XRefOffset = 0;
    // The object numbers of the images the current page places, one per
    // image-like item in item order.
    std::vector<std::string> PageImages;
    // Pictures rendered in this job (see ImageObjectFor).
    TPictureCache Pictures;
    // The job's clock: SOURCE_DATE_EPOCH when set, else the local time.
    std::tm JobTime{};

private:
    void WriteInfoDictionary();
    void WritePageTree();
    void WriteXRefTable();
    void WriteTrailer(const std::string& encryptObject);
    void ReleaseJob() noexcept;
};

// "D:" + fourteen digits of the time.
std::string PDFDateText(const std::tm& t);
// The job's time: SOURCE_DATE_EPOCH (as UTC) when set, else now, local.
std::tm PDFJobClock();

} // namespace repex
