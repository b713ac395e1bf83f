// Where the spreadsheet writers report what they had to change to keep a
// file valid (an index table full, a row beyond the format's range). The
// job goes on; the message must reach the user, never vanish.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace repex {

using SpreadsheetWarningHandler = std::function<void(std::string_view message)>;

// Installs a handler (an empty one restores the default, which writes the
// message to stderr); returns the previous handler.
SpreadsheetWarningHandler SetSpreadsheetWarningHandler(SpreadsheetWarningHandler handler);

// Hands one message to the current handler.
void SpreadsheetWarning(std::string_view message);

} // namespace repex
