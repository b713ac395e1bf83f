// Paints page tiles for a viewer on a thread of its own: a tile is a square
// of a page at a resolution, painted through the raster canvas (the same
// painting the picture export does) and kept in a cache of recently shown
// tiles, so scrolling and paging back never paint twice and never wait on
// the generation of the rest of the report.
#pragma once

#include <cairomm/surface.h>
#include <glibmm/dispatcher.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "viewer/page_source.h"

namespace repex::host {

struct TileKey {
    int PageNo = 0;
    int PixelsPerInch = 0;
    int Column = 0, Row = 0; // tile position on the page
    bool operator==(const TileKey&) const = default;
};

class PageRenderer {
public:
    static constexpr int kTileSize = 512;
    // Cached tiles stay within a limit sized from the viewer's visible area
    // (SetVisibleArea): every tile one screen can touch, and at least
    // kMinCacheBytes (some ten whole pages of a small window), so paging back
    // is instant while a long report costs no more than a short one; never
    // more than kMaxCacheBytes, about three screens of a maximised window.
    static constexpr size_t kMinCacheBytes = size_t(8) << 20;
    static constexpr size_t kMaxCacheBytes = size_t(24) << 20;

    PageRenderer();
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Forgets every tile and every request. GUI thread.
    void SetSource(std::shared_ptr<PageSource> source);
    // The cached tile, or null. GUI thread.
    Cairo::RefPtr<Cairo::ImageSurface> Cached(const TileKey& key);
    // The tiles to paint, most wanted first; replaces earlier requests.
    void Want(std::vector<TileKey> keys);
    // The viewer's visible size in pixels sets the cache's limit. GUI thread.
    void SetVisibleArea(int width, int height);
    // A requested tile was painted (GUI thread).
    sigc::signal<void()>& SignalTileReady() { return tileReady_; }

    // The page's size in pixels at a resolution, as tiles cover it.
    static int PixelsOf(int micrometres, int pixelsPerInch);

private:
    struct Entry {
        TileKey Key;
        Cairo::RefPtr<Cairo::ImageSurface> Surface;
        uint64_t LastUse = 0;
    };
    void Run();
    Cairo::RefPtr<Cairo::ImageSurface> Paint(const PageSource& source, const TileKey& key);
    void Store(const TileKey& key, Cairo::RefPtr<Cairo::ImageSurface> surface);
    void Evict();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    uint64_t serial_ = 0; // bumped by SetSource
    std::shared_ptr<PageSource> source_;
    std::deque<TileKey> queue_;
    std::vector<Entry> cache_;
    size_t cacheBytes_ = 0;
    size_t cacheLimit_ = kMinCacheBytes;
    uint64_t clock_ = 0;
    // The page last painted, kept for its next tiles (render thread only).
    struct LastPage;
    std::unique_ptr<LastPage> last_;
    sigc::signal<void()> tileReady_;
    Glib::Dispatcher dispatcher_;
    std::thread thread_;
};

} // namespace repex::host
