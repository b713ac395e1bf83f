#include "device/temporary_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

namespace repex {

namespace {

std::list<std::string>& Files() {
    static std::list<std::string> files;
    return files;
}

std::mutex& FilesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Blocks the signals whose handler reads the list while the list changes.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

} // namespace

RegisteredTemporaryFile::RegisteredTemporaryFile(const std::string& path) {
    std::lock_guard lock(FilesMutex());
    SignalsBlocked blocked;
    entry_ = Files().insert(Files().end(), path);
}

RegisteredTemporaryFile::~RegisteredTemporaryFile() {
    std::lock_guard lock(FilesMutex());
    SignalsBlocked blocked;
    Files().erase(entry_);
}

void RemoveTemporaryFilesNow() noexcept {
    for (const std::string& path : Files())
        ::unlink(path.c_str());
}

} // namespace repex
