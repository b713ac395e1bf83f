/*
 * Serves rendered reports over HTTP: an uploaded template with its data becomes the arguments of
 * an export run, whose output goes back as the answer. The constructor builds the gate, the
 * metrics, the job table and the routes; Bind then comes before Run, which blocks until the thread
 * started by Stop ends the listening. A synchronous request is rendered inside its handler by
 * Render, while a job under /v1/jobs runs RunJob on its own thread and is asked about by id.
 * Synchronous renders, jobs and the viewer's pictures pass through one JobGate, so they share the
 * same workers and queue. stopping_ turns new work away at once; cancelAll_ is set later, when
 * work still running is to end.
 */
#include "report_server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "access_token.h"
#include "content_types.h"
#include "export_job.h"
#include "job_gate.h"
#include "job_table.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/quoted_excerpt.h"
#include "render_request.h"
#include "request_folder.h"
#include "result_files.h"
#include "result_pipe.h"
#include "serve_metrics.h"
#include "template_folder.h"
#include "viewer_page.h"

namespace repex::serve {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds a caller turned away waits before it asks again.
constexpr const char* kRetryAfter = "1";

// Invalid UTF-8 in a string, which a request's path can carry into the log, becomes the
// replacement character; with the default handler dump would throw. The indent of -1 keeps the
// text on a single line, which the log's one line per request relies on.
std::string Json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The key "error" is shared with the logger, which parses it back out of the body. A body that is
// not empty also tells the error handler in Route to leave the answer as it is.
void SendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(Json({{"error", message}}), "application/json");
}

// Used for answers that may turn out otherwise on a later try: 429 when there is no room and 503
// when the service is stopping.
void SendBusy(httplib::Response& res, int status, const std::string& message) {
    res.set_header("Retry-After", kRetryAfter);
    SendError(res, status, message);
}

// Wording for failures the HTTP library answers itself with an empty body, such as a path without
// a route (404) or a body over the payload limit (413). Handlers here write their own message, so
// this text does not replace theirs.
const char* StatusText(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 401:
        return "a bearer token is required";
    case 404:
        return "no such resource";
    case 405:
        return "method not allowed";
    case 413:
        return "the request is larger than the service takes";
    default:
        return "the request failed";
    }
}

// The route a path belongs to, for the metrics and the log: no id in it.
std::string RouteOf(const std::string& path) {
    // Unknown paths end up as "other" and ids are cut out, so the number of distinct route names
    // in the metrics stays bounded whatever paths callers ask for.
    for (const char* fixed :
         {"/healthz", "/readyz", "/metrics", "/v1/formats", "/v1/render", "/v1/jobs"})
        if (path == fixed) return fixed;
    if (path.starts_with("/v1/jobs/"))
        return path.ends_with("/result") ? "/v1/jobs/{id}/result" : "/v1/jobs/{id}";
    // The page pictures are recognised by "/pages/" in the middle, since their path ends in a file
    // name: /view/ID/pages/3.jpg gives the pages/{n} route, while /view/ID/pages gives the page
    // count's route. What matches none of the tests counts as the viewer page itself.
    if (path.starts_with("/view/")) {
        if (path.find("/pages/") != std::string::npos) return "/view/{id}/pages/{n}";
        if (path.ends_with("/pages")) return "/view/{id}/pages";
        if (path.ends_with("/download")) return "/view/{id}/download";
        return "/view/{id}";
    }
    return "other";
}

// When the request on this thread started (set before routing).
thread_local Clock::time_point requestStart;

// The log needs calendar time, so this reads system_clock; durations elsewhere use the steady
// clock, which does not jump when the machine's time is set.
std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps the part below a second: 1234567 ms since the epoch gives 567, printed
    // after the whole seconds as ".567Z".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    // The reentrant form, because requests are logged from several pool threads and gmtime would
    // share one static buffer between them.
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return text;
}

// These strings are the outcome labels in the metrics. RunJob also writes "done", "failed" and
// "cancelled" as literals, so a label changed here must be changed there too.
const char* EndName(JobOutcome::End end) {
    switch (end) {
    case JobOutcome::End::Done:
        return "done";
    case JobOutcome::End::Failed:
        return "failed";
    case JobOutcome::End::Cancelled:
        return "cancelled";
    case JobOutcome::End::TimedOut:
        return "timed_out";
    case JobOutcome::End::TooManyPages:
        return "too_many_pages";
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return "failed";
}

// The library keeps the parts in a multimap by field name, so they arrive sorted by field and not
// in the order sent, but a repeated field keeps all its parts in their own order. Whether a repeat
// is allowed (file, option) or an error (template, key) is decided in PrepareRenderJob.
std::vector<FormPart> FormOf(const httplib::Request& req) {
    std::vector<FormPart> form;
    for (const auto& [field, part] : req.files)
        form.push_back({field, part.filename, part.content});
    return form;
}

} // namespace

