#include "export/image/graphic_device.h"

#include <cerrno>
#include <cstring>

#include "export/framework/conversions.h"
#include "export/framework/page_painter.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/own_palette.h"
#include "platform/picture_limits.h"
#include "platform/settings.h"

namespace repex {

namespace {

// An indexed page in 24 bits, row by row through its palette, for the JPEG
// encoder (which takes true colour).
Bitmap TrueColourOf(const Bitmap& page) {
    const int bits = page.BitsPerPixel();
    if (bits > 8) return page;
    Bitmap out(page.Width(), page.Height(), TPixelFormat::pf24bit);
    const std::vector<PaletteEntry>& palette = page.Palette();
    const int perByte = 8 / bits, mask = (1 << bits) - 1;
    for (int y = 0; y < page.Height(); ++y) {
        const uint8_t* from = page.ScanLine(y);
        uint8_t* to = out.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x, to += 3) {
            const int index = (from[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask;
            const PaletteEntry e = index < int(palette.size()) ? palette[index] : PaletteEntry{};
            to[0] = e.Blue;
            to[1] = e.Green;
            to[2] = e.Red;
        }
    }
    return out;
}

} // namespace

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
    pixelsPerInch_ = options_->PixelsPerInch;
    if (pixelsPerInch_ <= 0 || pixelsPerInch_ > 2400)
        throw PrintError("Graphic File: the resolution of " + std::to_string(pixelsPerInch_) +
                         " pixels per inch is not between 1 and 2400.");
    if (OutputFormat == kTIFF) {
        tiff_ = std::make_unique<TTIFImage>(Output());
        tiff_->GrayScale = options_->GrayScale;
        tiff_->PixelsPerInch = pixelsPerInch_;
    }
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
                     std::to_string(pixelsPerInch_) +
                     " pixels per inch, more than a page picture can hold (" +
                     std::to_string(kMaxPictureSide) + " pixels a side, " +
                     std::to_string(kMaxPictureBytes >> 20) +
                     " MB): lower graphic.PixelsPerInch or the page size");
}

void TGraphicDevice::BeginPage() {
    TExportDevice::BeginPage();
    const int width = MicronsToPixelsH(Page->PageDef.mmWidth, pixelsPerInch_);
    const int height = MicronsToPixelsV(Page->PageDef.mmHeight, pixelsPerInch_);
    RefuseOversizedPage(width, height);
    if (OutputFormat == kMetafile) {
        emfCanvas_ = std::make_unique<TEmfCanvas>(width, height, pixelsPerInch_);
        // Item drawing takes a page bitmap too; the metafile needs none.
        bitmap_ = std::make_unique<Bitmap>(1, 1, TPixelFormat::pf24bit);
        canvas_ = emfCanvas_.get();
        return;
    }
    pageFormat_ = options_->GrayScale ? TPixelFormat::pf24bit : options_->PixelFormat;
    // Indexed pages are painted in true colour and mapped to their palette
    // once, when the page is complete: the same pixels as painting into the
    // palette directly, without a palette search for every pixel drawn. The
    // true colour is 32-bit, the drawing surface's own layout, so storing
    // the painting and reading it back are plain row copies.
    const bool indexed = pageFormat_ == TPixelFormat::pf1bit ||
                         pageFormat_ == TPixelFormat::pf4bit || pageFormat_ == TPixelFormat::pf8bit;
    bitmap_ =
        std::make_unique<Bitmap>(width, height, indexed ? TPixelFormat::pf32bit : pageFormat_);
    // A new bitmap is white already: no clearing pass over the page.
    rasterCanvas_ = std::make_unique<RasterCanvas>(*bitmap_);
    canvas_ = rasterCanvas_.get();
}

void TGraphicDevice::ProcessBand(TReportBand& band) {
    PagePaintOptions paint;
    paint.PixelsPerInch = pixelsPerInch_;
    paint.ImageFormat = options_->PixelFormat;
    PaintBand(*canvas_, *bitmap_, paint, band);
}

void TGraphicDevice::FinishPage() {
    const std::string name = PageFileName(FileName(), PageNo, options_->UseTextFileName);
    canvas_ = nullptr;
    rasterCanvas_.reset(); // writes the painting back into the bitmap
    // An 8-bit page's palette is the page's own colours; 1- and 4-bit pages
    // keep the fixed black-and-white and VGA palettes.
    if (OutputFormat != kMetafile && pageFormat_ == TPixelFormat::pf8bit)
        ReduceToOwnPalette(*bitmap_);
    else if (OutputFormat != kMetafile)
        bitmap_->SetPixelFormat(pageFormat_);
    switch (OutputFormat) {
    case kBitmap:
        WriteBesideOutput(name, EncodeBmp(*bitmap_, pixelsPerInch_));
        break;
    case kMetafile: {
        std::string metafile = emfCanvas_->Metafile();
        emfCanvas_.reset();
        WriteBesideOutput(name, metafile);
        break;
    }
    case kJPEG:
        WriteBesideOutput(name,
                          EncodeJpeg(TrueColourOf(*bitmap_), options_->GrayScale, pixelsPerInch_));
        break;
    case kTIFF:
        tiff_->AddPage(*bitmap_);
        break;
    }
    bitmap_.reset();
    TExportDevice::FinishPage();
}

void TGraphicDevice::FinishJob() {
    if (tiff_) {
        tiff_->Finish(); // the directories and the header's offset
        tiff_.reset();
    }
    TExportDevice::FinishJob();
}

void TGraphicDevice::CancelJob() noexcept {
    canvas_ = nullptr;
    rasterCanvas_.reset();
    emfCanvas_.reset();
    bitmap_.reset();
    if (tiff_) tiff_->Abandon();
    tiff_.reset();
    TExportDevice::CancelJob();
}

} // namespace repex
