/*
 * Ties the report's document, the layout canvas, the property panel, the field tree and the page
 * viewer into one window with a menu, a palette and a status line. The edits made here go through
 * doc_.Change under a name; OnChanged brings the canvas, the panel and the title up to date.
 * Components are named by band path and index, so an edit that moves or removes them must renew
 * the selection as well. Switching to the Preview tab generates the pages anew from the current
 * report and data. RunDesigner shows the window and blocks until it is hidden.
 */
#include "designer/designer_window.h"

#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>

#include "designer/design_edits.h"
#include "designer/group_dialog.h"
#include "designer/new_report.h"
#include "engine/template/template_writer.h"
#include "platform/errors.h"
#include "viewer/engine_lock.h"
#include "viewer/preview_report.h"

namespace repex::designer {

namespace {

// One row serves both the Insert menu and the palette, so a new kind of component added to the
// table appears in both, in the table's order.
struct PaletteEntry {
    ComponentKind Kind;
    const char* Caption; // with its mnemonic, for the Insert menu
    const char* Tip;
};

constexpr PaletteEntry kPalette[] = {
    {ComponentKind::Label, "_Label", "A fixed text"},
    {ComponentKind::DBText, "_DB text", "A field's value"},
    {ComponentKind::Memo, "_Memo", "Fixed text on several lines"},
    {ComponentKind::DBMemo, "DB m_emo", "A text field on several lines"},
    {ComponentKind::RichText, "_Rich text", "Formatted text"},
    {ComponentKind::DBRichText, "DB rich te_xt", "Formatted text from a field"},
    {ComponentKind::Image, "_Image", "A picture file"},
    {ComponentKind::DBImage, "DB ima_ge", "A picture from a field"},
    {ComponentKind::Line, "Li_ne", "A line along one edge"},
    {ComponentKind::Shape, "_Shape", "A rectangle, ellipse or circle"},
    {ComponentKind::BarCode, "_Bar code", "A bar code of fixed data"},
    {ComponentKind::DBBarCode, "DB bar c_ode", "A bar code of a field"},
    {ComponentKind::CheckBox, "_Check box", "A ticked or empty box"},
    {ComponentKind::DBCheckBox, "DB check bo_x", "A box ticked by a field"},
    {ComponentKind::SystemVariable, "S_ystem variable", "Page number, page count, print date"},
    {ComponentKind::DBCalc, "DB c_alculation", "A sum, count, average, minimum or maximum"},
    {ComponentKind::SubReport, "S_ub-report", "The records of a detail pipeline"},
    {ComponentKind::Chart, "C_hart", "A bar, line, area, pie or scatter chart of the records"},
};

// Drops each underscore, so "DB m_emo" becomes "DB memo". A tool button does not read mnemonics
// unless told to and would show the underscore.
std::string WithoutMnemonic(const char* caption) {
    std::string s;
    for (const char* p = caption; *p; ++p)
        if (*p != '_') s += *p;
    return s;
}

} // namespace

namespace {

// Null when there is no master data; the panel and the tree are then given a null pointer, and the
// methods here test pipelines_ before using it. The engine lock is held from the second line until
// the pipelines are built.
std::unique_ptr<PipelineSet> FieldLists(const LoadedDataSets& data) {
    if (!data.Master) return nullptr;
    host::EngineAccess access(host::EngineLock::Instance());
    return BuildPipelines(data);
}

} // namespace

// Members are built in the order the class declares them, whatever the order here. canvas_ takes
// doc_ and settings_, and panel_ takes doc_ and the pointer inside pipelines_, so those three must
// be declared ahead of the widgets that use them.
DesignerWindow::DesignerWindow(ReportTemplate& report, const LoadedDataSets& data,
                               std::string templatePath)
    : settings_(DesignSettings::Load(DesignSettings::FilePath())), report_(report), data_(data),
      pipelines_(FieldLists(data)), path_(std::move(templatePath)), doc_(report),
      canvas_(doc_, settings_), panel_(doc_, pipelines_.get()) {
    set_title("ReportBuilder");
    // The first time 600 by 400 in the middle of the screen; then where
    // and as large as the author left it.
    if (settings_.WindowWidth > 0) {
        set_default_size(settings_.WindowWidth, settings_.WindowHeight);
        move(settings_.WindowX, settings_.WindowY);
        if (settings_.WindowMaximized) maximize();
    } else {
        set_default_size(600, 400);
        set_position(Gtk::WIN_POS_CENTER);
    }
    // Must exist before BuildMenu, which hands it to each submenu and registers the shortcuts in
    // it.
    accel_ = Gtk::AccelGroup::create();
    add_accel_group(accel_);
    add(box_);
    BuildMenu();
    box_.pack_start(menuBar_, Gtk::PACK_SHRINK);
    BuildPalette();
    box_.pack_start(palette_, Gtk::PACK_SHRINK);

    canvasScroll_.add(canvas_);
    canvasScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    paned_.pack1(canvasScroll_, true, false);
    paned_.pack2(panel_, false, false);
    fieldTree_.set_size_request(150, -1);
    fieldTree_.SetPipelines(pipelines_.get());
    treePaned_.pack1(fieldTree_, false, false);
    treePaned_.pack2(paned_, true, false);
    // A fifth of a wide window, so the fields' types show beside their
    // names; 150 pixels in a narrow one.
    treePaned_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (treePlaced_ || a.get_width() <= 1) return;
        treePlaced_ = true;
        // A width of 600 gives 120, raised to 150; 1000 gives 200; 1500 gives 300, cut to 260.
        const int position = std::clamp(a.get_width() / 5, 150, 260);
        // Moving the divider asks for a new layout, which must not happen inside the one now
        // running, so it waits for the idle loop. Returning false makes the handler run once. The
        // connection is kept so the destructor can cancel it if the window goes first.
        treeIdle_ = Glib::signal_idle().connect([this, position] {
            treePaned_.set_position(position);
            return false;
        });
    });
    // The panel keeps its width as the selection changes what it shows;
    // the canvas takes the rest of the window.
    paned_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (panelPlaced_ || a.get_width() <= 1) return;
        panelPlaced_ = true;
        // The panel gets kPanelWidth pixels, but in a narrow window no more than half, so the
        // canvas has at least the other half.
        const int position = std::max(a.get_width() / 2, a.get_width() - kPanelWidth);
        panelIdle_ = Glib::signal_idle().connect([this, position] {
            paned_.set_position(position);
            return false;
        });
    });
    notebook_.append_page(treePaned_, "Design");
    // The Preview tab: the page viewer of the preview window, with paging.
    auto button = [this](const char* label, const char* tip, std::function<void()> action) {
        auto* b = Gtk::manage(new Gtk::Button(label));
        b->set_tooltip_text(tip);
        b->set_relief(Gtk::RELIEF_NONE);
        b->signal_clicked().connect(std::move(action));
        previewBar_.pack_start(*b, Gtk::PACK_SHRINK);
    };
    button("|<", "First page", [this] { viewer_.FirstPage(); });
    button("<", "Previous page", [this] { viewer_.PriorPage(); });
    button(">", "Next page", [this] { viewer_.NextPage(); });
    button(">|", "Last page", [this] { viewer_.LastPage(); });
    button("Whole page", "The whole page",
           [this] { viewer_.SetZoomSetting(host::ZoomSetting::zsWholePage); });
    button("Page width", "The page's width",
           [this] { viewer_.SetZoomSetting(host::ZoomSetting::zsPageWidth); });
    button("100%", "Actual size",
           [this] { viewer_.SetZoomSetting(host::ZoomSetting::zs100Percent); });
    previewBar_.pack_start(previewPage_, Gtk::PACK_SHRINK, 8);
    previewPage_.set_name("PreviewPage");
    // The page label is renewed from two sides: here when the viewer turns to another page, and
    // through pagesChanged_ when the generated pages change.
    viewer_.SignalPageChanged().connect([this] { UpdatePreviewPage(); });
    previewBox_.pack_start(previewBar_, Gtk::PACK_SHRINK);
    previewBox_.pack_start(viewer_, Gtk::PACK_EXPAND_WIDGET);
    notebook_.append_page(previewBox_, "Preview");
    // Connected after both pages are appended, since adding the first page to a notebook already
    // switches to it. Page 1 is Preview because it is appended second; a tab put in before it
    // would need this number changed.
    notebook_.signal_switch_page().connect([this](Gtk::Widget*, guint page) {
        if (page == 1) ShowPreview();
    });
    box_.pack_start(notebook_, Gtk::PACK_EXPAND_WIDGET);
    statusBar_.set_xalign(0);
    statusBar_.set_margin_start(6);
    statusBar_.set_margin_end(6);
    // Cutting at the start keeps the end of a long path, where the file name is. It also lets the
    // label shrink, so a long message does not force the window wider.
    statusBar_.set_ellipsize(Pango::ELLIPSIZE_START);
    statusBar_.set_name("Status");
    box_.pack_start(statusBar_, Gtk::PACK_SHRINK);

    // Set once the widgets are in place, because OnChanged refreshes the canvas and the panel.
    doc_.OnChanged = [this] { OnChanged(); };
    canvas_.SignalSelectionChanged().connect([this] { OnSelectionChanged(); });
    canvas_.SignalStatus().connect([this](std::string s) { SetStatus(s); });
    // The drag carries plain text. The tree turns it back into a field, and text it does not know
    // is ignored, so dropping something from elsewhere places nothing.
    canvas_.SignalFieldDropped().connect([this](std::string text, double x, double y) {
        if (std::optional<FieldDrop> drop = fieldTree_.DropOf(text)) canvas_.DropField(*drop, x, y);
    });
    // Activating a field in the tree adds it without a point; the canvas chooses where it goes.
    fieldTree_.SignalFieldActivated().connect([this](std::string text) {
        if (std::optional<FieldDrop> drop = fieldTree_.DropOf(text)) canvas_.AddField(*drop);
    });
    show_all_children();
    panel_.Refresh();
    SetStatus(path_.empty() ? "New template" : path_);
}

