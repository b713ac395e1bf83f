// One job of the service: `repex export` run as a process of its own, its
// standard error kept for the message. The export options, the code pages
// and the input root are settings of a whole process, so jobs that run at
// the same time each get one; a job that crashes or runs out of memory
// takes only its own request with it.
#pragma once

#include <string>
#include <vector>

namespace repex::serve {

struct ExportRun {
    int Status = -1;    // the exit status; 128 + the signal's number when one ended it
    std::string Errors; // what it wrote to standard error
};

// Runs `program` with `arguments` (no shell), standard input from
// /dev/null, standard output dropped, standard error into `errorFile`, no
// other descriptor of the service's; the signals the service holds for its
// own shutdown are open to it.
ExportRun RunExportProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& errorFile);

} // namespace repex::serve
