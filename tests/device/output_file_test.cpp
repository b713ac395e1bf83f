// The output file: bytes under "<name>.part" until the job completes, the
// file under its name only when whole, header fields patched in place.
#include "device/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
    test::TempDir dir;
    const std::string path = dir / "report.pdf";
    {
        OutputFile out(path);
        out.Write("%PDF");
        out.Write("");
        EXPECT_EQ(out.BytesWritten(), 4u);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(path + ".part"));
        out.Commit();
    }
    EXPECT_EQ(ReadWholeFile(path), "%PDF");
    EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST(OutputFile, AFileNotCommittedGoesAndTheEarlierOneStays) {
    test::TempDir dir;
    const std::string path = dir.Write("report.xls", "earlier export");
    {
        OutputFile out(path);
        out.Write("half a worksheet");
    } // the job failed: never committed
    EXPECT_EQ(ReadWholeFile(path), "earlier export");
    EXPECT_FALSE(fs::exists(path + ".part"));
}

// A header field known only at the end: written in place, and what comes
// after goes on at the end, not over the bytes behind the field.
TEST(OutputFile, OverwriteReturnsToTheEnd) {
    test::TempDir dir;
    const std::string path = dir / "image.tif";
    OutputFile out(path);
    out.Write("HEAD????");
    out.Write("body");
    out.Overwrite(4, "1234");
    out.Write("tail");
    out.Overwrite(0, "h");
    out.Write("!");
    EXPECT_EQ(out.BytesWritten(), 17u);
    EXPECT_THROW(out.Overwrite(15, "xyz"), PrintError); // past what was written
    out.Commit();
    EXPECT_EQ(ReadWholeFile(path), "hEAD1234bodytail!");
}

TEST(OutputFile, ErrorsNameTheFile) {
    test::TempDir dir;
    const std::string path = dir / "no such folder" / "report.rtf";
    try {
        OutputFile out(path);
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file: " + path + ".");
    }
}

TEST(OutputFile, FilesBesideTheOutputAreWholeOrAbsent) {
    test::TempDir dir;
    EXPECT_TRUE(WriteWholeFile(dir / "IMG0001.BMP", "BM...."));
    EXPECT_EQ(ReadWholeFile(dir / "IMG0001.BMP"), "BM....");
    EXPECT_FALSE(WriteWholeFile(dir / "missing" / "IMG0002.BMP", "BM"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

} // namespace
} // namespace repex