// The defaults are settled before the members that are sized from them, and the token rule is
// checked before anything is built, so a refused configuration leaves nothing behind.
ReportServer::ReportServer(ServeConfig config) : config_(std::move(config)) {
    // A Unix socket is reached only through its file, which only the
    // service's own user may open: no token, as on loopback.
    if (config_.Token.empty() && config_.Socket.empty() && !IsLoopbackAddress(config_.Address))
        throw Error("the address " + config_.Address +
                    " is reachable from other machines: give a token (--token-file FILE or "
                    "REPEX_SERVE_TOKEN), or listen on 127.0.0.1");
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    // Workers must be settled first, since the queue length and the thread share derive from it:
    // 16 cores and 4 workers give a job 4 threads, while 4 cores and 8 workers give 0, raised to
    // 1.
    if (config_.Workers == 0) config_.Workers = std::max(1u, std::thread::hardware_concurrency());
    // A negative length asks for the default, as many waiting as running; 0 is kept as a real
    // value. After this line the casts to unsigned types below cannot wrap.
    if (config_.QueueLength < 0) config_.QueueLength = static_cast<int>(config_.Workers);
    // The cores go to the workers: a job of its own takes its share.
    if (config_.JobThreads == 0)
        config_.JobThreads =
            std::max(1u, std::max(1u, std::thread::hardware_concurrency()) / config_.Workers);
    // Without a folder templates_ stays null, and PrepareRenderJob then refuses a template given
    // by name.
    if (!config_.TemplateFolder.empty())
        templates_ = std::make_unique<TemplateFolder>(config_.TemplateFolder);
    gate_ = std::make_unique<JobGate>(config_.Workers, static_cast<unsigned>(config_.QueueLength));
    metrics_ = std::make_unique<ServeMetrics>();
    jobs_ = std::make_unique<JobTable>(std::chrono::seconds(config_.KeepResultsSeconds),
                                       config_.MaxJobsKept);
    server_ = std::make_unique<httplib::Server>();
    // A thread per running or waiting synchronous job, and a few for the
    // probes, the jobs API and those turned away.
    const size_t threads = config_.Workers + static_cast<size_t>(config_.QueueLength) + 8;
    // A synchronous render holds its thread while it waits and runs, so the pool must be larger
    // than the gate's capacity: 4 workers and a queue of 4 give 16 threads, 8 of them beyond the
    // gate. The library takes ownership of the returned pool.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // A larger body is answered with 413 by the library before a handler runs; the error handler
    // in Route gives that answer its JSON text.
    server_->set_payload_max_length(config_.MaxRequestBytes);
    server_->set_read_timeout(30, 0);
    // A caller on a slow link may take a while over a large report; the
    // default of 5 s would cut its transfer short.
    server_->set_write_timeout(120, 0);
    // An answer's headers and body go in separate writes: without this the
    // body waits for the peer's delayed acknowledgement (some 40 ms) on
    // every kept-alive connection.
    server_->set_tcp_nodelay(true);
    Route();
    RouteJobs();
    RouteViewer();
}

// The grace thread is ended and joined first, because it uses the gate, the table and the server,
// which are destroyed with this object.
ReportServer::~ReportServer() {
    {
        std::lock_guard lock(graceMutex_);
        // Set under the mutex although it is atomic: otherwise the grace thread could test it just
        // before the change and begin its wait just after the notification.
        cancelAll_ = true;
    }
    graceWake_.notify_all();
    // Not joinable when Stop was never called, in which case no grace thread exists.
    if (grace_.joinable()) grace_.join();
    // The jobs' threads still use the table, the gate and the metrics as
    // they end: all of them stay until the threads are joined.
    jobs_->Close();
    // Covers a service that was bound but never run. After a normal Run the file is already gone
    // and the call does nothing.
    RemoveSocket();
}

// Returns the port really listened on, which with a configured port of 0 is the one the system
// chose and is known only from here. A Unix socket has no port and gives 0.
int ReportServer::Bind() {
    if (!config_.Socket.empty()) {
        BindSocket();
        return 0;
    }
    const int port =
        config_.Port == 0
            ? server_->bind_to_any_port(config_.Address)
            : (server_->bind_to_port(config_.Address, config_.Port) ? config_.Port : -1);
    // Both ways of binding report failure as -1 here, so one test covers them.
    if (port <= 0)
        throw Error("cannot listen on " + config_.Address + " port " +
                    std::to_string(config_.Port) + " (in use, or not an address of this machine)");
    return port;
}

void ReportServer::BindSocket() {
    const std::string& path = config_.Socket;
    sockaddr_un address{};
    // The path and its closing zero must fit into sun_path, 108 bytes on Linux, so 107 are usable
    // there; hence >= here and the minus one in the message. The address was zeroed above, so the
    // copy further down needs no terminator of its own.
    if (path.size() >= sizeof address.sun_path)
        throw Error("the socket path " + path + " is longer than a Unix socket's " +
                    std::to_string(sizeof address.sun_path - 1) + " bytes");
    struct stat st {};
    // lstat looks at the name itself and does not follow a link, so a symbolic link is refused as
    // "no socket" even when it points to one.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            throw Error("cannot listen on " + path + ": a file that is no socket is there");
        // A socket left by a service that ended without removing it is
        // replaced; one a service still listens on is not.
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        // A connection that succeeds shows a living listener behind the file. A socket file whose
        // service has ended refuses the connection, and the file is then unlinked, since bind
        // fails on a name that exists.
        if (probe && ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address),
                               sizeof address) == 0)
            throw Error("cannot listen on " + path + ": another service listens there");
        ::unlink(path.c_str());
    }
    // Made owner-only from the start (not changed after it is bound, when
    // another user could already have connected).
    const mode_t was = ::umask(0077);
    // With AF_UNIX the library takes the host argument as the socket's path, and the port number
    // plays no part in the address. The umask holds for the whole process, so it is changed only
    // around the bind.
    server_->set_address_family(AF_UNIX);
    const bool bound = server_->bind_to_port(path, 80);
    ::umask(was);
    if (!bound)
        throw Error("cannot listen on the Unix socket " + path + ": " + std::strerror(errno));
    // Device and inode identify this very file. RemoveSocket compares them before it unlinks,
    // since the path alone may by then name a socket made by another service.
    if (::lstat(path.c_str(), &st) == 0) socketFile_ = {st.st_dev, st.st_ino};
}

