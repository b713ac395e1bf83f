#include "device/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "device/output_target.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

std::list<std::string>& Files() {
    static std::list<std::string> files;
    return files;
}

std::list<std::string>& Folders() {
    static std::list<std::string> folders;
    return folders;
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

RegisteredTemporaryFile::RegisteredTemporaryFile(const std::string& path, Kind kind) : kind_(kind) {
    FilesChange change;
    auto& list = kind == Kind::Folder ? Folders() : Files();
    entry_ = list.insert(list.end(), path);
}

RegisteredTemporaryFile::RegisteredTemporaryFile(MakeFolder, std::string& pattern, int& error)
    : kind_(Kind::Folder) {
    FilesChange change; // a handler on another thread waits for the folder's entry
    if (!::mkdtemp(pattern.data())) {
        error = errno;
        registered_ = false;
        return;
    }
    entry_ = Folders().insert(Folders().end(), pattern);
}

RegisteredTemporaryFile::~RegisteredTemporaryFile() {
    if (!registered_) return;
    FilesChange change;
    (kind_ == Kind::Folder ? Folders() : Files()).erase(entry_);
}

namespace {

// Unlinks the files in one of our scratch folders, with system calls only
// (opendir and readdir may not be called from a signal handler): a library
// writing into the folder (libxlsxwriter's temporary files are named for a
// moment before they are unlinked) may have left a file there, which would
// keep the folder from being removed.
void EmptyFolderNow(const char* folder) noexcept {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            __builtin_memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            if (length == 0) break;
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                ::unlinkat(fd, name, 0);
            at += length;
        }
    }
    ::close(fd);
}

} // namespace

void RemoveTemporaryFilesNow() noexcept {
    // Held for good: the process exits next.
    LockFiles();
    for (const std::string& path : Files())
        ::unlink(path.c_str());
    for (auto it = Folders().rbegin(); it != Folders().rend(); ++it) {
        EmptyFolderNow(it->c_str());
        ::rmdir(it->c_str());
    }
}

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string TemporaryFolderInMessage() {
    const char* dir = std::getenv("TMPDIR");
    return "the temporary folder " + NameInMessage(TemporaryFolder()) +
           (dir && *dir ? " ($TMPDIR)" : "");
}

UniqueFd CreateUnnamedTemporaryFile(int& error) {
    const std::string folder = TemporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return UniqueFd(fd);
    error = errno;
    if (error == EOPNOTSUPP || error == EISDIR) {
        // File systems without unnamed files: a unique name, unlinked at once.
        std::string path;
        UniqueFd file = CreateTemporaryBeside(folder + "/repex-spool", path, error);
        if (file) {
            ::unlink(path.c_str());
            return file;
        }
    }
    return UniqueFd();
}

} // namespace repex
