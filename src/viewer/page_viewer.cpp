#include "viewer/page_viewer.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

#include "platform/settings.h"

namespace repex::host {

PageViewer::PageViewer() {
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    set_hexpand(true);
    set_vexpand(true);
    add(area_);
    area_.signal_draw().connect(sigc::mem_fun(*this, &PageViewer::OnDraw));
    area_.set_can_focus(true);
    area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK |
                     Gdk::SMOOTH_SCROLL_MASK);
    area_.signal_button_press_event().connect(
        [this](GdkEventButton*) {
            area_.grab_focus();
            return false;
        },
        /*after=*/false);
    area_.signal_key_press_event().connect(sigc::mem_fun(*this, &PageViewer::OnKey), false);
    area_.signal_scroll_event().connect(sigc::mem_fun(*this, &PageViewer::OnScroll), false);
    renderer_.SignalTileReady().connect([this] { area_.queue_draw(); });
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (a.get_width() == lastWidth_ && a.get_height() == lastHeight_) return;
        lastWidth_ = a.get_width();
        lastHeight_ = a.get_height();
        renderer_.SetVisibleArea(lastWidth_, lastHeight_);
        // Not from inside the allocation: the new size request would be lost.
        // Bound to the viewer, so it is dropped if the viewer goes first.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &PageViewer::UpdateZoomFromSize));
    });
    PublishState();
    show_all_children();
}

PageViewer::~PageViewer() {
    sourceChanged_.disconnect();
}

void PageViewer::SetSource(std::shared_ptr<PageSource> source) {
    sourceChanged_.disconnect();
    source_ = std::move(source);
    renderer_.SetSource(source_);
    pageNo_ = 0;
    if (source_)
        sourceChanged_ =
            source_->SignalChanged().connect(sigc::mem_fun(*this, &PageViewer::OnSourceChanged));
    OnSourceChanged();
    pageChanged_.emit();
}

int PageViewer::PageCount() const {
    return source_ ? source_->PageCount() : 0;
}

void PageViewer::OnSourceChanged() {
    PublishState();
    if (pageNo_ == 0 && PageCount() > 0) {
        pageNo_ = 1;
        UpdateZoomFromSize();
        Relayout();
        pageChanged_.emit();
    }
}

int PageViewer::PixelsPerInch() const {
    return std::max(1,
                    static_cast<int>(std::nearbyint(ScreenPixelsPerInch() * percentage_ / 100.0)));
}

void PageViewer::SetZoomSetting(ZoomSetting setting) {
    setting_ = setting;
    UpdateZoomFromSize();
}

void PageViewer::SetZoomPercentage(int percentage) {
    setting_ = ZoomSetting::zsPercentage;
    percentage_ = std::clamp(percentage, kMinZoom, kMaxZoom);
    Relayout();
    zoomChanged_.emit();
}

// Whole page fits the page into the viewer's inside less the gutters, page
// width fits its width; both take the whole percentage below the exact fit
// so the page never needs a scroll bar it would not need.
void PageViewer::UpdateZoomFromSize() {
    int percentage = percentage_;
    const int screen = ScreenPixelsPerInch();
    TppPageDef def;
    if (pageNo_ > 0) def = source_->PageDef(pageNo_);
    const double pageWidth = PageRenderer::PixelsOf(def.mmWidth, screen);
    const double pageHeight = PageRenderer::PixelsOf(def.mmHeight, screen);
    const double width = std::max(1, get_allocated_width() - 2 * kGutter);
    const double height = std::max(1, get_allocated_height() - 2 * kGutter);
    switch (setting_) {
    case ZoomSetting::zsWholePage:
        percentage = static_cast<int>(100 * std::min(width / pageWidth, height / pageHeight));
        break;
    case ZoomSetting::zsPageWidth:
        percentage = static_cast<int>(100 * width / pageWidth);
        break;
    case ZoomSetting::zs100Percent:
        percentage = 100;
        break;
    case ZoomSetting::zsPercentage:
        break;
    }
    percentage = std::clamp(percentage, kMinZoom, kMaxZoom);
    const bool changed = percentage != percentage_;
    percentage_ = percentage;
    Relayout();
    if (changed || setting_ != ZoomSetting::zsPercentage) zoomChanged_.emit();
}

