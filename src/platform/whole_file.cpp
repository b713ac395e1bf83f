/*
 * Reads a file or standard input to its end and turns each failure into an InputError naming the
 * input. ReadWholeFile settles the limit and the name, opens, checks what was opened, then reads
 * in blocks under the limit. Standard input shares one process-wide flag, so a second read is
 * refused.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/errors.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Closes an owned descriptor on every way out, throws included; standard input is not owned and
// stays open.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FileDescriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// An error of 0 is reported as EIO, so the message never gives success as the reason.
[[noreturn]] void ThrowUnreadable(const std::string& path, const std::string& what, int error) {
    if (error == ENOENT) throw InputError(path, what + " does not exist");
    throw InputError(
        path, what + " cannot be read: " + std::generic_category().message(error ? error : EIO));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, const std::string& what,
                                std::uintmax_t maxBytes, bool settingLimit) {
    throw InputError(path, what + " is larger than " + std::to_string(maxBytes) + " bytes" +
                               (settingLimit ? " (the input size limit: --max-input-size)" : ""));
}

std::atomic<bool> standardInputTaken{false};

} // namespace

std::uintmax_t MaxInputBytes() {
    return Settings().MaxInputBytes;
}

std::string InputName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::string ReadWholeFile(const std::string& path, const std::string& what, std::uintmax_t maxBytes,
                          InputScope scope) {
    // Kept before maxBytes is overwritten: the message names the option only when the setting was
    // the limit.
    const bool settingLimit = maxBytes == 0;
    if (settingLimit) maxBytes = MaxInputBytes();
    const bool standardInput = path == "-";
    const std::string name = InputName(path);
    // The exchange tests and sets in one step, so of two threads only one gets past.
    if (standardInput && standardInputTaken.exchange(true))
        throw InputError(name, what + " cannot be read: standard input was read already");
    // Not blocking in open: a FIFO without a writer would wait there forever,
    // before the check below could refuse it.
    const int fd = standardInput ? STDIN_FILENO : OpenInputFile(path, scope);
    if (fd == -EXDEV) throw InputError(name, OutsideInputRoot(what, path));
    if (fd < 0) ThrowUnreadable(name, what, -fd);
    FileDescriptor file(fd, !standardInput);
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowUnreadable(name, what, errno);
    if (!standardInput) {
        if (S_ISDIR(info.st_mode)) throw InputError(name, what + " is a folder, not a file");
        if (!S_ISREG(info.st_mode)) throw InputError(name, what + " is not a regular file");
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    std::string bytes;
    if (S_ISREG(info.st_mode)) {
        // Refuses before reserving memory; the loop still counts, since a file can grow and a pipe
        // reports no such size.
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
            ThrowTooLarge(name, what, maxBytes, settingLimit);
        bytes.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowUnreadable(name, what, errno);
        }
        if (n == 0) break;
        // bytes never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000, a
        // first block of 65536 leaves 34464: a block of that size passes, one byte more throws.
        if (static_cast<std::uintmax_t>(n) > maxBytes - bytes.size())
            ThrowTooLarge(name, what, maxBytes, settingLimit);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

} // namespace repex
