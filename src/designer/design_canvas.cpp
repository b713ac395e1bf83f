/*
 * Shows a report template as an editable page of bands and turns pointer, key and drop input into
 * changes of the document. Template positions are whole microns, mostly relative to a band; input
 * arrives in widget pixels, which include the ruler, the page margin and the zoom. A press decides
 * the kind of drag from what lies under the pointer, motion updates the preview, and the release
 * makes the change through the document. The band layout and the rendered picture are caches:
 * Refresh has to run after the report or zoom changes, and pointers into the old layout end there.
 */
#include "designer/design_canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "designer/design_edits.h"
#include "designer/design_rendering.h"
#include "designer/field_tree.h"
#include "platform/units.h"
#include "viewer/engine_lock.h"

namespace repex::designer {

namespace {

// These are widget pixels rather than microns, so handles and tolerances keep their size on screen
// at every zoom.
constexpr double kRuler = 24;     // pixels: the rulers along the top and left
constexpr double kHandle = 6;     // pixels: a resize handle's side
constexpr double kEdgeSlack = 3;  // pixels: how near a band's lower edge a drag starts
constexpr double kGuideSlack = 5; // pixels: how near an edge or centre a drag is drawn to it
constexpr double kDragStart = 2;  // pixels the pointer moves before an axis counts as moved

} // namespace

// Makes a copy in Cairo's layout, so the bitmap need not outlive the call. An RGB24 pixel is one
// 32-bit word in the machine's byte order with its top byte unused: the source bytes 10, 20, 30
// (hex) become FF302010.
Cairo::RefPtr<Cairo::ImageSurface> SurfaceOf(const Bitmap& bitmap) {
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, bitmap.Width(), bitmap.Height());
    // Cairo wants flush before its pixels are touched directly and mark_dirty afterwards; without
    // them it may work from stale contents.
    surface->flush();
    unsigned char* data = surface->get_data();
    // The stride is in bytes and can be larger than four times the width, so each row is found
    // through it.
    const int stride = surface->get_stride();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y); // B, G, R
        auto* out = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < bitmap.Width(); ++x)
            out[x] = 0xFF000000u | (uint32_t(row[3 * x + 2]) << 16) |
                     (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
    }
    surface->mark_dirty();
    return surface;
}

// Document and settings are kept by reference and must outlive the canvas.
DesignCanvas::DesignCanvas(DesignDocument& document, DesignSettings& settings)
    : doc_(document), settings_(settings) {
    set_can_focus(true);
    set_name("DesignCanvas");
    // A drawing area gets no button, motion or key events unless it asks for them, and keys also
    // need the focus allowed above.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::KEY_PRESS_MASK);
    // With DEST_DEFAULT_ALL, GTK answers the drag, fetches the data on a drop and ends the drag
    // itself; the handlers below just report the place and pass the data on. Drags from other
    // programs are refused.
    drag_dest_set({Gtk::TargetEntry(kFieldDragTarget, Gtk::TARGET_SAME_APP)}, Gtk::DEST_DEFAULT_ALL,
                  Gdk::ACTION_COPY);
    Refresh();
}

double DesignCanvas::PixelsPerMicron() const {
    return kWindowsScreenPixelsPerInch / kMicronsPerInch * settings_.ZoomPercent / 100.0;
}

// Here x counts from the left margin, not from the page's edge. At 0.004 pixels a micron and a
// margin of 10000, x = 5000 lies at 24 + 15000 * 0.004 = 84; ToMicronsX takes 84 back to 15000 -
// 10000 = 5000.
double DesignCanvas::ToPixelX(int x) const {
    return kRuler + (doc_.Report().PageDef.mmMarginLeft + x) * PixelsPerMicron();
}
double DesignCanvas::ToPixelY(int y) const {
    return kRuler + (doc_.Report().PageDef.mmMarginTop + y) * PixelsPerMicron();
}
// The inverse of ToPixelX, rounded to the nearest micron. Points in the margin or on the ruler
// come out negative, so callers that need a place inside a band clamp the result.
int DesignCanvas::ToMicronsX(double px) const {
    return static_cast<int>(std::lround((px - kRuler) / PixelsPerMicron())) -
           doc_.Report().PageDef.mmMarginLeft;
}
int DesignCanvas::ToMicronsY(double py) const {
    return static_cast<int>(std::lround((py - kRuler) / PixelsPerMicron())) -
           doc_.Report().PageDef.mmMarginTop;
}

// The lower limit keeps the scale above zero, which the divisions in ToMicronsX and ToMicronsY
// rely on.
void DesignCanvas::SetZoom(int percent) {
    settings_.ZoomPercent = std::clamp(percent, 10, 800);
    Refresh();
}

// The bands are laid out first because UpdateSize and PublishBands read them. The picture is
// merely marked stale and rendered at the next draw, so several refreshes in a row cost one
// rendering.
void DesignCanvas::Refresh() {
    bands_ = LayOutBands(doc_.Report());
    surfaceStale_ = true;
    UpdateSize();
    PublishBands();
    queue_draw();
}

