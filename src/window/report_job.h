// One print or export job of the window, run on a thread of its own so the
// window stays responsive: the report is generated from a copy of its
// template over fresh pipelines and handed to a device (or, for the
// printer, to a page spool). The job can be stopped between two pages; a
// stopped or failed file job leaves nothing under the chosen name (the file
// device's rule). Progress lines and the end are reported on the GUI thread.
#pragma once

#include <glibmm/dispatcher.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/print_job.h"
#include "viewer/page_spool.h"
#include "viewer/preview_report.h"

namespace repex::host {

class ReportJob {
public:
    enum class Outcome { Done, Stopped, Failed };
    using FinishedHandler = std::function<void(Outcome, const std::string& error)>;

    // Exports the report to request.DeviceType / request.FileName.
    static std::unique_ptr<ReportJob> Export(const PreviewReport& report, PrintRequest request);
    // Generates the report into `spool` for printing.
    static std::unique_ptr<ReportJob> Spool(const PreviewReport& report,
                                            std::shared_ptr<PageSpool> spool);
    ~ReportJob();

    // Asks the job to stop after the page it is on.
    void Stop() { stop_ = true; }
    bool Running() const { return running_; }

    // The progress line of the page being written (GUI thread).
    sigc::signal<void(std::string)>& SignalProgress() { return progress_; }
    // Once, on the GUI thread, when the job has ended.
    void OnFinished(FinishedHandler handler) { finished_ = std::move(handler); }

private:
    explicit ReportJob(const PreviewReport& report);
    void Start(std::function<void(const PageProducer&)> body);
    void Deliver();

    ReportTemplate template_;
    LoadedDataSets data_;
    GeneratorOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::string line_;
    bool lineChanged_ = false, ended_ = false, delivered_ = false;
    Outcome outcome_ = Outcome::Done;
    std::string error_;
    sigc::signal<void(std::string)> progress_;
    FinishedHandler finished_;
    Glib::Dispatcher dispatcher_;
    std::thread thread_;
};

} // namespace repex::host