// The idle handlers and the page signal hold this window's address and could still fire after it
// is gone, so they are cut first. OnChanged is cleared because the widgets it refreshes are
// destroyed along with doc_.
DesignerWindow::~DesignerWindow() {
    panelIdle_.disconnect();
    treeIdle_.disconnect();
    pagesChanged_.disconnect();
    doc_.OnChanged = nullptr;
}

// An empty accel gives an item with no shortcut. The others are written in GTK's form, such as
// "<Control><Shift>s", and are registered in accel_, so they work with the menu closed and are
// shown beside the label.
void DesignerWindow::AddMenuItem(Gtk::Menu& menu, const std::string& label,
                                 const std::string& accel, std::function<void()> action) {
    auto* item = Gtk::manage(new Gtk::MenuItem(label, true));
    if (!accel.empty()) {
        guint key = 0;
        Gdk::ModifierType mods;
        Gtk::AccelGroup::parse(accel, key, mods);
        item->add_accelerator("activate", accel_, key, mods, Gtk::ACCEL_VISIBLE);
    }
    item->signal_activate().connect(std::move(action));
    menu.append(*item);
}

void DesignerWindow::BuildMenu() {
    // The returned reference stays good because the menu bar owns the top item and the item owns
    // its menu.
    auto submenu = [this](const std::string& label) -> Gtk::Menu& {
        auto* top = Gtk::manage(new Gtk::MenuItem(label, true));
        auto* menu = Gtk::manage(new Gtk::Menu());
        menu->set_accel_group(accel_);
        top->set_submenu(*menu);
        menuBar_.append(*top);
        return *menu;
    };
    Gtk::Menu& file = submenu("_File");
    AddMenuItem(file, "_New...", "<Control>n", [this] { NewDialog(); });
    AddMenuItem(file, "_Open...", "<Control>o", [this] { OpenDialog(); });
    AddMenuItem(file, "_Save", "<Control>s", [this] { Save(); });
    AddMenuItem(file, "Save _As...", "<Control><Shift>s", [this] { SaveAsDialog(); });
    // hide() is what ends RunDesigner's loop, so refusing to close simply leaves it running.
    AddMenuItem(file, "_Close", "<Control>w", [this] {
        if (ConfirmClose()) hide();
    });
    Gtk::Menu& edit = submenu("_Edit");
    AddMenuItem(edit, "_Undo", "<Control>z", [this] { Undo(); });
    AddMenuItem(edit, "_Redo", "<Control>y", [this] { Redo(); });
    AddMenuItem(edit, "Cu_t", "<Control>x", [this] { Cut(); });
    AddMenuItem(edit, "_Copy", "<Control>c", [this] { Copy(); });
    AddMenuItem(edit, "_Paste", "<Control>v", [this] { Paste(); });
    AddMenuItem(edit, "_Delete", "Delete", [this] { Delete(); });
    AddMenuItem(edit, "Select _all", "<Control>a", [this] { SelectAll(); });
    Gtk::Menu& insert = submenu("_Insert");
    for (const PaletteEntry& p : kPalette) {
        const ComponentKind kind = p.Kind;
        AddMenuItem(insert, p.Caption, "", [this, kind] {
            canvas_.ArmComponent(kind);
            SetStatus("Click in a band to place the new component");
        });
    }
    Gtk::Menu& bands = submenu("_Report");
    const std::pair<const char*, BandKind> toggles[] = {{"_Title band", BandKind::Title},
                                                        {"Page _header band", BandKind::PageHeader},
                                                        {"_Detail band", BandKind::Detail},
                                                        {"Page _footer band", BandKind::PageFooter},
                                                        {"_Summary band", BandKind::Summary}};
    for (const auto& [label, kind] : toggles) {
        // The array is local to this method while the menu action lives as long as the window, so
        // the action must hold its own copy of the kind.
        const BandKind k = kind;
        AddMenuItem(bands, label, "", [this, k] { ToggleBand(k); });
    }
    bands.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    AddMenuItem(bands, "_Groups...", "", [this] { EditGroups(); });
    AddMenuItem(bands, "Sub-report _data...", "", [this] { SubReportDialog(); });
    Gtk::Menu& arrange = submenu("_Arrange");
    const std::pair<const char*, Alignment> aligns[] = {
        {"Align _lefts", Alignment::Lefts},
        {"Align _rights", Alignment::Rights},
        {"Align _tops", Alignment::Tops},
        {"Align _bottoms", Alignment::Bottoms},
        {"Align _horizontal centres", Alignment::HorizontalCentres},
        {"Align _vertical centres", Alignment::VerticalCentres}};
    for (const auto& [label, how] : aligns) {
        // Carried as an int because Align takes one, and turned back into an Alignment there.
        const int h = static_cast<int>(how);
        AddMenuItem(arrange, label, "", [this, h] { Align(h); });
    }
    AddMenuItem(arrange, "Same _width", "", [this] { SameWidth(); });
    AddMenuItem(arrange, "Same hei_ght", "", [this] { SameHeight(); });
    AddMenuItem(arrange, "Bring to _front", "<Control>bracketright", [this] { BringToFront(); });
    AddMenuItem(arrange, "Send to bac_k", "<Control>bracketleft", [this] { SendToBack(); });
    Gtk::Menu& view = submenu("_View");
    AddMenuItem(view, "Zoom _in", "<Control>plus",
                [this] { canvas_.SetZoom(canvas_.Zoom() + 25); });
    AddMenuItem(view, "Zoom _out", "<Control>minus",
                [this] { canvas_.SetZoom(canvas_.Zoom() - 25); });
    AddMenuItem(view, "_100 per cent", "<Control>0", [this] { canvas_.SetZoom(100); });
    // The grid, the snapping and the grid size belong to the designer and not to the report, so
    // they are changed directly, with no doc_.Change and no modified mark. ConfirmClose writes
    // them to the settings file.
    AddMenuItem(view, "Show _grid", "", [this] {
        settings_.ShowGrid = !settings_.ShowGrid;
        canvas_.queue_draw();
    });
    AddMenuItem(view, "_Snap to grid", "", [this] {
        settings_.SnapToGrid = !settings_.SnapToGrid;
        SetStatus(settings_.SnapToGrid ? "Snapping to the grid" : "Not snapping");
    });
    for (int mm : {1, 2, 5}) {
        AddMenuItem(view, "Grid " + std::to_string(mm) + " mm", "", [this, mm] {
            // The menu speaks in millimetres and the settings in micrometres: 2 mm is stored as
            // 2000.
            settings_.GridMicrons = mm * 1000;
            canvas_.queue_draw();
        });
    }
}

