// One page picture made from a page's items, apart from the device that
// writes it: the graphic writer hands pages to worker threads this way and
// writes what they make in page order, so the files are the same whatever
// the number of threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/draw_command.h"
#include "export/framework/page_items.h"
#include "export/framework/report_item.h"
#include "export/image/tiff_encoder.h"
#include "platform/bitmap.h"

namespace repex {

// What a page picture is made as: fixed for a job.
struct PagePictureSettings {
    uint8_t Format = 0; // TGraphicDevice's OutputFormat (TIFF, bitmap, JPEG, metafile)
    int PixelsPerInch = 96;
    TPixelFormat PixelFormat = TPixelFormat::pf8bit; // graphic.PixelFormat
    bool GrayScale = false;
};

// A page picture as it goes out: the bytes of a page file (BMP, JPEG, EMF)
// or a page of the TIFF.
struct PagePicture {
    std::string File;
    TTIFPage TiffPage;
};

// The page pictures and page files of a job handed back once a page is
// encoded or written, for the next page: at 300 pixels per inch each is
// megabytes, and memory fresh from the system for every page cost more
// time in the kernel (clearing it) than the painting. They are as many as
// the pages in flight at once, and go with the job.
class PictureBuffers {
public:
    Bitmap TakeBitmap();
    void Give(Bitmap&& bitmap);
    std::string TakeFile();
    void Give(std::string&& file);

private:
    std::mutex mutex_;
    std::vector<Bitmap> bitmaps_;
    std::vector<std::string> files_;
};

// The memory one page picture of width x height pixels holds while it is
// painted and until it is written: the picture in its stored format, the
// page file made of it (or a JPEG's true-colour copy) and the strips it is
// painted in. A page painted whole (rich text, a tall picture) holds 4 bytes
// a pixel more while it is painted.
uint64_t PagePictureBytes(int width, int height, const PagePictureSettings& settings);

// Page pictures being painted or waiting to be written are bounded by
// memory as well as by the threads: twice the cores of pages in flight at
// 300 pixels per inch would be hundreds of megabytes. The budget is about
// 40 MB a worker (at 300 pixels per inch, A4 in 8 bits, a page painted and
// most of one waiting to be written), at most 1 GB in all, so memory grows
// with the workers but never with the pages.
constexpr uint64_t kPictureBytesPerWorker = uint64_t(40) << 20;
constexpr uint64_t kMaxPicturesInFlightBytes = uint64_t(1) << 30;

struct PictureWork {
    int Threads = 1;
    size_t PagesInFlight = 1;
};
// The threads and the pages in flight for pictures of `perPage` bytes each
// (PagePictureBytes) with `workers` workers: as many pages as the budget
// holds, at least one, and no more threads than pages.
PictureWork PlanPictureWork(uint64_t perPage, int workers);

// Paints the items on a page of width x height pixels and encodes it, with
// the page picture (and page file) taken from `buffers` when given.
PagePicture MakePagePicture(PageItems& items, int width, int height,
                            const PagePictureSettings& settings, PictureBuffers* buffers = nullptr);

} // namespace repex
