/*
 * Reads the designer's settings from an ini file and writes them back under the same keys. Load
 * starts from the defaults and replaces a value when its text parses and lies in range, so one bad
 * entry leaves the others standing. Save builds the text by hand, so a key or a form changed there
 * must be changed in Load too, or the setting falls back to its default.
 */
#include "designer/design_settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "device/output_file.h"
#include "platform/errors.h"
#include "platform/ini_file.h"

namespace repex::designer {

namespace {

constexpr const char* kSection = "Designer";

// The text must be a number from end to end: "12x", a number too large for int and a blank or
// missing key give the fallback. The fallback itself is not checked against min and max, which
// lets Load pass 0 to mean no size.
int Integer(const IniFile& ini, const char* key, int fallback, int min, int max) {
    std::string s = ini.ReadString(kSection, key, "");
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return fallback;
    return v;
}

bool Flag(const IniFile& ini, const char* key, bool fallback) {
    std::string s = ini.ReadString(kSection, key, "");
    if (s == "1" || s == "true") return true;
    if (s == "0" || s == "false") return false;
    return fallback;
}

} // namespace

std::string DesignSettings::FilePath() {
    std::filesystem::path base;
    // A variable set to nothing counts as not set.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return (base / "repex" / "designer.ini").string();
}

DesignSettings DesignSettings::Load(const std::string& path) {
    DesignSettings s;
    if (path.empty()) return s;
    try {
        IniFile ini(path);
        s.GridMicrons = Integer(ini, "GridMicrons", s.GridMicrons, 100, 50000);
        s.ShowGrid = Flag(ini, "ShowGrid", s.ShowGrid);
        s.SnapToGrid = Flag(ini, "SnapToGrid", s.SnapToGrid);
        s.ZoomPercent = Integer(ini, "Zoom", s.ZoomPercent, 10, 800);
        // A size is taken with its place, or not at all.
        const int w = Integer(ini, "WindowWidth", 0, 200, 20000);
        const int h = Integer(ini, "WindowHeight", 0, 150, 20000);
        // A stored width of 150 is under the minimum of 200 and reads as 0, so the place and the
        // maximized flag are skipped too and WindowWidth stays 0.
        if (w && h) {
            s.WindowWidth = w;
            s.WindowHeight = h;
            s.WindowX = Integer(ini, "WindowLeft", 0, -20000, 20000);
            s.WindowY = Integer(ini, "WindowTop", 0, -20000, 20000);
            s.WindowMaximized = Flag(ini, "WindowMaximized", false);
        }
    } catch (const Error&) {
        // A damaged settings file: start from the defaults; Save mends it.
    }
    return s;
}

bool DesignSettings::Save(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code ec;
    // The error code keeps this call from throwing; whether Save succeeded is judged by the write
    // below alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text = std::string("[") + kSection + "]\n";
    text += "GridMicrons=" + std::to_string(GridMicrons) + "\n";
    text += std::string("ShowGrid=") + (ShowGrid ? "1" : "0") + "\n";
    text += std::string("SnapToGrid=") + (SnapToGrid ? "1" : "0") + "\n";
    text += "Zoom=" + std::to_string(ZoomPercent) + "\n";
    if (WindowWidth > 0 && WindowHeight > 0) {
        text += "WindowLeft=" + std::to_string(WindowX) + "\n";
        text += "WindowTop=" + std::to_string(WindowY) + "\n";
        text += "WindowWidth=" + std::to_string(WindowWidth) + "\n";
        text += "WindowHeight=" + std::to_string(WindowHeight) + "\n";
        text += std::string("WindowMaximized=") + (WindowMaximized ? "1" : "0") + "\n";
    }
    try {
        WriteWholeFile(path, text);
        return true;
    } catch (const PrintError&) {
        return false;
    }
}

} // namespace repex::designer