// Called at the end of Run and again by the destructor; the second call finds no file at the path,
// or one with another identity, and leaves it alone.
void ReportServer::RemoveSocket() {
    struct stat st {};
    // Only the socket this service made: not one another has put there since.
    if (!config_.Socket.empty() && ::lstat(config_.Socket.c_str(), &st) == 0 &&
        socketFile_ == std::pair<dev_t, ino_t>{st.st_dev, st.st_ino})
        ::unlink(config_.Socket.c_str());
}

// Needs a successful Bind before it. Blocks the calling thread until server_->stop() is called,
// which the thread started in Stop does.
void ReportServer::Run() {
    server_->listen_after_bind();
    RemoveSocket();
}

void ReportServer::Stop() {
    // Only the first call goes on. A second one would assign to grace_ while it holds a thread,
    // and assigning to a joinable std::thread terminates the program.
    if (stopping_.exchange(true)) return;
    // New jobs are refused from now on (503, and /readyz says so, so a load
    // balancer sends no more); the listening socket stays open until the
    // jobs running have been answered, since closing it cuts the answers
    // still being sent. After the grace period the jobs left are cancelled.
    grace_ = std::thread([this] {
        // Counts waiting work as well as running work. Synchronous renders, queued jobs and the
        // viewer's pictures take their passes from this gate, so all three hold the shutdown back.
        auto idle = [this] { return gate_->Running() + gate_->Waiting() == 0; };
        auto waitIdle = [&](std::chrono::seconds most) {
            const Clock::time_point end = Clock::now() + most;
            while (!idle() && Clock::now() < end) {
                std::unique_lock lock(graceMutex_);
                if (graceWake_.wait_for(lock, std::chrono::milliseconds(20),
                                        [this] { return cancelAll_.load(); }))
                    break;
            }
        };
        waitIdle(std::chrono::seconds(config_.GraceSeconds));
        if (!idle()) {
            cancelAll_ = true;
            jobs_->CancelAll();
            waitIdle(std::chrono::seconds(5));
        }
        // Makes the listen call in Run return; until then probes and job queries are still
        // answered.
        server_->stop();
    });
}

// The pointer leads into config_.Formats, so it holds only while that list is not changed. Null
// for a name that is not in the list; callers turn that into a 400.
const ServeFormat* ReportServer::FindFormat(const std::string& name) const {
    for (const ServeFormat& f : config_.Formats)
        if (f.Name == name) return &f;
    return nullptr;
}

