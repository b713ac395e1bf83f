#include "export/image/graphic_device.h"

#include <algorithm>

#include "export/framework/conversions.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/picture_limits.h"

namespace repex {

TGraphicDevice::TGraphicDevice() = default;
TGraphicDevice::~TGraphicDevice() = default;

uint8_t TGraphicDevice::FormatOfExtension(const std::string& extension) {
    std::string e = ToUpperAscii(extension);
    if (e == ".TIF" || e == ".TIFF") return kTIFF;
    if (e == ".JPG" || e == ".JPEG") return kJPEG;
    if (e == ".EMF" || e == ".WMF") return kMetafile;
    return kBitmap;
}

std::string TGraphicDevice::PageFileName(const std::string& outputName, int pageNo,
                                         bool useTextFileName) {
    if (useTextFileName) return NumberedFileName(outputName, pageNo, /*withPath=*/true);
    return NumberedFileName(ExtractFileDir(outputName) + "IMG" +
                                ToUpperAscii(ExtractFileExt(outputName)),
                            pageNo, /*withPath=*/true);
}

void TGraphicDevice::BeginJob() {
    extension_ = ToUpperAscii(ExtractFileExt(FileName()));
    const uint8_t format = FormatOfExtension(extension_);
    // Only the TIFF goes into the output file; the other formats write page
    // files alone, so no empty output file is made (and none removed).
    NoFile = format != kTIFF;
    // The header's first-directory offset is written last.
    OverwritesOutput = format == kTIFF;
    TExportDevice::BeginJob();
    options_ = &GlobalExportOptions().Graphic;
    ItemsToExport = options_->ItemsToExport;
    BandByRow = false;
    OutputFormat = format;
    settings_.Format = format;
    settings_.PixelsPerInch = options_->PixelsPerInch;
    settings_.PixelFormat = options_->PixelFormat;
    settings_.GrayScale = options_->GrayScale;
    if (settings_.PixelsPerInch <= 0 || settings_.PixelsPerInch > 2400)
        throw PrintError("Graphic File: the resolution of " +
                         std::to_string(settings_.PixelsPerInch) +
                         " pixels per inch is not between 1 and 2400.");
    if (OutputFormat == kTIFF) {
        tiff_ = std::make_unique<TTIFImage>(Output());
        tiff_->GrayScale = settings_.GrayScale;
        tiff_->PixelsPerInch = settings_.PixelsPerInch;
    }
    buffers_ = std::make_shared<PictureBuffers>();
    work_.reset(); // made for the first page's size
    barCodes_.Reset();
}

void TGraphicDevice::StartWork(int width, int height) {
    const PictureWork plan =
        PlanPictureWork(PagePictureBytes(width, height, settings_), WorkerCount());
    work_ = std::make_unique<OrderedWork<Finished>>(
        [this](Finished&& page) { Write(std::move(page)); }, plan.Threads, plan.PagesInFlight);
}

// A page picture past the picture limits would not be allocated (or would
// exhaust the memory): the job ends naming the page and what to change.
void TGraphicDevice::RefuseOversizedPage(int width, int height) const {
    const uint64_t bytes = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4;
    if (width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        bytes <= kMaxPictureBytes)
        return;
    throw PrintError("page " + std::to_string(Page->AbsolutePageNo) + " would be a picture of " +
                     std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                     std::to_string(settings_.PixelsPerInch) +
                     " pixels per inch, more than a page picture can hold (" +
                     std::to_string(kMaxPictureSide) + " pixels a side, " +
                     std::to_string(kMaxPictureBytes >> 20) +
                     " MB): lower graphic.PixelsPerInch or the page size");
}

void TGraphicDevice::BeginPage() {
    TExportDevice::BeginPage();
    width_ = MicronsToPixelsH(Page->PageDef.mmWidth, settings_.PixelsPerInch);
    height_ = MicronsToPixelsV(Page->PageDef.mmHeight, settings_.PixelsPerInch);
    RefuseOversizedPage(width_, height_);
    band_.clear();
}

void TGraphicDevice::ProcessBand(TReportBand& band) {
    band_.insert(band_.end(), band.begin(), band.end());
    // Metafile pages draw bar codes as vectors, which scan at any size.
    if (OutputFormat == kMetafile) return;
    const int ppi = settings_.PixelsPerInch;
    for (const TReportItem* item : band)
        if (const auto* barCode =
                item->ItemType == riBarCode ? item->As<TppDrawBarCode>() : nullptr)
            barCodes_.Check(*barCode, ppi, MicronsToPixelsH(item->Width, ppi),
                            MicronsToPixelsV(item->Height, ppi), FileName());
}

void TGraphicDevice::FinishPage() {
    std::string name;
    if (OutputFormat != kTIFF) name = PageFileName(FileName(), PageNo, options_->UseTextFileName);
    if (!work_) StartWork(width_, height_);
    // With worker threads the items take copies of the page's draw commands:
    // the engine frees the page when this returns.
    auto items = std::make_shared<PageItems>(band_, /*ownCommands=*/work_->Threads() > 1);
    band_.clear();
    const int width = width_, height = height_;
    const PagePictureSettings settings = settings_;
    // A page whose commands could not be copied is painted while it is
    // there, on this thread. Rich text goes to the workers like the rest: its
    // layout and its text are drawn under the cairo text lock.
    if (work_->Threads() > 1 && items->NeedsPage()) {
        auto made = std::make_shared<Finished>(
            Finished{name, MakePagePicture(*items, width, height, settings, buffers_.get())});
        work_->Submit([made] { return std::move(*made); });
    } else {
        work_->Submit([items, name, width, height, settings, buffers = buffers_] {
            return Finished{name, MakePagePicture(*items, width, height, settings, buffers.get())};
        });
    }
    TExportDevice::FinishPage();
}

void TGraphicDevice::Write(Finished&& page) {
    if (OutputFormat == kTIFF)
        tiff_->AddPage(page.Picture.TiffPage);
    else {
        WriteBesideOutput(page.FileName, page.Picture.File);
        PageFileWritten(page.FileName);
    }
    if (!page.Picture.File.empty()) buffers_->Give(std::move(page.Picture.File)); // a later page
}

void TGraphicDevice::FinishJob() {
    if (work_) work_->Finish(); // the pages still on the workers, in order
    work_.reset();
    buffers_.reset();
    if (tiff_) {
        tiff_->Finish(); // the directories and the header's offset
        tiff_.reset();
    }
    TExportDevice::FinishJob();
}

void TGraphicDevice::CancelJob() noexcept {
    work_.reset(); // drops the pages not begun and waits for the others
    buffers_.reset();
    band_.clear();
    if (tiff_) tiff_->Abandon();
    tiff_.reset();
    TExportDevice::CancelJob();
}

} // namespace repex