void DesignCanvas::PublishBands() {
    // "caption x y width height" a line, in widget pixels: a test that
    // drives the window from outside finds a band where a person sees it.
    const TppPageDef& p = doc_.Report().PageDef;
    std::string text;
    for (const DesignBand& b : bands_) {
        const double x0 = ToPixelX(b.Left),
                     x1 = ToPixelX(p.mmWidth - p.mmMarginLeft - p.mmMarginRight);
        const double y0 = ToPixelY(b.Top), y1 = ToPixelY(b.Top + b.Height);
        text += b.Caption + "\t" + std::to_string(std::lround(x0)) + " " +
                std::to_string(std::lround(y0)) + " " + std::to_string(std::lround(x1 - x0)) + " " +
                std::to_string(std::lround(y1 - y0)) + "\n";
    }
    // The widget owns the copied string: setting the same key again frees the earlier one with
    // g_free. A tab follows the caption, so captions may contain spaces.
    g_object_set_data_full(G_OBJECT(gobj()), "repex-bands", g_strdup(text.c_str()), g_free);
}

void DesignCanvas::UpdateSize() {
    const TppPageDef& p = doc_.Report().PageDef;
    const int w = static_cast<int>(kRuler + p.mmWidth * PixelsPerMicron()) + 8;
    // ToPixelY already adds the ruler and the top margin, so only the bottom margin is added here.
    // The 8 pixels leave some room past the page.
    const int h = static_cast<int>(ToPixelY(DesignHeight(bands_) + p.mmMarginBottom)) + 8;
    set_size_request(w, h);
}

void DesignCanvas::EnsureSurface() {
    if (!surfaceStale_) return;
    const TppPageDef& p = doc_.Report().PageDef;
    const int ppi =
        static_cast<int>(std::lround(kWindowsScreenPixelsPerInch * settings_.ZoomPercent / 100.0));
    // The minimum of 1000 microns keeps a width to render even when the margins take up the whole
    // page.
    const int width = std::max(1000, p.mmWidth - p.mmMarginLeft - p.mmMarginRight);
    // The font service and the rich-text layout serve one thread at a time;
    // a preview may be generating on another.
    host::EngineAccess access(host::EngineLock::Instance());
    surface_ = SurfaceOf(RenderDesign(doc_.Report(), bands_, width, ppi));
    // Cleared last, so that a rendering that throws is tried again at the next draw.
    surfaceStale_ = false;
}

// Takes microns from the top margin. The caption strip above a band counts as part of it, while
// the lower edge itself does not. The pointer is into bands_ and holds until the next Refresh.
const DesignBand* DesignCanvas::BandAt(int y) const {
    for (const DesignBand& b : bands_)
        if (y >= b.Top - kCaptionHeight && y < b.Top + b.Height) return &b;
    return nullptr;
}

// A path outlives a new layout where a pointer does not, which is why drags and the current band
// are remembered as paths and looked up here. Null means the layout no longer has the band.
const DesignBand* DesignCanvas::BandOfPath(const BandPath& path) const {
    for (const DesignBand& b : bands_)
        if (b.Path == path) return &b;
    return nullptr;
}

// At least one pixel each way, so a component with no width or height can still be seen and
// clicked.
DesignCanvas::Box DesignCanvas::BoxOf(const DesignBand& band, const ComponentTemplate& c) const {
    const double x = ToPixelX(band.Left + c.Left), y = ToPixelY(band.Top + c.Top);
    return {x, y, std::max(1.0, c.Width * PixelsPerMicron()),
            std::max(1.0, c.Height * PixelsPerMicron())};
}

std::optional<ComponentRef> DesignCanvas::ComponentAt(double px, double py) const {
    // The topmost: the last band's components are drawn last, and in a
    // band the last component.
    for (auto b = bands_.rbegin(); b != bands_.rend(); ++b) {
        const BandTemplate* band = ResolveBand(doc_.Report(), b->Path);
        if (!band) continue;
        for (int i = static_cast<int>(band->Components.size()) - 1; i >= 0; --i) {
            // Two pixels of slack on each side make thin components easier to hit: a line one
            // pixel high takes clicks over five.
            Box box = BoxOf(*b, band->Components[i]);
            if (px >= box.X - 2 && px <= box.X + box.W + 2 && py >= box.Y - 2 &&
                py <= box.Y + box.H + 2)
                return ComponentRef{b->Path, i};
        }
    }
    return std::nullopt;
}

