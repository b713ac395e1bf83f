// `repex design`: opens the report designer on a template, with the data
// sets' fields to choose from when data files are named.
#pragma once

#include <CLI/CLI.hpp>

namespace repex::cli {

void AddDesignCommand(CLI::App& app);

} // namespace repex::cli
