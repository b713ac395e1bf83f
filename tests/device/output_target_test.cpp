// What an output path names, through chains of symbolic links: a loop and a
// chain past the limit the kernel itself keeps (40 links) are refused with
// the system's reason instead of being followed for ever; a chain up to the
// limit reaches its file, relative links are read from their own folder.
// Each resolution runs in a child process with a time limit, so a loop that
// is followed for ever fails the case instead of hanging the suite.
#include "device/output_target.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

struct LinkCase {
    const char* Name;
    // Links made in order: {link, what it points at}, relative to the folder.
    std::vector<std::pair<std::string, std::string>> Links;
    bool RegularFileAtEnd; // "end" is a regular file (else a name not taken)
    bool Resolves;
    std::string EndsAt; // the Path found, relative to the folder
};

// A chain of n links: link0 -> link1 -> ... -> link(n-1) -> end.
std::vector<std::pair<std::string, std::string>> Chain(int n) {
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 0; i < n; ++i)
        links.emplace_back("link" + std::to_string(i),
                           i + 1 < n ? "link" + std::to_string(i + 1) : "end");
    return links;
}

struct Resolution {
    bool Ended = false; // within the time limit
    bool Resolved = false;
    bool Exists = false;
    std::string Path, Reason;
};

Resolution ResolveInChild(const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        OutputTarget target;
        std::string reason;
        const bool ok = ResolveOutputTarget(path, target, reason);
        const std::string line =
            std::string(ok ? "1" : "0") + (target.Exists ? "1" : "0") + target.Path + '\n' + reason;
        ssize_t written = ::write(pipeFds[1], line.data(), line.size());
        ::_exit(written == ssize_t(line.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    Resolution r;
    std::string text;
    pollfd p{pipeFds[0], POLLIN, 0};
    char buf[4096];
    while (::poll(&p, 1, /*timeout ms=*/10000) > 0) {
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) {
            r.Ended = true;
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(pipeFds[0]);
    if (!r.Ended) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!r.Ended || text.size() < 2) return r;
    r.Resolved = text[0] == '1';
    r.Exists = text[1] == '1';
    const size_t newline = text.find('\n');
    r.Path = text.substr(2, newline - 2);
    r.Reason = text.substr(newline + 1);
    return r;
}

TEST(OutputTarget, LinkChainsEndOrAreRefused) {
    const std::vector<LinkCase> cases = {
        {"one link to a file", Chain(1), true, true, "end"},
        {"one link to a new name", Chain(1), false, true, "end"},
        {"a chain of 40 links", Chain(40), true, true, "end"},
        {"a chain of 41 links", Chain(41), true, false, ""},
        {"a chain of 60 links", Chain(60), false, false, ""},
        {"a link to itself", {{"link0", "link0"}}, false, false, ""},
        {"two links to each other", {{"link0", "link1"}, {"link1", "link0"}}, false, false, ""},
        {"a loop behind a chain",
         {{"link0", "link1"}, {"link1", "link2"}, {"link2", "link1"}},
         false,
         false,
         ""},
        {"a relative link from a sub-folder",
         {{"link0", "sub/link1"}, {"sub/link1", "../end"}},
         true,
         true,
         "sub/../end"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        fs::create_directory(dir / "sub");
        if (c.RegularFileAtEnd) dir.Write("end", "old");
        for (const auto& [link, to] : c.Links)
            fs::create_symlink(to, dir / link);
        const Resolution r = ResolveInChild((dir / "link0").string());
        EXPECT_TRUE(r.Ended) << "the links were followed for ever";
        EXPECT_EQ(r.Resolved, c.Resolves) << r.Reason;
        if (!r.Ended || r.Resolved != c.Resolves) continue;
        if (!c.Resolves) {
            EXPECT_EQ(r.Reason, "Too many levels of symbolic links");
            continue;
        }
        EXPECT_EQ(fs::path(r.Path).lexically_normal(), (dir.Path() / c.EndsAt).lexically_normal());
        EXPECT_EQ(r.Exists, c.RegularFileAtEnd);
    }
}

} // namespace
} // namespace repex
