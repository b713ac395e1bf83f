#include "window/preview_window.h"

#include <glibmm/main.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "engine/data/data_set.h"
#include "export/framework/option_presets.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "viewer/engine_lock.h"
#include "window/designer_launcher.h"
#include "window/heap_thresholds.h"
#include "window/message_box.h"
#include "window/report_printer.h"

namespace repex::host {

namespace {

constexpr char kCaption[] = "表報預覽";
constexpr char kNoTemplate[] = "Report File not setting, yet";
constexpr char kBusy[] = "Unable to close form - ReportBuilder is currently printing.";

} // namespace

namespace {

// What the status line says when a print has ended: which queue got the
// job and why (the printer setup's printer, or the default queue as no
// queue is that printer), or that nothing was printed.
std::string PrintedStatus(const PrintOutcome& outcome, const std::string& setupPrinter,
                          bool dialog) {
    if (!outcome.Printed) return "Nothing was printed: the print dialog was cancelled.";
    if (dialog) return "Printed on " + outcome.PrinterName + ".";
    if (outcome.Matched)
        return "Printed on " + outcome.PrinterName + ", the queue whose " + outcome.MatchedBy +
               " is " + setupPrinter + ".";
    return "Printed on " + outcome.PrinterName +
           ", the default queue: no queue is named or "
           "described " +
           setupPrinter + ".";
}

} // namespace

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, size_t(n));
    return s.substr(0, s.rfind('/'));
}

PreviewWindow::PreviewWindow(JobRequest inputs) : inputs_(std::move(inputs)) {
    // Before the report's data and pages take memory (heap_thresholds.h).
    FixHeapThresholds();
    set_name("FormPrnPreview");
    set_title(kCaption);
    set_default_size(1024, 768);
    maximize();
    status_.set_name("StatusBar");
    status_.set_xalign(0);
    status_.set_margin_start(6);
    layout_.pack_start(toolbar_, Gtk::PACK_SHRINK);
    layout_.pack_start(viewer_, Gtk::PACK_EXPAND_WIDGET);
    layout_.pack_start(status_, Gtk::PACK_SHRINK);
    add(layout_);
    viewer_.set_name("ppViewer1");
    viewer_.Area().set_name("ppViewer1Page");
    {
        // The window's stored export settings (its options component).
        EngineAccess access(EngineLock::Instance());
        ApplyWindowPreset();
    }
    Create();
    ConnectToolbar();
    BuildExportMenu();
    show_all_children();
}

PreviewWindow::~PreviewWindow() {
    viewer_.SetSource(nullptr);
    pages_.reset();
    job_.reset();
}

// Creation: the job's files and code pages, and its data sets. A file that
// cannot be loaded is reported once the window shows, and the window opens
// all the same.
void PreviewWindow::Create() {
    try {
        EngineAccess access(EngineLock::Instance());
        files_ = ResolveJobFiles(inputs_, /*dataOptional=*/true);
        ApplyJobSettings(files_, inputs_);
        report_.Options = JobGeneratorOptions(inputs_);
        resolved_ = true;
        // A template may name its own data (<pipeline dataSource=...>).
        if (inputs_.Ini.empty() && !files_.TemplateFile.empty() && WaitsForTemplateQueries(files_))
            AddTemplateDataSources(files_, LoadJobTemplate(files_));
        if (files_.Data.Master.empty()) {
            pendingErrors_.push_back(
                (inputs_.Ini.empty() ? std::string("repex preview") : inputs_.Ini) +
                ": \"tempfile\" names no master data file");
            return;
        }
        report_.Data = LoadJobData(files_);
    } catch (const std::exception& e) {
        pendingErrors_.push_back(e.what());
    }
    masterLoaded_ = report_.Data.Master != nullptr;
    // Reading a data file parses it whole first; that memory is free again
    // but the C library keeps it from the system unless asked. A window
    // holding a large report's data stays as small as the data itself.
    malloc_trim(0);
}

void PreviewWindow::on_show() {
    Gtk::Window::on_show();
    if (shown_) return;
    shown_ = true;
    // The keys page the report from the start (the page box is no tab stop).
    viewer_.Area().grab_focus();
    // After the window is on the screen, so messages have it as parent.
    Glib::signal_idle().connect_once([this] { ShowReport(); });
}

void PreviewWindow::ReportErrors() {
    std::vector<std::string> errors;
    errors.swap(pendingErrors_);
    for (const std::string& e : errors)
        ShowErrorMessage(*this, e);
}

