// What the window tests share beside their X server (support/x_server.h): an
// environment that keeps GTK away from the user's home and session, and the
// driver's records.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace repex::test {

namespace fs = std::filesystem;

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
