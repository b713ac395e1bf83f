// The designer's own settings, kept between sessions in
// $XDG_CONFIG_HOME/repex/designer.ini (~/.config when XDG_CONFIG_HOME is
// not set), the place of the RBuilder.ini the Windows designer kept: the
// grid, snapping, the zoom and the window's place and size.
#pragma once

#include <string>

namespace repex::designer {

struct DesignSettings {
    int GridMicrons = 2000; // 2 mm
    bool ShowGrid = true;
    bool SnapToGrid = true;
    int ZoomPercent = 100;
    // The window as the author left it; 0 wide: never closed yet (it opens
    // at 600 by 400, centred).
    int WindowX = 0, WindowY = 0, WindowWidth = 0, WindowHeight = 0;
    bool WindowMaximized = false;

    // The file named above; empty when neither variable is set.
    static std::string FilePath();
    // Missing or unreadable: the defaults. Values out of range are left at
    // their defaults.
    static DesignSettings Load(const std::string& path);
    // Creates the folder; false when the file cannot be written (the
    // settings are a convenience: the designer works on without them).
    bool Save(const std::string& path) const;
};

} // namespace repex::designer
