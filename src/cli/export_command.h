// `repex export`: generates a report from an rpttemp.ini, or from a
// template and data files named directly, and prints it to a device.
#pragma once

#include <CLI/CLI.hpp>

namespace repex::cli {

void AddExportCommand(CLI::App& app);

} // namespace repex::cli
