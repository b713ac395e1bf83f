// What `repex serve` is set to: where it listens, who may call it, how many
// jobs run at once and how many wait, and the formats it renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace repex::serve {

struct ServeFormat {
    std::string Name;      // "pdf", as `repex export --format` names it
    std::string Extension; // ".pdf"
    // Written straight through as it is made (a FIFO), so it streams to the
    // caller; else written to a file (or page files) and sent when done.
    bool Streams = false;
};

struct ServeConfig {
    std::string Address = "127.0.0.1";
    int Port = 8080; // 0: one the system picks (said on standard error)
    // Required of every /v1 request as "Authorization: Bearer TOKEN";
    // empty: none (only allowed on a loopback address).
    std::string Token;
    // Templates a request may name (template=NAME) instead of uploading
    // one; empty: uploads only.
    std::string TemplateFolder;
    // A Unix socket to listen on instead of the address and port; empty: TCP.
    std::string Socket;
    unsigned Workers = 0; // jobs at once; 0: the cores
    unsigned JobThreads =
        0;                // each job's --jobs; 0: the cores shared among the workers (at least 1)
    int QueueLength = -1; // jobs waiting beyond those; -1: as many as the workers
    std::uint64_t MaxRequestBytes = 64u << 20;
    std::uint64_t MaxResultBytes = 1u << 30; // a larger report is an error, not an answer
    unsigned JobTimeoutSeconds = 300;        // a job past it is cancelled; 0: none
    int MaxPages = 0;                        // a report of more pages is refused; 0: any
    unsigned KeepResultsSeconds = 600;       // a /v1/jobs result kept so long after its end
    unsigned MaxJobsKept = 1000;             // /v1/jobs records at once; beyond them 429
    unsigned GraceSeconds = 30; // at shutdown, running jobs may finish so long, then are cancelled
    bool LogRequests = true;    // a JSON line on standard error per request
    // The repex command each job runs as `repex export` (a process of its own,
    // so the process-wide export options, code pages and input root of one
    // job never meet another's).
    std::string Program;
    std::vector<ServeFormat> Formats;
};

} // namespace repex::serve
