/*
 * Paints page tiles on a worker thread and keeps the finished ones in a size-limited cache. Want
 * queues tile keys, Run takes them one at a time, Paint turns each into a surface, and Store files
 * it before tileReady_ is signalled; Cached then hands it out. The mutex guards queue, cache,
 * source and serial, while the painting itself runs outside it. SetSource raises the serial, by
 * which Run recognises a tile begun for an earlier source.
 */
#include "host/viewer/page_renderer.h"

#include <algorithm>

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "export/framework/page_painter.h"
#include "host/viewer/engine_lock.h"
#include "platform/canvas.h"

namespace repex::host {

// The page read last and its items, kept by the worker so that neighbouring tiles of one page
// don't load it again.
struct PageRenderer::LastPage {
    uint64_t Serial = 0;
    int PageNo = 0;
    std::unique_ptr<TppPage> Page;
    TReportItemList Items;
};

PageRenderer::PageRenderer() {
    // Connected before the thread starts, so the first finished tile already finds its handler.
    dispatcher_.connect([this] { tileReady_.emit(); });
    thread_ = std::thread(&PageRenderer::Run, this);
}

PageRenderer::~PageRenderer() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Tiles still queued are dropped, but one being painted is finished first, so this can wait
    // for a whole Paint.
    thread_.join();
}

int PageRenderer::PixelsOf(int micrometres, int pixelsPerInch) {
    return std::max(1, MicronsToPixelsH(micrometres, pixelsPerInch));
}

void PageRenderer::SetSource(std::shared_ptr<PageSource> source) {
    std::lock_guard<std::mutex> guard(mutex_);
    ++serial_;
    source_ = std::move(source);
    queue_.clear();
    cache_.clear();
    cacheBytes_ = 0;
}

// A miss gives an empty pointer and queues nothing; a hit renews the tile's age, which delays its
// eviction.
Cairo::RefPtr<Cairo::ImageSurface> PageRenderer::Cached(const TileKey& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Entry& e : cache_)
        if (e.Key == key) {
            e.LastUse = ++clock_;
            return e.Surface;
        }
    return {};
}

void PageRenderer::Want(std::vector<TileKey> keys) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Replaces the queue instead of adding to it, so tiles scrolled out of view are not
        // painted unless already begun.
        queue_.assign(keys.begin(), keys.end());
    }
    wake_.notify_all();
}

void PageRenderer::Store(const TileKey& key, Cairo::RefPtr<Cairo::ImageSurface> surface) {
    const size_t bytes = size_t(surface->get_stride()) * size_t(surface->get_height());
    cache_.push_back({key, std::move(surface), ++clock_});
    cacheBytes_ += bytes;
    // The newest entry has the highest clock value, so it outlives the others and stays even when
    // it alone exceeds the limit.
    while (cacheBytes_ > kCacheBytes && cache_.size() > 1) {
        auto oldest =
            std::min_element(cache_.begin(), cache_.end(),
                             [](const Entry& a, const Entry& b) { return a.LastUse < b.LastUse; });
        cacheBytes_ -=
            size_t(oldest->Surface->get_stride()) * size_t(oldest->Surface->get_height());
        cache_.erase(oldest);
    }
}

void PageRenderer::Run() {
    for (;;) {
        TileKey key;
        std::shared_ptr<PageSource> source;
        uint64_t serial = 0;
        {
            std::unique_lock<std::mutex> guard(mutex_);
            wake_.wait(guard, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            key = queue_.front();
            queue_.pop_front();
            source = source_;
            serial = serial_;
            bool cached = std::any_of(cache_.begin(), cache_.end(),
                                      [&](const Entry& e) { return e.Key == key; });
            if (cached || !source) continue;
        }
        // mutex_ must be free here: Paint locks it itself, and callers of Cached and Want would
        // otherwise wait for the painting.
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        try {
            if (!last_ || last_->Serial != serial || last_->PageNo != key.PageNo) last_.reset();
            surface = Paint(*source, key);
        } catch (const std::exception&) {
            // A page that cannot be read back or painted stays blank; the
            // export of the same page reports the problem.
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (serial != serial_) continue; // the viewer moved to another source
            Store(key, std::move(surface));
        }
        dispatcher_.emit();
    }
}

Cairo::RefPtr<Cairo::ImageSurface> PageRenderer::Paint(const PageSource& source,
                                                       const TileKey& key) {
    // Taken before mutex_, so code that holds mutex_ must not ask for the engine lock.
    EngineAccess access(EngineLock::Instance());
    if (!last_) {
        last_ = std::make_unique<LastPage>();
        last_->Page = source.LoadPage(key.PageNo);
        last_->PageNo = key.PageNo;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            last_->Serial = serial_;
        }
        BuildItemList(*last_->Page, last_->Items, TReportExportItems::All());
    }
    const TppPageDef& def = last_->Page->PageDef;
    const int pageWidth = PixelsOf(def.mmWidth, key.PixelsPerInch);
    const int pageHeight = PixelsOf(def.mmHeight, key.PixelsPerInch);
    const int x = key.Column * kTileSize, y = key.Row * kTileSize;
    // Edge tiles shrink to what is left of the page: with 256-pixel tiles, column 2 of a 600-pixel
    // page is 88 wide. A key beyond the page still gets one pixel, never a negative size.
    const int width = std::clamp(pageWidth - x, 1, kTileSize);
    const int height = std::clamp(pageHeight - y, 1, kTileSize);

    Bitmap tile(width, height, TPixelFormat::pf24bit);
    ClearBitmap(tile);
    {
        RasterCanvas canvas(tile);
        PagePaintOptions options;
        options.PixelsPerInch = key.PixelsPerInch;
        options.ScaleLinePens = true;
        options.Origin = {x, y};
        // Image drawing may move items; paint copies so the next tile of
        // the page starts from the same places.
        TReportItemList items;
        for (const auto& item : last_->Items)
            items.push_back(std::make_unique<TReportItem>(*item));
        PaintItems(items, canvas, tile, options);
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    surface->flush();
    unsigned char* data = surface->get_data();
    const int stride = surface->get_stride();
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = tile.ScanLine(row);
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(row) * stride);
        // Blue, green, red bytes become one 32-bit pixel: 10, 20, 30 hex give FF302010.
        for (int col = 0; col < width; ++col, in += 3)
            out[col] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
    }
    surface->mark_dirty();
    return surface;
}

} // namespace repex::host