void DesignerWindow::BuildPalette() {
    palette_.set_toolbar_style(Gtk::TOOLBAR_TEXT);
    for (const PaletteEntry& p : kPalette) {
        auto* button = Gtk::manage(new Gtk::ToolButton(WithoutMnemonic(p.Caption)));
        button->set_tooltip_text(p.Tip);
        button->set_name("Palette" + std::string(ComponentElementName(p.Kind)));
        const ComponentKind kind = p.Kind;
        button->signal_clicked().connect([this, kind] {
            canvas_.ArmComponent(kind);
            SetStatus("Click in a band to place the new component");
        });
        // The toolbar owns the button; this list keeps a plain pointer so PaletteButton can find
        // it by kind.
        paletteButtons_.emplace_back(kind, button);
        palette_.append(*button);
    }
}

// Null for a kind the palette has no button for.
Gtk::ToolButton* DesignerWindow::PaletteButton(ComponentKind kind) {
    for (auto& [k, b] : paletteButtons_)
        if (k == kind) return b;
    return nullptr;
}

void DesignerWindow::OnChanged() {
    canvas_.Refresh();
    panel_.Refresh();
    set_title(std::string(doc_.Modified() ? "* " : "") + "ReportBuilder");
}

void DesignerWindow::OnSelectionChanged() {
    panel_.Refresh();
}