void PageViewer::GotoPage(int pageNo) {
    const int count = PageCount();
    if (count == 0) return;
    pageNo = std::clamp(pageNo, 1, count);
    if (pageNo == pageNo_) return;
    pageNo_ = pageNo;
    get_vadjustment()->set_value(0);
    get_hadjustment()->set_value(0);
    UpdateZoomFromSize(); // pages may differ in size
    pageChanged_.emit();
}

namespace {

// The end the view is at: -1 at the top (or left), 1 at the bottom (or
// right), 2 when the page fits and there is nothing to scroll, 0 between.
int EdgeOf(const Glib::RefPtr<Gtk::Adjustment>& a) {
    const double room = a->get_upper() - a->get_page_size() - a->get_lower();
    if (room < 1) return 2;
    if (a->get_value() <= a->get_lower() + 0.5) return -1;
    if (a->get_value() >= a->get_upper() - a->get_page_size() - 0.5) return 1;
    return 0;
}

} // namespace

void PageViewer::ScrollOrTurn(Glib::RefPtr<Gtk::Adjustment> a, double step, bool vertical) {
    const int edge = EdgeOf(a);
    const int direction = step > 0 ? 1 : -1;
    if (edge == 2 || edge == direction) {
        const int before = pageNo_;
        GotoPage(pageNo_ + direction);
        // Going back, the previous page shows from its end, as if scrolled
        // up into it.
        if (pageNo_ != before && direction < 0 && vertical) {
            Glib::RefPtr<Gtk::Adjustment> v = get_vadjustment();
            v->set_value(v->get_upper() - v->get_page_size());
        }
        return;
    }
    a->set_value(
        std::clamp(a->get_value() + step, a->get_lower(), a->get_upper() - a->get_page_size()));
}

bool PageViewer::OnKey(GdkEventKey* event) {
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    Glib::RefPtr<Gtk::Adjustment> v = get_vadjustment(), h = get_hadjustment();
    const double line = 40; // pixels an arrow key scrolls
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        if (!ctrl) return false;
        zoomStep_.emit(1);
        return true;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
        if (!ctrl) return false;
        zoomStep_.emit(-1);
        return true;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        if (!ctrl) return false;
        zoomStep_.emit(0);
        return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_space:
        ScrollOrTurn(v, std::max(line, v->get_page_size() - line), true);
        return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        ScrollOrTurn(v, -std::max(line, v->get_page_size() - line), true);
        return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        ScrollOrTurn(v, line, true);
        return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        ScrollOrTurn(v, -line, true);
        return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        ScrollOrTurn(h, line, false);
        return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        ScrollOrTurn(h, -line, false);
        return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        FirstPage();
        return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        LastPage();
        return true;
    default:
        return false;
    }
}

// A wheel notch scrolls three arrow steps; a touchpad's smooth movement is
// gathered until it makes one. At whole page every notch turns a page.
bool PageViewer::OnScroll(GdkEventScroll* event) {
    double steps = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP:
        steps = -1;
        break;
    case GDK_SCROLL_DOWN:
        steps = 1;
        break;
    case GDK_SCROLL_SMOOTH:
        smoothScroll_ += event->delta_y;
        if (std::abs(smoothScroll_) < 1) return true;
        steps = std::trunc(smoothScroll_);
        smoothScroll_ -= steps;
        break;
    default:
        return false; // sideways: the scrolled window's own
    }
    if ((event->state & GDK_CONTROL_MASK) != 0) {
        for (int i = 0; i < std::abs(int(steps)); ++i)
            zoomStep_.emit(steps < 0 ? 1 : -1);
        return true;
    }
    Glib::RefPtr<Gtk::Adjustment> v = get_vadjustment();
    for (int i = 0; i < std::abs(int(steps)); ++i)
        ScrollOrTurn(v, steps < 0 ? -120 : 120, true);
    return true;
}

