// Where the tests find this build's own programs: the test programs sit in
// build/tests, the repex command, which the tests run as a user does, in
// build/src/cli.
#pragma once

#include <filesystem>

namespace repex::test {

// The folder of the running test program.
inline std::filesystem::path TestProgramDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The build folder (build/).
inline std::filesystem::path BuildDir() {
    return TestProgramDir().parent_path();
}

inline std::filesystem::path RepexProgram() {
    return BuildDir() / "src/cli/repex";
}

} // namespace repex::test
