// The window library librepexhost.so, loaded only for the commands that
// open a window (preview, design), so the others need no GTK or display.
#pragma once

#include <string>

namespace repex::cli {

// $REPEX_HOST_LIBRARY, the one of this build, else the library search path;
// null with the loader's error in error. The library stays loaded: its
// threads and GTK live to the end of the command.
void* LoadHostLibrary(std::string& error);

} // namespace repex::cli
