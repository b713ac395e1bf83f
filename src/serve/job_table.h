// The jobs of /v1/jobs: each with an id no caller can guess, its state and
// progress, and its folder (inputs and result) kept until its time is up,
// then removed with the job; a job still queued or running is cancelled
// first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render_request.h"
#include "request_folder.h"

namespace repex::serve {

struct ServeFormat;

struct ServeJob {
    enum class State { Queued, Running, Done, Failed, Cancelled };

    std::string Id;
    std::string Format, Extension;
    RenderJob Render; // the inputs' arguments, for the result and the viewer's pictures
    std::unique_ptr<RequestFolder> Folder;

    std::atomic<State> Now{State::Queued};
    std::atomic<bool> CancelAsked{false};
    std::atomic<int> Page{0}, PageCount{0};

    // Set once the job has ended, before Now says so.
    int HttpStatus = 0;
    std::string Error, Result; // the message; the result's folder
    std::chrono::steady_clock::time_point Expires = std::chrono::steady_clock::time_point::max();

    // The viewer's page pictures, made once on the first view.
    std::mutex Pictures;
    std::string PictureFolder, PictureError;
    int PictureCount = -1;

    std::thread Worker;
};

const char* StateName(ServeJob::State state);

class JobTable {
public:
    // Each job kept `keep` after it ended; at most `most` jobs at once.
    JobTable(std::chrono::seconds keep, unsigned most);
    // Close, then the records go.
    ~JobTable();
    // Cancels the jobs left and waits for their threads, which still use
    // the table as they end (Ended); the table takes no job after it.
    void Close();
    JobTable(const JobTable&) = delete;
    JobTable& operator=(const JobTable&) = delete;

    // A new job's record with a fresh id, or none when `most` are kept.
    std::shared_ptr<ServeJob> Add();
    std::shared_ptr<ServeJob> Find(const std::string& id) const;
    // Forgets the job: cancelled when not ended; its folder goes with the
    // last holder.
    void Remove(const std::string& id);
    // Marks an ended job's time of removal.
    void Ended(ServeJob& job);
    unsigned Count() const;
    // Cancels every job not ended (the service stops).
    void CancelAll();
    std::chrono::seconds Keep() const { return keep_; }

private:
    void Sweep();

    const std::chrono::seconds keep_;
    const unsigned most_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ServeJob>> jobs_;
    std::vector<std::shared_ptr<ServeJob>> gone_; // removed, threads to join
    std::condition_variable wake_;
    bool ending_ = false, closed_ = false;
    std::thread sweeper_;
};

// 32 hex digits from the system's random source.
std::string NewJobId();

} // namespace repex::serve
