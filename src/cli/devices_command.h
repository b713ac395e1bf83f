// `repex devices`: the registered devices with their extensions and
// descriptions, and the --format names that choose them.
#pragma once

#include <CLI/CLI.hpp>

namespace repex::cli {

void AddDevicesCommand(CLI::App& app);

} // namespace repex::cli
