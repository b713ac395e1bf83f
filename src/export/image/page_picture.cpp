#include "export/image/page_picture.h"

#include <algorithm>
#include <utility>

#include "export/framework/conversions.h"
#include "export/framework/page_painter.h"
#include "export/image/emf_canvas.h"
#include "export/image/graphic_device.h"
#include "platform/canvas.h"
#include "platform/image_codec.h"
#include "platform/own_palette.h"
#include "platform/units.h"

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

// Rows painted at a time. A page is painted into a strip of this many rows
// and stored into the page picture strip by strip, so a page being painted
// holds its picture once, in the stored format, beside two strips of 32-bit
// colour (the drawing surface and its bitmap) instead of the whole page twice
// in 32 bits. A multiple of 8, so the 8 by 8 hatch patterns, aligned to the
// canvas's corner, meet across strips as on a whole page.
constexpr int kStripRows = 256;

// The page rows a picture item covers, [first, last), as PaintItem places
// it: a picture is drawn inside its box, so a strip it misses can leave it.
std::pair<int, int> PictureRows(const TReportItem& item, int ppi) {
    const int top = MicronsToPixelsV(item.Top, ppi);
    return {top, top + MicronsToPixelsV(item.Height, ppi)};
}

// Paints the band `stripRows` rows at a time, top strip first, and hands
// each strip (32-bit colour, white where nothing was painted) to `take`
// with the page row it starts at. Every strip is the page's rows exactly as
// painting the page whole gives them: the canvas is the same but for its
// origin, and only the pictures that miss the strip are left out.
template <class Take>
void PaintStrips(TReportBand& band, const PagePaintOptions& paint, int width, int height,
                 int stripRows, Take&& take) {
    SortByDrawIndex(band);
    TReportBand inStrip;
    for (int top = 0; top < height; top += stripRows) {
        const int rows = std::min(stripRows, height - top);
        inStrip.clear();
        for (TReportItem* item : band) {
            if (item->ItemType == riImage && rows < height) {
                auto [first, last] = PictureRows(*item, paint.PixelsPerInch);
                if (last <= top || first >= top + rows) continue;
            }
            inStrip.push_back(item);
        }
        Bitmap strip(width, rows, TPixelFormat::pf32bit);
        PagePaintOptions at = paint;
        at.Origin = {0, top};
        {
            RasterCanvas canvas(strip, /*opaqueTarget=*/true); // white, as made
            PaintBand(canvas, strip, at, inStrip);
        } // the canvas writes the painting back into the strip
        take(strip, top);
    }
}

// Whether a page of these items is painted in strips. Each strip paints the
// items that reach it (every one but the pictures that miss it), which is
// cheap for texts, rules, shapes and bar codes; a large picture would be
// scaled again for each strip it crosses, and rich text laid out again for
// every strip, so a page with either is painted whole.
bool PaintsInStrips(const TReportBand& band, int ppi) {
    for (const TReportItem* item : band) {
        if (item->ItemType == riRichText) return false;
        if (item->ItemType == riImage) {
            auto [first, last] = PictureRows(*item, ppi);
            if (last - first > 2 * kStripRows) return false;
        }
    }
    return true;
}

} // namespace

// What the graphic writer did for a page before its pages went to other
// threads, in the same steps: paint in true colour (32-bit, the drawing
// surface's layout, for the indexed formats), map to the stored format,
// encode.
PictureWork PlanPictureWork(uint64_t perPage, int workers) {
    workers = std::max(workers, 1);
    const uint64_t budget =
        std::min(kMaxPicturesInFlightBytes, kPictureBytesPerWorker * uint64_t(workers));
    const uint64_t pages = std::max<uint64_t>(1, budget / std::max<uint64_t>(1, perPage));
    PictureWork plan;
    plan.Threads = static_cast<int>(std::min<uint64_t>(uint64_t(workers), pages));
    plan.PagesInFlight = static_cast<size_t>(pages);
    return plan;
}

