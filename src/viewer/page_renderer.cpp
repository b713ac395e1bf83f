#include "viewer/page_renderer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "export/framework/page_painter.h"
#include "platform/canvas.h"
#include "viewer/engine_lock.h"

namespace repex::host {

struct PageRenderer::LastPage {
    uint64_t Serial = 0;
    int PageNo = 0;
    std::unique_ptr<TppPage> Page;
    TReportItemList Items;
};

PageRenderer::PageRenderer() {
    dispatcher_.connect([this] { tileReady_.emit(); });
    thread_ = std::thread(&PageRenderer::Run, this);
}

PageRenderer::~PageRenderer() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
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
        queue_.assign(keys.begin(), keys.end());
    }
    wake_.notify_all();
}

void PageRenderer::SetVisibleArea(int width, int height) {
    // The most tiles a rectangle of this size can touch, a full tile each.
    auto span = [](int pixels) {
        return size_t(std::max(1, pixels) + kTileSize - 2) / kTileSize + 1;
    };
    const size_t screen = span(width) * span(height) * kTileSize * kTileSize * 4;
    std::lock_guard<std::mutex> guard(mutex_);
    cacheLimit_ = std::clamp(screen, kMinCacheBytes, kMaxCacheBytes);
    Evict();
}

void PageRenderer::Store(const TileKey& key, Cairo::RefPtr<Cairo::ImageSurface> surface) {
    const size_t bytes = size_t(surface->get_stride()) * size_t(surface->get_height());
    cache_.push_back({key, std::move(surface), ++clock_});
    cacheBytes_ += bytes;
    Evict();
}

void PageRenderer::Evict() {
    while (cacheBytes_ > cacheLimit_ && cache_.size() > 1) {
        auto oldest =
            std::min_element(cache_.begin(), cache_.end(),
                             [](const Entry& a, const Entry& b) { return a.LastUse < b.LastUse; });
        cacheBytes_ -=
            size_t(oldest->Surface->get_stride()) * size_t(oldest->Surface->get_height());
        cache_.erase(oldest);
    }
}

void PageRenderer::Run() {
    bool trimPending = false;
    for (;;) {
        TileKey key;
        std::shared_ptr<PageSource> source;
        uint64_t serial = 0;
        {
            std::unique_lock<std::mutex> guard(mutex_);
            if (queue_.empty() && trimPending) {
                // Everything asked for is painted: what painting the page
                // took (its items, glyphs, scratch bitmaps) is free again,
                // and the C library would keep it from the system.
                guard.unlock();
                malloc_trim(0);
                trimPending = false;
                guard.lock();
            }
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
        trimPending = true;
        dispatcher_.emit();
    }
}

namespace {

// A tile's pixels in a mapping of their own, given back to the system as
// soon as the cache lets the tile go: tiles come and go by the megabyte, and
// from the C library's heap they would leave it larger than the cache.
class TilePixels {
public:
    explicit TilePixels(size_t bytes) : bytes_(bytes) {
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(p);
    }
    ~TilePixels() {
        if (data_) munmap(data_, bytes_);
    }
    TilePixels(TilePixels&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_) {}
    TilePixels(const TilePixels&) = delete;
    TilePixels& operator=(const TilePixels&) = delete;
    unsigned char* Data() const { return data_; }
    // The surface owns the mapping from here on and unmaps it when it goes.
    void AttachTo(Cairo::ImageSurface& surface) {
        auto owned = std::make_unique<TilePixels>(std::move(*this));
        if (cairo_surface_set_user_data(surface.cobj(), &kKey, owned.get(), &Release) !=
            CAIRO_STATUS_SUCCESS)
            throw std::bad_alloc();
        owned.release();
    }

private:
    static void Release(void* owned) {
        std::unique_ptr<TilePixels> release(static_cast<TilePixels*>(owned));
    }
    static inline const cairo_user_data_key_t kKey{};
    unsigned char* data_ = nullptr;
    size_t bytes_;
};

} // namespace

Cairo::RefPtr<Cairo::ImageSurface> PageRenderer::Paint(const PageSource& source,
                                                       const TileKey& key) {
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
    const int stride = Cairo::ImageSurface::format_stride_for_width(Cairo::FORMAT_RGB24, width);
    TilePixels pixels(size_t(stride) * size_t(height));
    unsigned char* data = pixels.Data();
    auto surface = Cairo::ImageSurface::create(data, Cairo::FORMAT_RGB24, width, height, stride);
    pixels.AttachTo(*surface.operator->());
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = tile.ScanLine(row);
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(row) * stride);
        for (int col = 0; col < width; ++col, in += 3)
            out[col] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
    }
    surface->mark_dirty();
    return surface;
}

} // namespace repex::host
