/*
 * Runs report generation on a worker thread and hands its progress and result to the GUI thread.
 * Export and Spool differ in the body they give Start, which builds the pipelines and feeds that
 * body pages. The worker writes the shared state under the mutex and then wakes the dispatcher;
 * Deliver copies that state under the same mutex and calls the handlers after releasing it.
 */
#include "window/report_job.h"

#include "engine/generation/report_generator.h"
#include "viewer/engine_lock.h"

namespace repex::host {

namespace {

struct Stopped {};

} // namespace

// Glib::Dispatcher calls back on the thread that built it, so a job must be created on the GUI
// thread.
ReportJob::ReportJob(const PreviewReport& report)
    : template_(report.Template ? CopyReportTemplate(*report.Template) : DefaultReportTemplate()),
      data_(report.Data), options_(report.Options) {
    dispatcher_.connect(sigc::mem_fun(*this, &ReportJob::Deliver));
}

ReportJob::~ReportJob() {
    // The worker uses this object's members, so it must end before they go; the wait lasts until
    // its next page check or its end.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::unique_ptr<ReportJob> ReportJob::Export(const PreviewReport& report, PrintRequest request) {
    std::unique_ptr<ReportJob> job(new ReportJob(report));
    ReportJob* self = job.get();
    request.OnProgress = [self](const TppPage&, const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(self->mutex_);
            self->line_ = line;
            self->lineChanged_ = true;
        }
        self->dispatcher_.emit();
    };
    job->Start([request](const PageProducer& produce) { Print(request, produce); });
    return job;
}

std::unique_ptr<ReportJob> ReportJob::Spool(const PreviewReport& report,
                                            std::shared_ptr<PageSpool> spool) {
    std::unique_ptr<ReportJob> job(new ReportJob(report));
    ReportJob* self = job.get();
    const std::string printer = report.Printer();
    job->Start([self, spool, printer](const PageProducer& produce) {
        produce([&](TppPage& page) {
            if (!page.Final) return;
            spool->Append(page);
            {
                std::lock_guard<std::mutex> guard(self->mutex_);
                self->line_ = ProgressLine(page.AbsolutePageNo, page.AbsolutePageCount,
                                           page.DocumentName, printer);
                self->lineChanged_ = true;
            }
            self->dispatcher_.emit();
        });
    });
    return job;
}

void ReportJob::Start(std::function<void(const PageProducer&)> body) {
    thread_ = std::thread([this, body] {
        Outcome outcome = Outcome::Done;
        std::string error;
        try {
            EngineAccess access(EngineLock::Instance());
            std::unique_ptr<PipelineSet> pipelines = BuildPipelines(data_);
            ReportGenerator generator(template_, *pipelines, options_);
            body([&](const std::function<void(TppPage&)>& accept) {
                generator.Generate([&](TppPage& page) {
                    // Checked before the page is passed on: a stop set while page 3 is being
                    // accepted throws when page 4 arrives, so page 4 is not accepted.
                    if (stop_) throw Stopped{};
                    accept(page);
                    EngineLock::Instance().Yield();
                });
            });
        } catch (const Stopped&) {
            outcome = Outcome::Stopped;
        } catch (const std::exception& e) {
            outcome = Outcome::Failed;
            error = e.what();
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            outcome_ = outcome;
            error_ = error;
            ended_ = true;
        }
        running_ = false;
        dispatcher_.emit();
    });
}

void ReportJob::Deliver() {
    std::string line;
    bool lineChanged = false, ended = false;
    Outcome outcome;
    std::string error;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lineChanged = lineChanged_;
        lineChanged_ = false;
        line = line_;
        // Further wake-ups may follow the end; delivered_ lets just one of them report it.
        ended = ended_ && !delivered_;
        if (ended) delivered_ = true;
        outcome = outcome_;
        error = error_;
    }
    if (lineChanged) progress_.emit(line);
    if (ended) {
        // A wake-up from an earlier progress line can find ended_ set while the worker is still
        // finishing; the join makes sure running_ is false before the handler runs.
        if (thread_.joinable()) thread_.join();
        if (finished_) finished_(outcome, error);
    }
}

} // namespace repex::host