void ReportServer::Route() {
    httplib::Server& s = *server_;
    s.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // The library calls this for answers of status 400 and above. A body means that a
            // handler has already explained the error, so only empty ones get the general text.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            SendError(res, res.status, StatusText(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Taken before the token is checked, so a request refused with 401 is timed as well.
        requestStart = Clock::now();
        // /healthz, /readyz and /metrics stay open without a token, so probes and scrapers need no
        // secret. A new route that shows reports or jobs must lie under one of these two prefixes
        // to be guarded.
        const bool guarded = req.path.starts_with("/v1/") || req.path.starts_with("/view/");
        if (config_.Token.empty() || !guarded ||
            AuthorizationMatches(req.get_header_value("Authorization"), config_.Token))
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("WWW-Authenticate", "Bearer");
        SendError(res, 401, "a bearer token is required (Authorization: Bearer TOKEN)");
        return httplib::Server::HandlerResponse::Handled;
    });
    // One JSON line per request: what was asked, the answer and its time;
    // never a header (the token), a form value or a query beyond the format.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // requestStart still has its zero value when a request was answered before routing, for
        // example one that could not be parsed; its time is then logged as 0 and not as the age of
        // the clock.
        const double seconds =
            requestStart == Clock::time_point{}
                ? 0.0
                : std::chrono::duration<double>(Clock::now() - requestStart).count();
        // Pool threads serve many requests in turn; without the reset, one that never reaches
        // routing would be timed from an earlier request on the same thread.
        requestStart = {};
        const std::string route = RouteOf(req.path);
        // Counted before the test of LogRequests, so the metrics are complete with the log
        // switched off.
        metrics_->Request(route, res.status, seconds);
        if (!config_.LogRequests) return;
        // Seconds are rounded to four places: 0.123456 becomes 1234.56, then 1235, and is logged
        // as 0.1235.
        nlohmann::json line = {{"time", UtcNow()},
                               {"remote", req.remote_addr},
                               {"method", req.method},
                               {"route", route},
                               {"path", req.path},
                               {"status", res.status},
                               {"seconds", std::round(seconds * 1e4) / 1e4}};
        if (req.has_param("format")) line["format"] = req.get_param_value("format");
        if (res.has_header("X-Repex-Job")) line["job"] = res.get_header_value("X-Repex-Job");
        if (!res.body.empty() && res.status >= 400) {
            // The last argument turns exceptions off: a body that is not JSON gives a discarded
            // value, is_object is false, and the line goes out without an error.
            const auto error = nlohmann::json::parse(res.body, nullptr, false);
            if (error.is_object() && error.contains("error")) line["error"] = error["error"];
        }
        const std::string text = Json(line) + "\n";
        // The whole line with its newline goes out in one call. stdio locks the stream for each
        // call, so lines written by several threads at once do not mix.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
    // Tells only that the process answers: it looks at no state and stays 200 while the service is
    // busy or stopping. /readyz is the probe that reflects load.
    s.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"status\":\"ok\"}", "application/json");
    });
    s.Get("/readyz", [this](const httplib::Request&, httplib::Response& res) {
        // Not ready as soon as the gate is full, so a balancer can send requests elsewhere before
        // they meet a 429. When the service is both full and stopping, the status says "stopping".
        const bool ready = !stopping_ && !gate_->Full();
        res.status = ready ? 200 : 503;
        if (!ready) res.set_header("Retry-After", kRetryAfter);
        res.set_content(Json({{"status", stopping_ ? "stopping"
                                         : ready   ? "ready"
                                                   : "busy"},
                              {"running", gate_->Running()},
                              {"waiting", gate_->Waiting()}}),
                        "application/json");
    });
    s.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        // Gauges are read at the moment of the request, while the counts over time are kept in
        // metrics_. Ready follows the same rule as /readyz; the two should be changed together.
        GaugeValues g;
        g.Running = gate_->Running();
        g.Waiting = gate_->Waiting();
        g.Workers = gate_->Workers();
        g.QueueLength = static_cast<unsigned>(config_.QueueLength);
        g.JobsKept = jobs_->Count();
        g.Ready = !stopping_ && !gate_->Full();
        res.set_content(metrics_->Text(g), "text/plain; version=0.0.4; charset=utf-8");
    });
    s.Get("/v1/formats", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json formats = nlohmann::json::array();
        for (const ServeFormat& f : config_.Formats)
            formats.push_back({{"name", f.Name},
                               {"extension", f.Extension},
                               {"contentType", ContentTypeOf(f.Extension)}});
        res.set_content(Json({{"formats", formats}}), "application/json");
    });
    s.Post("/v1/render", [this](const httplib::Request& req, httplib::Response& res) {
        // An absent parameter reads as an empty string, which no format is expected to match; the
        // message then tells the caller to name one. POST /v1/jobs differs: there an empty name
        // means pdf.
        const std::string name = req.get_param_value("format");
        const ServeFormat* format = FindFormat(name);
        if (!format)
            return SendError(res, 400,
                             name.empty() ? "name the format: POST /v1/render?format=pdf"
                                          : "unknown format " + QuotedExcerpt(name) +
                                                " (see GET /v1/formats)");
        if (!req.is_multipart_form_data())
            return SendError(res, 400,
                             "the template and data files go as a multipart/form-data upload");
        std::shared_ptr<RequestFolder> folder;
        RenderJob render;
        // Two levels, because the fault differs: an error from the form is the caller's and gives
        // 400, while a folder that cannot be made is the service's and gives 500. In the second
        // case folder may still be null, so Hide is called only when it exists.
        try {
            folder = std::make_shared<RequestFolder>();
            try {
                render =
                    PrepareRenderJob(FormOf(req), config_.JobThreads, *folder, templates_.get());
            } catch (const Error& e) {
                return SendError(res, 400, e.what());
            }
        } catch (const Error& e) {
            return SendError(res, 500, folder ? folder->Hide(e.what()) : e.what());
        }
        // The folder is handed over as a shared pointer since a streamed answer goes on reading
        // from it after this handler has returned.
        Render(req, res, std::move(folder), render, *format);
    });
}

