// The report designer's window, "ReportBuilder": a menu bar and a palette
// of component kinds above a notebook with a Design tab (the layout
// surface beside the property panel) and the Preview tab (the edited report
// generated into pages). It edits the template it is given in place, so
// what it changes stays on the report when it closes; Save and Save As write
// the template file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "designer/design_canvas.h"
#include "designer/design_document.h"
#include "designer/design_settings.h"
#include "designer/field_tree.h"
#include "designer/new_report_dialog.h"
#include "designer/property_panel.h"
#include "engine/data/pipeline.h"
#include "engine/data/report_data_sources.h"
#include "viewer/generated_pages.h"
#include "viewer/page_viewer.h"

namespace repex::designer {

class DesignerWindow : public Gtk::Window {
public:
    // report must outlive the window; data (a null master: none loaded)
    // gives the field lists and the preview's records.
    // templatePath: where Save writes (empty: Save asks, as Save As).
    DesignerWindow(ReportTemplate& report, const LoadedDataSets& data, std::string templatePath);
    ~DesignerWindow() override;

    DesignDocument& Document() { return doc_; }
    DesignCanvas& Canvas() { return canvas_; }
    PropertyPanel& Properties() { return panel_; }
    FieldTree& Fields() { return fieldTree_; }
    Gtk::Notebook& Notebook() { return notebook_; }
    host::PageViewer& Viewer() { return viewer_; }
    // The pages of the Preview tab (null before it was shown).
    const std::shared_ptr<host::GeneratedPages>& PreviewPages() const { return pages_; }
    // The palette's button for a kind.
    Gtk::ToolButton* PaletteButton(ComponentKind kind);
    const std::string& TemplatePath() const { return path_; }
    const std::string& Status() const { return status_; }
    // What the Preview tab says of its pages ("Page 3 of 64").
    std::string PreviewText() const { return previewPage_.get_text(); }

    // The menu commands, callable directly.
    // File > New with the dialog's choice: a new report over the data
    // chosen (asks about unsaved changes first, when asked to).
    void NewReport(const NewReportChoice& choice);
    // File > Open without the dialog; false (the status says why) when the
    // template does not load. The data stay.
    bool Open(const std::string& path);
    // Report > Groups: the dialog over the current section's groups.
    void EditGroups();
    // Report > Sub-report data: the pipeline of the selected sub-report (or
    // of the one whose band is current); false (the status says why) when
    // there is none or the pipeline is not loaded.
    bool SetSubReportPipeline(const std::string& pipeline);
    // The section the Report menu works on: the sub-report of the current
    // band (its SubReports path), else the report.
    BandPath CurrentSection() const;
    bool Save();                          // false when it failed (the status says why)
    bool SaveAs(const std::string& path); // no dialog
    void Undo() { doc_.Undo(); }
    void Redo() { doc_.Redo(); }
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void SelectAll();
    void Align(int how);
    void SameWidth();
    void SameHeight();
    void BringToFront();
    void SendToBack();
    // Adds the current section's band of the kind, or takes an empty one away.
    void ToggleBand(BandKind kind);

    // Saves the settings; asks about unsaved changes only when asked to
    // (the designer of a standalone template). False: the user cancelled.
    bool ConfirmClose();
    void SetAskToSave(bool ask) { askToSave_ = ask; }

protected:
    bool on_delete_event(GdkEventAny* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void BuildMenu();
    void BuildPalette();
    void OnChanged();
    void OnSelectionChanged();
    void SaveAsDialog();
    void NewDialog();
    void SubReportDialog();
    // The sub-report component the Report menu's sub-report item works on.
    std::optional<ComponentRef> CurrentSubReport() const;
    void OpenDialog();
    // Asks about unsaved changes (when asked to); false: the user cancelled.
    bool ConfirmDiscard(const std::string& discard);
    void SetData(LoadedDataSets data);
    void UpdatePreviewPage();
    void RememberGeometry();
    void ShowPreview();
    void SetStatus(const std::string& s);
    void AddMenuItem(Gtk::Menu& menu, const std::string& label, const std::string& accel,
                     std::function<void()> action);

    DesignSettings settings_;
    ReportTemplate& report_;
    LoadedDataSets data_;
    std::unique_ptr<PipelineSet> pipelines_; // for the field lists; null without data
    std::string path_;
    DesignDocument doc_;
    std::vector<ComponentTemplate> clipboard_;
    bool askToSave_ = false;
    std::string status_;

    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar menuBar_;
    Glib::RefPtr<Gtk::AccelGroup> accel_;
    Gtk::Toolbar palette_;
    std::vector<std::pair<ComponentKind, Gtk::ToolButton*>> paletteButtons_;
    Gtk::Notebook notebook_;
    Gtk::Paned treePaned_{Gtk::ORIENTATION_HORIZONTAL}; // the field tree | paned_
    FieldTree fieldTree_;
    Gtk::Paned paned_{Gtk::ORIENTATION_HORIZONTAL};
    static constexpr int kPanelWidth = 280; // pixels, at first
    bool panelPlaced_ = false;
    sigc::connection panelIdle_; // ends with the window
    bool treePlaced_ = false;
    sigc::connection treeIdle_;
    Gtk::ScrolledWindow canvasScroll_;
    DesignCanvas canvas_;
    PropertyPanel panel_;
    Gtk::Box previewBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box previewBar_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label previewPage_;
    host::PageViewer viewer_;
    std::shared_ptr<host::GeneratedPages> pages_;
    sigc::connection pagesChanged_;
    Gtk::Label statusBar_;
};

// Starts GTK and gtkmm when no one has yet (the repex command, tests);
// false when there is no display.
bool InitToolkit();

// Opens the designer modally over parent (null: a window of its own) and
// returns when it closes. Caption "ReportBuilder", 600 by 400 and centred
// the first time, then where and as large as the author left it.
// Whether the report was changed (saved or not) when the designer closed.
bool RunDesigner(Gtk::Window* parent, ReportTemplate& report, const LoadedDataSets& data,
                 const std::string& templatePath, bool askToSave);

} // namespace repex::designer
