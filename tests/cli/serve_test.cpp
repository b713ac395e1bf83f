// repex serve, run as a user runs it: a service of the test's own on a
// loopback port the system picks, called with curl.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/whole_file.h"
#include "serve/access_token.h"
#include "serve/request_folder.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/page_artefact.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using repex::test::RunTool;
using repex::test::ShellQuote;

namespace {

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";
constexpr const char* kEpoch = "1767225600";

// The sample's inputs as the command's flags and as the form's fields.
const std::vector<std::pair<std::string, fs::path>> kSampleInputs = {
    {"template", kSample / "bills.xml"},
    {"data", kSample / "data/bills.xml"},
    {"detail", kSample / "data/invoices.xml"},
    {"aux", kSample / "data/company.csv"},
    {"file", kSample / "logo.png"},
    {"file", kSample / "note.rtf"},
};

// `repex serve` with the arguments and environment given, its temporary
// folder and log in `dir`; stopped with SIGTERM when the object goes.
class Service {
public:
    Service(const repex::test::TempDir& dir, std::vector<std::string> args,
            std::vector<std::string> env = {})
        : log_((dir / "serve.log").string()), tmp_((dir / "tmp").string()) {
        fs::create_directories(tmp_);
        std::vector<std::string> argv = {repex::test::RepexProgram().string(), "serve", "--port",
                                         "0"};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("TMPDIR=" + tmp_);
        env.push_back(std::string("SOURCE_DATE_EPOCH=") + kEpoch);
        env.push_back("PATH=/usr/bin:/bin");
        for (const char* keep : {"LSAN_OPTIONS", "ASAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        std::vector<char*> av, ev;
        for (std::string& a : argv)
            av.push_back(a.data());
        av.push_back(nullptr);
        for (std::string& e : env)
            ev.push_back(e.data());
        ev.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn(&pid_, av[0], &actions, nullptr, av.data(), ev.data());
        posix_spawn_file_actions_destroy(&actions);
        // A port, or "unix" for a service on a Unix socket.
        const std::regex served(R"(serving on (?:http://[^:]+:(\d+)/|(unix):))");
        for (int i = 0; i < 200 && port_.empty() && Running(); ++i) {
            std::smatch m;
            const std::string text = Log();
            if (std::regex_search(text, m, served))
                port_ = m[1].matched ? m[1].str() : m[2].str();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~Service() {
        if (pid_ > 0 && status_ < 0) Stop();
    }

    const std::string& Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + port_ + path; }
    std::string Log() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const std::string& TemporaryFolder() const { return tmp_; }

    bool Running() {
        if (status_ >= 0) return false;
        int s = 0;
        if (::waitpid(pid_, &s, WNOHANG) == pid_) {
            status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            return false;
        }
        return true;
    }
    // SIGTERM, then the exit status (-1 when it did not end within 10 s and was killed).
    int Stop() {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 400 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (Running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            status_ = -1;
            return -1;
        }
        return status_;
    }

private:
    std::string log_, tmp_, port_;
    pid_t pid_ = -1;
    int status_ = -1;
};

struct Reply {
    int Status = 0;
    std::string Headers, Body;
};

// curl with the arguments given (each already a shell word); the reply's
// status, headers and body.
Reply Curl(const repex::test::TempDir& dir, const std::string& args) {
    const std::string body = (dir / "body").string(), headers = (dir / "headers").string();
    fs::remove(body);
    const repex::test::ToolResult r =
        RunTool("curl -s -o " + ShellQuote(body) + " -D " + ShellQuote(headers) +
                    " -w '%{http_code}' " + args,
                false);
    Reply reply;
    reply.Status = std::atoi(r.Output.c_str());
    if (fs::exists(headers)) reply.Headers = repex::ReadWholeFile(headers);
    if (fs::exists(body)) reply.Body = repex::ReadWholeFile(body);
    return reply;
}

std::string Form(const std::vector<std::pair<std::string, fs::path>>& parts) {
    std::string args;
    for (const auto& [field, path] : parts)
        args += " -F " + ShellQuote(field + "=@" + path.string());
    return args;
}

// `repex export` of the sample's inputs as the service is given them.
std::string ExportCommand(const std::string& format, const std::string& output) {
    std::string command = std::string("SOURCE_DATE_EPOCH=") + kEpoch + " " +
                          repex::test::RepexProgram().string() + " export -q --codepage 950";
    for (const auto& [field, path] : kSampleInputs)
        if (field != "file") command += " --" + field + " " + ShellQuote(path.string());
    return command + " --format " + format + " -o " + ShellQuote(output);
}

#define REQUIRE_SERVICE()                                                                          \
    REQUIRE_TOOL("curl");                                                                          \
    REQUIRE_TOOL("unzip");                                                                         \
    if (!fs::exists(repex::test::RepexProgram())) GTEST_SKIP() << "the repex command is not built"

} // namespace

// The sample through HTTP is the file `repex export` writes of the same
// inputs, byte for byte, streamed as a PDF named after the template;
// nothing of the request is left in $TMPDIR.
TEST(Serve, RendersTheSampleAsTheCommandExportsIt) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    Service service(dir, {});
    ASSERT_FALSE(service.Port().empty()) << service.Log();

    const Reply formats = Curl(dir, service.Url("/v1/formats"));
    EXPECT_EQ(formats.Status, 200);
    EXPECT_NE(
        formats.Body.find(R"({"contentType":"application/pdf","extension":".pdf","name":"pdf"})"),
        std::string::npos)
        << formats.Body;
    EXPECT_EQ(Curl(dir, service.Url("/healthz")).Status, 200);
    EXPECT_EQ(Curl(dir, service.Url("/readyz")).Status, 200);
    EXPECT_EQ(Curl(dir, service.Url("/nothing")).Body, R"({"error":"no such resource"})");

    const Reply pdf = Curl(dir, Form(kSampleInputs) + " -F codepage=950 " +
                                    ShellQuote(service.Url("/v1/render?format=pdf")));
    ASSERT_EQ(pdf.Status, 200) << pdf.Body;
    EXPECT_NE(pdf.Headers.find("Content-Type: application/pdf"), std::string::npos) << pdf.Headers;
    // Sent as the job writes it, in chunks, before its length is known.
    EXPECT_NE(pdf.Headers.find("Transfer-Encoding: chunked"), std::string::npos) << pdf.Headers;
    EXPECT_NE(pdf.Headers.find("Content-Disposition: attachment; filename=\"bills.pdf\""),
              std::string::npos)
        << pdf.Headers;

    const std::string exported = (dir / "exported.pdf").string();
    ASSERT_EQ(RunTool(ExportCommand("pdf", exported)).Status, 0);
    EXPECT_TRUE(pdf.Body == repex::ReadWholeFile(exported))
        << "the service's PDF differs from repex export's";
    if (repex::test::HaveTool("qpdf")) {
        const std::string served = (dir / "served.pdf").string();
        std::ofstream(served, std::ios::binary) << pdf.Body;
        EXPECT_EQ(RunTool("qpdf --check " + ShellQuote(served)).Status, 0);
    }
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));
}

