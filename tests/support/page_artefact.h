// Pictures of pages kept for a person to look at: page 1 of a PDF as a PNG
// in the build's test-artefacts folder (beside the window tests' screen
// shots), where a failing or passing run can be checked by eye.
#pragma once

#include <filesystem>
#include <string>

#include "support/build_paths.h"
#include "support/external_tool.h"

namespace repex::test {

// build/test-artefacts/<subfolder>, made when missing.
inline std::filesystem::path ArtefactDir(const std::string& subfolder) {
    std::filesystem::path dir = BuildDir() / "test-artefacts" / subfolder;
    std::filesystem::create_directories(dir);
    return dir;
}

// Page `page` of the PDF rendered by poppler at 96 pixels per inch as
// test-artefacts/<subfolder>/<name>.png; returns the picture's path, empty
// when pdftoppm could not make it.
inline std::filesystem::path KeepPageScreenshot(const std::string& pdf,
                                                const std::string& subfolder,
                                                const std::string& name, int page = 1) {
    std::filesystem::path out = ArtefactDir(subfolder) / name;
    std::string n = std::to_string(page);
    ToolResult r = RunTool("pdftoppm -png -r 96 -singlefile -f " + n + " -l " + n + " " +
                           ShellQuote(pdf) + " " + ShellQuote(out.string()));
    std::filesystem::path png = out.string() + ".png";
    return r.Status == 0 && std::filesystem::exists(png) ? png : std::filesystem::path();
}

} // namespace repex::test
