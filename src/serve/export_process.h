// One job of the service: `repex export` run as a process of its own, its
// standard error kept for the message. The export options, the code pages
// and the input root are settings of a whole process, so jobs that run at
// the same time each get one; a job that crashes or runs out of memory
// takes only its own request with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace repex::serve {

class ExportProcess {
public:
    // Starts `program` with `arguments` (no shell), standard input from
    // /dev/null, standard output dropped, standard error into `errorFile`, no
    // other descriptor of the service's; the signals the service holds for its
    // own shutdown are open to it. Its temporary files go into `temporary`
    // (its TMPDIR), so a job ended at any point leaves nothing behind once
    // that folder is removed. Throws Error when it cannot start.
    ExportProcess(const std::string& program, const std::vector<std::string>& arguments,
                  std::string errorFile, const std::string& temporary);
    // A process still running is ended (SIGKILL) and waited for.
    ~ExportProcess();
    ExportProcess(const ExportProcess&) = delete;
    ExportProcess& operator=(const ExportProcess&) = delete;

    // Whether it has ended (without waiting); its status then.
    bool Ended();
    int Status() const { return status_; }
    // Ends it: SIGTERM, so it removes what it was writing; SIGKILL when
    // asked again more than a second later.
    void Terminate();
    // What it wrote to standard error so far (at most 1 MiB).
    std::string Errors() const;

private:
    bool Reap(bool block);

    std::chrono::steady_clock::time_point terminated_{};

    std::string errorFile_;
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace repex::serve