uint64_t PagePictureBytes(int width, int height, const PagePictureSettings& settings) {
    const uint64_t w = uint64_t(std::max(width, 0)), h = uint64_t(std::max(height, 0));
    // A metafile page is its records: a megabyte is generous.
    if (settings.Format == TGraphicDevice::kMetafile) return uint64_t(1) << 20;
    const TPixelFormat stored = settings.GrayScale ? TPixelFormat::pf24bit : settings.PixelFormat;
    const uint64_t picture = uint64_t(Bitmap(int(w), 1, stored).RowBytes()) * h;
    const uint64_t file = settings.Format == TGraphicDevice::kJPEG ? w * h * 3 : picture;
    const uint64_t strips = 2 * w * uint64_t(std::min<uint64_t>(h, kStripRows)) * 4;
    return picture + file + strips;
}

Bitmap PictureBuffers::TakeBitmap() {
    std::lock_guard lock(mutex_);
    if (bitmaps_.empty()) return Bitmap();
    Bitmap b = std::move(bitmaps_.back());
    bitmaps_.pop_back();
    return b;
}

void PictureBuffers::Give(Bitmap&& bitmap) {
    std::lock_guard lock(mutex_);
    bitmaps_.push_back(std::move(bitmap));
}

std::string PictureBuffers::TakeFile() {
    std::lock_guard lock(mutex_);
    if (files_.empty()) return std::string();
    std::string f = std::move(files_.back());
    files_.pop_back();
    return f;
}

void PictureBuffers::Give(std::string&& file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}

PagePicture MakePagePicture(PageItems& items, int width, int height,
                            const PagePictureSettings& settings, PictureBuffers* buffers) {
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
    const int stripRows = PaintsInStrips(band, settings.PixelsPerInch) ? kStripRows : height;
    // An 8-bit page's palette is the page's own colours, all of them known
    // before a pixel is stored: a page of several strips is painted twice,
    // to count its colours and to store them. 1- and 4-bit pages keep the
    // fixed black-and-white and VGA palettes. The page is made white on its
    // palette, so the rows' padding holds the palette's white, as a page
    // converted whole has it.
    Bitmap bitmap = buffers ? buffers->TakeBitmap() : Bitmap();
    auto makePage = [&](std::vector<PaletteEntry> palette) {
        bitmap.Reset(width, height, pageFormat, std::move(palette));
    };
    if (stripRows >= height) {
        PaintStrips(band, paint, width, height, stripRows, [&](const Bitmap& page, int) {
            std::vector<PaletteEntry> palette;
            if (pageFormat == TPixelFormat::pf8bit) {
                ColourCount colours;
                colours.Add(page);
                palette = colours.Palette();
            }
            makePage(std::move(palette));
            RowStore(bitmap).Store(page, 0);
        });
    } else {
        std::vector<PaletteEntry> palette;
        if (pageFormat == TPixelFormat::pf8bit) {
            ColourCount colours;
            PaintStrips(band, paint, width, height, stripRows,
                        [&](const Bitmap& strip, int) { colours.Add(strip); });
            palette = colours.Palette();
        }
        makePage(std::move(palette));
        RowStore store(bitmap);
        PaintStrips(band, paint, width, height, stripRows,
                    [&](const Bitmap& strip, int top) { store.Store(strip, top); });
    }
    if (pageFormat == TPixelFormat::pf8bit) PadOwnPalette(bitmap);
    switch (settings.Format) {
    case TGraphicDevice::kBitmap:
        if (buffers) picture.File = buffers->TakeFile();
        EncodeBmp(bitmap, settings.PixelsPerInch, picture.File);
        break;
    case TGraphicDevice::kJPEG:
        picture.File = EncodeJpeg(TrueColourOf(bitmap), settings.GrayScale, settings.PixelsPerInch);
        break;
    case TGraphicDevice::kTIFF:
        picture.TiffPage = TTIFImage::PreparePage(bitmap, settings.GrayScale);
        break;
    }
    if (buffers) buffers->Give(std::move(bitmap));
    return picture;
}

} // namespace repex
