// Reading a whole file: the bytes as they are, and one message naming the
// path and the file's role when it cannot be read.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

TEST(WholeFile, ReadsEveryByte) {
    test::TempDir dir;
    std::string bytes(200000, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values, zero and line ends included, so a
    // read that stops at a zero or translates line ends would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    EXPECT_EQ(ReadWholeFile(dir.Write("data.bin", bytes), "the data file"), bytes);
    EXPECT_EQ(ReadWholeFile(dir.Write("empty", ""), "the data file"), "");
}

TEST(WholeFile, ErrorsNameThePathAndTheFile) {
    test::TempDir dir;
    std::string big = dir.Write("big.png", std::string(70000, 'x'));
    std::string fifo = (dir / "pipe").string();
    // Without the pipe its case would test a missing path instead, so the test stops here if
    // mkfifo fails.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string Path;
        std::uintmax_t Max;
        std::string Expected;
    } cases[] = {
        {(dir / "none.csv").string(), 100,
         (dir / "none.csv").string() + ": the data file does not exist"},
        {dir.Path().string(), 100, dir.Path().string() + ": the data file is a folder, not a file"},
        {big, 69999, big + ": the data file is larger than 69999 bytes"},
        // A FIFO no one writes to would block the read for ever.
        {fifo, 100, fifo + ": the data file is not a regular file"},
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
    // The limit is inclusive: 70000 bytes pass at a maximum of 70000 and failed above at 69999.
    EXPECT_EQ(ReadWholeFile(big, "the data file", 70000).size(), 70000u);
}

TEST(WholeFile, TheSizeLimitIsASetting) {
    test::TempDir dir;
    std::string file = dir.Write("data.csv", std::string(5000, 'x'));
    // Without a third argument ReadWholeFile takes its limit from this shared setting, so the old
    // value is kept for the tests that follow.
    std::uintmax_t saved = Settings().MaxInputBytes;
    Settings().MaxInputBytes = 4999;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception.
    // Problem() leaves out the path that what() puts in front, and here the text also names the
    // option that sets the limit.
    EXPECT_THROW(
        {
            try {
                ReadWholeFile(file, "the data file");
            } catch (const InputError& e) {
                EXPECT_EQ(e.Problem(), "the data file is larger than 4999 bytes (the input size "
                                       "limit: --max-input-size)");
                throw;
            }
        },
        InputError);
    Settings().MaxInputBytes = 5000;
    EXPECT_EQ(ReadWholeFile(file, "the data file").size(), 5000u);
    // A failed EXPECT does not leave the test, so this restore is still reached after one.
    Settings().MaxInputBytes = saved;
}

} // namespace
} // namespace repex
