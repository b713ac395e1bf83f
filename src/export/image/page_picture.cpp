#include "export/image/page_picture.h"

#include <typeinfo>

#include "export/framework/page_painter.h"
#include "export/image/emf_canvas.h"
#include "export/image/graphic_device.h"
#include "platform/canvas.h"
#include "platform/image_codec.h"
#include "platform/own_palette.h"

namespace repex {

namespace {

// A copy of a draw command of one of the engine's kinds; null for any other.
template <class T> std::unique_ptr<TppDrawCommand> CopyAs(const TppDrawCommand& c) {
    if (typeid(c) != typeid(T)) return nullptr;
    return std::make_unique<T>(static_cast<const T&>(c));
}

std::unique_ptr<TppDrawCommand> CopyOf(const TppDrawCommand& c) {
    for (auto copy : {CopyAs<TppDrawText>, CopyAs<TppDrawLine>, CopyAs<TppDrawShape>,
                      CopyAs<TppDrawImage>, CopyAs<TppDrawRichText>, CopyAs<TppDrawBarCode>})
        if (auto made = copy(c)) return made;
    return nullptr;
}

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

bool IsIndexed(TPixelFormat f) {
    return f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit;
}

} // namespace

PageItems::PageItems(const TReportBand& band, bool ownCommands) {
    items_.reserve(band.size());
    for (const TReportItem* item : band) {
        items_.push_back(*item);
        if (item->ItemType == riRichText) jobThread_ = true;
    }
    if (!ownCommands || jobThread_) return;
    std::vector<std::unique_ptr<TppDrawCommand>> copies;
    copies.reserve(items_.size());
    for (const TReportItem& item : items_) {
        // A text's normalized copy is the item's own already.
        if (item.DrawCommand == nullptr || item.DrawCommand == item.Normalized.get()) {
            copies.push_back(nullptr);
            continue;
        }
        copies.push_back(CopyOf(*item.DrawCommand));
        if (!copies.back()) {
            jobThread_ = true; // a kind this cannot copy: painted while the page is there
            return;
        }
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (copies[i]) items_[i].DrawCommand = copies[i].get();
    commands_ = std::move(copies);
}

TReportBand PageItems::Band() {
    TReportBand band;
    band.reserve(items_.size());
    for (TReportItem& item : items_)
        band.push_back(&item);
    return band;
}

// What the graphic writer did for a page before its pages went to other
// threads, in the same steps: paint in true colour (32-bit, the drawing
// surface's layout, for the indexed formats), map to the stored format,
// encode.
PagePicture MakePagePicture(PageItems& items, int width, int height,
                            const PagePictureSettings& settings) {
    PagePaintOptions paint;
    paint.PixelsPerInch = settings.PixelsPerInch;
    paint.ImageFormat = settings.PixelFormat;
    TReportBand band = items.Band();
    PagePicture picture;
    if (settings.Format == TGraphicDevice::kMetafile) {
        TEmfCanvas canvas(width, height, settings.PixelsPerInch);
        // Item drawing takes a page bitmap too; the metafile needs none.
        Bitmap unused(1, 1, TPixelFormat::pf24bit);
        PaintBand(canvas, unused, paint, band);
        picture.File = canvas.Metafile();
        return picture;
    }
    const TPixelFormat pageFormat =
        settings.GrayScale ? TPixelFormat::pf24bit : settings.PixelFormat;
    // A new bitmap is white already: no clearing pass over the page.
    Bitmap bitmap(width, height, IsIndexed(pageFormat) ? TPixelFormat::pf32bit : pageFormat);
    {
        RasterCanvas canvas(bitmap);
        PaintBand(canvas, bitmap, paint, band);
    } // the canvas writes the painting back into the bitmap
    // An 8-bit page's palette is the page's own colours; 1- and 4-bit pages
    // keep the fixed black-and-white and VGA palettes.
    if (pageFormat == TPixelFormat::pf8bit)
        ReduceToOwnPalette(bitmap);
    else
        bitmap.SetPixelFormat(pageFormat);
    switch (settings.Format) {
    case TGraphicDevice::kBitmap:
        picture.File = EncodeBmp(bitmap, settings.PixelsPerInch);
        break;
    case TGraphicDevice::kJPEG:
        picture.File = EncodeJpeg(TrueColourOf(bitmap), settings.GrayScale, settings.PixelsPerInch);
        break;
    case TGraphicDevice::kTIFF:
        picture.TiffPage = TTIFImage::PreparePage(bitmap, settings.GrayScale);
        break;
    }
    return picture;
}

} // namespace repex