void DesignerWindow::SetStatus(const std::string& s) {
    status_ = s;
    statusBar_.set_text(s);
}

// Returns true only when the report is now in a file, which ConfirmDiscard relies on before it
// lets the report go. The dialog returns nothing, so its outcome is read from the state: a
// cancelled or failed first save leaves path_ empty.
bool DesignerWindow::Save() {
    if (path_.empty()) {
        SaveAsDialog();
        return !path_.empty() && !doc_.Modified();
    }
    return SaveAs(path_);
}

// path_ and the saved mark change only after the write has succeeded, so a failed Save As leaves
// the window on its old file with its changes still unsaved.
bool DesignerWindow::SaveAs(const std::string& path) {
    TemplateSaveResult saved;
    try {
        // A template the loader would refuse (a DB text placed from the
        // palette and given no field yet) is not written: the file would
        // not open again, in the designer or anywhere.
        try {
            // The parsed result is thrown away; what counts is whether parsing throws. It runs
            // before the write, so a refused template leaves the file on disk as it was.
            ParseReportTemplate(TemplateXml(report_, path), path);
        } catch (const InputError& e) {
            // Thrown from inside the inner handler, so the outer one below catches it and reports
            // it like a failed write.
            throw Error("Not saved: the template would not load: " + e.Problem());
        }
        saved = SaveReportTemplate(report_, path);
    } catch (const Error& e) {
        SetStatus(e.what());
        Gtk::MessageDialog dialog(*this, e.what(), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                                  true);
        if (askToSave_) dialog.run(); // a test drives the window without dialogs
        return false;
    }
    path_ = path;
    doc_.MarkSaved();
    // Takes the star off the title, which OnChanged puts there while there are unsaved changes.
    set_title("ReportBuilder");
    // Say when the file could not keep the author's layout.
    SetStatus(saved.Whole && !saved.Why.empty() ? "Saved " + path + ", written whole: " + saved.Why
                                                : "Saved " + path);
    return true;
}