// Handles exist for a single selected component, so any other selection gives -1, as does a
// pointer away from all of them.
int DesignCanvas::HandleAt(double px, double py) const {
    if (doc_.Selection.size() != 1) return -1;
    const ComponentRef& r = doc_.Selection[0];
    const DesignBand* band = BandOfPath(r.Band);
    const ComponentTemplate* c = ResolveComponent(doc_.Report(), r);
    if (!band || !c) return -1;
    Box b = BoxOf(*band, *c);
    const double xs[3] = {b.X, b.X + b.W / 2, b.X + b.W};
    const double ys[3] = {b.Y, b.Y + b.H / 2, b.Y + b.H};
    // Handles 0..7: top-left, top, top-right, right, bottom-right, bottom,
    // bottom-left, left.
    const int hx[8] = {0, 1, 2, 2, 2, 1, 0, 0}, hy[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    // The tables give each handle its column and row: handle 3 has column 2 and row 1, the middle
    // of the right edge. The reach is 6 / 2 + 1 = 4 pixels each way. On a tiny box, where handles
    // overlap, the lowest number wins.
    for (int h = 0; h < 8; ++h)
        if (std::abs(px - xs[hx[h]]) <= kHandle / 2 + 1 &&
            std::abs(py - ys[hy[h]]) <= kHandle / 2 + 1)
            return h;
    return -1;
}

// Looks at lower edges alone, since a band is resized from below. The left ruler is left out, so a
// press there starts no band drag.
const DesignBand* DesignCanvas::BandEdgeAt(double px, double py) const {
    if (px < kRuler) return nullptr;
    for (const DesignBand& b : bands_)
        if (std::abs(py - ToPixelY(b.Top + b.Height)) <= kEdgeSlack) return &b;
    return nullptr;
}

int DesignCanvas::SnapValue(int v) const {
    return settings_.SnapToGrid ? Snap(v, settings_.GridMicrons) : v;
}

// Changes of the selection pass through here so that listeners hear of them and the canvas
// redraws. An empty selection leaves the current band as it was, so AddField still has a band to
// use.
void DesignCanvas::Select(std::vector<ComponentRef> refs) {
    doc_.Selection = std::move(refs);
    if (!doc_.Selection.empty()) currentBand_ = doc_.Selection.front().Band;
    selectionChanged_.emit();
    queue_draw();
}

bool DesignCanvas::on_button_press_event(GdkEventButton* event) {
    grab_focus();
    // A double click also sends its own event type after the plain presses; it is dropped here so
    // that it does not start another drag.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
    pressX_ = lastX_ = event->x;
    pressY_ = lastY_ = event->y;
    const bool extend = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK);
    const DesignBand* band = BandAt(ToMicronsY(event->y));
    if (band) currentBand_ = band->Path;
    if (armed_) {
        // A click outside the bands is swallowed and the tool stays armed for the next one.
        if (!band) return true;
        const ComponentKind kind = *armed_;
        const BandPath path = band->Path;
        const std::string caption = band->Caption; // the layout is redone by the change
        // Stays armed, so the next click can go to a detail band.
        if (kind == ComponentKind::SubReport && path.Slot.Kind != BandKind::Detail) {
            status_.emit("A sub-report goes in a detail band");
            return true;
        }
        armed_.reset();
        const int left = SnapValue(ToMicronsX(event->x) - band->Left);
        // A click on the caption strip lies above the band's top and would give a negative value,
        // so it is raised to 0.
        const int top = SnapValue(std::max(0, ToMicronsY(event->y) - band->Top));
        ComponentRef added;
        doc_.Change("Add " + std::string(ComponentElementName(kind)), [&](ReportTemplate& t) {
            added = AddComponent(t, path, kind, left, top);
            ComponentTemplate* c = ResolveComponent(t, added);
            BandTemplate* b = ResolveBand(t, path);
            // The band grows first, so that there is a place that fits: a component 8000 high
            // dropped at 3000 in a band of 5000 makes the band 8000, and then fits at 0.
            if (c->Height > b->Height) b->Height = c->Height;
            c->Top = KeepInBand(*b, c->Top, c->Height);
        });
        Select({added});
        if (const ComponentTemplate* c = ResolveComponent(doc_.Report(), added))
            status_.emit(c->Name + " added in " + caption);
        return true;
    }
    // The order of these tests settles what a press means where targets overlap: a band's edge
    // goes before a handle, a handle before a component, and a component before empty space. The
    // cursor in on_motion_notify_event tests the first two in the same order.
    if (const DesignBand* edge = BandEdgeAt(event->x, event->y)) {
        drag_ = Drag::Band;
        dragBand_ = edge->Path;
        return true;
    }
    if ((handle_ = HandleAt(event->x, event->y)) >= 0) {
        drag_ = Drag::Resize;
        return true;
    }
    if (std::optional<ComponentRef> hit = ComponentAt(event->x, event->y)) {
        auto& sel = doc_.Selection;
        auto it = std::find(sel.begin(), sel.end(), *hit);
        // With Shift or Ctrl a press toggles the component in the selection.
        if (extend) {
            if (it != sel.end())
                sel.erase(it);
            else
                sel.push_back(*hit);
            // sel refers to the document's own list, but Select takes its argument by value, so
            // the list is copied before it is replaced. The call is still needed for the signal,
            // the current band and the redraw.
            Select(sel);
        } else if (it == sel.end()) {
            Select({*hit});
        } else {
            // The selection moves together; a click without a drag keeps
            // only this one.
            clicked_ = *hit;
        }
        drag_ = Drag::Move;
        return true;
    }
    // With Shift or Ctrl the old selection stays, and the rectangle adds to it at the release.
    if (!extend) Select({});
    drag_ = Drag::Rubber;
    return true;
}

bool DesignCanvas::on_motion_notify_event(GdkEventMotion* event) {
    if (drag_ == Drag::None) {
        auto window = get_window();
        if (!window) return false;
        const char* cursor = "default";
        if (BandEdgeAt(event->x, event->y))
            cursor = "row-resize";
        else if (HandleAt(event->x, event->y) >= 0)
            cursor = "crosshair";
        window->set_cursor(Gdk::Cursor::create(get_display(), cursor));
        return false;
    }
    lastX_ = event->x;
    lastY_ = event->y;
    // Called for the guides it leaves behind; DrawSelection works out the distance again from the
    // same position.
    if (drag_ == Drag::Move) DragMove(lastX_, lastY_);
    queue_draw();
    return true;
}