// Showing: the template named by "path", then generation into the viewer.
void PreviewWindow::ShowReport() {
    ReportErrors();
    if (!resolved_ || !masterLoaded_) return;
    if (files_.TemplateFile.empty()) {
        ShowPlainMessage(*this, kNoTemplate);
        return;
    }
    try {
        EngineAccess access(EngineLock::Instance());
        report_.Template = std::make_shared<ReportTemplate>(LoadJobTemplate(files_));
        if (std::getenv("REPEX_JOB_TRACE"))
            TraceLoadedJob(LoadedJob{files_, *report_.Template, report_.Data, report_.Options},
                           "window");
    } catch (const std::exception& e) {
        ShowErrorMessage(*this, e.what());
        return;
    }
    Regenerate();
}

void PreviewWindow::Regenerate() {
    viewer_.SetSource(nullptr);
    pages_.reset();
    pages_ = std::make_shared<GeneratedPages>(*report_.Template, report_.Data, report_.Options);
    pages_->SignalFailed().connect([this](std::string error) { ShowErrorMessage(*this, error); });
    viewer_.SetSource(pages_);
}

bool PreviewWindow::on_delete_event(GdkEventAny*) {
    if (Printing()) {
        ShowInformation(*this, kBusy);
        return true; // stays open
    }
    // Close: the data sets are released with the window.
    viewer_.SetSource(nullptr);
    pages_.reset();
    return false;
}

void PreviewWindow::UpdateZoomBox() {
    toolbar_.zoomBox.SetValue(std::to_string(viewer_.ZoomPercentage()));
}

void PreviewWindow::ZoomIn() {
    viewer_.SetZoomPercentage(viewer_.ZoomPercentage() + 1);
}

void PreviewWindow::ZoomOut() {
    const int p = viewer_.ZoomPercentage();
    if (p > 20) viewer_.SetZoomPercentage(p - 10);
}

void PreviewWindow::ConnectToolbar() {
    PreviewToolbar& t = toolbar_;
    t.print.signal_clicked().connect(sigc::mem_fun(*this, &PreviewWindow::PrintClicked));
    // Zoom in and out change the view, not the zoom box.
    t.zoomIn.signal_clicked().connect([this] { ZoomIn(); });
    t.zoomOut.signal_clicked().connect([this] { ZoomOut(); });
    // Ctrl with plus, minus, 0 or the wheel: the buttons' steps, and the
    // box shows where they led (nothing on the screen says it otherwise).
    viewer_.SignalZoomStep().connect([this](int step) {
        if (step > 0)
            ZoomIn();
        else if (step < 0)
            ZoomOut();
        else
            viewer_.SetZoomSetting(ZoomSetting::zs100Percent);
        UpdateZoomBox();
    });
    t.wholePage.signal_clicked().connect([this] {
        viewer_.SetZoomSetting(ZoomSetting::zsWholePage);
        UpdateZoomBox();
    });
    t.pageWidth.signal_clicked().connect([this] {
        viewer_.SetZoomSetting(ZoomSetting::zsPageWidth);
        UpdateZoomBox();
    });
    t.actualSize.signal_clicked().connect([this] {
        viewer_.SetZoomSetting(ZoomSetting::zs100Percent);
        UpdateZoomBox();
    });
    t.firstPage.signal_clicked().connect([this] { viewer_.FirstPage(); });
    t.priorPage.signal_clicked().connect([this] { viewer_.PriorPage(); });
    t.nextPage.signal_clicked().connect([this] { viewer_.NextPage(); });
    t.lastPage.signal_clicked().connect([this] { viewer_.LastPage(); });
    // Only Enter acts: the box's text as a page number.
    t.pageBox.signal_activate().connect([this] {
        const std::string text = toolbar_.pageBox.get_text();
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0' || n > INT_MAX) {
            ShowErrorMessage(*this, "'" + text + "' is not a valid integer value");
            return;
        }
        viewer_.GotoPage(int(n));
    });
    viewer_.SignalPageChanged().connect([this] {
        const int page = viewer_.AbsolutePageNo();
        toolbar_.pageBox.SetValue(page > 0 ? std::to_string(page) : "");
    });
    // The designer's changes show at once: the window's pages were made
    // from the layout before them (the next export uses the changes anyway).
    t.designer.signal_clicked().connect([this] {
        if (OpenReportDesigner(*this, report_) && report_.Template) Regenerate();
    });
    t.exit.signal_clicked().connect([this] { close(); });
}

