// A job of the service under its limits: the export process watched until
// it ends, ended early when the caller cancels, when it runs past its time
// or writes more pages than the service allows; its progress read from the
// lines the command writes ("Printing page 3 of 64 ...").
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export_process.h"

namespace repex::serve {

struct JobLimits {
    std::chrono::seconds Time{300}; // 0: none
    int MaxPages = 0;               // 0: none
};

// How a job ended, as the caller is told.
struct JobOutcome {
    enum class End { Done, Failed, Cancelled, TimedOut, TooManyPages };
    End How = End::Failed;
    int HttpStatus = 500;
    std::string Message; // the command's words, for a job that did not end Done
    int Pages = 0;       // the pages written
};

class ExportJob {
public:
    // Starts the process; `stop` is asked as it runs (a cancel, a shutdown).
    ExportJob(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& errorFile, const std::string& temporary, JobLimits limits,
              std::function<bool()> stop);

    // Without waiting: whether it has ended; ends it when a limit says so.
    bool Poll();
    // Waits for the end (polling); the outcome.
    JobOutcome Finish();
    // Reads its progress now: whether a limit ends it (Finish says which).
    // Asked before the first bytes go out, so a report known to be too long
    // is refused with its reason instead of cut short.
    bool OverLimit();
    // Ends it now (the receiver went away); Finish says Cancelled.
    void Cancel() { cancelled_ = true; }

    // The page written last and the report's pages (0 while not known).
    int Page() const { return page_; }
    int PageCount() const { return pageCount_; }

private:
    void ReadProgress();

    ExportProcess process_;
    JobLimits limits_;
    std::function<bool()> stop_;
    std::chrono::steady_clock::time_point deadline_, nextRead_;
    JobOutcome::End reason_ = JobOutcome::End::Done;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> page_{0}, pageCount_{0};
};

// "the data file bills.xml is missing": the command's standard error
// without its name, its progress and its warnings.
std::string CommandMessage(const std::string& errors);

} // namespace repex::serve
