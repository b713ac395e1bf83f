// Helpers of the image-writer tests: a temporary directory that cleans up
// after itself, and running the real readers (tiffinfo, identify, soffice).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace repex::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "repex-img-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct ToolResult {
    int Status = -1;
    std::string Output; // stdout and stderr
};

// Runs a shell command line built from our own fixed arguments and paths;
// the output holds stdout and, unless dropped, stderr.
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

inline std::string Quote(const std::string& path) {
    std::string q = "'";
    for (char c : path) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace repex::testing