// Shared by /v1/render, with a folder made for the request, and by the viewer's download, with the
// folder of a kept job. It takes a place in the gate, waits for a worker, runs the export and
// answers either with finished files or with a stream, as the format allows.
void ReportServer::Render(const httplib::Request&, httplib::Response& res,
                          std::shared_ptr<RequestFolder> folder, const RenderJob& render,
                          const ServeFormat& format) {
    if (stopping_) return SendBusy(res, 503, "the service is stopping");
    // Asked before any waiting: an empty result means that neither a worker nor a queue place is
    // free, and the caller is refused at once.
    std::optional<JobGate::Pass> admitted = gate_->Admit();
    if (!admitted) {
        metrics_->JobRefused(format.Name);
        return SendBusy(res, 429,
                        "the service is busy: every worker is running a job and the queue is "
                        "full");
    }
    // Shared so that the stream below can keep the place after this function returns. Otherwise
    // the worker would count as free while its job was still writing.
    auto pass = std::make_shared<JobGate::Pass>(std::move(*admitted));
    if (!pass->Start([this] { return Cancelling(); }))
        return SendBusy(res, 503, "the service is stopping");
    // Taken after the wait for a worker, so the metrics show the time of the run without the time
    // in the queue.
    const Clock::time_point started = Clock::now();
    const JobLimits limits{std::chrono::seconds(config_.JobTimeoutSeconds), config_.MaxPages};
    const std::string fileName = render.OutputStem + format.Extension;
    // A quote would end the header's quoted name early.
    auto disposition = [](std::string name) {
        std::replace(name.begin(), name.end(), '"', '_');
        return "attachment; filename=\"" + name + "\"";
    };
    // Captures by value because the stream's callback calls it after Render has returned, when
    // format and the other locals may be gone.
    auto ended = [this, format, started](const JobOutcome& outcome, unsigned long long bytes) {
        metrics_->JobEnded(format.Name, EndName(outcome.How), outcome.Pages, bytes,
                           std::chrono::duration<double>(Clock::now() - started).count());
    };
    // Captures by reference, so it may be used only before this function returns; the stream's
    // callback uses ended instead.
    auto fail = [&](const JobOutcome& outcome) {
        ended(outcome, 0);
        // A cancel caused by the shutdown is answered as a busy 503 that invites another try;
        // other outcomes keep the status the job gave them.
        if (outcome.How == JobOutcome::End::Cancelled && stopping_)
            return SendBusy(res, 503, "the service stopped before the job was done");
        SendError(res, outcome.HttpStatus, folder->Hide(outcome.Message));
    };
    try {
        // One folder can serve several renders, as with a kept job's downloads and pictures, so
        // outputs are asked for anew here. The error file is named out + ".errors" and lies beside
        // that folder, not among the results in it.
        const std::string out = folder->NewOutputs();
        if (!format.Streams) {
            ExportJob job(
                config_.Program, OutputArguments(render, format.Name, out + "/" + fileName),
                out + ".errors", folder->Temporary(), limits, [this] { return Cancelling(); });
            const JobOutcome outcome = job.Finish();
            if (outcome.How != JobOutcome::End::Done) return fail(outcome);
            const ResultFiles files(out, render.OutputStem, format.Extension,
                                    config_.MaxResultBytes);
            ended(outcome, files.Bytes());
            // The folder goes along so that the files are still there while they are being sent.
            return files.Send(res, folder);
        }
        // Streamed: the job writes a FIFO that this request reads as it
        // fills. The answer's status waits for the first bytes (the job holds
        // them back until its first page), so a job that fails before gets
        // its message; one that fails after ends the transfer unfinished.
        struct Stream {
            // Members are destroyed in reverse order: first the job, then the pipe it writes to,
            // then the gate's place, and the folder last. Keep this order, or the pipe or the
            // folder could go while the job still uses them.
            std::shared_ptr<RequestFolder> Folder;
            std::shared_ptr<JobGate::Pass> Pass;
            std::unique_ptr<ResultPipe> Pipe;
            std::unique_ptr<ExportJob> Job;
            std::string Pending;
            bool WriterEnded = false;
            unsigned long long Bytes = 0;
        };
        auto stream = std::make_shared<Stream>();
        stream->Folder = folder;
        stream->Pass = pass;
        // Named without the extension: the command gives a FIFO's writer the
        // name with the format's extension, so messages name "bills.pdf".
        stream->Pipe = std::make_unique<ResultPipe>(out + "/" + render.OutputStem);
        stream->Job = std::make_unique<ExportJob>(
            config_.Program, OutputArguments(render, format.Name, stream->Pipe->Path()),
            out + ".errors", folder->Temporary(), limits, [this] { return Cancelling(); });
        // Reads until there are bytes or the job ended; false at the end.
        auto pull = [](Stream& s) {
            for (;;) {
                // Waits up to 20 ms for bytes, so the job's own state is looked at regularly even
                // when nothing arrives.
                if (!s.Pipe->Read(s.Pending, std::chrono::milliseconds(20))) return false;
                if (!s.Pending.empty()) return true;
                // A job can end without ever opening the FIFO, and then no end of file would come;
                // the pipe is therefore told. The loop goes on reading afterwards, so bytes still
                // in the pipe are not lost. WriterEnded keeps this to one time.
                if (!s.WriterEnded && s.Job->Poll()) {
                    s.Pipe->WriterEnded();
                    s.WriterEnded = true;
                }
            }
        };
        // No byte came before the end: either the job failed, and its status and message can still
        // be sent, or it succeeded with an empty result, which is sent as an empty file.
        if (!pull(*stream)) {
            const JobOutcome outcome = stream->Job->Finish();
            if (outcome.How != JobOutcome::End::Done) return fail(outcome);
            ended(outcome, 0);
            res.set_header("Content-Disposition", disposition(fileName));
            return res.set_content("", ContentTypeOf(format.Extension));
        }
        // Bytes have arrived, but the job is already over a limit. This is the last point where
        // that can be told with a proper status, as the headers go out after it.
        if (stream->Job->OverLimit()) return fail(stream->Job->Finish());
        res.set_header("Content-Disposition", disposition(fileName));
        const std::uint64_t most = config_.MaxResultBytes;
        // The length is not known in advance, so the answer is chunked. What the callback needs is
        // captured by value, since it runs after Render has returned.
        res.set_chunked_content_provider(
            ContentTypeOf(format.Extension),
            [stream, pull, ended, most](size_t, httplib::DataSink& sink) {
                // On the first call Pending already holds the bytes read above, so they are
                // written before anything more is pulled.
                if (stream->Pending.empty() && !pull(*stream)) {
                    const JobOutcome outcome = stream->Job->Finish();
                    ended(outcome, stream->Bytes);
                    // Returning false drops the connection without the closing chunk, which lets
                    // the caller see that the report is incomplete. sink.done() below writes that
                    // closing chunk for a finished one.
                    if (outcome.How != JobOutcome::End::Done) return false; // cut short
                    sink.done();
                    return true;
                }
                // Counted before it is written, so the piece that crosses the limit is not sent:
                // with a limit of 100 and 90 bytes sent, a piece of 20 gives 110 and ends the job.
                // The metrics then count 110, the refused piece included.
                stream->Bytes += stream->Pending.size();
                if (stream->Bytes > most ||
                    !sink.write(stream->Pending.data(), stream->Pending.size())) {
                    // Too large, or the caller went away: the job ends.
                    stream->Job->Cancel();
                    ended(stream->Job->Finish(), stream->Bytes);
                    return false;
                }
                stream->Pending.clear();
                return true;
            });
    } catch (const Error& e) {
        SendError(res, 500, folder->Hide(e.what()));
    }
}

