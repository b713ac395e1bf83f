// The sample report (samples/bills) exported with the repex command to every
// picture format, the printer file and the text file, and opened by readers
// no one here wrote. Skipped when the command or a reader is absent.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/whole_file.h"
#include "support/bar_code_scan.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;
using test::TempDir;

// The root comes from a build-time macro, so the tests find the sample from whatever directory
// they are started in.
const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

// GoogleTest builds a new fixture object for each test, so no test sees another's dir_. A skip
// raised in SetUp also keeps the test body from running.
class SampleReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
        if (!fs::exists(kSample / "rpttemp.ini")) GTEST_SKIP() << "no sample report";
    }

    // Exports pages of the sample; returns the command's output on failure.
    void Export(const std::string& format, const std::string& output,
                const std::string& extra = "") {
        // Paths are shell-quoted, but format and extra go in as they are, so that extra can carry
        // several options. Callers must pass words the shell can take unquoted.
        auto r = RunTool(ShellQuote(test::RepexProgram().string()) + " export -q --ini " +
                         ShellQuote((kSample / "rpttemp.ini").string()) + " --format " + format +
                         " -o " + ShellQuote(output) + " " + extra);
        // A failed ASSERT leaves only this helper, not the calling test, whose later checks still
        // run on files that may not exist.
        ASSERT_EQ(r.Status, 0) << r.Output;
    }

    // The exit status is dropped: a file that identify cannot read shows up as text differing from
    // the expected one.
    static std::string Identify(const std::string& path, const std::string& format) {
        return RunTool("identify -format " + ShellQuote(format) + " " + ShellQuote(path), false)
            .Output;
    }

    TempDir dir_;
};

TEST_F(SampleReportTest, BitmapAndJpegPagesAt96And300PixelsPerInch) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
    struct Case {
        const char* Format;
        int Ppi;
        const char* Expected; // format and size of each page
    };
    // The sizes at 300 agree with those at 96 scaled by 300/96, fractions dropped: 794 gives
    // 2481.25 and 1123 gives 3509.375.
    const Case cases[] = {
        {"bmp", 96, "BMP3 794x1123"},
        {"jpg", 96, "JPEG 794x1123"},
        {"bmp", 300, "BMP3 2481x3509"},
        {"jpg", 300, "JPEG 2481x3509"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Ppi));
        // Each resolution has its own directory, p96 or p300, so a page left by the 96 run cannot
        // pass for one of the 300 run.
        const std::string out =
            dir_ / (std::string("p") + std::to_string(c.Ppi) + "/bills." + c.Format);
        fs::create_directories(fs::path(out).parent_path());
        Export(c.Format, out,
               "--pages 1-2 --option graphic.PixelsPerInch=" + std::to_string(c.Ppi));
        for (const char* page : {"bills0001.", "bills0002."}) {
            // The page number goes in before the extension as four digits: bills.bmp becomes
            // bills0001.bmp and bills0002.bmp.
            const std::string file =
                (fs::path(out).parent_path() / (page + std::string(c.Format))).string();
            EXPECT_EQ(Identify(file, "%m %wx%h"), c.Expected) << file;
        }
        EXPECT_FALSE(fs::exists(out)); // only the page files
    }
}

// Every bill number of the sample scans from the pages as the preview
// window's settings paint them (96 pixels per inch), in a bitmap a page and
// in the TIFF, and the job has no narrow bar code to report.
TEST_F(SampleReportTest, EveryBarCodeScansFromThe96PpiBitmapsAndTiff) {
    REQUIRE_TOOL("zbarimg");
    for (const char* format : {"bmp", "tif"}) {
        SCOPED_TRACE(format);
        fs::create_directories(dir_ / format);
        const std::string out = dir_ / (std::string(format) + "/bills." + format);
        auto r = RunTool(ShellQuote(test::RepexProgram().string()) + " export -q --ini " +
                         ShellQuote((kSample / "rpttemp.ini").string()) + " --format " + format +
                         " -o " + ShellQuote(out));
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(r.Output.find("warning"), std::string::npos) << r.Output;
        const std::vector<fs::path> pictures = std::string(format) == "bmp"
                                                   ? test::FilesEndingIn(dir_ / "bmp", ".bmp")
                                                   : std::vector<fs::path>{out};
        EXPECT_EQ(test::ScanBarCodes(pictures), test::SampleBillCodes());
    }
}

