// Reading a whole file: the bytes as they are, and one message naming the
// path and the file's role when it cannot be read.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

TEST(WholeFile, ReadsEveryByte) {
    test::TempDir dir;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    EXPECT_EQ(ReadWholeFile(dir.Write("data.bin", bytes), "the data file"), bytes);
    EXPECT_EQ(ReadWholeFile(dir.Write("empty", ""), "the data file"), "");
}

TEST(WholeFile, ErrorsNameThePathAndTheFile) {
    test::TempDir dir;
    std::string big = dir.Write("big.png", std::string(70000, 'x'));
    struct Case {
        std::string Path;
        std::uintmax_t Max;
        std::string Expected;
    } cases[] = {
        {(dir / "none.csv").string(), 100,
         (dir / "none.csv").string() + ": the data file does not exist"},
        {dir.Path().string(), 100,
         dir.Path().string() + ": the data file cannot be read: Is a directory"},
        {big, 69999, big + ": the data file is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        try {
            ReadWholeFile(c.Path, "the data file", c.Max);
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.Expected);
            EXPECT_EQ(e.File(), c.Path);
        }
    }
    EXPECT_EQ(ReadWholeFile(big, "the data file", 70000).size(), 70000u);
}

} // namespace
} // namespace repex
