// LibreOffice's PDF of our files: what a Linux user sees of an RTF or a
// worksheet, for the word checks (word_boxes.h, word_ink.h) to look at.
// LibreOffice runs headless with a profile of its own in a temporary
// folder, so it neither reads nor changes the user's settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex::test {

// Converts each input to PDF in `outDir` (<stem>.pdf), in one run of
// LibreOffice; returns the PDFs' paths in the inputs' order, an empty path
// for an input LibreOffice made nothing of (its messages in `log` when given).
inline std::vector<std::filesystem::path>
OfficeToPdf(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& outDir,
            std::string* log = nullptr) {
    TempDir profile;
    std::string command = "timeout 300 soffice -env:UserInstallation=file://" +
                          (profile / "lo").string() + " --headless --convert-to pdf --outdir " +
                          ShellQuote(outDir.string());
    for (const auto& input : inputs)
        command += " " + ShellQuote(input.string());
    std::filesystem::create_directories(outDir);
    ToolResult r = RunTool(command);
    if (log) *log = r.Output;
    std::vector<std::filesystem::path> pdfs;
    for (const auto& input : inputs) {
        std::filesystem::path pdf = outDir / (input.stem().string() + ".pdf");
        pdfs.push_back(std::filesystem::exists(pdf) ? pdf : std::filesystem::path());
    }
    return pdfs;
}

} // namespace repex::test
