// Headless Chromium, the browser the HTML tests open our pages in: a
// screenshot of a page at a window size, and a document printed to PDF
// (which poppler's pdftotext and pdftoppm then read like any PDF). Each run
// has a new empty profile folder of its own and no network activity.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/whole_file.h"
#include "support/external_tool.h"

namespace repex::test {

// The command up to the URL; `profile` is created empty.
inline std::string ChromiumCommand(const std::filesystem::path& profile) {
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);
    return "timeout 180 chromium --headless --disable-gpu --disable-quic --no-first-run "
           "--disable-background-networking --disable-component-update --disable-sync " +
           std::string(::geteuid() == 0 ? "--no-sandbox " : "") +
           "--user-data-dir=" + ShellQuote(profile.string()) + " ";
}

inline std::string FileUrl(const std::filesystem::path& file) {
    return ShellQuote("file://" + std::filesystem::absolute(file).string());
}

// The window's top `width` x `height` CSS pixels of `html` as a PNG.
inline ToolResult ChromiumScreenshot(const std::filesystem::path& html,
                                     const std::filesystem::path& png, int width, int height,
                                     const std::filesystem::path& profile) {
    return RunTool(ChromiumCommand(profile) + "--hide-scrollbars --window-size=" +
                   std::to_string(width) + "," + std::to_string(height) +
                   " --screenshot=" + ShellQuote(png.string()) + " " + FileUrl(html));
}

// `html` printed to `pdf` with one report page on each sheet: a copy beside
// it whose head says the sheet is the report's page (pageWidth x pageHeight
// CSS pixels, no margins) and that fills print as the screen shows them,
// as a user sets up "Save as PDF" for these pages.
inline ToolResult ChromiumPrintToPdf(const std::filesystem::path& html,
                                     const std::filesystem::path& pdf, int pageWidth,
                                     int pageHeight, const std::filesystem::path& profile) {
    std::string page = ReadWholeFile(html.string());
    const size_t head = page.find("</title>");
    if (head != std::string::npos)
        page.insert(head + 8, "<style>@page { size: " + std::to_string(pageWidth) + "px " +
                                  std::to_string(pageHeight) +
                                  "px; margin: 0 } * { -webkit-print-color-adjust: exact; "
                                  "print-color-adjust: exact }</style>");
    const std::filesystem::path copy = html.parent_path() / ("print-" + html.filename().string());
    std::ofstream(copy, std::ios::binary) << page;
    return RunTool(ChromiumCommand(profile) + "--no-pdf-header-footer --print-to-pdf=" +
                   ShellQuote(pdf.string()) + " " + FileUrl(copy));
}

} // namespace repex::test
