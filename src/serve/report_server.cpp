#include "report_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "access_token.h"
#include "content_types.h"
#include "export_process.h"
#include "job_gate.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/whole_file.h"
#include "render_request.h"
#include "request_folder.h"

namespace repex::serve {

namespace fs = std::filesystem;

namespace {

// Seconds a caller turned away waits before it asks again.
constexpr const char* kRetryAfter = "1";

void SendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

// "repex: the data file ... is missing\n" as the message alone: the lines of
// the command's standard error without its name.
std::string CommandMessage(const std::string& errors) {
    std::string message;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        if (line.starts_with("repex: ")) line.erase(0, 7);
        if (!line.empty() && !line.starts_with("Run repex"))
            message += (message.empty() ? "" : "\n") + line;
        start = end + 1;
    }
    return message.empty() ? "the export failed" : message;
}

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

} // namespace

ReportServer::ReportServer(ServeConfig config) : config_(std::move(config)) {
    if (config_.Token.empty() && !IsLoopbackAddress(config_.Address))
        throw Error("the address " + config_.Address +
                    " is reachable from other machines: give a token (--token-file FILE or "
                    "REPEX_SERVE_TOKEN), or listen on 127.0.0.1");
    if (config_.Workers == 0) config_.Workers = std::max(1u, std::thread::hardware_concurrency());
    if (config_.QueueLength < 0) config_.QueueLength = static_cast<int>(config_.Workers);
    // The cores go to the workers: a job of its own takes its share.
    if (config_.JobThreads == 0)
        config_.JobThreads =
            std::max(1u, std::max(1u, std::thread::hardware_concurrency()) / config_.Workers);
    gate_ = std::make_unique<JobGate>(config_.Workers, static_cast<unsigned>(config_.QueueLength));
    server_ = std::make_unique<httplib::Server>();
    // A thread per running or waiting job, and a few for the probes and for
    // those turned away.
    const size_t threads = config_.Workers + static_cast<size_t>(config_.QueueLength) + 4;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_->set_payload_max_length(config_.MaxRequestBytes);
    server_->set_read_timeout(30, 0);
    Route();
}

ReportServer::~ReportServer() = default;

int ReportServer::Bind() {
    const int port =
        config_.Port == 0
            ? server_->bind_to_any_port(config_.Address)
            : (server_->bind_to_port(config_.Address, config_.Port) ? config_.Port : -1);
    if (port <= 0)
        throw Error("cannot listen on " + config_.Address + " port " +
                    std::to_string(config_.Port) + " (in use, or not an address of this machine)");
    return port;
}

void ReportServer::Run() {
    server_->listen_after_bind();
}

void ReportServer::Stop() {
    stopping_ = true;
    server_->stop();
}

void ReportServer::Route() {
    httplib::Server& s = *server_;
    s.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            SendError(res, res.status, StatusText(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (config_.Token.empty() || !req.path.starts_with("/v1/") ||
            AuthorizationMatches(req.get_header_value("Authorization"), config_.Token))
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("WWW-Authenticate", "Bearer");
        SendError(res, 401, "a bearer token is required (Authorization: Bearer TOKEN)");
        return httplib::Server::HandlerResponse::Handled;
    });
    s.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"status\":\"ok\"}", "application/json");
    });
    s.Get("/readyz", [this](const httplib::Request&, httplib::Response& res) {
        const bool ready = !stopping_ && !gate_->Full();
        res.status = ready ? 200 : 503;
        res.set_content(nlohmann::json{{"status", ready ? "ready" : "busy"},
                                       {"running", gate_->Running()},
                                       {"waiting", gate_->Waiting()}}
                            .dump(),
                        "application/json");
    });
    s.Get("/v1/formats", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json formats = nlohmann::json::array();
        for (const ServeFormat& f : config_.Formats)
            formats.push_back({{"name", f.Name},
                               {"extension", f.Extension},
                               {"contentType", ContentTypeOf(f.Extension)}});
        res.set_content(nlohmann::json{{"formats", formats}}.dump(), "application/json");
    });
    s.Post("/v1/render", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("format");
        const ServeFormat* format = nullptr;
        for (const ServeFormat& f : config_.Formats)
            if (f.Name == name) format = &f;
        if (!format)
            return SendError(res, 400,
                             name.empty() ? "name the format: POST /v1/render?format=pdf"
                                          : "unknown format " + QuotedExcerpt(name) +
                                                " (see GET /v1/formats)");
        if (!req.is_multipart_form_data())
            return SendError(res, 400,
                             "the template and data files go as a multipart/form-data upload");
        std::optional<JobGate::Pass> pass = gate_->Enter();
        if (!pass) {
            res.set_header("Retry-After", kRetryAfter);
            return SendError(res, 503,
                             "the service is busy: every worker is running a job "
                             "and the queue is full");
        }
        std::optional<RequestFolder> made;
        try {
            RequestFolder& folder = made.emplace();
            std::vector<FormPart> form;
            for (const auto& [field, part] : req.files)
                form.push_back({field, part.filename, part.content});
            RenderJob job;
            try {
                job = PrepareRenderJob(form, format->Name, format->Extension, config_.JobThreads,
                                       folder);
            } catch (const Error& e) {
                return SendError(res, 400, e.what());
            }
            const ExportRun run =
                RunExportProcess(config_.Program, job.Arguments, folder.Path() + "/errors");
            if (run.Status != 0)
                return SendError(res,
                                 run.Status == 2   ? 400
                                 : run.Status == 1 ? 422
                                                   : 500,
                                 folder.Hide(CommandMessage(run.Errors)));
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(folder.Outputs()))
                files.push_back(entry.path());
            if (files.size() != 1)
                return SendError(res, 501,
                                 "the " + format->Name + " report is " +
                                     std::to_string(files.size()) +
                                     " files (its pages or pictures): the service sends "
                                     "single files only so far");
            // A quote would end the header's quoted name early.
            std::string fileName = files[0].filename().string();
            std::replace(fileName.begin(), fileName.end(), '"', '_');
            res.set_content(ReadWholeFile(files[0].string(), "the report", config_.MaxResultBytes),
                            ContentTypeOf(format->Extension));
            res.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
        } catch (const Error& e) {
            SendError(res, 500, made ? made->Hide(e.what()) : e.what());
        }
    });
}

} // namespace repex::serve
