// The graphic page writer: every report page painted as one picture at the
// chosen resolution. The output name's extension picks the format: Windows
// bitmap, JPEG or enhanced metafile pages in files of their own beside the
// output name, or one multi-page TIFF in the output file itself.
#pragma once

#include <memory>
#include <string>

#include "export/framework/bar_code_readability.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/image/page_picture.h"
#include "export/image/tiff_encoder.h"
#include "platform/ordered_work.h"

namespace repex {

// Pages are painted and encoded on WorkerCount() threads (the calling
// thread alone when 1), at most a few pages ahead of the engine, and their
// files written in page order on the calling thread, so the output is the
// same bytes for any number of threads.
class TGraphicDevice : public TExportDevice {
public:
    // Values of OutputFormat.
    enum : uint8_t { kTIFF = 4, kBitmap = 5, kJPEG = 6, kMetafile = 7 };

    TGraphicDevice();
    ~TGraphicDevice() override;

    std::string DeviceTypeName() const override { return "GraphicFile"; }
    std::string FileExtension() const override { return "BMP"; }
    std::string FileFilter() const override {
        return "BMP files|*.BMP|JPEG files|*.JPG|TIFF files|*.TIF|WMF files|*.WMF";
    }
    std::string FileDescription(int) const override { return "Graphic File"; }

    void BeginJob() override;
    void BeginPage() override;
    void ProcessBand(TReportBand& band) override;
    void FinishPage() override;
    void FinishJob() override;
    void CancelJob() noexcept override;

    // The format of an extension (with its dot, any case).
    static uint8_t FormatOfExtension(const std::string& extension);
    // The file of page pageNo: the output name numbered (useTextFileName),
    // or "IMG" + the number as four digits + the upper-cased extension, in
    // the output name's directory.
    static std::string PageFileName(const std::string& outputName, int pageNo,
                                    bool useTextFileName);

private:
    // A page picture with the file it goes to (none for a TIFF page).
    struct Finished {
        std::string FileName;
        PagePicture Picture;
    };

    void RefuseOversizedPage(int width, int height) const;
    // Writes a page picture; on the calling thread, in page order.
    void Write(Finished&& page);
    // The workers, sized by the first page (see PlanPictureWork).
    void StartWork(int width, int height);

    TGraphicDeviceOptions* options_ = nullptr; // the global holder's, for the job
    std::string extension_;
    PagePictureSettings settings_;
    // The page from BeginPage to FinishPage: its size and its items.
    int width_ = 0, height_ = 0;
    TReportBand band_;
    TBarCodeReadability barCodes_;
    // From the first page to FinishJob.
    std::unique_ptr<OrderedWork<Finished>> work_;
    std::shared_ptr<PictureBuffers> buffers_; // shared with the tasks in flight
    std::unique_ptr<TTIFImage> tiff_;         // the TIFF only
};

} // namespace repex