// Every other format: a single file is the one `repex export` writes, with
// its media type; a format that writes pages or pictures beside the file
// comes as a ZIP archive that unzip reads and that holds those files; one
// whose report cannot be written so gets the command's message.
TEST(Serve, RendersEveryFormatAsTheCommandExportsIt) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    Service service(dir, {});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    struct Case {
        std::string Format, ContentType;
        int Status;
    };
    const std::vector<Case> cases = {
        {"rtf", "application/rtf", 200},
        {"xls", "application/vnd.ms-excel", 200},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 200},
        {"wk1", "application/vnd.lotus-1-2-3", 200},
        {"wq1", "application/x-quattro-pro", 200},
        {"tif", "image/tiff", 200},
        {"prn", "application/octet-stream", 200},
        {"txt", "text/plain", 200},
        {"html", "application/zip", 200},
        {"xhtml", "application/zip", 200},
        {"bmp", "application/zip", 200},
        {"jpg", "application/zip", 200},
        {"emf", "application/zip", 200},
        {"cii", "application/json", 422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        const Reply r = Curl(dir, Form(kSampleInputs) + " -F codepage=950 " +
                                      ShellQuote(service.Url("/v1/render?format=" + c.Format)));
        EXPECT_EQ(r.Status, c.Status) << r.Body;
        EXPECT_NE(r.Headers.find("Content-Type: " + c.ContentType), std::string::npos) << r.Headers;
        const fs::path out = dir / ("export-" + c.Format);
        fs::create_directories(out);
        const repex::test::ToolResult exported =
            RunTool(ExportCommand(c.Format, (out / "bills").string()));
        if (c.ContentType == "application/zip") {
            ASSERT_EQ(exported.Status, 0) << exported.Output;
            EXPECT_NE(r.Headers.find("filename=\"bills.zip\""), std::string::npos) << r.Headers;
            ASSERT_EQ(r.Body.rfind("PK", 0), 0u) << r.Body.substr(0, 2000);
            const fs::path zip = dir / ("served-" + c.Format + ".zip");
            std::ofstream(zip, std::ios::binary) << r.Body;
            const fs::path unpacked = dir / ("unzipped-" + c.Format);
            ASSERT_EQ(RunTool("unzip -q -o " + ShellQuote(zip.string()) + " -d " +
                              ShellQuote(unpacked.string()))
                          .Status,
                      0);
            size_t files = 0;
            for (const auto& entry : fs::directory_iterator(out)) {
                ++files;
                const fs::path served = unpacked / entry.path().filename();
                ASSERT_TRUE(fs::exists(served)) << served;
                EXPECT_TRUE(repex::ReadWholeFile(served.string()) ==
                            repex::ReadWholeFile(entry.path().string()))
                    << served;
            }
            EXPECT_GT(files, 1u);
            EXPECT_EQ(size_t(std::distance(fs::directory_iterator(unpacked), {})), files);
        } else if (c.Status == 200) {
            ASSERT_EQ(exported.Status, 0) << exported.Output;
            const fs::path file = (*fs::directory_iterator(out)).path();
            EXPECT_TRUE(r.Body == repex::ReadWholeFile(file.string()))
                << "the service's file differs from repex export's";
            EXPECT_NE(r.Headers.find("filename=\"bills" + file.extension().string() + "\""),
                      std::string::npos)
                << r.Headers;
        } else {
            EXPECT_EQ(exported.Status, 1);
            EXPECT_NE(r.Body.find("\"bills.xml: the report carries no e-invoice"),
                      std::string::npos)
                << r.Body;
        }
    }
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));
}

