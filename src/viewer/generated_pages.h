// The pages of a report generated in the background: a thread generates the
// report from a copy of its template over fresh pipelines, and each final
// page goes to a page spool as soon as it is made, so the first page can be
// shown while the rest is still being generated (after the counting pass of a
// two-pass report). Destroying the source stops the thread.
#pragma once

#include <glibmm/dispatcher.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"
#include "viewer/page_source.h"
#include "viewer/page_spool.h"
#include "viewer/preview_report.h"

namespace repex::host {

class GeneratedPages : public PageSource {
public:
    // Starts generating at once. Call on the GUI thread.
    GeneratedPages(const ReportTemplate& report, const LoadedDataSets& data,
                   GeneratorOptions options = {});
    ~GeneratedPages() override;

    int PageCount() const override;
    bool Finished() const override { return finished_; }
    TppPageDef PageDef(int pageNo) const override;
    std::unique_ptr<TppPage> LoadPage(int pageNo) const override;

    // The error that ended generation; empty when none.
    std::string Failure() const;
    // Emitted once, on the GUI thread, when generation failed.
    sigc::signal<void(std::string)>& SignalFailed() { return failed_; }

    // Seconds from the start to the first page, and to the end (-1: not yet).
    double SecondsToFirstPage() const { return firstPage_; }
    double SecondsToFinish() const { return finish_; }

private:
    void Run(ReportTemplate report, LoadedDataSets data, GeneratorOptions options);
    void Notify();
    void OnNotified();

    PageSpool spool_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> notifyPending_{false};
    std::atomic<double> firstPage_{-1}, finish_{-1};
    mutable std::mutex failureMutex_;
    std::string failure_;
    bool failureReported_ = false;
    sigc::signal<void(std::string)> failed_;
    Glib::Dispatcher dispatcher_;
    std::thread thread_;
};

} // namespace repex::host
