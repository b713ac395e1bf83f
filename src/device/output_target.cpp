/*
 * Decides where an output path really leads and creates the temporary file that will later replace
 * it. ResolveOutputTarget follows symbolic links by hand until it reaches a missing name, a
 * regular file or a stream, and refuses anything else. CreateTemporaryBeside then works in the
 * folder of the path it is given, so the later rename stays in one directory and a link itself is
 * not replaced by the file.
 */
#include "device/output_target.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace repex {

namespace {

// Links followed before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;

std::string ReadLink(const std::string& path, int& error) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            error = errno;
            return {};
        }
        // readlink cuts a long target silently and adds no terminator. A result that fills the
        // buffer may be incomplete, so the read is repeated with 512 bytes, then 1024, and so on.
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Six characters from the kernel's random source, in the set mkstemp uses.
std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the random source the name is still unique among this
        // process's files; O_EXCL keeps it safe either way.
        static unsigned counter = 0;
        unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(v);
            v = v * 1103515245u + 12345u;
        }
    }
    std::string s;
    // sizeof counts the terminating zero, hence the minus one: a byte of 200 gives 200 % 62 = 14,
    // the letter O.
    for (unsigned char b : bytes)
        s += kChars[b % (sizeof kChars - 1)];
    return s;
}

} // namespace

bool ResolveOutputTarget(const std::string& path, OutputTarget& target, std::string& reason) {
    target = OutputTarget();
    if (path == "-") {
        target.TargetKind = OutputTarget::Kind::Stream;
        target.Name = "standard output";
        return true;
    }
    target.Name = path;
    if (path.empty()) {
        reason = "no file is named";
        return false;
    }
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st;
        // lstat reports a link itself instead of what it points to, which lets the loop follow it
        // and also find the name behind a dangling link.
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                reason = SystemReason(errno);
                return false;
            }
            target.Path = current; // a new file (or a link to one)
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            // Forty links may be followed; a link found after those ends with ELOOP, which also
            // stops links that form a circle.
            int error = links == kMaxLinks ? ELOOP : 0;
            std::string next = error ? std::string() : ReadLink(current, error);
            if (error) {
                reason = SystemReason(error);
                return false;
            }
            std::filesystem::path link(next);
            // A relative link counts from the folder holding the link, not from the working
            // directory: out/latest.pdf pointing to a.pdf becomes out/a.pdf.
            current = link.is_absolute()
                          ? next
                          : (std::filesystem::path(current).parent_path() / link).string();
            continue;
        }
        target.Path = current;
        if (S_ISREG(st.st_mode)) {
            target.Exists = true;
            target.Mode = st.st_mode & 07777;
            return true;
        }
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            target.TargetKind = OutputTarget::Kind::Stream;
            return true;
        }
        reason = S_ISDIR(st.st_mode) ? SystemReason(EISDIR)
                                     : "not a regular file, a FIFO or a character device";
        return false;
    }
}

UniqueFd CreateTemporaryBeside(const std::string& path, std::string& tempPath, int& error) {
    const std::filesystem::path target(path);
    const std::string stem = target.filename().string();
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = (folder / (stem + "." + RandomSuffix() + ".part")).string();
        // O_EXCL makes the call fail on an existing name, so no other job's file is opened. Read
        // access is needed for reading the bytes back, and the umask narrows the 0666.
        int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = candidate;
            error = 0;
            return UniqueFd(fd);
        }
        // Only a name collision is worth another random suffix; other errors, such as a missing
        // folder, are returned at once.
        if (errno != EEXIST) {
            error = errno;
            return UniqueFd();
        }
    }
    error = EEXIST;
    return UniqueFd();
}

} // namespace repex
