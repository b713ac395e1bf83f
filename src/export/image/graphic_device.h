// The graphic page writer: every report page painted as one picture at the
// chosen resolution. The output name's extension picks the format: Windows
// bitmap, JPEG or enhanced metafile pages in files of their own beside the
// output name, or one multi-page TIFF in the output file itself.
#pragma once

#include <memory>
#include <string>

#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/image/emf_canvas.h"
#include "export/image/tiff_encoder.h"
#include "platform/canvas.h"

namespace repex {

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
    void RefuseOversizedPage(int width, int height) const;

    TGraphicDeviceOptions* options_ = nullptr; // the global holder's, for the job
    std::string extension_;
    int pixelsPerInch_ = 96;
    TPixelFormat pageFormat_ = TPixelFormat::pf8bit; // of the stored page pictures
    // The page picture, from BeginPage to FinishPage.
    std::unique_ptr<Bitmap> bitmap_;
    std::unique_ptr<RasterCanvas> rasterCanvas_;
    std::unique_ptr<TEmfCanvas> emfCanvas_;
    TCanvas* canvas_ = nullptr;
    // From BeginJob to FinishJob, for the TIFF only.
    std::unique_ptr<TTIFImage> tiff_;
};

} // namespace repex
