// The preview window: the toolbar over the page viewer, the report with its
// data sets, and the commands of the toolbar and the export menu. Creation
// loads the data files named by the host's rpttemp.ini; showing loads the
// template and starts generating. Errors of either step are shown in a
// message box and the window stays open. While a print or export job runs
// the window refuses to close.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/job/job_loader.h"
#include "viewer/generated_pages.h"
#include "viewer/page_viewer.h"
#include "viewer/preview_report.h"
#include "window/cancel_dialog.h"
#include "window/export_commands.h"
#include "window/preview_toolbar.h"
#include "window/report_job.h"

namespace repex::host {

class PreviewWindow : public Gtk::Window {
public:
    // The modal results of the window; nothing in it sets mrOk.
    enum ModalResult { mrNone = 0, mrOk = 1 };

    // The inputs: the host's rpttemp.ini (ShowForm2), or those given to the
    // repex command's preview; loaded by the job loader.
    explicit PreviewWindow(JobRequest inputs);
    ~PreviewWindow() override;

    ModalResult Result() const { return result_; }
    PreviewReport& Report() { return report_; }
    PageViewer& Viewer() { return viewer_; }
    // True while a print or export job runs.
    bool Printing() const { return job_ != nullptr || printingPages_; }

protected:
    void on_show() override;
    bool on_delete_event(GdkEventAny* event) override;

private:
    void Create();     // the creation step
    void ShowReport(); // the show step
    void Regenerate(); // the pages of the report as it is now
    void ReportErrors();
    void ConnectToolbar();
    void BuildExportMenu();
    void UpdateZoomBox();
    void ZoomIn();  // the zoom-in button's step: one per cent
    void ZoomOut(); // the zoom-out button's: ten per cent, only above 20
    void OnPageBoxKey(GdkEventKey* event, bool& handled);

    void PrintClicked();
    void ExportClicked(const ExportCommand& command);
    void StartJob(std::unique_ptr<ReportJob> job, const std::string& what);
    void JobEnded(ReportJob::Outcome outcome, const std::string& error, const std::string& what);
    void PrintSpooled();
    void SetStatus(const std::string& text);

    JobRequest inputs_;
    JobFiles files_;
    PreviewReport report_;
    bool resolved_ = false, masterLoaded_ = false;
    std::vector<std::string> pendingErrors_; // from creation, shown once visible
    bool shown_ = false;

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    PreviewToolbar toolbar_;
    PageViewer viewer_;
    Gtk::Label status_;
    std::shared_ptr<GeneratedPages> pages_;

    std::unique_ptr<ReportJob> job_;
    std::unique_ptr<CancelDialog> cancelDialog_;
    std::shared_ptr<PageSpool> printSpool_;
    bool printingPages_ = false;
    ModalResult result_ = mrNone;
};

// The directory of the running program's executable (not of a library).
std::string ExecutableDirectory();

} // namespace repex::host