TEST_F(SampleReportTest, TiffHasADirectoryForEveryPage) {
    if (!HaveTool("tiffinfo") || !HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
    const std::string out = dir_ / "bills.tif";
    Export("tif", out, "--pages 1-3");
    auto info = RunTool("tiffinfo " + ShellQuote(out));
    EXPECT_EQ(info.Status, 0) << info.Output;
    size_t pages = 0;
    // Searching on from at + 1 steps past the match just counted; from at itself the loop would
    // never end.
    for (size_t at = info.Output.find("Image Width: 794 Image Length: 1123");
         at != std::string::npos; at = info.Output.find("Image Width: 794", at + 1))
        ++pages;
    EXPECT_EQ(pages, 3u) << info.Output;
    // Neither libtiff nor ImageMagick has anything to say: no errors and no
    // warnings (such as "tags are not sorted").
    EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
    // The first letter is left out so that both "Warning" and "warning" match, as with "rror"
    // above.
    EXPECT_EQ(info.Output.find("arning"), std::string::npos) << info.Output;
    if (HaveTool("identify")) {
        auto id = RunTool("identify " + ShellQuote(out)); // stderr kept
        EXPECT_EQ(id.Status, 0) << id.Output;
        EXPECT_EQ(id.Output.find("arning"), std::string::npos) << id.Output;
        EXPECT_EQ(id.Output.find("sorted"), std::string::npos) << id.Output;
    }
}

TEST_F(SampleReportTest, MetafilePageDrawnByLibreOffice) {
    if (!HaveTool("soffice") || !HaveTool("convert")) GTEST_SKIP() << "LibreOffice missing";
    const std::string out = dir_ / "bills.emf";
    Export("emf", out, "--pages 1");
    const std::string page = dir_ / "bills0001.emf";
    // Even a single exported page gets a number in its name.
    ASSERT_TRUE(fs::exists(page));
    // A private profile keeps soffice apart from the user's own settings and running instance, and
    // timeout ends it after 120 seconds should it hang. Success is judged by the PNG being there.
    auto conv = RunTool("timeout 120 soffice -env:UserInstallation=file://" +
                        (dir_ / "lo").string() + " --headless --convert-to png --outdir " +
                        ShellQuote(dir_ / "png") + " " + ShellQuote(page));
    const std::string png = dir_ / "png/bills0001.png";
    ASSERT_TRUE(fs::exists(png)) << conv.Output;
    // Flattening on white makes transparent areas count as paper. The mean is 1 for a blank page,
    // so a value below 0.99 shows that something was drawn.
    auto mean = RunTool("convert " + ShellQuote(png) +
                        " -background white -flatten -colorspace Gray -format '%[fx:mean]' info:");
    EXPECT_LT(std::stod(mean.Output), 0.99) << mean.Output;
}

TEST_F(SampleReportTest, PrinterAndTextFiles) {
    const std::string prn = dir_ / "bills.prn";
    Export("prn", prn, "--pages 1-2");
    std::string bytes = ReadWholeFile(prn);
    // The last byte is the digit 2, written \x32 because a plain 2 after \x1B would be read as
    // part of that hex escape.
    EXPECT_EQ(bytes.substr(0, 6), "\x1B@\x1BP\x1B\x32");
    // The form feed ends a page instead of separating two, so two pages give two.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 2);
    EXPECT_NE(bytes.find("S0001"), std::string::npos);
    const std::string txt = dir_ / "bills.txt";
    Export("txt", txt, "--pages 1");
    std::string text = ReadWholeFile(txt);
    EXPECT_NE(text.find("S0001"), std::string::npos);
    EXPECT_NE(text.find("Supplier total"), std::string::npos);
}

} // namespace
} // namespace repex
