// The one temporary folder of the tests: a fresh directory under the
// system's temporary directory, removed with everything in it when the
// object goes (kept for a look when the test failed and
// REPEX_KEEP_TEST_FILES is set). Tests write their fixtures and outputs
// there, never to system paths.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace repex::test {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "repex-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        if (std::getenv("REPEX_KEEP_TEST_FILES") && ::testing::Test::HasFailure()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of an entry of the folder (which need not exist yet); it
    // converts to std::string where a function takes one.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes the bytes to the entry and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        std::string p = (path_ / name).string();
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

} // namespace repex::test