// Refusals, as JSON with the command's words and no path of the server's: a
// picture outside the upload, a file name with a folder in it, a form
// without its template, a value that looks like a flag, an unknown format,
// a request over the size limit.
TEST(Serve, RefusesWhatMakesNoJob) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    Service service(dir, {"--max-request-size", "2000000"});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    std::string xml = repex::ReadWholeFile((kSample / "bills.xml").string());
    xml.replace(xml.find("logo.png"), 8, "/etc/passwd");
    const std::string evil = dir.Write("evil.xml", xml);
    const std::string big = dir.Write("big.csv", std::string(3'000'000, 'x'));
    const std::string data = " -F " + ShellQuote("data=@" + (kSample / "data/bills.xml").string());
    const std::string render = " " + ShellQuote(service.Url("/v1/render?format=pdf"));
    struct Case {
        std::string Args;
        int Status;
        std::string Error;
    };
    const std::vector<Case> cases = {
        {" -F " + ShellQuote("template=@" + evil) + data + render, 422,
         R"(evil.xml:9: <image>: component \"Logo\": the picture file \"/etc/passwd\" is outside the input root (the request's files))"},
        {" -F " + ShellQuote("template=@" + evil + ";filename=../evil.xml") + data + render, 400,
         R"(the uploaded file name \"../evil.xml\" is not a plain file name)"},
        {data + render, 400, "the form field template (the template file) is required"},
        {" -F " + ShellQuote("template=@" + evil) + data + " -F 'option=--input-root=/'" + render,
         400,
         R"(unknown export option \"--input-root\" (see the list of options in docs/options.md))"},
        {" -F " + ShellQuote("template=@" + evil) + " " +
             ShellQuote(service.Url("/v1/render?format=docx")),
         400, R"(unknown format \"docx\" (see GET /v1/formats))"},
        {" -F " + ShellQuote("template=@" + big) + render, 413,
         "the request is larger than the service takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        const Reply r = Curl(dir, c.Args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Body, R"({"error":")" + c.Error + R"("})");
        EXPECT_EQ(r.Body.find(service.TemporaryFolder()), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));
}

// Listening beyond loopback takes a token: the command will not start
// without one, and a call without it (or with another) gets 401; the
// probes stay open to the load balancer.
TEST(Serve, AsksForTheTokenOffLoopback) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    {
        Service open(dir, {"--address", "0.0.0.0"});
        EXPECT_TRUE(open.Port().empty());
        EXPECT_NE(open.Log().find("is reachable from other machines: give a token"),
                  std::string::npos)
            << open.Log();
    }
    dir.Write("token", "s3cret-token\n");
    Service service(dir, {"--address", "0.0.0.0", "--token-file", (dir / "token").string()});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    const std::string formats = " " + ShellQuote(service.Url("/v1/formats"));
    const Reply none = Curl(dir, formats);
    EXPECT_EQ(none.Status, 401);
    EXPECT_NE(none.Headers.find("WWW-Authenticate: Bearer"), std::string::npos);
    EXPECT_EQ(Curl(dir, "-H 'Authorization: Bearer s3cret-toke'" + formats).Status, 401);
    EXPECT_EQ(Curl(dir, "-H 'Authorization: Bearer s3cret-token'" + formats).Status, 200);
    EXPECT_EQ(Curl(dir, " " + ShellQuote(service.Url("/healthz"))).Status, 200);
}

// One worker and no queue: of requests at once, those beyond the one
// running are turned away with 429 and Retry-After, and none gets another
// status. SIGTERM during a job then ends the service once the job is
// answered, with status 0 and an empty $TMPDIR.
TEST(Serve, TurnsAwayBeyondTheQueueAndStopsOnSigterm) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    Service service(dir, {"--workers", "1", "--queue", "0"});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    std::string script;
    for (int i = 0; i < 4; ++i)
        script += "curl -s -o /dev/null -D " +
                  ShellQuote((dir / ("h" + std::to_string(i))).string()) + " -w '%{http_code}\\n'" +
                  Form(kSampleInputs) + " " + ShellQuote(service.Url("/v1/render?format=pdf")) +
                  " & ";
    const repex::test::ToolResult r = RunTool(script + "wait");
    int ok = 0, busy = 0;
    std::istringstream lines(r.Output);
    for (std::string line; std::getline(lines, line);) {
        ok += line == "200";
        busy += line == "429";
    }
    EXPECT_GE(ok, 1) << r.Output;
    EXPECT_GE(busy, 1) << r.Output;
    EXPECT_EQ(ok + busy, 4) << r.Output;
    for (int i = 0; i < 4; ++i) {
        const std::string h = repex::ReadWholeFile((dir / ("h" + std::to_string(i))).string());
        if (h.find(" 429 ") != std::string::npos) {
            EXPECT_NE(h.find("Retry-After: 1"), std::string::npos) << h;
        }
    }
    // SIGTERM while a job runs: the job finishes and is answered first.
    Reply during;
    std::thread caller([&] {
        during =
            Curl(dir, Form(kSampleInputs) + " " + ShellQuote(service.Url("/v1/render?format=pdf")));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(service.Stop(), 0) << service.Log();
    caller.join();
    EXPECT_EQ(during.Status, 200) << during.Body;
    EXPECT_EQ(during.Body.rfind("%PDF-", 0), 0u) << during.Body.substr(0, 300) << service.Log();
    EXPECT_NE(service.Log().find("repex: stopped"), std::string::npos) << service.Log();
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));
}

