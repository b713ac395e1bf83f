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

// The kernel's protected-symlink rule, kept whatever its sysctl says: in a
// sticky folder anyone may write to (/tmp), a link is followed only when it
// belongs to the folder's owner or to the caller. Otherwise another user
// could plant a link there and have the caller's export replace a file the
// link points to.
bool MayFollowLink(const std::string& link, const struct stat& linkStat, std::string& reason) {
    std::string folder = std::filesystem::path(link).parent_path().string();
    if (folder.empty()) folder = ".";
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return true; // lstat of the link itself succeeded
    const bool stickyForAll = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    if (!stickyForAll || linkStat.st_uid == st.st_uid || linkStat.st_uid == ::geteuid())
        return true;
    reason = "a symbolic link in the sticky folder " + folder + " belongs to user " +
             std::to_string(linkStat.st_uid) +
             ", neither the folder's owner nor you, and is not followed";
    return false;
}

// The longest file name the folder takes (255 bytes on the usual file
// systems).
size_t NameMax(const std::filesystem::path& folder) {
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<size_t>(n) : 255;
}

// The stem of a temporary name, cut so that the stem, the random part and
// ".part" fit one file name: a legal name near the limit still gets its
// temporary file. A cut never splits a UTF-8 character.
std::string TemporaryStem(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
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
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                reason = SystemReason(errno);
                return false;
            }
            target.Path = current; // a new file (or a link to one)
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollowLink(current, st, reason)) return false;
            int error = links == kMaxLinks ? ELOOP : 0;
            std::string next = error ? std::string() : ReadLink(current, error);
            if (error) {
                reason = SystemReason(error);
                return false;
            }
            std::filesystem::path link(next);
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
    const std::filesystem::path folder = target.parent_path();
    // "." + six random characters + ".part"
    constexpr size_t kAdded = 12;
    const size_t nameMax = NameMax(folder);
    const std::string stem =
        TemporaryStem(target.filename().string(), nameMax > kAdded ? nameMax - kAdded : 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = (folder / (stem + "." + RandomSuffix() + ".part")).string();
        int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = candidate;
            error = 0;
            return UniqueFd(fd);
        }
        if (errno != EEXIST) {
            error = errno;
            return UniqueFd();
        }
    }
    error = EEXIST;
    return UniqueFd();
}

} // namespace repex
