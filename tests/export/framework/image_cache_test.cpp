/*
 * Saves small one-colour pictures through a probe device and checks the file names, the image
 * counter and the files on disk. Each test sets the file name, begins a job, saves, and then
 * finishes or cancels the job. The main test runs once for each of the two naming schemes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "device/print_job.h"
#include "export/framework/probe_device.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

// Every call builds a new bitmap, so two calls with the same colour are equal in content but are
// different objects. The cache has to recognise them by content.
Bitmap Filled(TColor c) {
    Bitmap b(8, 6, TPixelFormat::pf24bit);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            b.SetPixel(x, y, c);
    return b;
}

// The parameter chooses the name's stem: the report's file name when true, IMG when false.
class ImageCacheTest : public ::testing::TestWithParam<bool> {
protected:
    test::TempDir dir_;
};

TEST_P(ImageCacheTest, IdenticalPicturesAreWrittenOnce) {
    bool nameFromReport = GetParam();
    testing::ProbeDevice device;
    device.SetFileName((dir_ / "report.htm").string());
    device.BeginJob();
    std::string first = device.SaveJPEGImage(Filled(clRed), nameFromReport);
    std::string again = device.SaveJPEGImage(Filled(clRed), nameFromReport);
    EXPECT_EQ(device.ImageNo, 1); // the second use does not advance the number
    std::string second = device.SaveJPEGImage(Filled(clBlue), nameFromReport);
    device.FinishJob();

    EXPECT_EQ(first, nameFromReport ? "report0000.JPG" : "IMG0000.JPG");
    EXPECT_EQ(again, first);
    EXPECT_EQ(second, nameFromReport ? "report0001.JPG" : "IMG0001.JPG");
    EXPECT_EQ(device.ImageNo, 2);
    EXPECT_TRUE(fs::exists(dir_ / first));
    EXPECT_TRUE(fs::exists(dir_ / second));
}

INSTANTIATE_TEST_SUITE_P(NameFromReport, ImageCacheTest, ::testing::Bool());

TEST(ImageCache, UnwritableImageRaisesFileError) {
    testing::ProbeDevice device;
    // The folder does not exist, so with an output file the job itself could fail before any image
    // is saved.
    device.NoFile = true; // no output file; images would go into a missing directory
    device.SetFileName("/nonexistent-dir/report.htm");
    device.BeginJob();
    try {
        device.SaveJPEGImage(Filled(clRed), false);
        FAIL() << "expected a print error";
    } catch (const PrintError& e) {
        EXPECT_STREQ(e.what(),
                     "File Error: /nonexistent-dir/IMG0000.JPG (No such file or directory)");
    }
    device.CancelJob();
}

} // namespace
} // namespace repex
