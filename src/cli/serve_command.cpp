#include "serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "cli_error.h"
#include "export_formats.h"
#include "serve/access_token.h"
#include "serve/report_server.h"

namespace repex::cli {

namespace {

struct ServeArgs {
    serve::ServeConfig Config;
    std::string TokenFile;
};

// SIGTERM, SIGINT and SIGHUP go to one thread, which stops the server: the
// jobs running then finish and are answered, their folders removed, and
// the command ends with status 0.
class ShutdownSignals {
public:
    ShutdownSignals() {
        sigemptyset(&set_);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set_, s);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr); // before any thread starts
    }
    ~ShutdownSignals() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    void OnSignal(std::function<void(int)> stop) {
        thread_ = std::thread([this, stop = std::move(stop)] {
            const timespec tick{0, 200'000'000};
            while (!done_) {
                const int s = sigtimedwait(&set_, nullptr, &tick);
                if (s > 0) {
                    stop(s);
                    return;
                }
            }
        });
    }

private:
    sigset_t set_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

void RunServe(ServeArgs& a) {
    serve::ServeConfig config = a.Config;
    config.Token = serve::ReadAccessToken(a.TokenFile);
    std::error_code ec;
    config.Program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) throw UsageError("cannot find the repex program itself (/proc/self/exe)");
    for (const ExportFormat* f : AvailableExportFormats())
        config.Formats.push_back({f->Name, f->Extension});
    serve::ReportServer server(config); // starts no thread yet
    ShutdownSignals signals;            // held before the first does, ended before the server
    const int port = server.Bind();
    std::fprintf(stderr, "repex: serving on http://%s:%d/ (%s)\n",
                 config.Address.find(':') == std::string::npos
                     ? config.Address.c_str()
                     : ("[" + config.Address + "]").c_str(),
                 port, config.Token.empty() ? "no token" : "bearer token required");
    std::fflush(stderr);
    signals.OnSignal([&server](int s) {
        std::fprintf(stderr, "repex: %s: stopping; the jobs running finish first\n",
                     s == SIGINT    ? "SIGINT"
                     : s == SIGTERM ? "SIGTERM"
                                    : "SIGHUP");
        server.Stop();
    });
    server.Run();
    std::fprintf(stderr, "repex: stopped\n");
}

} // namespace

void AddServeCommand(CLI::App& app) {
    auto args = std::make_shared<ServeArgs>();
    CLI::App* cmd = app.add_subcommand("serve", "Serve reports over HTTP (docs/serve.md)");
    cmd->add_option("--address", args->Config.Address,
                    "The address to listen on (default 127.0.0.1; any other needs a token)");
    cmd->add_option("--port", args->Config.Port,
                    "The port (default 8080; 0: one the system picks, said on standard error)")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--token-file", args->TokenFile,
                    "The bearer token callers must send, from the file's first line "
                    "(default: the environment variable REPEX_SERVE_TOKEN)");
    cmd->add_option("--workers", args->Config.Workers, "Jobs at once (default: the cores)");
    cmd->add_option("--job-threads", args->Config.JobThreads,
                    "Each job's --jobs (default: the cores shared among the workers, at least 1)")
        ->check(CLI::Range(1u, 4096u));
    cmd->add_option("--queue", args->Config.QueueLength,
                    "Jobs that wait for a worker; beyond them 503 (default: as many as workers)")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--max-request-size", args->Config.MaxRequestBytes,
                    "The largest request in bytes; beyond it 413 (default 64 MiB)");
    cmd->callback([args] { RunServe(*args); });
}

} // namespace repex::cli