void PreviewWindow::BuildExportMenu() {
    for (const ExportCommand& command : ExportCommands()) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(command.Caption);
        item->set_name("Export" + command.Caption);
        item->signal_activate().connect([this, &command] {
            // After the menu has closed.
            Glib::signal_idle().connect_once([this, &command] { ExportClicked(command); });
        });
        toolbar_.exportMenu.append(*item);
    }
    toolbar_.exportMenu.show_all();
}

void PreviewWindow::ExportClicked(const ExportCommand& command) {
    if (Printing()) {
        ShowInformation(*this, kBusy);
        return;
    }
    std::optional<std::string> chosen = RunSaveDialog(*this, command.FilterIndex);
    if (!chosen) return; // cancelled: nothing changes
    report_.ShowPrintDialog = false;
    report_.DeviceType = command.DeviceType;
    report_.TextFileName = ExportFileName(*chosen, command.Extension);
    if (command.ShowsFileName) ShowPlainMessage(*this, report_.TextFileName);
    PrintRequest request;
    request.DeviceType = report_.DeviceType;
    request.FileName = report_.TextFileName;
    StartJob(ReportJob::Export(report_, request), report_.TextFileName);
}

void PreviewWindow::PrintClicked() {
    if (Printing()) {
        ShowInformation(*this, kBusy);
        return;
    }
    report_.DeviceType = "PRINTER";
    try {
        printSpool_ = std::make_shared<PageSpool>();
    } catch (const std::exception& e) {
        ShowErrorMessage(*this, e.what());
        return;
    }
    StartJob(ReportJob::Spool(report_, printSpool_), "");
}

void PreviewWindow::StartJob(std::unique_ptr<ReportJob> job, const std::string& what) {
    job_ = std::move(job);
    if (report_.ShowCancelDialog) {
        cancelDialog_ = std::make_unique<CancelDialog>(*this, [this] {
            if (job_) job_->Stop();
        });
        cancelDialog_->show();
    }
    job_->SignalProgress().connect([this](std::string line) {
        if (cancelDialog_) cancelDialog_->SetLine(line);
        SetStatus(line);
    });
    job_->OnFinished([this, what](ReportJob::Outcome outcome, const std::string& error) {
        JobEnded(outcome, error, what);
    });
}

void PreviewWindow::JobEnded(ReportJob::Outcome outcome, const std::string& error,
                             const std::string& what) {
    // The job is inside its own notification: free it afterwards.
    std::shared_ptr<ReportJob> done(std::move(job_));
    // Once it is freed (its thread joined, its device and caches gone), what
    // the job used goes back to the system: the C library keeps the freed
    // memory of the job's threads otherwise, and a window that has exported
    // in every format would stay as large as all the jobs together.
    Glib::signal_idle().connect_once([done]() mutable {
        done.reset();
        malloc_trim(0);
    });
    cancelDialog_.reset();
    const bool printer = what.empty();
    switch (outcome) {
    case ReportJob::Outcome::Failed: {
        const std::string result =
            printer ? "The report was not printed." : "Nothing was written to " + what + ".";
        SetStatus(result);
        ShowErrorMessage(*this, error, result);
        break;
    }
    case ReportJob::Outcome::Stopped:
        SetStatus(printer ? "Printing stopped." : "Stopped: nothing was written to " + what + ".");
        break;
    case ReportJob::Outcome::Done:
        if (printer)
            PrintSpooled();
        else
            SetStatus("Wrote " + what + ".");
        break;
    }
    printSpool_.reset();
}

void PreviewWindow::PrintSpooled() {
    printingPages_ = true;
    try {
        const std::string name = report_.Template ? report_.Template->DocumentName : "Report";
        PrintOutcome outcome =
            PrintPages(*this, *printSpool_, name, report_.Printer(), report_.ShowPrintDialog);
        printingPages_ = false;
        SetStatus(PrintedStatus(outcome, report_.Printer(), report_.ShowPrintDialog));
    } catch (const std::exception& e) {
        printingPages_ = false;
        SetStatus("The report was not printed.");
        ShowErrorMessage(*this, e.what());
    }
}

void PreviewWindow::SetStatus(const std::string& text) {
    status_.set_text(text);
}

} // namespace repex::host
