#include "export_job.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

namespace repex::serve {

namespace {

// The number at the start of `text`, or -1; `text` moves past it.
int TakeNumber(std::string_view& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 0) return -1;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

// The command's progress line, when it is not quiet: "Printing page N of M ".
bool ReadPrinting(std::string_view line, int& page, int& count) {
    if (!line.starts_with("Printing page ")) return false;
    line.remove_prefix(14);
    const int n = TakeNumber(line);
    if (n < 0 || !line.starts_with(" of ")) return false;
    line.remove_prefix(4);
    const int m = TakeNumber(line);
    if (m < 0 || !line.starts_with(" ")) return false;
    page = n, count = m;
    return true;
}

// Its closing line: "repex: wrote NAME (N pages, ...": the last " (N page"
// of the line, as a name may hold brackets itself.
int ReadWrote(std::string_view line) {
    line = line.substr(0, line.find('\n'));
    for (size_t at = line.rfind(" ("); at != std::string_view::npos && at > 0;
         at = line.rfind(" (", at - 1)) {
        std::string_view rest = line.substr(at + 2);
        const int n = TakeNumber(rest);
        if (n >= 0 && rest.starts_with(" page")) return n;
    }
    return -1;
}

} // namespace

std::string CommandMessage(const std::string& errors) {
    std::string message;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("Printing page ") || line.starts_with("repex: warning: ") ||
            line.starts_with("repex: wrote ") || line.starts_with("Run repex"))
            continue;
        if (line.starts_with("repex: ")) line.erase(0, 7);
        if (!line.empty()) message += (message.empty() ? "" : "\n") + line;
    }
    return message.empty() ? "the export failed" : message;
}

ExportJob::ExportJob(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& errorFile, const std::string& temporary, JobLimits limits,
                     std::function<bool()> stop)
    : process_(program, arguments, errorFile, temporary), limits_(limits), stop_(std::move(stop)) {
    const auto now = std::chrono::steady_clock::now();
    deadline_ = limits_.Time.count() > 0 ? now + limits_.Time
                                         : std::chrono::steady_clock::time_point::max();
    nextRead_ = now;
}

void ExportJob::ReadProgress() {
    const std::string errors = process_.Errors();
    // The last progress line: from the last "Printing page".
    const size_t last = errors.rfind("Printing page ");
    if (last != std::string::npos) {
        int page = 0, count = 0;
        if (ReadPrinting(std::string_view(errors).substr(last), page, count))
            page_ = page, pageCount_ = count;
    }
    const size_t wrote = errors.rfind("repex: wrote ");
    if (wrote != std::string::npos) {
        const int pages = ReadWrote(std::string_view(errors).substr(wrote));
        if (pages >= 0) page_ = pageCount_ = pages;
    }
}

bool ExportJob::OverLimit() {
    nextRead_ = std::chrono::steady_clock::now();
    Poll();
    return reason_ != JobOutcome::End::Done;
}

bool ExportJob::Poll() {
    const auto now = std::chrono::steady_clock::now();
    if (process_.Ended()) return true;
    if (now >= nextRead_) {
        ReadProgress(); // "Printing page 1 of 64": a report's length is known early
        nextRead_ = now + std::chrono::milliseconds(200);
    }
    if (reason_ == JobOutcome::End::Done) {
        if (cancelled_ || stop_())
            reason_ = JobOutcome::End::Cancelled;
        else if (now >= deadline_)
            reason_ = JobOutcome::End::TimedOut;
        else if (limits_.MaxPages > 0 && std::max(page_, pageCount_) > limits_.MaxPages)
            reason_ = JobOutcome::End::TooManyPages;
    }
    if (reason_ != JobOutcome::End::Done) process_.Terminate();
    return false;
}

JobOutcome ExportJob::Finish() {
    while (!Poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReadProgress();
    JobOutcome outcome;
    outcome.Pages = page_;
    if (reason_ == JobOutcome::End::Done && limits_.MaxPages > 0 &&
        std::max(page_, pageCount_) > limits_.MaxPages)
        reason_ = JobOutcome::End::TooManyPages;
    switch (reason_) {
    case JobOutcome::End::Cancelled:
        outcome = {JobOutcome::End::Cancelled, 499, "the job was cancelled", page_};
        break;
    case JobOutcome::End::TimedOut:
        outcome = {JobOutcome::End::TimedOut, 422,
                   "the job ran past its time limit of " + std::to_string(limits_.Time.count()) +
                       " s (--job-timeout) and was cancelled",
                   page_};
        break;
    case JobOutcome::End::TooManyPages:
        outcome = {JobOutcome::End::TooManyPages, 422,
                   "the report has more than " + std::to_string(limits_.MaxPages) +
                       " pages, the most the service writes (--max-pages)",
                   page_};
        break;
    case JobOutcome::End::Failed:
    case JobOutcome::End::Done: {
        const int status = process_.Status();
        if (status == 0) {
            outcome.How = JobOutcome::End::Done;
            outcome.HttpStatus = 200;
        } else {
            outcome.How = JobOutcome::End::Failed;
            outcome.HttpStatus = status == 2 ? 400 : status == 1 ? 422 : 500;
            outcome.Message = CommandMessage(process_.Errors());
        }
        break;
    }
    }
    return outcome;
}

} // namespace repex::serve