bool DesignCanvas::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || drag_ == Drag::None) return false;
    const Drag drag = drag_;
    // Cleared before any change is made, so that whatever the change sets off no longer sees a
    // drag in progress.
    drag_ = Drag::None;
    lastX_ = event->x;
    lastY_ = event->y;
    switch (drag) {
    case Drag::Move:
        FinishMove(event->x, event->y);
        break;
    case Drag::Resize:
        FinishResize(event->x, event->y);
        break;
    case Drag::Band: {
        const DesignBand* band = BandOfPath(dragBand_);
        if (!band) break;
        // The height comes from where the pointer is, not from how far it moved: a band with its
        // top at 20000 and the pointer at 32300 gets 12300 before snapping. A pointer above the
        // top gives 0.
        const int height = SnapValue(std::max(0, ToMicronsY(event->y) - band->Top));
        if (height != band->Height) {
            const BandPath path = dragBand_;
            doc_.Change("Band height", [&](ReportTemplate& t) { SetBandHeight(t, path, height); });
        }
        break;
    }
    case Drag::Rubber: {
        const double x0 = std::min(pressX_, event->x), x1 = std::max(pressX_, event->x);
        const double y0 = std::min(pressY_, event->y), y1 = std::max(pressY_, event->y);
        // Starts from what is still selected, which a press without Shift or Ctrl has emptied. The
        // search before each addition keeps a component from being listed twice.
        std::vector<ComponentRef> picked = doc_.Selection;
        for (const DesignBand& b : bands_) {
            const BandTemplate* band = ResolveBand(doc_.Report(), b.Path);
            if (!band) continue;
            for (int i = 0; i < static_cast<int>(band->Components.size()); ++i) {
                Box box = BoxOf(b, band->Components[i]);
                // Every component the rectangle touches.
                if (box.X <= x1 && box.X + box.W >= x0 && box.Y <= y1 && box.Y + box.H >= y0) {
                    ComponentRef r{b.Path, i};
                    if (std::find(picked.begin(), picked.end(), r) == picked.end())
                        picked.push_back(r);
                }
            }
        }
        Select(picked);
        break;
    }
    case Drag::None:
        break;
    }
    queue_draw();
    return true;
}

// Works out how far the selection would move if released at this point, without changing the
// report, so motion, drawing and release can all ask it. The first selected component is the one
// snapped; the others take the same distance. As a side effect it replaces guides_. When there is
// nothing to move, the default result is returned.
DesignCanvas::MoveDelta DesignCanvas::DragMove(double px, double py) {
    MoveDelta m;
    guides_.clear();
    const std::vector<ComponentRef>& sel = doc_.Selection;
    if (sel.empty()) return m;
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), sel[0]);
    const DesignBand* from = BandOfPath(sel[0].Band);
    const BandTemplate* band = ResolveBand(doc_.Report(), sel[0].Band);
    if (!first || !from || !band) return m;
    // An axis the pointer has not left keeps its value: a sideways drag
    // does not snap the top to the grid.
    m.MovedX = std::abs(px - pressX_) >= kDragStart;
    m.MovedY = std::abs(py - pressY_) >= kDragStart;
    int left = first->Left, top = first->Top;
    // Measured from the press and the component's unchanged position, not from the last motion
    // event, so rounding and snapping do not add up during a drag.
    if (m.MovedX) left += static_cast<int>(std::lround((px - pressX_) / PixelsPerMicron()));
    if (m.MovedY) top += static_cast<int>(std::lround((py - pressY_) / PixelsPerMicron()));
    // Guides within the band the component stays in, where one is nearer
    // than the grid's nearest line.
    const int gridLeft = m.MovedX ? SnapValue(left) : left;
    const int gridTop = m.MovedY ? SnapValue(top) : top;
    // The band is chosen from the unsnapped top. Both pointers are into bands_, so comparing them
    // tells whether the component stays in its band.
    const DesignBand* to = BandAt(from->Top + top);
    if (to == from) {
        // The moving components are left out; otherwise the dragged box would line up with its own
        // old place.
        std::vector<GuideBox> others;
        for (int i = 0; i < static_cast<int>(band->Components.size()); ++i) {
            if (std::find(sel.begin(), sel.end(), ComponentRef{sel[0].Band, i}) != sel.end())
                continue;
            const ComponentTemplate& c = band->Components[i];
            others.push_back({c.Left, c.Top, c.Width, c.Height});
        }
        const TppPageDef& p = doc_.Report().PageDef;
        const int width = p.mmWidth - p.mmMarginLeft - p.mmMarginRight - from->Left;
        // The same 5 pixels are fewer microns at a higher zoom: 1250 at 0.004 pixels a micron, 625
        // at 0.008.
        const int slack = static_cast<int>(kGuideSlack / PixelsPerMicron());
        // This search allows slack and yields the distance to a nearby line. The second one below
        // allows none and lists the lines met at the final place, even if the grid chose it.
        const GuideSnap snap = FindGuides({left, top, first->Width, first->Height}, others, width,
                                          from->Height, slack, m.MovedX, m.MovedY);
        // With the grid on, a guide wins only when strictly nearer. For a left of 10300 and a grid
        // line at 10000, a guide at 10450 wins (150 against 300) and one at 10700 loses (400
        // against 300). With the grid off, a guide that was found is taken. Each axis is decided
        // on its own.
        const bool grid = settings_.SnapToGrid;
        m.GuidedX = snap.FoundX && (!grid || std::abs(snap.Dx) < std::abs(gridLeft - left));
        m.GuidedY = snap.FoundY && (!grid || std::abs(snap.Dy) < std::abs(gridTop - top));
        left = m.GuidedX ? left + snap.Dx : gridLeft;
        top = m.GuidedY ? top + snap.Dy : gridTop;
        // The lines the box now shares with the others and the band.
        guides_ = FindGuides({left, top, first->Width, first->Height}, others, width, from->Height,
                             0, m.MovedX, m.MovedY)
                      .Guides;
        // Guides are measured from the band's corner, so DrawGuides needs to know which band they
        // belong to.
        guideBand_ = sel[0].Band;
    } else {
        // Over another band, or none, there are no guides; the list was emptied at the start.
        left = gridLeft;
        top = gridTop;
    }
    m.Dx = left - first->Left;
    m.Dy = top - first->Top;
    return m;
}

