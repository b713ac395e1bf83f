// `repex serve`: reports rendered over HTTP/1.1 (cpp-httplib's blocking
// server on a thread pool).
//   GET  /healthz            200 while the process serves
//   GET  /readyz             200 while it takes jobs, 503 when the queue is full
//                            or it is stopping
//   GET  /v1/formats         the formats, their extensions and media types
//   POST /v1/render?format=F the template and data sets as a multipart upload;
//                            the report in format F
// With a token set, /v1 asks for "Authorization: Bearer TOKEN" (401 without).
// Errors are JSON, {"error": "..."}, with the messages of `repex export`.
#pragma once

#include <atomic>
#include <memory>

#include "serve_config.h"

namespace httplib {
class Server;
}

namespace repex::serve {

class JobGate;

class ReportServer {
public:
    // Throws Error when the config cannot serve (no token on an address
    // beyond loopback).
    explicit ReportServer(ServeConfig config);
    ~ReportServer();
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    // Binds the address and port; the port bound (the one the system picked
    // for port 0). Throws Error naming the address when it cannot.
    int Bind();
    // Serves until Stop; the jobs running then finish and are answered.
    void Run();
    // From any thread: stops taking connections.
    void Stop();

private:
    void Route();

    ServeConfig config_;
    std::unique_ptr<JobGate> gate_;
    std::unique_ptr<httplib::Server> server_;
    std::atomic<bool> stopping_{false};
};

} // namespace repex::serve