namespace {

nlohmann::json JobJson(const ServeJob& job) {
    // Now is read once, so the whole answer speaks of one state even if the job moves on
    // meanwhile. Error and Expires are plain fields written before Now shows the end, and may be
    // read only after an ended state has been seen.
    const ServeJob::State state = job.Now;
    nlohmann::json j = {{"id", job.Id},
                        {"format", job.Format},
                        {"state", StateName(state)},
                        {"page", job.Page.load()},
                        {"pages", job.PageCount.load()},
                        {"result", "/v1/jobs/" + job.Id + "/result"},
                        {"view", "/view/" + job.Id}};
    if (state == ServeJob::State::Failed || state == ServeJob::State::Cancelled)
        j["error"] = job.Error;
    if (state != ServeJob::State::Queued && state != ServeJob::State::Running) {
        const auto left = job.Expires - Clock::now();
        // A job may be past its time and not yet removed, hence the lower bound of 0. Parts of a
        // second are cut off: 59.9 s left reads as 59.
        j["expiresIn"] =
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(left).count());
    }
    return j;
}

} // namespace

// Runs on the job's own thread, after the gate has given it a worker. The paths below end in
// finish, which is what makes the job's end visible to the requests that ask for it.
void ReportServer::RunJob(ServeJob& job) {
    const Clock::time_point started = Clock::now();
    // Joins the two ways to end the run: CancelAsked for this one job and Cancelling for the whole
    // service.
    auto stop = [this, &job] { return job.CancelAsked || Cancelling(); };
    // The order matters. Status, error and time of removal are plain fields, so Now is stored
    // last: a request that sees an ended state then finds them complete.
    auto finish = [this, &job](ServeJob::State state, int status, std::string error) {
        job.HttpStatus = status;
        // Must come before the folder is released below, as Hide belongs to it.
        job.Error = job.Folder->Hide(std::move(error));
        // A job that did not finish keeps its record (state and error) for
        // the time results are kept, but none of its files: only a done job's
        // folder is read after this (its result, pictures and downloads).
        if (state != ServeJob::State::Done) job.Folder.reset();
        jobs_->Ended(job);
        job.Now = state;
    };
    JobOutcome outcome;
    std::string out;
    try {
        out = job.Folder->NewOutputs();
        ExportJob run(config_.Program,
                      OutputArguments(job.Render, job.Format,
                                      out + "/" + job.Render.OutputStem + job.Extension),
                      out + ".errors", job.Folder->Temporary(),
                      JobLimits{std::chrono::seconds(config_.JobTimeoutSeconds), config_.MaxPages},
                      stop);
        // Copies the progress into the job's atomics about every 20 ms, where GET /v1/jobs/ID
        // reads it without a lock.
        while (!run.Poll()) {
            job.Page = run.Page();
            job.PageCount = run.PageCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        outcome = run.Finish();
    } catch (const Error& e) {
        // An export that could not be set up is given the form of a failed outcome, so the code
        // below handles it like a run that failed.
        outcome = {JobOutcome::End::Failed, 500, e.what(), 0};
    }
    // Replaces the last polled values, which may lag behind, above all for a job that ends within
    // one pause of 20 ms.
    job.Page = outcome.Pages;
    job.PageCount = outcome.Pages;
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (outcome.How != JobOutcome::End::Done) {
        // Nothing of a job that did not finish is kept (finish removes its
        // folder, what a job ended by SIGKILL left in its TMPDIR with it).
        metrics_->JobEnded(job.Format, EndName(outcome.How), outcome.Pages, 0, seconds);
        // The 410 is stored with the record, and a later request for the result is answered with
        // it.
        if (outcome.How == JobOutcome::End::Cancelled)
            return finish(ServeJob::State::Cancelled, 410,
                          stopping_ ? "the service stopped before the job was done"
                                    : "the job was cancelled");
        return finish(ServeJob::State::Failed, outcome.HttpStatus, outcome.Message);
    }
    try {
        // Checked before the job is called done: an Error thrown here makes it a failed job with
        // status 500, even though the export itself ended well.
        const ResultFiles files(out, job.Render.OutputStem, job.Extension, config_.MaxResultBytes);
        metrics_->JobEnded(job.Format, "done", outcome.Pages, files.Bytes(), seconds);
        // Set before finish, because a request may read it as soon as the state says Done.
        job.Result = out;
        finish(ServeJob::State::Done, 200, "");
    } catch (const Error& e) {
        metrics_->JobEnded(job.Format, "failed", outcome.Pages, 0, seconds);
        finish(ServeJob::State::Failed, 500, e.what());
    }
}

void ReportServer::RouteJobs() {
    httplib::Server& s = *server_;
    s.Post("/v1/jobs", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("format");
        // A missing format means pdf here, whereas /v1/render demands a name.
        const ServeFormat* format = FindFormat(name.empty() ? "pdf" : name);
        if (!format)
            return SendError(res, 400,
                             "unknown format " + QuotedExcerpt(name) + " (see GET /v1/formats)");
        if (!req.is_multipart_form_data())
            return SendError(res, 400,
                             "the template and data files go as a multipart/form-data upload");
        if (stopping_) return SendBusy(res, 503, "the service is stopping");
        // Room is asked for before the form is unpacked, so a request turned away writes no files
        // to disk.
        std::optional<JobGate::Pass> admitted = gate_->Admit();
        if (!admitted) {
            metrics_->JobRefused(format->Name);
            return SendBusy(res, 429,
                            "the service is busy: every worker is running a job and the queue "
                            "is full");
        }
        std::shared_ptr<ServeJob> job = jobs_->Add();
        if (!job)
            return SendBusy(res, 429,
                            "the service keeps " + std::to_string(config_.MaxJobsKept) +
                                " jobs' results already: fetch or DELETE some first");
        try {
            job->Format = format->Name;
            job->Extension = format->Extension;
            job->Folder = std::make_unique<RequestFolder>();
            job->Render =
                PrepareRenderJob(FormOf(req), config_.JobThreads, *job->Folder, templates_.get());
        } catch (const Error& e) {
            // The folder is null when making it was what failed, and the message is then passed on
            // as it is.
            const std::string message = job->Folder ? job->Folder->Hide(e.what()) : e.what();
            jobs_->Remove(job->Id);
            job->Now = ServeJob::State::Failed;
            return SendError(res, 400, message);
        }
        // The pass is held by the thread's closure, so the job keeps its place in the gate after
        // this request has been answered.
        auto pass = std::make_shared<JobGate::Pass>(std::move(*admitted));
        ServeJob* raw = job.get(); // the table holds the job until its thread is joined
        job->Worker = std::thread([this, raw, pass] {
            // Blocks in the job's thread until a worker is free, and gives false when the job or
            // the service is cancelled first. The record is then completed in the same order as in
            // RunJob's finish, with Now after the fields it makes readable.
            if (!pass->Start([this, raw] { return raw->CancelAsked || Cancelling(); })) {
                raw->HttpStatus = 410;
                raw->Error = "the job was cancelled before it started";
                raw->Folder.reset();
                jobs_->Ended(*raw);
                raw->Now = ServeJob::State::Cancelled;
                metrics_->JobEnded(raw->Format, "cancelled", 0, 0, 0);
                return;
            }
            raw->Now = ServeJob::State::Running;
            RunJob(*raw);
        });
        res.status = 202;
        res.set_header("Location", "/v1/jobs/" + job->Id);
        res.set_header("X-Repex-Job", job->Id);
        // The thread is already running, so the state in this answer may be past Queued; JobJson
        // copes with any state.
        res.set_content(Json(JobJson(*job)), "application/json");
    });
    s.Get(R"(/v1/jobs/([0-9a-f]{32}))",
          [this](const httplib::Request& req, httplib::Response& res) {
              // The shared pointer keeps the record alive for this answer, even if the job is
              // deleted or its time runs out meanwhile.
              std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
              if (!job) return SendError(res, 404, "no such job (or its result was removed)");
              res.set_content(Json(JobJson(*job)), "application/json");
          });
    s.Get(R"(/v1/jobs/([0-9a-f]{32})/result)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
        std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
        if (!job) return SendError(res, 404, "no such job (or its result was removed)");
        res.set_header("X-Repex-Job", job->Id);
        // A caller may simply poll this address: 202 with Retry-After until the end, then either
        // the file or the status and message the job ended with. The stored fields are read only
        // in the ended cases.
        switch (job->Now.load()) {
        case ServeJob::State::Queued:
        case ServeJob::State::Running:
            res.set_header("Retry-After", kRetryAfter);
            res.status = 202;
            return res.set_content(Json(JobJson(*job)), "application/json");
        case ServeJob::State::Failed:
        case ServeJob::State::Cancelled:
            return SendError(res, job->HttpStatus, job->Error);
        case ServeJob::State::Done:
            break;
        }
        try {
            // The job itself is passed as the holder of the files, so a DELETE during a long
            // transfer does not take the folder away before the last byte.
            ResultFiles(job->Result, job->Render.OutputStem, job->Extension, config_.MaxResultBytes)
                .Send(res, job);
        } catch (const Error& e) {
            SendError(res, 500, job->Folder->Hide(e.what()));
        }
    });
    s.Delete(
        R"(/v1/jobs/([0-9a-f]{32}))", [this](const httplib::Request& req, httplib::Response& res) {
            std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
            if (!job) return SendError(res, 404, "no such job (or its result was removed)");
            // Read before Remove, which cancels a job not yet ended. The answer thus tells what
            // the caller ended: a running job reads "cancelled", a finished one keeps "done" or
            // "failed".
            const ServeJob::State was = job->Now;
            jobs_->Remove(job->Id);
            const bool ended = was != ServeJob::State::Queued && was != ServeJob::State::Running;
            res.set_content(Json({{"id", job->Id},
                                  {"state", ended ? StateName(was) : "cancelled"},
                                  {"removed", true}}),
                            "application/json");
        });
}