void DesignCanvas::FinishMove(double px, double py) {
    // Taken and emptied at once, so a component remembered from this press cannot affect a later
    // drag.
    const std::optional<ComponentRef> clicked = std::exchange(clicked_, std::nullopt);
    if (std::abs(px - pressX_) < kDragStart && std::abs(py - pressY_) < kDragStart) { // a click
        guides_.clear();
        if (clicked) Select({*clicked});
        return;
    }
    const MoveDelta m = DragMove(px, py);
    guides_.clear();
    const std::vector<ComponentRef> sel = doc_.Selection;
    if (sel.empty()) return;
    const ComponentTemplate* first = ResolveComponent(doc_.Report(), sel[0]);
    const DesignBand* from = BandOfPath(sel[0].Band);
    if (!first || !from) return;
    // The raw distance is computed again because m holds the snapped one, and the target band must
    // be chosen as in DragMove, from the unsnapped top.
    const int dx = m.MovedX ? static_cast<int>(std::lround((px - pressX_) / PixelsPerMicron())) : 0;
    const int dy = m.MovedY ? static_cast<int>(std::lround((py - pressY_) / PixelsPerMicron())) : 0;
    const int top = first->Top + dy;
    const DesignBand* to = BandAt(from->Top + top);
    // A single component can change bands; a larger selection stays in its bands and is held
    // inside them below.
    if (sel.size() == 1 && to && !(to->Path == from->Path)) {
        const BandPath target = to->Path;
        // The place is carried over through page positions: from a band at 10000, a component at
        // 2000 dragged down by 30000 reaches 42000, which is 7000 in a band at 35000. A drop on
        // the caption strip would be negative and becomes 0.
        const int newTop = SnapValue(std::max(0, from->Top + top - to->Top));
        const int newLeft = m.MovedX ? SnapValue(from->Left + first->Left + dx - to->Left)
                                     : from->Left + first->Left - to->Left;
        ComponentRef moved;
        doc_.Change("Move", [&](ReportTemplate& t) {
            moved = MoveToBand(t, sel[0], target, newLeft, newTop);
            if (ComponentTemplate* c = ResolveComponent(t, moved))
                c->Top = KeepInBand(*ResolveBand(t, moved.Band), c->Top, c->Height);
        });
        // The component has a new reference in its new band, so the old selection no longer names
        // it.
        Select({moved});
        return;
    }
    // Kept inside their bands: a drag to the lower edge leaves nothing
    // hanging below it.
    std::vector<std::pair<ComponentRef, int>> tops;
    for (const ComponentRef& r : sel) {
        const ComponentTemplate* c = ResolveComponent(doc_.Report(), r);
        const BandTemplate* b = ResolveBand(doc_.Report(), r.Band);
        if (!c || !b) continue;
        // Without a vertical move the top is kept as it is, so a sideways drag does not pull up a
        // component that already hangs below its band.
        tops.emplace_back(r, m.Dy == 0 ? c->Top : KeepInBand(*b, c->Top + m.Dy, c->Height));
    }
    // The new tops are compared before the document is touched, so a drag that snaps back to where
    // it began makes no change.
    bool changes = m.Dx != 0;
    for (const auto& [r, t] : tops)
        changes |= t != ResolveComponent(doc_.Report(), r)->Top;
    if (!changes) return;
    doc_.Change("Move", [&](ReportTemplate& t) {
        for (const auto& [r, newTop] : tops)
            if (ComponentTemplate* c = ResolveComponent(t, r)) {
                c->Left += m.Dx;
                c->Top = newTop;
            }
    });
}

// Takes widget pixels, as the drop handler reports them. The clamps keep a drop on the margin or
// the caption strip from giving a negative position.
bool DesignCanvas::DropField(const FieldDrop& drop, double px, double py) {
    const DesignBand* band = BandAt(ToMicronsY(py));
    if (!band) {
        status_.emit("Drop the field on a band");
        return false;
    }
    return AddFieldAt(drop, *band, SnapValue(std::max(0, ToMicronsX(px) - band->Left)),
                      SnapValue(std::max(0, ToMicronsY(py) - band->Top)));
}