// The filter narrows what the dialog lists; the name goes to SaveAs as the dialog gives it, and no
// extension is added. Cancelling leaves path_ and the document alone, which Save depends on.
void DesignerWindow::SaveAsDialog() {
    Gtk::FileChooserDialog dialog(*this, "Save the template as", Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_OK);
    dialog.set_do_overwrite_confirmation(true);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Report templates (*.xml)");
    filter->add_pattern("*.xml");
    dialog.add_filter(filter);
    if (!path_.empty()) dialog.set_filename(path_);
    if (dialog.run() == Gtk::RESPONSE_OK) SaveAs(dialog.get_filename());
}

// The clipboard is a member of this window, not the desktop's. It holds whole components rather
// than references, so Paste still works after Cut has removed the originals or another template
// has been opened.
void DesignerWindow::Copy() {
    clipboard_ = CopyComponents(report_, doc_.Selection);
    if (!clipboard_.empty()) SetStatus(std::to_string(clipboard_.size()) + " component(s) copied");
}

void DesignerWindow::Cut() {
    // Copy must come first, because Delete empties the selection.
    Copy();
    Delete();
}

void DesignerWindow::Paste() {
    // Into the band of the selection, else the band clicked last.
    std::optional<BandPath> band = canvas_.CurrentBand();
    if (!doc_.Selection.empty()) band = doc_.Selection.front().Band;
    if (!band) {
        // With nothing selected and no band clicked, the first band of the layout takes the
        // components; a report without bands takes none.
        std::vector<DesignBand> bands = LayOutBands(report_);
        if (bands.empty()) return;
        band = bands.front().Path;
    }
    if (clipboard_.empty()) return;
    std::vector<ComponentRef> pasted;
    const std::vector<ComponentTemplate> clip = clipboard_;
    const BandPath target = *band;
    doc_.Change("Paste", [&](ReportTemplate& t) {
        // The edit fills pasted by reference and the next statement reads it, so this depends on
        // Change running the edit before it returns.
        pasted = PasteComponents(t, target, clip, settings_.GridMicrons);
    });
    // The new components become the selection, ready to be moved or deleted together.
    doc_.Selection = pasted;
    OnChanged();
}

// The selection is copied and emptied before the edit, as its indexes go stale with it: of
// components 0, 1 and 2, deleting 1 makes index 1 name the former 2, and a refresh with the old
// selection would show the wrong one.
void DesignerWindow::Delete() {
    if (doc_.Selection.empty()) return;
    const std::vector<ComponentRef> sel = doc_.Selection;
    doc_.Selection.clear();
    doc_.Change("Delete", [&](ReportTemplate& t) { DeleteComponents(t, sel); });
}

// Takes the components of the current band, not of the whole report. A band path that no longer
// leads to a band leaves the selection as it was.
void DesignerWindow::SelectAll() {
    std::optional<BandPath> band = canvas_.CurrentBand();
    if (!band) return;
    const BandTemplate* b = ResolveBand(report_, *band);
    if (!b) return;
    doc_.Selection.clear();
    for (int i = 0; i < static_cast<int>(b->Components.size()); ++i)
        doc_.Selection.push_back({*band, i});
    OnChanged();
}

void DesignerWindow::Align(int how) {
    const std::vector<ComponentRef> sel = doc_.Selection;
    // Aligning needs a second component to line up with; returning here also avoids recording an
    // edit that changes nothing.
    if (sel.size() < 2) return;
    doc_.Change("Align",
                [&](ReportTemplate& t) { AlignComponents(t, sel, static_cast<Alignment>(how)); });
}

void DesignerWindow::SameWidth() {
    const std::vector<ComponentRef> sel = doc_.Selection;
    if (sel.size() < 2) return;
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function that does the work.
    doc_.Change("Same width", [&](ReportTemplate& t) { designer::SameWidth(t, sel); });
}

void DesignerWindow::SameHeight() {
    const std::vector<ComponentRef> sel = doc_.Selection;
    if (sel.size() < 2) return;
    doc_.Change("Same height", [&](ReportTemplate& t) { designer::SameHeight(t, sel); });
}