// True means the pictures are there; false means res already holds the answer, so the caller must
// return without writing to it.
bool ReportServer::MakePictures(ServeJob& job, httplib::Response& res) {
    // Held during the whole drawing: a browser asks for several pages at once, and the later
    // requests wait here and then find the count set, so they do not draw the report again.
    std::lock_guard lock(job.Pictures);
    // -1 stands for not yet drawn, so a count of 0 is also taken as finished. Once set, neither
    // the count nor the folder is written again, which is why callers read them without the lock.
    if (job.PictureCount >= 0) return true;
    // A drawing that failed is not tried again; later views get the kept message with 422. Being
    // busy or stopping is not kept, so a view after that starts afresh.
    if (!job.PictureError.empty()) {
        SendError(res, 422, job.PictureError);
        return false;
    }
    std::optional<JobGate::Pass> pass = gate_->Admit();
    if (!pass) {
        SendBusy(res, 429,
                 "the service is busy: every worker is running a job and the queue is full");
        return false;
    }
    if (!pass->Start([this, &job] { return job.CancelAsked || Cancelling(); })) {
        SendBusy(res, 503, "the service is stopping");
        return false;
    }
    try {
        const std::string out = job.Folder->NewOutputs();
        // A copy, so the picture option below does not stay in the job's arguments, which later
        // downloads use again.
        RenderJob render = job.Render;
        // 144 pixels per inch: sharp at 150 % on a desktop and on a phone's
        // dense screen; the viewer draws it at 96 CSS pixels per inch.
        render.Arguments.push_back("--option=graphic.PixelsPerInch=144");
        ExportJob run(config_.Program, OutputArguments(render, "jpg", out + "/page.jpg"),
                      out + ".errors", job.Folder->Temporary(),
                      JobLimits{std::chrono::seconds(config_.JobTimeoutSeconds), config_.MaxPages},
                      [this, &job] { return job.CancelAsked || Cancelling(); });
        const JobOutcome outcome = run.Finish();
        if (outcome.How != JobOutcome::End::Done) {
            job.PictureError = job.Folder->Hide(outcome.Message);
            SendError(res, outcome.HttpStatus, job.PictureError);
            return false;
        }
        int count = 0;
        // The count comes from the files really written, and the page route checks its numbers
        // against it.
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() == ".jpg") ++count;
        job.PictureFolder = out;
        job.PictureCount = count;
        return true;
    } catch (const Error& e) {
        SendError(res, 500, job.Folder->Hide(e.what()));
        return false;
    }
}