bool DesignCanvas::AddField(const FieldDrop& drop) {
    const DesignBand* band = currentBand_ ? BandOfPath(*currentBand_) : nullptr;
    // With no current band, or one that is gone, the field goes to a detail band of the main
    // report. The loop does not stop at a match, so the last such band is taken.
    if (!band)
        for (const DesignBand& b : bands_)
            if (b.Path.SubReports.empty() && b.Path.Slot.Kind == BandKind::Detail) band = &b;
    if (!band) {
        status_.emit("Click in a band for the field to go to");
        return false;
    }
    // The field goes 2 mm to the right of whatever reaches furthest: a component at 10000 with a
    // width of 30000 puts it at 42000, before snapping. An empty band gives 0.
    int left = 0;
    if (const BandTemplate* b = ResolveBand(doc_.Report(), band->Path))
        for (const ComponentTemplate& c : b->Components)
            left = std::max(left, c.Left + c.Width + 2000);
    return AddFieldAt(drop, *band, SnapValue(left), 0);
}

bool DesignCanvas::AddFieldAt(const FieldDrop& drop, const DesignBand& band, int left, int top) {
    // Copied because band points into the layout, which the change below redoes.
    const BandPath path = band.Path;
    const std::string caption = band.Caption;
    std::vector<ComponentRef> added;
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    doc_.Change("Add " + drop.Field,
                [&](ReportTemplate& t) { added = designer::DropField(t, path, drop, left, top); });
    // An empty list means the field was not placed in this band.
    if (added.empty()) {
        status_.emit("A " + drop.Field + " cannot go there");
        return false;
    }
    Select({added.back()});
    // Select has just made the added component's band the current one; this restores the band that
    // was asked for, so the next AddField goes there as well.
    currentBand_ = path;
    if (const ComponentTemplate* c = ResolveComponent(doc_.Report(), added.back()))
        status_.emit(c->Name + " (" + drop.Field + ") added in " + caption);
    return true;
}

bool DesignCanvas::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                  guint time) {
    // Where a field dragged from the tree would go.
    const DesignBand* band = BandAt(ToMicronsY(y));
    const std::string where =
        band ? "Drop the field in " + band->Caption : "Drop the field on a band";
    // Motion events come in a stream, so the status is sent only when its text changes.
    if (where != dragStatus_) status_.emit(dragStatus_ = where);
    return Gtk::DrawingArea::on_drag_motion(context, x, y, time);
}

void DesignCanvas::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>&, int x, int y,
                                         const Gtk::SelectionData& data, guint, guint) {
    // Forgotten at the drop, so the next drag announces its first band even if the text is the
    // same.
    dragStatus_.clear();
    if (data.get_length() <= 0) return;
    fieldDropped_.emit(data.get_data_as_string(), x, y);
}

void DesignCanvas::FinishResize(double px, double py) {
    if (doc_.Selection.size() != 1) return;
    const ComponentRef r = doc_.Selection[0];
    const ComponentTemplate* c = ResolveComponent(doc_.Report(), r);
    if (!c) return;
    const int dx = static_cast<int>(std::lround((px - pressX_) / PixelsPerMicron()));
    const int dy = static_cast<int>(std::lround((py - pressY_) / PixelsPerMicron()));
    int l = c->Left, t = c->Top, rgt = c->Left + c->Width, btm = c->Top + c->Height;
    // Each handle moves the edges it sits on: 4, the bottom-right corner, moves the right and
    // bottom edges, while 1 moves the top alone. The edges are snapped rather than the size, so
    // the opposite edge stays where it is.
    const int h = handle_;
    if (h == 0 || h == 6 || h == 7) l = SnapValue(l + dx);
    if (h == 2 || h == 3 || h == 4) rgt = SnapValue(rgt + dx);
    if (h == 0 || h == 1 || h == 2) t = SnapValue(t + dy);
    if (h == 4 || h == 5 || h == 6) btm = SnapValue(btm + dy);
    // An edge dragged past its opposite turns the box over instead of giving a negative size: with
    // the left at 5000 and the right dragged to 3000, the box starts at 3000 and is 2000 wide.
    if (rgt < l) std::swap(l, rgt);
    if (btm < t) std::swap(t, btm);
    doc_.Change("Resize",
                [&](ReportTemplate& tt) { SetBounds(tt, r, l, std::max(0, t), rgt - l, btm - t); });
}

bool DesignCanvas::on_key_press_event(GdkEventKey* event) {
    if (doc_.Selection.empty()) return false;
    int dx = 0, dy = 0;
    // One grid step, or a tenth of a millimetre without the grid.
    const int step = settings_.SnapToGrid ? settings_.GridMicrons : 100;
    switch (event->keyval) {
    case GDK_KEY_Left:
        dx = -step;
        break;
    case GDK_KEY_Right:
        dx = step;
        break;
    case GDK_KEY_Up:
        dy = -step;
        break;
    case GDK_KEY_Down:
        dy = step;
        break;
    default:
        // Other keys are passed on, so GTK can still use them.
        return false;
    }
    const std::vector<ComponentRef> sel = doc_.Selection;
    // With Shift the arrows change the size from the right and bottom edges: Right and Down
    // enlarge, Left and Up shrink.
    if (event->state & GDK_SHIFT_MASK) {
        doc_.Change("Resize", [&](ReportTemplate& t) {
            for (const ComponentRef& r : sel)
                if (ComponentTemplate* c = ResolveComponent(t, r))
                    SetBounds(t, r, c->Left, c->Top, c->Width + dx, c->Height + dy);
        });
    } else {
        doc_.Change("Move", [&](ReportTemplate& t) { MoveComponents(t, sel, dx, dy); });
    }
    return true;
}

