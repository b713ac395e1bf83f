// Files opened beneath a folder: links followed while they stay inside,
// refused where they lead out, by the kernel's resolver and by the walk, and
// no gap between judging a path and opening it that a swapped link can use.
#include "platform/confined_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

std::string ReadFd(int fd) {
    UniqueFd file(fd);
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(file.Get(), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
}

class ConfinedOpen : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::canonical(dir_.Path()) / "root";
        fs::create_directories(root_ / "sub");
        dir_.Write("root/in.txt", "inside");
        dir_.Write("root/sub/deep.txt", "deep");
        dir_.Write("outside.txt", "outside");
    }
    void TearDown() override { SetInputRoot(""); }
    void Link(const fs::path& target, const std::string& name) {
        fs::create_symlink(target, root_ / name);
    }

    test::TempDir dir_;
    fs::path root_;
};

TEST_F(ConfinedOpen, LinksAreFollowedInsideAndRefusedOutside) {
    Link("in.txt", "rel_in");
    Link(root_ / "sub/deep.txt", "abs_in"); // absolute, back inside
    Link("../outside.txt", "rel_out");
    Link(root_.parent_path() / "outside.txt", "abs_out");
    Link("sub", "dir_in");
    Link("..", "dir_up");
    Link("loop", "loop");
    Link("/proc/self/fd/0", "magic");
    struct Case {
        std::string Path;
        std::string Content; // "" with Error set
        int Error;
    } cases[] = {
        {"in.txt", "inside", 0},
        {"sub/deep.txt", "deep", 0},
        {"sub/../in.txt", "inside", 0},
        {"./sub//deep.txt", "deep", 0},
        {"rel_in", "inside", 0},
        {"abs_in", "deep", 0},
        {"dir_in/deep.txt", "deep", 0},
        {"dir_in/../in.txt", "inside", 0},
        {"../outside.txt", "", EXDEV},
        {"sub/../../outside.txt", "", EXDEV},
        {"rel_out", "", EXDEV},
        {"abs_out", "", EXDEV},
        {"dir_up/outside.txt", "", EXDEV},
        {"magic", "", EXDEV},
        {"loop", "", ELOOP},
        {"none.txt", "", ENOENT},
        {"in.txt/x", "", ENOTDIR},
    };
    UniqueFd rootFd(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(rootFd);
    for (BeneathResolver resolver : {BeneathResolver::Kernel, BeneathResolver::Walk}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Path + (resolver == BeneathResolver::Walk ? " (walk)" : " (kernel)"));
            const int fd = OpenBeneath(rootFd.Get(), root_.string(), c.Path, O_RDONLY, resolver);
            if (c.Error) {
                EXPECT_EQ(fd, -c.Error);
                if (fd >= 0) ::close(fd);
            } else {
                ASSERT_GE(fd, 0) << std::strerror(-fd);
                EXPECT_EQ(ReadFd(fd), c.Content);
            }
        }
    }
}

TEST_F(ConfinedOpen, ReadsInTheInputRootAndRefusesOutsideInItsWords) {
    SetInputRoot(root_.string());
    Link("../outside.txt", "rel_out");
    EXPECT_EQ(ReadWholeFile((root_ / "sub/deep.txt").string(), "the picture file", 0,
                            InputScope::InputRoot),
              "deep");
    // Anywhere: a file the user names on the command line.
    EXPECT_EQ(ReadWholeFile((root_ / "rel_out").string(), "the data file"), "outside");
    const std::string out = (root_ / "rel_out").string();
    try {
        ReadWholeFile(out, "the picture file", 0, InputScope::InputRoot);
        ADD_FAILURE() << "read outside the root";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), out + ": the picture file \"" + out +
                                             "\" is outside the input root " + root_.string());
    }
}

// A folder of the path swapped, again and again, for a link to a folder
// outside holding a file of the same name: every read gives the inside
// file or a refusal, never the outside file's bytes.
TEST_F(ConfinedOpen, ASwappedLinkNeverLeadsOutside) {
    SetInputRoot(root_.string());
    fs::create_directories(dir_.Path() / "elsewhere");
    dir_.Write("elsewhere/deep.txt", "outside");
    const fs::path sub = root_ / "sub", parked = root_ / "parked", link = root_ / "link";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        fs::create_symlink(dir_.Path() / "elsewhere", link);
        while (!stop.load()) {
            // sub: the folder, then the link, then the folder again.
            ::rename(sub.c_str(), parked.c_str());
            ::rename(link.c_str(), sub.c_str());
            std::this_thread::yield();
            ::rename(sub.c_str(), link.c_str());
            ::rename(parked.c_str(), sub.c_str());
            std::this_thread::yield();
        }
    });
    // At least 4,000 reads, and on until some have met the folder in place
    // (a slow machine, or a sanitizer build, may give the swapper the upper
    // hand for a while), for at most 20 s.
    int inside = 0, refused = 0, leaked = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 4000 || (inside == 0 && std::chrono::steady_clock::now() < until); ++i) {
        try {
            const std::string bytes = ReadWholeFile((sub / "deep.txt").string(), "the picture file",
                                                    0, InputScope::InputRoot);
            (bytes == "deep" ? inside : leaked) += 1;
        } catch (const InputError&) {
            ++refused;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(leaked, 0);
    EXPECT_GT(inside, 0);
    std::printf("swapped-link reads: %d inside, %d refused\n", inside, refused);
}

} // namespace
} // namespace repex
