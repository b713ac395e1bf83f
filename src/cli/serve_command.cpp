/*
 * Registers the serve subcommand, gathers its settings and runs the report server until a signal
 * stops it. The options write straight into one ServeArgs, which the command's callback keeps
 * alive; the callback then fills what is still unset from the settings file and hands the result
 * to RunServe. RunServe completes the configuration with the token, the program's own path and the
 * export formats, then binds, says where it listens and stays in the server's Run. The termination
 * signals are blocked before the server exists, so that one waiting thread can take them and call
 * Stop.
 */
#include "serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "cli_error.h"
#include "export_formats.h"
#include "serve/access_token.h"
#include "serve/report_server.h"

namespace repex::cli {

namespace {

// Config is what the options fill directly. The two paths stay apart because each names a file
// that is read later: the settings file before RunServe, the token file inside it.
struct ServeArgs {
    serve::ServeConfig Config;
    std::string TokenFile, ConfigFile;
};

// The settings file: "name = value" a line, named as the flags without
// their dashes; a setting given as a flag or in the environment stays.
void ApplySettingsFile(CLI::App& cmd, const std::string& file) {
    std::ifstream in(file);
    if (!in) throw UsageError("cannot read the settings file " + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto trim = [](std::string text) {
            const size_t a = text.find_first_not_of(" \t\r");
            const size_t b = text.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
        };
        // The comment is cut off before quotes are looked at, so a '#' ends the text even between
        // quotes. For example, port = "9000" # local is trimmed to port = "9000", which gives the
        // name port and the value 9000.
        const std::string text = trim(line.substr(0, line.find('#')));
        if (text.empty()) continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        // The split is at the first '=', so a value may itself contain one.
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            throw UsageError(where + "a setting is 'name = value', not \"" + text + "\"");
        const std::string name = trim(text.substr(0, eq));
        std::string value = trim(text.substr(eq + 1));
        // Quotes go after the trimming, so a quoted value keeps its inner leading and trailing
        // spaces. The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A settings file cannot name another one: config is treated like an unknown name.
        CLI::Option* option = name == "config" ? nullptr : cmd.get_option_no_throw("--" + name);
        if (!option) throw UsageError(where + "no setting is named \"" + name + "\"");
        // Values from flags and from the environment are both counted as results, so a count above
        // zero means a stronger source has set the option. Results added below count too: of two
        // lines with one name, the first wins.
        if (option->count() > 0) continue;
        try {
            // Parsing is over by the time the file is read, so storing the text is not enough:
            // run_callback applies the option's checks, converts the value and writes it into the
            // bound field.
            option->add_result(value);
            option->run_callback();
        } catch (const CLI::Error& e) {
            throw UsageError(where + name + ": " + e.what());
        }
    }
}

// SIGTERM, SIGINT and SIGHUP go to one thread, which stops the server: the
// jobs running then finish and are answered, their folders removed, and
// the command ends with status 0.
class ShutdownSignals {
public:
    // A blocked signal stays pending instead of running its handler or default action, and new
    // threads inherit the mask of the thread that starts them. A thread started before this could
    // still be interrupted.
    ShutdownSignals() {
        sigemptyset(&set_);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set_, s);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr); // before any thread starts
    }
    // The waiting thread sees done_ after at most one tick. It is not joinable when OnSignal was
    // never reached, as when Bind throws.
    ~ShutdownSignals() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // To be called once: assigning to a thread that is still joinable ends the process. The
    // function given runs on an ordinary thread, not in a signal handler, so it may print and take
    // locks. The thread leaves after the first signal, so a second one does not call it again.
    void OnSignal(std::function<void(int)> stop) {
        thread_ = std::thread([this, stop = std::move(stop)] {
            // 200 million nanoseconds are a fifth of a second. On a timeout sigtimedwait returns
            // -1 and the loop looks at done_ again.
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
    // The writers that write their file front to back, so it streams to
    // the caller through a FIFO as it is written; the others (page files, or
    // a file whose header is patched at the end) are sent once done.
    const std::set<std::string> streams = {"pdf", "rtf", "xls", "xlsx", "tif", "prn", "txt", "cii"};
    // Formats are matched by name: one missing from the set above is still offered, but with the
    // streaming flag false.
    for (const ExportFormat* f : AvailableExportFormats())
        config.Formats.push_back({f->Name, f->Extension, streams.count(f->Name) > 0});
    ShutdownSignals signals;            // held before the server starts its first thread
    serve::ReportServer server(config); // ended before the signals' thread
    // Binding comes before the message because with port 0 the number is known only now.
    const int port = server.Bind();
    const std::string where = !config.Socket.empty() ? "unix:" + config.Socket
                              : config.Address.find(':') == std::string::npos
                                  ? "http://" + config.Address + ":" + std::to_string(port) + "/"
                                  : "http://[" + config.Address + "]:" + std::to_string(port) + "/";
    std::fprintf(stderr, "repex: serving on %s (%s)\n", where.c_str(),
                 config.Token.empty() ? "no token" : "bearer token required");
    std::fflush(stderr);
    signals.OnSignal([&server](int s) {
        std::fprintf(stderr,
                     "repex: %s: stopping; the jobs running may finish within the grace period\n",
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
    // The options keep references into this object and are used after this function has returned;
    // the callback's copy of the pointer keeps it alive.
    auto args = std::make_shared<ServeArgs>();
    CLI::App* cmd = app.add_subcommand("serve", "Serve reports over HTTP (docs/serve.md)");
    serve::ServeConfig& c = args->Config;
    // Each setting from its flag, else from its environment variable
    // (REPEX_SERVE_<NAME>), else from the --config file ("name = value" as
    // the flags are named), else its default.
    cmd->add_option("--config", args->ConfigFile,
                    "A file of settings, one 'name = value' a line, named as the flags "
                    "(# starts a comment)")
        ->envname("REPEX_SERVE_CONFIG");
    // Skips the two dashes and turns the others into underscores: --max-pages reads
    // REPEX_SERVE_MAX_PAGES. --token-file thus reads REPEX_SERVE_TOKEN_FILE, a path, which is not
    // REPEX_SERVE_TOKEN, the token itself.
    auto option = [cmd](const char* name, auto& value, const char* help) {
        std::string env = std::string("REPEX_SERVE_") + (name + 2);
        for (char& ch : env)
            ch = ch == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return cmd->add_option(name, value, help)->envname(env);
    };
    option("--address", c.Address,
           "The address to listen on (default 127.0.0.1; any other needs a token)");
    option("--port", c.Port,
           "The port (default 8080; 0: one the system picks, said on standard error)")
        ->check(CLI::Range(0, 65535));
    option("--socket", c.Socket,
           "A Unix socket to listen on instead of the address and port (made owner-only, "
           "removed at the end; no token needed)");
    option("--templates", c.TemplateFolder,
           "A folder of templates a request may name (template=NAME) instead of uploading one");
    option("--token-file", args->TokenFile,
           "The bearer token callers must send, from the file's first line "
           "(default: the environment variable REPEX_SERVE_TOKEN)");
    option("--workers", c.Workers, "Jobs at once (default: the cores)");
    option("--job-threads", c.JobThreads,
           "Each job's --jobs (default: the cores shared among the workers, at least 1)")
        ->check(CLI::Range(1u, 4096u));
    option("--queue", c.QueueLength,
           "Jobs that wait for a worker; beyond them 429 (default: as many as workers)")
        ->check(CLI::NonNegativeNumber);
    option("--max-request-size", c.MaxRequestBytes,
           "The largest request in bytes; beyond it 413 (default 64 MiB)");
    option("--max-result-size", c.MaxResultBytes,
           "The largest report in bytes the service sends (default 1 GiB)");
    option("--job-timeout", c.JobTimeoutSeconds,
           "Seconds a job may run; then it is cancelled (default 300; 0: no limit)");
    option("--max-pages", c.MaxPages, "The most pages of a report (default: any)")
        ->check(CLI::NonNegativeNumber);
    option("--keep-results", c.KeepResultsSeconds,
           "Seconds a /v1/jobs result is kept after its job ended (default 600)");
    option("--max-jobs", c.MaxJobsKept,
           "The most /v1/jobs records kept at once; beyond them 429 (default 1000)")
        ->check(CLI::Range(1u, 1000000u));
    option("--grace", c.GraceSeconds,
           "At SIGTERM, seconds the running jobs may take to finish before they are "
           "cancelled (default 30)");
    option("--request-log", c.LogRequests,
           "A JSON line on standard error per request (default true)");
    // Runs once flags and environment are in place, which the count test in ApplySettingsFile
    // depends on.
    cmd->callback([args, cmd] {
        if (!args->ConfigFile.empty()) ApplySettingsFile(*cmd, args->ConfigFile);
        RunServe(*args);
    });
}

} // namespace repex::cli