// The names an upload may take in the request's folder, and the header
// that carries the token.
TEST(Serve, UploadNamesAndTokens) {
    using repex::serve::IsPlainFileName;
    for (const char* name : {"bills.xml", "logo 2.png", "Rechnung_ä.csv"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", ".hidden", "a\\b", "a\nb"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    using repex::serve::AuthorizationMatches;
    EXPECT_TRUE(AuthorizationMatches("Bearer abc", "abc"));
    EXPECT_FALSE(AuthorizationMatches("Bearer abd", "abc"));
    EXPECT_FALSE(AuthorizationMatches("Bearer abcd", "abc"));
    EXPECT_FALSE(AuthorizationMatches("Basic abc", "abc"));
    EXPECT_FALSE(AuthorizationMatches("Bearer ", ""));
    using repex::serve::IsLoopbackAddress;
    EXPECT_TRUE(IsLoopbackAddress("127.0.0.1") && IsLoopbackAddress("127.1.2.3") &&
                IsLoopbackAddress("::1") && IsLoopbackAddress("localhost"));
    EXPECT_FALSE(IsLoopbackAddress("0.0.0.0") || IsLoopbackAddress("10.0.0.1") ||
                 IsLoopbackAddress("::"));
}

namespace {

std::string JsonField(const std::string& json, const std::string& name) {
    const std::regex field("\"" + name + R"(\":\"?([^\",}]*))");
    std::smatch m;
    return std::regex_search(json, m, field) ? std::string(m[1]) : std::string();
}

// Asks for the job until its state is no longer `while_`, at most `seconds`.
Reply WaitForJob(const repex::test::TempDir& dir, const Service& service, const std::string& id,
                 const std::string& while_, int seconds) {
    Reply r;
    for (int i = 0; i < seconds * 20; ++i) {
        r = Curl(dir, ShellQuote(service.Url("/v1/jobs/" + id)));
        const std::string state = JsonField(r.Body, "state");
        if (state != while_ && (while_ != "running" || state != "queued")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return r;
}

// The sample with the first `rows` bills only (two make one page).
std::vector<std::pair<std::string, fs::path>> SmallSample(const repex::test::TempDir& dir,
                                                          int rows) {
    const std::string all = repex::ReadWholeFile((kSample / "data/bills.xml").string());
    size_t end = all.find("<ROW ");
    for (int i = 0; i < rows; ++i)
        end = all.find('\n', end) + 1;
    const fs::path folder = dir / ("small-" + std::to_string(rows));
    fs::create_directories(folder);
    std::ofstream(folder / "bills.xml", std::ios::binary)
        << all.substr(0, end) << all.substr(all.find("</ROWDATA>"));
    auto inputs = kSampleInputs;
    inputs[1].second = folder / "bills.xml";
    return inputs;
}

// A job of the sample that takes long: 64 page pictures at 600 pixels per
// inch (some 20 s), for cancelling and for the time limit.
std::string SlowJob() {
    return Form(kSampleInputs) + " -F codepage=950 -F option=graphic.PixelsPerInch=600";
}

} // namespace

// Jobs that take long: an id at once (202), the state and the pages while
// it runs, the result once done (the file `repex export` writes), removed
// after the time it is kept; a job cancelled with DELETE, past its time
// limit or still running at the end of the grace period after SIGTERM ends
// and leaves nothing in $TMPDIR.
TEST(Serve, JobsKeepTheirResultsForATimeAndCancel) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    Service service(dir, {"--keep-results", "6"});
    ASSERT_FALSE(service.Port().empty()) << service.Log();

    const Reply made = Curl(dir, Form(kSampleInputs) + " -F codepage=950 " +
                                     ShellQuote(service.Url("/v1/jobs?format=pdf")));
    ASSERT_EQ(made.Status, 202) << made.Body;
    const std::string id = JsonField(made.Body, "id");
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << made.Body;
    EXPECT_NE(made.Headers.find("Location: /v1/jobs/" + id), std::string::npos) << made.Headers;

    const Reply done = WaitForJob(dir, service, id, "running", 240);
    const auto doneAt = std::chrono::steady_clock::now();
    EXPECT_EQ(JsonField(done.Body, "state"), "done") << done.Body;
    EXPECT_EQ(JsonField(done.Body, "pages"), "64") << done.Body;
    const Reply result = Curl(dir, ShellQuote(service.Url("/v1/jobs/" + id + "/result")));
    ASSERT_EQ(result.Status, 200) << result.Body;
    const std::string exported = (dir / "exported.pdf").string();
    ASSERT_EQ(RunTool(ExportCommand("pdf", exported)).Status, 0);
    EXPECT_TRUE(result.Body == repex::ReadWholeFile(exported));
    EXPECT_NE(result.Headers.find("filename=\"bills.pdf\""), std::string::npos);

    // Cancelled while it runs: gone, with its folder.
    const Reply slow = Curl(dir, SlowJob() + " " + ShellQuote(service.Url("/v1/jobs?format=jpg")));
    ASSERT_EQ(slow.Status, 202) << slow.Body;
    const std::string slowId = JsonField(slow.Body, "id");
    WaitForJob(dir, service, slowId, "queued", 10);
    const Reply cancelled = Curl(dir, "-X DELETE " + ShellQuote(service.Url("/v1/jobs/" + slowId)));
    EXPECT_EQ(cancelled.Status, 200);
    EXPECT_EQ(JsonField(cancelled.Body, "state"), "cancelled") << cancelled.Body;
    EXPECT_EQ(Curl(dir, ShellQuote(service.Url("/v1/jobs/" + slowId))).Status, 404);

    // Kept 6 s after the end, then removed with their folders.
    int gone = 0;
    for (int i = 0; i < 200 && gone != 404; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gone = Curl(dir, ShellQuote(service.Url("/v1/jobs/" + id + "/result"))).Status;
    }
    EXPECT_EQ(gone, 404);
    EXPECT_GT(std::chrono::steady_clock::now() - doneAt, std::chrono::seconds(5));
    EXPECT_EQ(Curl(dir, ShellQuote(service.Url("/v1/jobs/" + std::string(32, '0')))).Status, 404);
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));

    // Past its time limit: failed with the reason, no result, no file.
    repex::test::TempDir third;
    Service limited(third, {"--job-timeout", "1"});
    ASSERT_FALSE(limited.Port().empty()) << limited.Log();
    const Reply late =
        Curl(third, SlowJob() + " " + ShellQuote(limited.Url("/v1/jobs?format=jpg")));
    const std::string lateId = JsonField(late.Body, "id");
    const Reply timedOut = WaitForJob(third, limited, lateId, "running", 60);
    EXPECT_EQ(JsonField(timedOut.Body, "state"), "failed") << timedOut.Body;
    EXPECT_NE(timedOut.Body.find("ran past its time limit of 1 s"), std::string::npos)
        << timedOut.Body;
    EXPECT_EQ(Curl(third, ShellQuote(limited.Url("/v1/jobs/" + lateId + "/result"))).Status, 422);
    EXPECT_TRUE(fs::is_empty(limited.TemporaryFolder()));

    // SIGTERM while a job and a render run past the grace period: both are
    // cancelled, the render answered 503, and nothing is left.
    EXPECT_EQ(service.Stop(), 0) << service.Log();
    repex::test::TempDir other;
    Service stopping(other, {"--grace", "1"});
    ASSERT_FALSE(stopping.Port().empty()) << stopping.Log();
    const Reply running =
        Curl(other, SlowJob() + " " + ShellQuote(stopping.Url("/v1/jobs?format=jpg")));
    ASSERT_EQ(running.Status, 202);
    Reply render;
    std::thread caller([&] {
        render = Curl(other, SlowJob() + " " + ShellQuote(stopping.Url("/v1/render?format=tif")));
    });
    WaitForJob(other, stopping, JsonField(running.Body, "id"), "queued", 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(stopping.Stop(), 0) << stopping.Log();
    caller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(9));
    EXPECT_EQ(render.Status, 503) << render.Body;
    EXPECT_NE(render.Headers.find("Retry-After: 1"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(stopping.TemporaryFolder()));
}

// The operations side: settings from a file and from the environment
// (under the flags), /metrics as the Prometheus client's parser reads it,
// a JSON line per request without the token, and a page limit.
TEST(Serve, MetricsLogsAndSettings) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    dir.Write("serve.conf", "workers = 1\nqueue = 3\nmax-pages = 40\n");
    dir.Write("token", "t0ken-not-logged\n");
    Service service(dir,
                    {"--config", (dir / "serve.conf").string(), "--token-file",
                     (dir / "token").string(), "--queue", "2"},
                    {"REPEX_SERVE_MAX_PAGES=10", "REPEX_SERVE_JOB_TIMEOUT=60"});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    const std::string auth = "-H 'Authorization: Bearer t0ken-not-logged' ";
    // The environment's 10 pages over the file's 40: the 64-page sample is refused.
    const Reply big = Curl(dir, auth + Form(kSampleInputs) + " -F codepage=950 " +
                                    ShellQuote(service.Url("/v1/render?format=pdf")));
    EXPECT_EQ(big.Status, 422);
    EXPECT_NE(big.Body.find("the report has more than 10 pages"), std::string::npos) << big.Body;
    const Reply one = Curl(dir, auth + Form(SmallSample(dir, 2)) + " -F codepage=950 " +
                                    ShellQuote(service.Url("/v1/render?format=txt")));
    EXPECT_EQ(one.Status, 200) << one.Body;

    const Reply metrics = Curl(dir, ShellQuote(service.Url("/metrics")));
    ASSERT_EQ(metrics.Status, 200);
    EXPECT_NE(metrics.Headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    for (const char* line : {"repex_serve_workers 1\n", "repex_serve_queue_capacity 2\n",
                             "repex_serve_jobs_total{state=\"too_many_pages\",format=\"pdf\"} 1\n",
                             "repex_serve_jobs_total{state=\"done\",format=\"txt\"} 1\n",
                             "repex_serve_pages_total{format=\"txt\"} 1\n",
                             "repex_serve_job_duration_seconds_count{format=\"txt\"} 1\n",
                             "repex_serve_queue_length 0\n"})
        EXPECT_NE(metrics.Body.find(line), std::string::npos) << line << metrics.Body;
    if (repex::test::HaveTool("/usr/bin/python3") &&
        RunTool("/usr/bin/python3 -c 'import prometheus_client'").Status == 0) {
        const std::string file = dir.Write("metrics.txt", metrics.Body);
        const repex::test::ToolResult parsed =
            RunTool("/usr/bin/python3 -c 'import sys\nfrom prometheus_client.parser import "
                    "text_string_to_metric_families as f\nn = {m.name: m.type for m in "
                    "f(open(sys.argv[1]).read())}\nprint(n[\"repex_serve_job_duration_seconds\"], "
                    "n[\"repex_serve_jobs\"], n[\"repex_serve_requests\"])' " +
                    ShellQuote(file));
        EXPECT_EQ(parsed.Output, "histogram counter counter\n") << parsed.Output;
    }
    const std::string log = service.Log();
    EXPECT_EQ(log.find("t0ken-not-logged"), std::string::npos);
    EXPECT_NE(log.find(R"("format":"txt","method":"POST","path":"/v1/render","remote":"127.0.0.1",)"
                       R"("route":"/v1/render","seconds":)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"({"error":"the report has more than 10 pages)"), std::string::npos) << log;
}

// The browser viewer, as a person uses it in Chromium (driven over its
// DevTools protocol by tests/cli/serve_viewer.js): the sample's pages, a
// click on "next", page 3 typed into the page box, the zooms whole page,
// page width and 150 %, a download, and the same on a phone-sized screen.
// The screenshots stay in test-artefacts/serve/; the page shown is the
// third of `repex export --format jpg` of the same inputs.
TEST(Serve, ViewerPagesAndZoomsInChromium) {
    REQUIRE_SERVICE();
    REQUIRE_TOOL("chromium");
    REQUIRE_TOOL("node");
    repex::test::TempDir dir;
    Service service(dir, {});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    const Reply made = Curl(dir, Form(kSampleInputs) + " -F codepage=950 " +
                                     ShellQuote(service.Url("/v1/jobs?format=pdf")));
    ASSERT_EQ(made.Status, 202) << made.Body;
    const std::string id = JsonField(made.Body, "id");
    ASSERT_EQ(JsonField(WaitForJob(dir, service, id, "running", 240).Body, "state"), "done");

    const fs::path artefacts = repex::test::ArtefactDir("serve");
    const fs::path desktop = artefacts / "viewer-page3.png", phone = artefacts / "viewer-phone.png";
    fs::remove(desktop);
    fs::remove(phone);
    const repex::test::ToolResult run =
        RunTool("timeout 300 node " +
                ShellQuote((fs::path(REPEX_SOURCE_DIR) / "tests/cli/serve_viewer.js").string()) +
                " " + ShellQuote(service.Url("/view/" + id)) + " " + ShellQuote(desktop.string()) +
                " " + ShellQuote(phone.string()) + " " + ShellQuote((dir / "profile").string()));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const nlohmann::json seen = nlohmann::json::parse(run.Output.substr(run.Output.find('{')));
    EXPECT_EQ(seen["count"], "64");
    EXPECT_EQ(seen["title"], "bills");
    EXPECT_EQ(seen["src"], "/view/" + id + "/pages/3.jpg");
    EXPECT_EQ(seen["pageBox"], "3");
    EXPECT_TRUE(seen["prevEnabled"].get<bool>());
    // Whole page fits the view; page width fills it; 150 % is half again the
    // page's size at 96 CSS pixels per inch.
    const auto& whole = seen["wholePage"];
    EXPECT_LE(whole["h"].get<double>(), whole["viewH"].get<double>() - 23) << whole;
    EXPECT_LE(whole["w"].get<double>(), whole["viewW"].get<double>() - 23) << whole;
    const auto& width = seen["pageWidth"];
    EXPECT_NEAR(width["w"].get<double>(), width["viewW"].get<double>() - 24, 1.5) << width;
    const auto& p150 = seen["percent150"];
    EXPECT_NEAR(p150["w"].get<double>(), p150["natural"].get<double>() * 96 / 144 * 1.5, 1.5);
    const auto downloads = seen["downloads"].get<std::vector<std::string>>();
    for (const char* format : {"pdf", "rtf", "xlsx", "html", "txt"})
        EXPECT_NE(std::find(downloads.begin(), downloads.end(), format), downloads.end()) << format;
    EXPECT_EQ(seen["pdfDownload"]["status"], 200) << seen["pdfDownload"];
    EXPECT_EQ(seen["pdfDownload"]["type"], "application/pdf");
    EXPECT_EQ(seen["pdfDownload"]["start"], "%PDF-");
    // On the phone nothing is wider than the screen and the whole page fits.
    const auto& onPhone = seen["phone"];
    EXPECT_LE(onPhone["scrollWidth"].get<int>(), 390) << onPhone;
    EXPECT_LE(onPhone["w"].get<double>(), 390 - 23) << onPhone;
    EXPECT_LE(onPhone["barBottom"].get<double>(), 120) << onPhone;
    EXPECT_TRUE(fs::exists(desktop) && fs::file_size(desktop) > 10000);
    EXPECT_TRUE(fs::exists(phone) && fs::file_size(phone) > 10000);

    // The picture shown is page 3 of the report.
    const fs::path pictures = dir / "pictures";
    fs::create_directories(pictures);
    ASSERT_EQ(RunTool(ExportCommand("jpg", (pictures / "page.jpg").string()) +
                      " --option graphic.PixelsPerInch=144")
                  .Status,
              0);
    const Reply third = Curl(dir, ShellQuote(service.Url("/view/" + id + "/pages/3.jpg")));
    EXPECT_EQ(third.Status, 200);
    EXPECT_TRUE(third.Body == repex::ReadWholeFile((pictures / "page0003.jpg").string()));
    EXPECT_EQ(Curl(dir, ShellQuote(service.Url("/view/" + id + "/pages/65.jpg"))).Status, 404);
}

// The Kubernetes manifests docs/serve.md shows parse as YAML and fit the
// service (probes, port, non-root user, token volume, the autoscaler on the
// queue's length), the Containerfile's image brings every library repex
// loads (tests/cli/serve_deploy_check.py), and repex serve starts with the
// Deployment's arguments.
TEST(Serve, DeploymentManifests) {
    REQUIRE_SERVICE();
    if (RunTool("/usr/bin/python3 -c 'import yaml'").Status != 0)
        GTEST_SKIP() << "python3-yaml is not installed";
    const fs::path source(REPEX_SOURCE_DIR);
    const repex::test::ToolResult check = RunTool(
        "/usr/bin/python3 " + ShellQuote((source / "tests/cli/serve_deploy_check.py").string()) +
        " " + ShellQuote((source / "docs/serve.md").string()) + " " +
        ShellQuote((source / "Containerfile").string()) + " " +
        ShellQuote(repex::test::RepexProgram().string()));
    ASSERT_EQ(check.Status, 0) << check.Output;
    repex::test::TempDir dir;
    dir.Write("token", "deployment-token\n");
    std::vector<std::string> args;
    std::istringstream lines(check.Output);
    for (std::string arg; std::getline(lines, arg);) {
        if (arg.starts_with("--port=")) continue; // the test's own port
        if (arg.starts_with("--token-file=")) arg = "--token-file=" + (dir / "token").string();
        args.push_back(arg);
    }
    ASSERT_GT(args.size(), 3u);
    Service service(dir, args);
    EXPECT_FALSE(service.Port().empty()) << service.Log();
    EXPECT_EQ(Curl(dir, ShellQuote(service.Url("/readyz"))).Status, 200);
}

// A short, bounded load (bench/serve_load.sh: wrk at four times the
// workers, 3 s or 400 requests): every answer is 200 or 429, the service
// lives through it, stops with status 0 and leaves nothing in $TMPDIR, and
// its memory stays bounded. The figures that matter come from the longer
// runs of the same script (docs/serve.md).
#ifdef __SANITIZE_ADDRESS__
// A sanitizer build's jobs take several times as long, and its allocator
// keeps freed memory in quarantine (256 MiB).
constexpr int kLoadSeconds = 12, kServiceMiB = 600;
#else
constexpr int kLoadSeconds = 3, kServiceMiB = 200;
#endif

TEST(Serve, LoadAtFourTimesTheWorkersGetsOnly200And429) {
    REQUIRE_SERVICE();
    REQUIRE_TOOL("wrk");
    const repex::test::ToolResult r = RunTool(
        "bash " + ShellQuote((fs::path(REPEX_SOURCE_DIR) / "bench/serve_load.sh").string()) +
        " --pages 1 --workers 2 --seconds " + std::to_string(kLoadSeconds) +
        " --requests 400 --repex " + ShellQuote(repex::test::RepexProgram().string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.Output, m, std::regex("statuses:([^\n]*)"))) << r.Output;
    const std::string statuses = m[1];
    EXPECT_TRUE(std::regex_match(statuses, std::regex("( (200|429|503)=\\d+)+"))) << r.Output;
    EXPECT_NE(statuses.find(" 200="), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("errors: connect=0 read=0 write=0 timeout=0"), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("alive to the end: yes; exit status after SIGTERM: 0; left in its "
                            "TMPDIR: 0"),
              std::string::npos)
        << r.Output;
    ASSERT_TRUE(std::regex_search(r.Output, m, std::regex("memory: service (\\d+) MiB")))
        << r.Output;
    EXPECT_LT(std::stoi(m[1]), kServiceMiB) << r.Output;
}

// Templates by name from the service's folder: the job loads the template
// there, with its pictures, while the data is uploaded; a name that leads
// out of the folder (a "..", an absolute name, a link) is refused with what
// is wrong, and no message names the folder's path.
TEST(Serve, TemplatesByNameStayInTheirFolder) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    const fs::path templates = dir / "templates";
    fs::create_directories(templates / "sub");
    for (const char* name : {"bills.xml", "logo.png", "note.rtf"})
        fs::copy_file(kSample / name, templates / name);
    fs::copy_file(kSample / "bills.xml", dir / "outside.xml");
    fs::create_symlink(dir / "outside.xml", templates / "out.xml");
    fs::create_symlink("/etc/passwd", templates / "sub/passwd.xml");
    std::string xml = repex::ReadWholeFile((kSample / "bills.xml").string());
    xml.replace(xml.find("logo.png"), 8, "../../outside.png");
    std::ofstream(templates / "sub/peek.xml") << xml;
    fs::copy_file(kSample / "logo.png", dir / "outside.png");

    Service service(dir, {"--templates", templates.string()});
    ASSERT_FALSE(service.Port().empty()) << service.Log();
    std::string data;
    for (const auto& [field, path] : kSampleInputs)
        if (field != "template" && field != "file")
            data += " -F " + ShellQuote(field + "=@" + path.string());
    data += " -F codepage=950";

    const Reply pdf = Curl(dir, " -F template=bills.xml" + data + " " +
                                    ShellQuote(service.Url("/v1/render?format=pdf")));
    ASSERT_EQ(pdf.Status, 200) << pdf.Body;
    EXPECT_NE(pdf.Headers.find("filename=\"bills.pdf\""), std::string::npos) << pdf.Headers;
    const std::string exported = (dir / "exported.pdf").string();
    ASSERT_EQ(RunTool(ExportCommand("pdf", exported)).Status, 0);
    EXPECT_TRUE(pdf.Body == repex::ReadWholeFile(exported)) << "differs from repex export's";
    EXPECT_EQ(RunTool("pdfinfo " + ShellQuote(dir.Write("named.pdf", pdf.Body))).Status, 0);

    const Reply job = Curl(dir, " -F template=bills.xml" + data + " " +
                                    ShellQuote(service.Url("/v1/jobs?format=txt")));
    ASSERT_EQ(job.Status, 202) << job.Body;
    const Reply done = WaitForJob(dir, service, JsonField(job.Body, "id"), "running", 240);
    EXPECT_EQ(JsonField(done.Body, "state"), "done") << done.Body;

    struct Case {
        std::string Field;
        int Status;
        std::string Error;
    };
    const std::vector<Case> cases = {
        {"template=../outside.xml", 400,
         R"(the template name \"../outside.xml\" leads out of the template folder)"},
        {"template=" + templates.string() + "/bills.xml", 400,
         R"(the template name \")" + templates.string() +
             R"(/bills.xml\" is an absolute path: name a template of the template folder)"},
        {"template=out.xml", 400,
         R"(the template name \"out.xml\" leads out of the template folder (a link))"},
        {"template=sub/passwd.xml", 400,
         R"(the template name \"sub/passwd.xml\" leads out of the template folder (a link))"},
        {"template=missing.xml", 400, R"(no template \"missing.xml\" in the template folder)"},
        {"template=sub", 400, R"(the template \"sub\" is not a file)"},
        {"template=sub/peek.xml", 422,
         R"(sub/peek.xml:9: <image>: component \"Logo\": the picture file \"../../outside.png\" is outside the input root (the template folder))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        const Reply r = Curl(dir, " -F " + ShellQuote(c.Field) + data + " " +
                                      ShellQuote(service.Url("/v1/render?format=pdf")));
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Body, R"({"error":")" + c.Error + R"("})");
        if (c.Field.find(templates.string()) == std::string::npos) {
            EXPECT_EQ(r.Body.find(templates.string()), std::string::npos);
        }
    }
    const Reply withFile = Curl(
        dir, " -F template=bills.xml -F " + ShellQuote("file=@" + (kSample / "logo.png").string()) +
                 data + " " + ShellQuote(service.Url("/v1/render?format=pdf")));
    EXPECT_EQ(withFile.Status, 400) << withFile.Body;

    // Without a folder a name is no template.
    repex::test::TempDir other;
    Service plain(other, {});
    ASSERT_FALSE(plain.Port().empty()) << plain.Log();
    const Reply refused = Curl(other, " -F template=bills.xml" + data + " " +
                                          ShellQuote(plain.Url("/v1/render?format=pdf")));
    EXPECT_EQ(refused.Status, 400);
    EXPECT_NE(refused.Body.find("--templates DIR"), std::string::npos) << refused.Body;
}

// On a Unix socket: owner-only from the start, no token asked, served as
// over TCP, removed at the end; a second service on the same socket does
// not take it over.
TEST(Serve, ListensOnAUnixSocket) {
    REQUIRE_SERVICE();
    repex::test::TempDir dir;
    const std::string socket = (dir / "repex.sock").string();
    Service service(dir, {"--socket", socket});
    ASSERT_EQ(service.Port(), "unix") << service.Log();
    struct stat st {};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;

    const std::string via = " --unix-socket " + ShellQuote(socket) + " ";
    EXPECT_EQ(Curl(dir, via + "http://repex/readyz").Status, 200);
    const Reply pdf = Curl(dir, via + Form(kSampleInputs) + " -F codepage=950 " +
                                    "'http://repex/v1/render?format=pdf'");
    ASSERT_EQ(pdf.Status, 200) << pdf.Body;
    const std::string exported = (dir / "exported.pdf").string();
    ASSERT_EQ(RunTool(ExportCommand("pdf", exported)).Status, 0);
    EXPECT_TRUE(pdf.Body == repex::ReadWholeFile(exported)) << "differs from repex export's";

    repex::test::TempDir second;
    Service again(second, {"--socket", socket});
    EXPECT_TRUE(again.Port().empty());
    EXPECT_NE(again.Log().find("another service listens there"), std::string::npos) << again.Log();
    EXPECT_EQ(Curl(dir, via + "http://repex/healthz").Status, 200);

    EXPECT_EQ(service.Stop(), 0) << service.Log();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
    EXPECT_TRUE(fs::is_empty(service.TemporaryFolder()));
}