void PageViewer::Relayout() {
    int width = 0, height = 0;
    if (pageNo_ > 0) {
        TppPageDef def = source_->PageDef(pageNo_);
        width = PageRenderer::PixelsOf(def.mmWidth, PixelsPerInch()) + 2 * kGutter;
        height = PageRenderer::PixelsOf(def.mmHeight, PixelsPerInch()) + 2 * kGutter;
    }
    area_.set_size_request(width, height);
    area_.queue_draw();
    PublishState();
}

// The viewer's state on its drawing surface, for accessibility tools and
// tests that drive the window from outside its code. What was last drawn
// (page, zoom, tiles still missing) is told apart from what is asked for, so
// a caller can wait until the page it asked for is on the screen.
void PageViewer::PublishState() {
    GObject* area = G_OBJECT(area_.gobj());
    g_object_set_data(area, "repex-pending-tiles", GINT_TO_POINTER(pending_));
    g_object_set_data(area, "repex-drawn-page", GINT_TO_POINTER(drawnPage_));
    g_object_set_data(area, "repex-drawn-zoom", GINT_TO_POINTER(drawnZoom_));
    g_object_set_data(area, "repex-zoom", GINT_TO_POINTER(percentage_));
    g_object_set_data(area, "repex-page", GINT_TO_POINTER(pageNo_));
    g_object_set_data(area, "repex-page-count", GINT_TO_POINTER(PageCount()));
    g_object_set_data(area, "repex-finished", GINT_TO_POINTER(source_ && source_->Finished()));
}

bool PageViewer::OnDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int areaWidth = area_.get_allocated_width();
    const int areaHeight = area_.get_allocated_height();
    cr->set_source_rgb(0.5, 0.5, 0.5); // the work space behind the page
    cr->paint();
    pending_ = 0;
    drawnPage_ = pageNo_;
    drawnZoom_ = percentage_;
    if (pageNo_ <= 0) {
        PublishState();
        return true;
    }
    const int ppi = PixelsPerInch();
    const TppPageDef def = source_->PageDef(pageNo_);
    const int pageWidth = PageRenderer::PixelsOf(def.mmWidth, ppi);
    const int pageHeight = PageRenderer::PixelsOf(def.mmHeight, ppi);
    const int left = std::max(kGutter, (areaWidth - pageWidth) / 2);
    const int top = std::max(kGutter, (areaHeight - pageHeight) / 2);
    cr->set_source_rgb(0.2, 0.2, 0.2); // shadow
    cr->rectangle(left + 3, top + 3, pageWidth, pageHeight);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->rectangle(left, top, pageWidth, pageHeight);
    cr->fill();

    double x1, y1, x2, y2;
    cr->get_clip_extents(x1, y1, x2, y2);
    const int tile = PageRenderer::kTileSize;
    const int firstColumn = std::max(0, int(x1 - left) / tile);
    const int firstRow = std::max(0, int(y1 - top) / tile);
    const int lastColumn = std::min((pageWidth - 1) / tile, int(std::max(0.0, x2 - left)) / tile);
    const int lastRow = std::min((pageHeight - 1) / tile, int(std::max(0.0, y2 - top)) / tile);
    std::vector<TileKey> wanted;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            TileKey key{pageNo_, ppi, column, row};
            if (auto surface = renderer_.Cached(key)) {
                cr->set_source(surface, left + column * tile, top + row * tile);
                cr->paint();
            } else {
                wanted.push_back(key);
            }
        }
    pending_ = int(wanted.size());
    PublishState();
    if (!wanted.empty()) renderer_.Want(std::move(wanted));
    return true;
}

} // namespace repex::host