// Changing the drawing order changes the components' indexes, so the edit returns the new
// references and the selection is set to them. Keeping the old ones would select whichever
// components now stand at those places.
void DesignerWindow::BringToFront() {
    const std::vector<ComponentRef> sel = doc_.Selection;
    if (sel.empty()) return;
    std::vector<ComponentRef> moved;
    doc_.Change("Bring to front",
                [&](ReportTemplate& t) { moved = designer::BringToFront(t, sel); });
    doc_.Selection = moved;
    OnChanged();
}

void DesignerWindow::SendToBack() {
    const std::vector<ComponentRef> sel = doc_.Selection;
    if (sel.empty()) return;
    std::vector<ComponentRef> moved;
    doc_.Change("Send to back", [&](ReportTemplate& t) { moved = designer::SendToBack(t, sel); });
    doc_.Selection = moved;
    OnChanged();
}

// Gives a path with just SubReports filled in; an empty list means the report's own bands. The
// first selected component decides, and the band clicked last counts when nothing is selected.
BandPath DesignerWindow::CurrentSection() const {
    BandPath section;
    if (!doc_.Selection.empty())
        section.SubReports = doc_.Selection.front().Band.SubReports;
    else if (std::optional<BandPath> band = canvas_.CurrentBand())
        section.SubReports = band->SubReports;
    return section;
}

// The toggle is tried on a copy first. A refusal then leaves the report, the selection and the
// undo history untouched, and the author sees only the status line.
void DesignerWindow::ToggleBand(BandKind kind) {
    const BandPath section = CurrentSection();
    ReportTemplate trial = host::CopyReportTemplate(report_);
    if (!designer::ToggleBand(trial, kind, section)) {
        SetStatus("The band stays: it holds components, or the report needs a title, detail or "
                  "summary band");
        return;
    }
    // The band may be about to go, and a selection inside it would lead nowhere when the change
    // refreshes the panel.
    doc_.Selection.clear();
    doc_.Change("Band", [&](ReportTemplate& t) { designer::ToggleBand(t, kind, section); });
}

void DesignerWindow::EditGroups() {
    const BandPath section = CurrentSection();
    std::vector<std::string> fields;
    // The list stays empty when no data is loaded or the section names a pipeline that is not
    // there; the dialog opens all the same.
    if (const ReportSection* s = SectionOf(report_, section); s && pipelines_)
        if (const DataPipeline* p = pipelines_->Find(s->Pipeline))
            fields = PropertyPanel::FieldsOf(*p);
    GroupDialog dialog(*this, doc_, section, fields);
    dialog.run();
}

// A single selected sub-report wins; otherwise it is the one whose bands the author is working in.
// The second case is not looked up in the report here, so callers must resolve the result and
// allow for null.
std::optional<ComponentRef> DesignerWindow::CurrentSubReport() const {
    if (doc_.Selection.size() == 1) {
        const ComponentRef& r = doc_.Selection[0];
        const ComponentTemplate* c = ResolveComponent(report_, r);
        if (c && c->Kind == ComponentKind::SubReport) return r;
    }
    const BandPath section = CurrentSection();
    if (section.SubReports.empty()) return std::nullopt;
    ComponentRef r;
    // The path lists the enclosing sub-reports from the outside in, each as a slot and an index.
    // The last pair names the innermost one and the pairs before it lead to the band it sits in.
    // With [(A, 2), (B, 0)] the result has SubReports [(A, 2)], Slot B and Index 0.
    r.Band.SubReports.assign(section.SubReports.begin(), section.SubReports.end() - 1);
    r.Band.Slot = section.SubReports.back().first;
    r.Index = section.SubReports.back().second;
    return r;
}

bool DesignerWindow::SetSubReportPipeline(const std::string& pipeline) {
    const std::optional<ComponentRef> sub = CurrentSubReport();
    if (!sub) {
        SetStatus("Select a sub-report, or click in one of its bands");
        return false;
    }
    // The name is checked against the loaded pipelines when there are some. With no data loaded
    // any name but an empty one is taken, so a template can be prepared without its data.
    if (pipeline.empty() || (pipelines_ && !pipelines_->Find(pipeline))) {
        SetStatus("The pipeline " + pipeline + " is not loaded");
        return false;
    }
    const ComponentRef ref = *sub;
    doc_.Change("Sub-report data", [&](ReportTemplate& t) {
        // Looked up again inside the edit, so the write goes to the template the edit is given.
        if (ComponentTemplate* c = ResolveComponent(t, ref); c && c->SubReport)
            c->SubReport->Pipeline = pipeline;
    });
    SetStatus("The sub-report prints the records of " + pipeline);
    return true;
}

