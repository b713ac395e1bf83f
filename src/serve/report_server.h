// `repex serve`: reports rendered over HTTP/1.1 (cpp-httplib's blocking
// server on a thread pool).
//   GET    /healthz               200 while the process serves
//   GET    /readyz                200 while it takes jobs, 503 when the queue is
//                                 full or it is stopping
//   GET    /metrics               the Prometheus text format
//   GET    /v1/formats            the formats, their extensions and media types
//   POST   /v1/render?format=F    the template and data sets as a multipart
//                                 upload; the report in format F, streamed
//   POST   /v1/jobs?format=F      the same as a job of its own: 202 and its id
//   GET    /v1/jobs/ID            its state and progress
//   GET    /v1/jobs/ID/result     the report once done
//   DELETE /v1/jobs/ID            cancels it, or removes its result
//   GET    /view/ID               the browser viewer of the job's pages
// With a token set, /v1 and /view ask for "Authorization: Bearer TOKEN"
// (401 without). Errors are JSON, {"error": "..."}, with the messages of
// `repex export`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

#include <thread>
#include <utility>
#include <vector>

#include "serve_config.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace repex::serve {

class JobGate;
class JobTable;
class ServeMetrics;
class TemplateFolder;
class RequestFolder;
struct RenderJob;
struct ServeJob;

class ReportServer {
public:
    // Throws Error when the config cannot serve (no token on an address
    // beyond loopback).
    explicit ReportServer(ServeConfig config);
    ~ReportServer();
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    // Binds the address and port, or the Unix socket; the port bound (the
    // one the system picked for port 0; 0 for a socket). Throws Error naming
    // the address or the socket when it cannot.
    int Bind();
    // Serves until Stop; the jobs running then have the grace period to
    // finish and are answered, then the rest are cancelled.
    void Run();
    // From any thread: stops taking connections.
    void Stop();

private:
    void Route();
    void RouteJobs();
    void RouteViewer();
    // Runs a job of `render`'s inputs in `format` and answers with its
    // report: streamed from a FIFO as written when the format allows, else
    // from its file, or its files as a ZIP.
    void Render(const httplib::Request& req, httplib::Response& res,
                std::shared_ptr<RequestFolder> folder, const RenderJob& render,
                const ServeFormat& format);
    void BindSocket();
    void RemoveSocket();
    void RunJob(ServeJob& job);
    bool MakePictures(ServeJob& job, httplib::Response& res);
    const ServeFormat* FindFormat(const std::string& name) const;
    bool Cancelling() const { return cancelAll_; }

    ServeConfig config_;
    std::unique_ptr<TemplateFolder> templates_;
    std::unique_ptr<JobGate> gate_;
    std::unique_ptr<ServeMetrics> metrics_;
    std::unique_ptr<JobTable> jobs_;
    std::unique_ptr<httplib::Server> server_;
    std::atomic<bool> stopping_{false}, cancelAll_{false};
    std::mutex graceMutex_;
    std::condition_variable graceWake_;
    std::thread grace_;
    std::pair<dev_t, ino_t> socketFile_{0, 0};
};

} // namespace repex::serve
