// A CUPS server of the test's own: cupsd in the foreground with every
// folder inside a temporary one, listening on a socket there, with one
// queue "repex-test" (the default) whose backend writes each job to a file
// in the folder (AddQueue adds more). Stopped with the object. Started() is false where cupsd
// cannot run (not root, not installed, or REPEX_TEST_NO_CUPS set).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/external_tool.h"

namespace repex::test {

class CupsServer {
public:
    explicit CupsServer(const std::filesystem::path& root) : root_(root) {
        namespace fs = std::filesystem;
        // REPEX_TEST_NO_CUPS=1 tries the fallback where cupsd would run.
        if (std::getenv("REPEX_TEST_NO_CUPS") || getuid() != 0 || !HaveTool("cupsd") ||
            !HaveTool("lpadmin") || !fs::exists("/usr/lib/cups/filter"))
            return;
        for (const char* d :
             {"etc/ppd", "spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            fs::create_directories(root / d);
        // Jobs and filters run as the lp user: it must reach the folders.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        for (const char* d : {"tmp", "out"})
            fs::permissions(root / d, fs::perms::all);
        for (const char* d : {"filter", "daemon", "notifier", "cgi-bin", "monitor"})
            fs::create_directory_symlink(fs::path("/usr/lib/cups") / d, root / "bin" / d);
        const fs::path backend = root / "bin/backend/repexfile";
        std::ofstream(backend)
            << "#!/bin/sh\n"
               "# The test's printer: writes each job to its device URI's file.\n"
               "if [ $# -eq 0 ]; then echo 'direct repexfile \"Unknown\" "
               "\"repex test file\"'; exit 0; fi\n"
               "out=\"${DEVICE_URI#repexfile:}\"\n"
               "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > "
               "\"$out.part\"; fi\n"
               "mv \"$out.part\" \"$out\"\n";
        // Owner-only: cupsd runs it as root, so it may write the file.
        fs::permissions(backend, fs::perms::owner_all);
        const std::string r = root.string();
        std::ofstream(root / "cups-files.conf")
            << "ServerRoot " << r << "/etc\nRequestRoot " << r << "/spool\nTempDir " << r
            << "/tmp\nCacheDir " << r << "/cache\nStateDir " << r << "/state\nAccessLog " << r
            << "/log/access_log\nErrorLog " << r << "/log/error_log\nPageLog " << r
            << "/log/page_log\nServerBin " << r << "/bin\nFileDevice No\n";
        std::ofstream(root / "cupsd.conf")
            << "Listen " << Socket() << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        pid_ = fork();
        if (pid_ == 0) {
            const std::string conf = r + "/cupsd.conf", files = r + "/cups-files.conf";
            const std::string log = r + "/log/stdout";
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // As long as a loaded machine may take to start it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(Socket()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!fs::exists(Socket())) return;
        const std::string host = " -h " + ShellQuote(Socket());
        started_ = RunTool("lpadmin" + host + " -p repex-test -E -v " +
                           ShellQuote("repexfile:" + Printed().string()))
                           .Status == 0 &&
                   RunTool("lpadmin" + host + " -d repex-test").Status == 0;
    }
    ~CupsServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return started_; }
    std::string Socket() const { return (root_ / "cups.sock").string(); }
    // Where the default queue's jobs arrive.
    std::filesystem::path Printed() const { return root_ / "out/printed.out"; }
    // Another queue, with a description (printer-info); its jobs arrive in
    // PrintedOn(name).
    bool AddQueue(const std::string& name, const std::string& description) {
        return started_ && RunTool("lpadmin -h " + ShellQuote(Socket()) + " -p " +
                                   ShellQuote(name) + " -E -D " + ShellQuote(description) + " -v " +
                                   ShellQuote("repexfile:" + PrintedOn(name).string()))
                                   .Status == 0;
    }
    std::filesystem::path PrintedOn(const std::string& queue) const {
        return root_ / "out" / (queue + ".out");
    }

private:
    std::filesystem::path root_;
    pid_t pid_ = -1;
    bool started_ = false;
};

} // namespace repex::test