void ReportServer::RouteViewer() {
    httplib::Server& s = *server_;
    s.Get(R"(/view/([0-9a-f]{32})/?)", [this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
        if (!job) return SendError(res, 404, "no such job (or its result was removed)");
        // A copy, as the format taken out for the viewer must remain in the configuration.
        std::vector<ServeFormat> formats = config_.Formats;
        // The e-invoice XML is only for a report that carries one.
        std::erase_if(formats, [](const ServeFormat& f) { return f.Name == "cii"; });
        // The page may load pictures and data only from this service, and its script and style
        // must be inline. A viewer that needs a separate script file or another host needs this
        // header changed with it.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; img-src 'self'; connect-src 'self'; "
                       "style-src 'unsafe-inline'; script-src 'unsafe-inline'");
        res.set_content(ViewerPage(job->Id, job->Render.OutputStem, formats),
                        "text/html; charset=utf-8");
    });
    // The number of pages once the pictures are drawn; 202 while the job runs.
    s.Get(R"(/view/([0-9a-f]{32})/pages)",
          [this](const httplib::Request& req, httplib::Response& res) {
              std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
              if (!job) return SendError(res, 404, "no such job (or its result was removed)");
              // Read once, so the tests below judge the same state; the last one then holds only
              // for a failed or cancelled job, whose status and error are set.
              const ServeJob::State state = job->Now;
              if (state == ServeJob::State::Queued || state == ServeJob::State::Running) {
                  res.status = 202;
                  return res.set_content(Json(JobJson(*job)), "application/json");
              }
              if (state != ServeJob::State::Done)
                  return SendError(res, job->HttpStatus, job->Error);
              // The first call draws the whole report and can take as long as a job.
              if (!MakePictures(*job, res)) return;
              res.set_content(Json({{"pages", job->PictureCount}}), "application/json");
          });
    s.Get(R"(/view/([0-9a-f]{32})/pages/(\d{1,6})\.jpg)",
          [this](const httplib::Request& req, httplib::Response& res) {
              std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
              if (!job) return SendError(res, 404, "no such job (or its result was removed)");
              if (job->Now != ServeJob::State::Done)
                  return SendError(res, 409, "the job has no pages to show (yet)");
              if (!MakePictures(*job, res)) return;
              // The route's pattern allows one to six digits, so the value is at most 999999 and
              // stoi can neither overflow nor fail.
              const int n = std::stoi(req.matches[2]);
              // Page numbers start at 1. Leading zeros do no harm: 0007 is page 7, while 0 and
              // 000000 are refused here.
              if (n < 1 || n > job->PictureCount)
                  return SendError(res, 404, "the report has no page " + std::to_string(n));
              char name[32];
              // The name must match what the export makes of page.jpg: 7 gives /page0007.jpg and
              // 12345 gives /page12345.jpg. The longest, with six digits, has 15 characters and
              // fits the buffer.
              std::snprintf(name, sizeof name, "/page%04d.jpg", n);
              // Private lets the reader's browser keep the picture for ten minutes but not a
              // shared cache.
              res.set_header("Cache-Control", "private, max-age=600");
              try {
                  SendFile(res, job->PictureFolder + name, "image/jpeg", job);
              } catch (const Error&) {
                  SendError(res, 404, "the report has no page " + std::to_string(n));
              }
          });
    // The job's inputs written again in another format.
    s.Get(R"(/view/([0-9a-f]{32})/download)", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
        std::shared_ptr<ServeJob> job = jobs_->Find(req.matches[1]);
        if (!job) return SendError(res, 404, "no such job (or its result was removed)");
        const ServeFormat* format = FindFormat(req.get_param_value("format"));
        if (!format)
            return SendError(res, 400,
                             "unknown format " + QuotedExcerpt(req.get_param_value("format")) +
                                 " (see GET /v1/formats)");
        // This test must stay ahead of the folder's use below: a failed or cancelled job has given
        // its folder up, and only a done one still has it.
        if (job->Now != ServeJob::State::Done)
            return SendError(res, 409, "the job has not finished");
        // The folder lives on with the job; the render holds it as well.
        std::shared_ptr<RequestFolder> folder(job, job->Folder.get());
        // The folder pointer shares the job's reference count, so the record cannot go during the
        // transfer. The render passes through the gate like a new request and may be answered with
        // 429.
        Render(req, res, folder, job->Render, *format);
    });
}

} // namespace repex::serve
