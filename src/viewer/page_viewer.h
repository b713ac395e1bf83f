// The page viewer: one page of a page source at a time, in a scrolling
// area, at a zoom. The zoom is a setting (whole page, page width, 100 per
// cent, or a percentage); the first three compute their percentage from the
// viewer's size whenever it changes. Pages are painted in tiles in the
// background (page_renderer.h); a tile not painted yet shows as blank paper
// until it arrives.
//
// The keys and the wheel are a document viewer's: a click on the page gives
// the viewer the keyboard; PgDn/PgUp and the arrow keys scroll through the
// page and on to the next or previous one at its end (a page that fits, as at
// whole page, turns at once), Home/End go to the first and last page, and the
// wheel scrolls the same way. Ctrl with plus, minus, 0 or the wheel asks the
// owner for a zoom step (SignalZoomStep), so the toolbar's rules decide it.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "viewer/page_renderer.h"
#include "viewer/page_source.h"

namespace repex::host {

enum class ZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

class PageViewer : public Gtk::ScrolledWindow {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 999;
    // Grey space around the page, in pixels.
    static constexpr int kGutter = 10;

    PageViewer();
    ~PageViewer() override;

    void SetSource(std::shared_ptr<PageSource> source);
    const std::shared_ptr<PageSource>& Source() const { return source_; }

    ZoomSetting GetZoomSetting() const { return setting_; }
    void SetZoomSetting(ZoomSetting setting);
    // The percentage the page is shown at (computed for the three settings).
    int ZoomPercentage() const { return percentage_; }
    // Switches to zsPercentage at this value (kept within 1..999).
    void SetZoomPercentage(int percentage);

    // The page shown, from 1; 0 while there is none.
    int AbsolutePageNo() const { return pageNo_; }
    int PageCount() const;
    // Goes to a page, kept within the pages ready.
    void GotoPage(int pageNo);
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(pageNo_ - 1); }
    void NextPage() { GotoPage(pageNo_ + 1); }
    void LastPage() { GotoPage(PageCount()); }

    // Tiles of the visible part still being painted (0: what shows is final).
    int PendingTiles() const { return pending_; }

    // +1: zoom in, -1: zoom out, 0: 100 per cent (Ctrl with plus, minus, 0
    // or the wheel).
    sigc::signal<void(int)>& SignalZoomStep() { return zoomStep_; }
    sigc::signal<void()>& SignalPageChanged() { return pageChanged_; }
    sigc::signal<void()>& SignalZoomChanged() { return zoomChanged_; }
    // The drawing surface (for screenshots).
    Gtk::DrawingArea& Area() { return area_; }

private:
    int PixelsPerInch() const;
    void Relayout();
    void OnSourceChanged();
    bool OnDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    void UpdateZoomFromSize();
    void PublishState();
    bool OnKey(GdkEventKey* event);
    bool OnScroll(GdkEventScroll* event);
    // Scrolls the view by `step` pixels (down when positive); at the end of
    // the page in that direction turns to the next (or previous) page.
    void ScrollOrTurn(Glib::RefPtr<Gtk::Adjustment> adjustment, double step, bool vertical);

    Gtk::DrawingArea area_;
    PageRenderer renderer_;
    std::shared_ptr<PageSource> source_;
    sigc::connection sourceChanged_;
    ZoomSetting setting_ = ZoomSetting::zsWholePage;
    int percentage_ = 100;
    int pageNo_ = 0;
    int pending_ = 0;
    int drawnPage_ = 0, drawnZoom_ = 0; // at the last draw
    int lastWidth_ = 0, lastHeight_ = 0;
    double smoothScroll_ = 0; // wheel movement not yet a whole step
    sigc::signal<void()> pageChanged_, zoomChanged_;
    sigc::signal<void(int)> zoomStep_;
};

} // namespace repex::host
