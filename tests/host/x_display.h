// What the window tests share: an X server of their own (Xvfb on a display
// it picks itself, stopped with the test), an environment that keeps GTK
// away from the user's home and session, and the driver's records.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex::test {

namespace fs = std::filesystem;

// Xvfb on a free display; Display() is empty when it could not start.
class XServer {
public:
    XServer() {
        if (!HaveTool("Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // As long as a loaded machine may take to start it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The environment of a window program under test: the display, and a home,
// configuration and runtime folder inside the test's folder.
inline std::string WindowEnvironment(const XServer& x, const fs::path& folder) {
    const std::string home = ShellQuote((folder / "home").string());
    fs::create_directories(folder / "home");
    return "env DISPLAY=" + x.Display() + " HOME=" + home + " XDG_CONFIG_HOME=" + home +
           " XDG_DATA_HOME=" + home + " XDG_CACHE_HOME=" + home + " XDG_RUNTIME_DIR=" + home +
           " NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory GTK_A11Y=none"
           " DBUS_SESSION_BUS_ADDRESS=disabled: ";
}

// key=value lines of a file; a repeated key keeps its last value.
inline std::map<std::string, std::string> ReadRecords(const fs::path& file) {
    std::map<std::string, std::string> records;
    std::string bytes;
    try {
        bytes = ReadWholeFile(file.string());
    } catch (const std::exception&) {
        return records; // the program ended before recording anything
    }
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) records[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return records;
}

} // namespace repex::test
