// The layout surface: the page with its margins, the bands stacked in
// report order under their captions, rulers in millimetres, the grid, and
// the components as the report draws them. The mouse selects (click,
// shift-click, rubber band), moves (drag), resizes (the eight handles) and
// sets band heights (drag the band's lower edge); the arrow keys move the
// selection by a grid step (shift: resize). Every change is one undo step
// of the document.
#pragma once

#include <optional>

#include <gtkmm.h>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_guides.h"
#include "designer/design_settings.h"
#include "platform/bitmap.h"

namespace repex::designer {

class DesignCanvas : public Gtk::DrawingArea {
public:
    DesignCanvas(DesignDocument& document, DesignSettings& settings);

    // The component kind the next click adds; empty: clicks select.
    void ArmComponent(std::optional<ComponentKind> kind) { armed_ = kind; }
    std::optional<ComponentKind> Armed() const { return armed_; }

    void SetZoom(int percent);
    int Zoom() const { return settings_.ZoomPercent; }
    // The template changed (or the zoom): lay out and paint again.
    void Refresh();

    // Widget pixels of a point of the layout surface (micrometres: x from
    // the left margin, y from the top of the first band's caption), and back.
    double ToPixelX(int x) const;
    double ToPixelY(int y) const;
    int ToMicronsX(double px) const;
    int ToMicronsY(double py) const;
    const std::vector<DesignBand>& Bands() const { return bands_; }
    // The band whose drawing area (or caption) holds surface point y.
    const DesignBand* BandAt(int y) const;
    // The band the selection or the last click is in, for pasting.
    std::optional<BandPath> CurrentBand() const { return currentBand_; }

    // Adds what a field dropped at widget point (px, py) becomes, in the
    // band there, as one undo step; false (and a status) outside a band.
    bool DropField(const FieldDrop& drop, double px, double py);
    // The same from the keyboard (Enter on a field of the tree): into the
    // current band (else the report's detail band), right of what it holds.
    bool AddField(const FieldDrop& drop);
    // A field dragged from the field tree was dropped: its drag text and
    // the widget point.
    sigc::signal<void, std::string, double, double>& SignalFieldDropped() { return fieldDropped_; }
    // The guides the drag in progress shows (empty when none).
    const std::vector<Guide>& Guides() const { return guides_; }

    sigc::signal<void>& SignalSelectionChanged() { return selectionChanged_; }
    // What a click did or why it did nothing, for the status bar.
    sigc::signal<void, std::string>& SignalStatus() { return status_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                        guint time) override;
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& data, guint info, guint time) override;

private:
    enum class Drag { None, Move, Resize, Band, Rubber };
    struct Box {
        double X, Y, W, H;
    };

    double PixelsPerMicron() const;
    Box BoxOf(const DesignBand& band, const ComponentTemplate& c) const;
    const DesignBand* BandOfPath(const BandPath& path) const;
    std::optional<ComponentRef> ComponentAt(double px, double py) const;
    int HandleAt(double px, double py) const; // 0..7, -1 none
    const DesignBand* BandEdgeAt(double px, double py) const;
    int SnapValue(int v) const;
    void Select(std::vector<ComponentRef> refs);

    void DrawRulers(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);
    void DrawBands(const Cairo::RefPtr<Cairo::Context>& cr);
    void DrawSelection(const Cairo::RefPtr<Cairo::Context>& cr);
    void DrawGuides(const Cairo::RefPtr<Cairo::Context>& cr);
    // The move of the drag in progress to (px, py), in micrometres, with
    // the guides it meets; an axis the pointer has not left stays as it is.
    struct MoveDelta {
        int Dx = 0, Dy = 0;
        bool MovedX = false, MovedY = false;
        bool GuidedX = false, GuidedY = false;
    };
    MoveDelta DragMove(double px, double py);
    // Where the bands are on the widget, for those who look from outside.
    void PublishBands();
    bool AddFieldAt(const FieldDrop& drop, const DesignBand& band, int left, int top);
    void UpdateSize();
    void EnsureSurface();

    void FinishMove(double px, double py);
    void FinishResize(double px, double py);

    DesignDocument& doc_;
    DesignSettings& settings_;
    std::vector<DesignBand> bands_;
    Cairo::RefPtr<Cairo::ImageSurface> surface_; // the painted components
    bool surfaceStale_ = true;
    std::optional<ComponentKind> armed_;
    std::optional<BandPath> currentBand_;

    Drag drag_ = Drag::None;
    double pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
    int handle_ = -1;
    std::optional<ComponentRef> clicked_; // a plain click on a selected component
    BandPath dragBand_;
    std::vector<Guide> guides_; // micrometres in guideBand_
    BandPath guideBand_;
    std::string dragStatus_; // what the status says while a field is dragged over
    sigc::signal<void, std::string, double, double> fieldDropped_;
    sigc::signal<void> selectionChanged_;
    sigc::signal<void, std::string> status_;
};

// The page surface of a bitmap, for cairo.
Cairo::RefPtr<Cairo::ImageSurface> SurfaceOf(const Bitmap& bitmap);

} // namespace repex::designer
