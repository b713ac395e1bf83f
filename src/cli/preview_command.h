// repex preview: the preview window for an rpttemp.ini or for files given
// directly, without an rpttemp.ini beside a host program.
#pragma once

#include <CLI/CLI.hpp>

namespace repex::cli {

void AddPreviewCommand(CLI::App& app);

} // namespace repex::cli
