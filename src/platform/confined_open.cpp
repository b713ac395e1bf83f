#include "platform/confined_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace fs = std::filesystem;

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

// Whether the absolute, resolved `path` is `root` or lies beneath it.
bool Beneath(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/'));
}

// The components of a path, in order; empty ones (from "//") left out.
std::deque<std::string> Components(std::string_view path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The kernel follows links no more deeply than 40; the walk does the same.
constexpr int kMaxLinks = 40;

// One component at a time beneath rootFd, each opened with O_NOFOLLOW
// relative to the folder opened before it, so nothing is looked up by a name
// that a link swapped in could redirect. A link is read and its target put in
// front of the components still to go; ".." pops back to a folder already
// open, never above the root.
int WalkBeneath(int rootFd, const std::string& rootPath, std::string_view relative, int flags) {
    std::vector<UniqueFd> folders; // the folders entered; the root when empty
    auto current = [&] { return folders.empty() ? rootFd : folders.back().Get(); };
    std::deque<std::string> rest = Components(relative);
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (folders.empty()) return -EXDEV;
            folders.pop_back();
            continue;
        }
        if (rest.empty()) {
            // The last component: opened at once unless it is a link.
            const int fd = ::openat(current(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) return fd;
            if (errno != ELOOP) return -errno;
        }
        UniqueFd node(::openat(current(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node) return -errno;
        struct stat info {};
        if (::fstat(node.Get(), &info) != 0) return -errno;
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) return -ELOOP;
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(node.Get(), "", target, sizeof target);
            if (n < 0) return -errno;
            if (n == 0 || static_cast<size_t>(n) == sizeof target) return -ENOENT;
            std::string_view to(target, static_cast<size_t>(n));
            if (to.front() == '/') {
                // An absolute link leads back in only through the root's own
                // resolved path.
                const std::string absolute = fs::path(to).lexically_normal().string();
                if (!Beneath(absolute, rootPath)) return -EXDEV;
                folders.clear();
                to = std::string_view(absolute).substr(rootPath.size());
                std::deque<std::string> more = Components(to);
                rest.insert(rest.begin(), more.begin(), more.end());
                continue;
            }
            std::deque<std::string> more = Components(to);
            rest.insert(rest.begin(), more.begin(), more.end());
            continue;
        }
        // The last component was no link, yet O_NOFOLLOW refused it: it
        // changed in between; say so as the kernel would.
        if (rest.empty()) return -ELOOP;
        if (!S_ISDIR(info.st_mode)) return -ENOTDIR;
        folders.push_back(std::move(node));
    }
    // The path named a folder ("", ".", "sub/..", a link to a folder).
    const int fd = ::openat(current(), ".", flags | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

// openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS; -ENOSYS where the
// kernel (or a seccomp filter) does not have it.
int KernelBeneath(int rootFd, std::string_view relative, int flags) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    for (int attempt = 0;; ++attempt) {
        const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EAGAIN: a rename or mount raced with the lookup; the kernel asks
        // for another try.
        if (errno == EAGAIN && attempt < 16) continue;
        return -errno;
    }
}

} // namespace

void SetInputRoot(const std::string& folder) {
    if (folder.empty()) {
        Root().clear();
        return;
    }
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(resolved, ec))
        throw InputError(folder, "the input root is not a folder");
    Root() = resolved.string();
}

const std::string& InputRoot() {
    return Root();
}

bool InsideInputRoot(const std::string& path) {
    const std::string& root = Root();
    if (root.empty()) return true;
    std::error_code ec;
    // The links of the part that exists are followed; the rest is taken as
    // named, "../" included, so a file not there yet is judged the same way.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return false;
    const std::string resolved = fs::weakly_canonical(absolute, ec).string();
    if (ec) return false;
    return Beneath(resolved, root);
}

std::string OutsideInputRoot(const std::string& what, const std::string& name) {
    return what + " " + QuotedExcerpt(name, 80) + " is outside the input root " +
           NameInMessage(Root());
}

int OpenBeneath(int rootFd, const std::string& rootPath, std::string_view relative, int flags,
                BeneathResolver resolver) {
    if (resolver == BeneathResolver::Kernel) {
        const int fd = KernelBeneath(rootFd, relative, flags);
        // The kernel refuses an absolute link even where it leads back
        // inside (EXDEV); the walk judges it by the root's own path. Where
        // the kernel lacks openat2 (or a filter forbids it), the walk alone.
        if (fd >= 0 || (fd != -EXDEV && fd != -ENOSYS && fd != -EPERM)) return fd;
    }
    return WalkBeneath(rootFd, rootPath, relative, flags);
}

int OpenInputFile(const std::string& path, InputScope scope) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const std::string& root = Root();
    if (scope == InputScope::Anywhere || root.empty()) {
        const int fd = ::open(path.c_str(), kFlags);
        return fd >= 0 ? fd : -errno;
    }
    // Where the path leads now, links followed: that names the file, and
    // the open beneath the root then refuses it if a link swapped in since
    // leads outside.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return -(ec.value() ? ec.value() : ENOENT);
    const std::string resolved = fs::weakly_canonical(absolute, ec).string();
    if (ec) return -(ec.value() ? ec.value() : ENOENT);
    if (!Beneath(resolved, root)) return -EXDEV;
    std::string_view relative = std::string_view(resolved).substr(root.size());
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    UniqueFd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd) return -errno;
    return OpenBeneath(rootFd.Get(), root, relative, kFlags);
}

} // namespace repex