bool DesignCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width(), height = get_allocated_height();
    cr->set_source_rgb(0.82, 0.82, 0.82);
    cr->paint();
    EnsureSurface();
    const TppPageDef& p = doc_.Report().PageDef;
    const double k = PixelsPerMicron();
    // The page, as tall as its bands, with its margins around them.
    const double pageH = (p.mmMarginTop + DesignHeight(bands_) + p.mmMarginBottom) * k;
    cr->set_source_rgb(0.95, 0.95, 0.95);
    cr->rectangle(kRuler, kRuler, p.mmWidth * k, pageH);
    cr->fill();
    cr->set_source(surface_, ToPixelX(0), ToPixelY(0));
    cr->paint();
    // The order matters: DrawSelection calls DragMove, which refills the guides that DrawGuides
    // then draws, and the rulers come last so that they cover anything reaching into their strips.
    DrawBands(cr);
    DrawSelection(cr);
    DrawGuides(cr);
    DrawRulers(cr, width, height);
    return true;
}

void DesignCanvas::DrawBands(const Cairo::RefPtr<Cairo::Context>& cr) {
    const TppPageDef& p = doc_.Report().PageDef;
    const double k = PixelsPerMicron();
    const double x0 = ToPixelX(0), x1 = ToPixelX(p.mmWidth - p.mmMarginLeft - p.mmMarginRight);
    cr->set_line_width(1);
    for (const DesignBand& b : bands_) {
        const double capY = ToPixelY(b.Top - kCaptionHeight), top = ToPixelY(b.Top);
        const double bottom = ToPixelY(b.Top + b.Height);
        // The grid: a dot at every step.
        if (settings_.ShowGrid && settings_.GridMicrons * k >= 4) {
            // Reached when dots are at least 4 pixels apart: a grid of 1000 microns shows at 0.004
            // pixels a micron but not at 0.002. Rows count from each band's top because component
            // tops are snapped relative to their band.
            cr->set_source_rgb(0.7, 0.7, 0.8);
            for (int y = 0; y <= b.Height; y += settings_.GridMicrons)
                for (double x = x0; x <= x1; x += settings_.GridMicrons * k)
                    cr->rectangle(std::floor(x), std::floor(top + y * k), 1, 1);
            cr->fill();
        }
        cr->set_source_rgb(0.85, 0.88, 0.93);
        cr->rectangle(x0, capY, x1 - x0, top - capY);
        cr->fill();
        cr->set_source_rgb(0.2, 0.2, 0.3);
        cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
        cr->set_font_size(std::clamp(10.0 * settings_.ZoomPercent / 100.0, 7.0, 14.0));
        cr->move_to(x0 + 4, top - 3);
        cr->show_text(b.Caption);
        cr->set_source_rgb(0.45, 0.45, 0.6);
        // Half a pixel off the whole number puts a one-pixel line on one row of pixels; on the
        // boundary it would blur over two.
        cr->move_to(x0, std::floor(bottom) + 0.5);
        cr->line_to(x1, std::floor(bottom) + 0.5);
        cr->stroke();
    }
}

