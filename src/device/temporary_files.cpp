#include "device/temporary_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace repex {

namespace {

std::list<std::string>& Files() {
    static std::list<std::string> files;
    return files;
}

// Guards the list. A lock-free flag rather than a mutex, because the signal
// handler takes it too: a job on one thread (the window's export) may be
// changing the list when the signal arrives on another, and the handler then
// waits the few instructions until the change is done. The thread that
// changes the list blocks the signals meanwhile, so the handler never waits
// for its own thread.
std::atomic_flag filesBusy = ATOMIC_FLAG_INIT;

void LockFiles() noexcept {
    while (filesBusy.test_and_set(std::memory_order_acquire))
        ;
}

// Holds the list for a change, with the signals whose handler reads it
// blocked on this thread.
class FilesChange {
public:
    FilesChange() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
        LockFiles();
    }
    ~FilesChange() {
        filesBusy.clear(std::memory_order_release);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FilesChange(const FilesChange&) = delete;
    FilesChange& operator=(const FilesChange&) = delete;

private:
    sigset_t previous_;
};

} // namespace

RegisteredTemporaryFile::RegisteredTemporaryFile(const std::string& path) {
    FilesChange change;
    entry_ = Files().insert(Files().end(), path);
}

RegisteredTemporaryFile::~RegisteredTemporaryFile() {
    FilesChange change;
    Files().erase(entry_);
}

void RemoveTemporaryFilesNow() noexcept {
    // Held for good: the process exits next.
    LockFiles();
    for (const std::string& path : Files())
        ::unlink(path.c_str());
}

} // namespace repex
