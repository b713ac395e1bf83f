/*
 * Generates a report on a thread of its own and passes its pages to the GUI through a spool. Run
 * appends each final page and notifies; the dispatcher then calls OnNotified on the GUI's side,
 * which emits the change signal and, at the end, a failure once.
 */
#include "viewer/generated_pages.h"

#include <malloc.h>

#include <chrono>

#include "engine/generation/report_generator.h"
#include "platform/errors.h"
#include "viewer/engine_lock.h"

namespace repex::host {

namespace {

// Unwinds the generator when stop_ is set. It is no std::exception, so stopping is not recorded as
// a failure.
struct Stopped {};

} // namespace

GeneratedPages::GeneratedPages(const ReportTemplate& report, const LoadedDataSets& data,
                               GeneratorOptions options) {
    // Connected before the thread starts, so no notification comes too early. The thread gets its
    // own copies of the template and data.
    dispatcher_.connect(sigc::mem_fun(*this, &GeneratedPages::OnNotified));
    thread_ = std::thread(&GeneratedPages::Run, this, CopyReportTemplate(report), data,
                          std::move(options));
}

GeneratedPages::~GeneratedPages() {
    stop_ = true;
    // Run uses the members, so it must end first. It looks at stop_ only between pages and needs
    // the engine lock to get there: do not destroy this while holding that lock.
    if (thread_.joinable()) thread_.join();
}

int GeneratedPages::PageCount() const {
    return spool_.Count();
}

TppPageDef GeneratedPages::PageDef(int pageNo) const {
    // Pages count from 1 here and from 0 in the spool.
    return spool_.PageDef(pageNo - 1);
}

std::unique_ptr<TppPage> GeneratedPages::LoadPage(int pageNo) const {
    return spool_.Read(pageNo - 1);
}

std::string GeneratedPages::Failure() const {
    std::lock_guard<std::mutex> guard(failureMutex_);
    return failure_;
}

void GeneratedPages::Run(ReportTemplate report, LoadedDataSets data, GeneratorOptions options) {
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string failure;
    try {
        // Declared first, so the generator and pipelines are destroyed while the lock is still
        // held.
        EngineAccess access(EngineLock::Instance());
        std::unique_ptr<PipelineSet> pipelines = BuildPipelines(data);
        ReportGenerator generator(report, *pipelines, options);
        generator.Generate([&](TppPage& page) {
            if (stop_) throw Stopped{};
            if (page.Final) {
                spool_.Append(page);
                if (firstPage_ < 0) firstPage_ = seconds();
                Notify();
            }
            // A page the viewer waits for is painted between two pages.
            EngineLock::Instance().Yield();
        });
    } catch (const Stopped&) {
    } catch (const std::exception& e) {
        failure = e.what();
    }
    {
        std::lock_guard<std::mutex> guard(failureMutex_);
        failure_ = failure;
    }
    // What generating took (the pipelines, the page in the making) is free
    // again; the C library keeps it in this thread's arena unless asked.
    malloc_trim(0);
    finish_ = seconds();
    // Set after the failure text is stored, so whoever sees it true can read the outcome.
    finished_ = true;
    Notify();
}

void GeneratedPages::Notify() {
    // At most one notification waits in the GUI's queue at a time.
    if (!notifyPending_.exchange(true)) dispatcher_.emit();
}

void GeneratedPages::OnNotified() {
    // Cleared before the signal: a page that arrives during the handlers then queues a new
    // notification and is not missed.
    notifyPending_ = false;
    SignalChanged().emit();
    if (finished_ && !failureReported_) {
        std::string failure = Failure();
        if (!failure.empty()) {
            failureReported_ = true;
            failed_.emit(failure);
        }
    }
}

} // namespace repex::host
