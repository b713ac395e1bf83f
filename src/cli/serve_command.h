// `repex serve`: the report service (src/serve/) on an address and port.
#pragma once

#include <CLI/CLI.hpp>

namespace repex::cli {

void AddServeCommand(CLI::App& app);

} // namespace repex::cli