void DesignCanvas::DrawSelection(const Cairo::RefPtr<Cairo::Context>& cr) {
    // A moving selection shows where it will go: snapped to the guides or
    // the grid.
    double mx = 0, my = 0;
    if (drag_ == Drag::Move) {
        // Just the outlines move here; the components in the rendered picture stay in place until
        // the change is made.
        const MoveDelta m = DragMove(lastX_, lastY_);
        mx = m.Dx * PixelsPerMicron();
        my = m.Dy * PixelsPerMicron();
    }
    cr->set_line_width(1);
    for (const ComponentRef& r : doc_.Selection) {
        const DesignBand* band = BandOfPath(r.Band);
        const ComponentTemplate* c = ResolveComponent(doc_.Report(), r);
        if (!band || !c) continue;
        Box b = BoxOf(*band, *c);
        b.X += mx;
        b.Y += my;
        // The outline follows the pointer without snapping, which FinishResize does at the
        // release. A left or top handle shifts the origin and takes the same amount off the size,
        // so the far edge stays put: dx = 10 turns X 50, W 100 into X 60, W 90.
        if (drag_ == Drag::Resize) {
            const double dx = lastX_ - pressX_, dy = lastY_ - pressY_;
            if (handle_ == 0 || handle_ == 6 || handle_ == 7) b.X += dx, b.W -= dx;
            if (handle_ == 2 || handle_ == 3 || handle_ == 4) b.W += dx;
            if (handle_ == 0 || handle_ == 1 || handle_ == 2) b.Y += dy, b.H -= dy;
            if (handle_ == 4 || handle_ == 5 || handle_ == 6) b.H += dy;
        }
        cr->set_source_rgb(0.1, 0.3, 0.9);
        cr->rectangle(std::floor(b.X) + 0.5, std::floor(b.Y) + 0.5, b.W, b.H);
        cr->stroke();
        if (doc_.Selection.size() == 1) {
            const double xs[3] = {b.X, b.X + b.W / 2, b.X + b.W};
            const double ys[3] = {b.Y, b.Y + b.H / 2, b.Y + b.H};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    if (i != 1 || j != 1)
                        cr->rectangle(xs[i] - kHandle / 2, ys[j] - kHandle / 2, kHandle, kHandle);
            cr->fill();
        }
    }
    if (drag_ == Drag::Rubber) {
        cr->set_source_rgba(0.1, 0.3, 0.9, 0.15);
        cr->rectangle(std::min(pressX_, lastX_), std::min(pressY_, lastY_),
                      std::abs(lastX_ - pressX_), std::abs(lastY_ - pressY_));
        // The path is kept after filling, so the same rectangle can be outlined.
        cr->fill_preserve();
        cr->set_source_rgb(0.1, 0.3, 0.9);
        cr->stroke();
    }
    if (drag_ == Drag::Band) {
        cr->set_source_rgb(0.9, 0.2, 0.2);
        cr->move_to(kRuler, std::floor(lastY_) + 0.5);
        cr->line_to(get_allocated_width(), std::floor(lastY_) + 0.5);
        cr->stroke();
    }
}

void DesignCanvas::DrawGuides(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (drag_ != Drag::Move || guides_.empty()) return;
    const DesignBand* band = BandOfPath(guideBand_);
    if (!band) return;
    cr->set_source_rgb(0.9, 0.1, 0.7);
    cr->set_line_width(1);
    for (const Guide& g : guides_) {
        if (g.Vertical) {
            // The guide is turned from band to page position. Its ends reach 4 pixels past the
            // boxes it joins, so it shows beyond their edges.
            const double x = std::floor(ToPixelX(band->Left + g.At)) + 0.5;
            cr->move_to(x, ToPixelY(band->Top + g.From) - 4);
            cr->line_to(x, ToPixelY(band->Top + g.To) + 4);
        } else {
            const double y = std::floor(ToPixelY(band->Top + g.At)) + 0.5;
            cr->move_to(ToPixelX(band->Left + g.From) - 4, y);
            cr->line_to(ToPixelX(band->Left + g.To) + 4, y);
        }
    }
    cr->stroke();
}

void DesignCanvas::DrawRulers(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double height) {
    const double k = PixelsPerMicron();
    cr->set_source_rgb(0.97, 0.96, 0.9);
    cr->rectangle(0, 0, width, kRuler);
    cr->rectangle(0, 0, kRuler, height);
    cr->fill();
    cr->set_source_rgb(0.3, 0.3, 0.3);
    cr->set_line_width(1);
    cr->set_font_size(8);
    // Millimetres from the left margin along the top; from each band's top
    // down the side. Ticks every mm, longer every 5, numbered every 10 (every
    // 20 or 50 when the zoom packs them closer).
    const int label = k * 10000 >= 20 ? 10 : k * 20000 >= 20 ? 20 : 50;
    const TppPageDef& p = doc_.Report().PageDef;
    // Starts at the last whole millimetre inside the page's left edge: a margin of 12700 begins at
    // -12. Ticks in the margin are drawn, but numbers start at 0.
    for (int mm = -p.mmMarginLeft / 1000; mm * 1000 <= p.mmWidth; ++mm) {
        const double x = std::floor(ToPixelX(mm * 1000)) + 0.5;
        if (x < kRuler || x > width) continue;
        const double len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        // With less than 2 pixels a millimetre, only every fifth tick is kept.
        if (k * 1000 < 2 && mm % 5 != 0) continue;
        cr->move_to(x, kRuler - len);
        cr->line_to(x, kRuler);
        // Numbers need 20 pixels between them: at 0.004 pixels a micron 10 mm take 40 and each ten
        // is numbered; at 0.0015 they take 15, so every 20 mm is; at 0.0008 even 20 mm take only
        // 16, so every 50 is.
        if (mm % label == 0 && mm >= 0) {
            // The ticks gathered so far are stroked before the text moves the current point.
            cr->stroke();
            cr->move_to(x + 2, 9);
            cr->show_text(std::to_string(mm));
        }
    }
    cr->stroke();
    for (const DesignBand& b : bands_) {
        // The count starts again at each band's top, matching the positions stored for its
        // components. Its 0 gets a tick but no number, unlike the top ruler's.
        for (int mm = 0; mm * 1000 <= b.Height; ++mm) {
            const double y = std::floor(ToPixelY(b.Top + mm * 1000)) + 0.5;
            if (k * 1000 < 2 && mm % 5 != 0) continue;
            const double len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
            cr->move_to(kRuler - len, y);
            cr->line_to(kRuler, y);
            if (mm % label == 0 && mm > 0) {
                cr->stroke();
                cr->move_to(1, y + 3);
                cr->show_text(std::to_string(mm));
            }
        }
        cr->stroke();
    }
}

} // namespace repex::designer
