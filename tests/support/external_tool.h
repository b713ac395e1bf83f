// The one runner of the outside programs the tests open our files with
// (qpdf, poppler, ImageMagick, LibreOffice, ssconvert ...): whether one is
// installed, and its exit status and output. Commands are built from the
// tests' own fixed arguments and paths, each path quoted with ShellQuote.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace repex::test {

struct ToolResult {
    int Status = -1;    // the exit status; -1 when it could not run or was killed
    std::string Output; // stdout and, unless dropped, stderr
};

inline ToolResult RunTool(const std::string& command, bool keepStderr = true) {
    ToolResult r;
    std::FILE* p = ::popen((command + (keepStderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.Output.append(buf.data(), n);
    int status = ::pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool HaveTool(const std::string& name) {
    return RunTool("command -v " + name + " >/dev/null").Status == 0;
}

// A path as one shell word.
inline std::string ShellQuote(const std::string& path) {
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace repex::test

// Skips the running test when a program it needs is not installed.
#define REQUIRE_TOOL(tool)                                                                         \
    if (!::repex::test::HaveTool(tool)) GTEST_SKIP() << (tool) << " is not installed"