void DesignerWindow::SubReportDialog() {
    const std::optional<ComponentRef> sub = CurrentSubReport();
    const ComponentTemplate* c = sub ? ResolveComponent(report_, *sub) : nullptr;
    if (!c || !c->SubReport) {
        SetStatus("Select a sub-report, or click in one of its bands");
        return;
    }
    Gtk::Dialog dialog("Sub-report data", *this, true);
    auto* label = Gtk::manage(new Gtk::Label("The records of _pipeline", true));
    // The combo box has an entry, so a name can be typed as well as picked; without data the list
    // is empty and typing is the only way.
    auto* combo = Gtk::manage(new Gtk::ComboBoxText(true));
    label->set_mnemonic_widget(*combo);
    if (pipelines_)
        for (const auto& p : pipelines_->All())
            combo->append(p->UserName());
    combo->get_entry()->set_text(c->SubReport->Pipeline);
    combo->get_entry()->set_activates_default(true);
    Gtk::Box& box = *dialog.get_content_area();
    box.set_border_width(6);
    box.set_spacing(6);
    box.pack_start(*label, Gtk::PACK_SHRINK);
    box.pack_start(*combo, Gtk::PACK_SHRINK);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("O_K", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    dialog.show_all_children();
    // A refused name keeps the dialog open with the reason in the status line, so the author can
    // correct it. Cancel or closing the dialog ends the loop without a change.
    while (dialog.run() == Gtk::RESPONSE_OK)
        if (SetSubReportPipeline(combo->get_entry()->get_text())) break;
}

// True means the caller may go on and drop the report. An unchanged report is never asked about,
// nor is any when askToSave_ is off. The discard text names the button, as closing and opening
// word it differently.
bool DesignerWindow::ConfirmDiscard(const std::string& discard) {
    if (!askToSave_ || !doc_.Modified()) return true;
    Gtk::MessageDialog dialog(
        *this, "Save the changes to " + (path_.empty() ? std::string("the template") : path_) + "?",
        false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    dialog.add_button(discard, Gtk::RESPONSE_NO);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_YES);
    switch (dialog.run()) {
    case Gtk::RESPONSE_YES:
        // A save that fails or is cancelled gives false, so the action that asked is called off
        // and the changes stay in the window.
        return Save();
    case Gtk::RESPONSE_NO:
        return true;
    default:
        // Covers Cancel, Escape and closing the dialog.
        return false;
    }
}

// The order matters. The viewer lets go of the pages before the data they were generated from is
// replaced. The new pipelines are built beside the old ones, and the old set is freed by the last
// line, once the panel and the tree no longer point into it.
void DesignerWindow::SetData(LoadedDataSets data) {
    viewer_.SetSource(nullptr);
    pagesChanged_.disconnect();
    pages_.reset();
    data_ = std::move(data);
    std::unique_ptr<PipelineSet> pipelines = FieldLists(data_);
    panel_.SetPipelines(pipelines.get());
    fieldTree_.SetPipelines(pipelines.get());
    pipelines_ = std::move(pipelines);
}

// Refused sources do not stop the new report; their names are returned and reported at the end.
// The data sets are replaced before the document, so the refresh that follows Replace already sees
// the new fields.
void DesignerWindow::NewReport(const NewReportChoice& choice) {
    ReportTemplate t = designer::NewReport(choice.Page);
    const std::vector<std::string> refused = NameDatabaseSources(t, choice.Files);
    SetData(choice.Data);
    // `repex design new.xml` then File > New: the report still goes to
    // new.xml; after any other it is a new file that Save asks for.
    std::error_code ec;
    // Has to run before Replace, since it asks about the document being left. An empty path does
    // not exist as a file and simply stays empty.
    if (doc_.ChangedSinceOpened() || std::filesystem::exists(path_, ec)) path_.clear();
    doc_.Replace(std::move(t), /*saved=*/false);
    std::string kept;
    for (const std::string& r : refused)
        kept += (kept.empty() ? "" : ", ") + r;
    SetStatus(kept.empty() ? "New report: drag fields from the tree onto a band"
                           : "New report; the " + kept +
                                 " connection holds a password, so the template does not keep it "
                                 "(give it with --data when exporting)");
}

// The question about unsaved changes comes before the choices, so nobody fills in the dialog only
// to be stopped. Cancelling the choices leaves the current report in place.
void DesignerWindow::NewDialog() {
    if (!ConfirmDiscard("_Discard the changes")) return;
    NewReportDialog dialog(*this);
    if (std::optional<NewReportChoice> choice = dialog.Choose()) NewReport(*choice);
}

// The template is read into a local first, so a file that fails to load leaves the current report
// and path_ untouched. The loaded data sets are kept: the field tree and the preview go on with
// them.
bool DesignerWindow::Open(const std::string& path) {
    ReportTemplate t;
    try {
        t = OpenDesignTemplate(path);
    } catch (const Error& e) {
        SetStatus(e.what());
        Gtk::MessageDialog dialog(*this, e.what(), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                                  true);
        if (askToSave_) dialog.run(); // a test drives the window without dialogs
        return false;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    path_ = path;
    // Marked as saved only if the file is there; a path without a file opens as a report still to
    // be written.
    doc_.Replace(std::move(t), exists);
    SetStatus(exists ? path : path + " (new)");
    return true;
}

void DesignerWindow::OpenDialog() {
    if (!ConfirmDiscard("_Discard the changes")) return;
    Gtk::FileChooserDialog dialog(*this, "Open a template", Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Open", Gtk::RESPONSE_OK);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Report templates (*.xml)");
    filter->add_pattern("*.xml");
    dialog.add_filter(filter);
    if (dialog.run() == Gtk::RESPONSE_OK) Open(dialog.get_filename());
}

// With no pages yet the label keeps its text. While pages are being generated it reads like "Page
// 2 of 7...", and the dots go once the count is final.
void DesignerWindow::UpdatePreviewPage() {
    // The count grows as generation goes on; it is final once it ends.
    if (!viewer_.PageCount()) return;
    const bool done = !pages_ || pages_->Finished();
    previewPage_.set_text("Page " + std::to_string(viewer_.AbsolutePageNo()) + " of " +
                          std::to_string(viewer_.PageCount()) + (done ? "" : "..."));
}

// Before the window is realized it has no place or size worth keeping.
void DesignerWindow::RememberGeometry() {
    if (!get_realized()) return;
    settings_.WindowMaximized = is_maximized();
    // A window that was maximized from the start still stores its size, because the settings file
    // keeps the maximized flag only together with a size.
    if (settings_.WindowMaximized && settings_.WindowWidth > 0) return; // keeps the size before
    get_position(settings_.WindowX, settings_.WindowY);
    get_size(settings_.WindowWidth, settings_.WindowHeight);
}

// Runs each time the Preview tab is opened, so edits made since the last visit show. Without
// master data the viewer is emptied, or it would go on showing older pages.
void DesignerWindow::ShowPreview() {
    if (!data_.Master) {
        viewer_.SetSource(nullptr);
        previewPage_.set_text("No data sets are loaded: the preview needs the master data");
        return;
    }
    // The report as it stands now, generated from a copy of it.
    pages_ = std::make_shared<host::GeneratedPages>(report_, data_);
    // Generation reports its errors through this signal, and they replace the page label as well
    // as the status text.
    pages_->SignalFailed().connect([this](std::string error) {
        previewPage_.set_text(error);
        SetStatus(error);
    });
    // The connection to the earlier pages is cut before the new one is stored, or pages still
    // being generated for the old report would go on updating the label.
    pagesChanged_.disconnect();
    pagesChanged_ = pages_->SignalChanged().connect([this] { UpdatePreviewPage(); });
    viewer_.SetSource(pages_);
}

// The menu's Close and the window's own close button both come through here. The settings are
// written before the question, so they are kept even if the author then cancels or drops the
// changes. A failed write does not stop the closing.
bool DesignerWindow::ConfirmClose() {
    RememberGeometry();
    settings_.Save(DesignSettings::FilePath());
    return ConfirmDiscard("Close _without saving");
}

bool DesignerWindow::on_key_press_event(GdkEventKey* event) {
    // A text field being edited takes its keys (Delete, Ctrl+C, Ctrl+Z)
    // before the menu's shortcuts do.
    if (dynamic_cast<Gtk::Editable*>(get_focus()) && gtk_window_propagate_key_event(gobj(), event))
        return true;
    return Gtk::Window::on_key_press_event(event);
}

bool DesignerWindow::on_delete_event(GdkEventAny*) {
    return !ConfirmClose(); // true keeps the window open
}

// Must succeed before a window is made. gtk_init_check returns false where there is no display,
// instead of ending the program; gtkmm's own tables are then set up separately, as no Gtk::Main
// object does it here. Only success is remembered, so a failed call can be tried again.
bool InitToolkit() {
    static bool ready = false;
    if (ready) return true;
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    ready = true;
    return true;
}

// Runs a main loop of its own, so the call returns when the window is hidden, with the edits made
// in the caller's report. The result says whether the report changed since it was opened, which is
// not the same as having unsaved changes.
bool RunDesigner(Gtk::Window* parent, ReportTemplate& report, const LoadedDataSets& data,
                 const std::string& templatePath, bool askToSave) {
    DesignerWindow window(report, data, templatePath);
    window.SetAskToSave(askToSave);
    if (parent) window.set_transient_for(*parent);
    window.set_modal(true);
    auto loop = Glib::MainLoop::create();
    // Connected before the window is shown, so no hide is missed. The lambda holds its own
    // reference to the loop.
    window.signal_hide().connect([loop] { loop->quit(); });
    window.show();
    loop->run();
    return window.Document().ChangedSinceOpened();
}

} // namespace repex::designer
