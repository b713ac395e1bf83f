// Running the outside programs the tests open our files with (qpdf,
// ImageMagick, LibreOffice ...): whether one is installed, and its exit
// status and output. Commands are built from the tests' own fixed arguments
// and paths.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace repex::test {

struct ToolResult {
    int Status = -1;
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

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace repex::test
