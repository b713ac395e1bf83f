#include "export_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/errors.h"
#include "platform/whole_file.h"

extern char** environ;

namespace repex::serve {

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

ExportProcess::ExportProcess(const std::string& program, const std::vector<std::string>& arguments,
                             std::string errorFile, const std::string& temporary)
    : errorFile_(std::move(errorFile)) {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, errorFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    // Nothing else of the service's: its listening socket and the other
    // requests' connections would stay open as long as the job runs.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // The service holds SIGTERM, SIGINT and SIGHUP for its own thread; the
    // job meets them as the command does.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"TMPDIR=" + temporary};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TMPDIR=")) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    if (int error = posix_spawn(&pid_, program.c_str(), &setup.actions, &setup.attributes,
                                argv.data(), envp.data())) {
        pid_ = -1;
        throw Error("cannot start the export: " + std::string(std::strerror(error)));
    }
}

ExportProcess::~ExportProcess() {
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
}

bool ExportProcess::Reap(bool block) {
    if (status_ >= 0) return true;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r == pid_) break;
        if (r == 0) return false;
        if (errno != EINTR)
            throw Error("cannot wait for the export: " + std::string(std::strerror(errno)));
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ExportProcess::Ended() {
    return Reap(false);
}

void ExportProcess::Terminate() {
    if (Ended()) return;
    const auto now = std::chrono::steady_clock::now();
    if (terminated_ == std::chrono::steady_clock::time_point{}) {
        ::kill(pid_, SIGTERM);
        terminated_ = now;
    } else if (now - terminated_ > std::chrono::seconds(1)) {
        ::kill(pid_, SIGKILL);
    }
}

std::string ExportProcess::Errors() const {
    try {
        return ReadWholeFile(errorFile_, "the export's messages", 1 << 20);
    } catch (const Error&) {
        return {};
    }
}

} // namespace repex::serve
