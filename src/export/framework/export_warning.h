// Where the writers report what they had to change to keep a file valid (a
// worksheet's index table full, a row beyond the format's range, characters
// the file's code page cannot hold). The job goes on; the message must reach
// the user, never vanish.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace repex {

using ExportWarningHandler = std::function<void(std::string_view message)>;

// Installs a handler (an empty one restores the default, which writes the
// message to stderr); returns the previous handler.
ExportWarningHandler SetExportWarningHandler(ExportWarningHandler handler);

// Hands one message to the current handler.
void ExportWarning(std::string_view message);

} // namespace repex
