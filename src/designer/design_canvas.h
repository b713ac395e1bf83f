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

    sigc::signal<void>& SignalSelectionChanged() { return selectionChanged_; }
    // What a click did or why it did nothing, for the status bar.
    sigc::signal<void, std::string>& SignalStatus() { return status_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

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
    sigc::signal<void> selectionChanged_;
    sigc::signal<void, std::string> status_;
};

// The page surface of a bitmap, for cairo.
Cairo::RefPtr<Cairo::ImageSurface> SurfaceOf(const Bitmap& bitmap);

} // namespace repex::designer
