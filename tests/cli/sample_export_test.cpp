// The sample report exports, and what it writes opens in readers no one
// here wrote: qpdf and poppler for the PDF, xmllint for the sample's own XML
// files, ImageMagick for its logo. Skipped when a tool or device is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

fs::path RepexBinary() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/repex";
}

std::pair<int, std::string> Shell(const std::string& command) {
    test::ToolResult r = test::RunTool(command);
    return {r.Status, r.Output};
}

using test::HaveTool;

TEST(SampleExport, SampleFilesAreWellFormed) {
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    for (const char* f : {"bills.xml", "data/bills.xml", "data/invoices.xml"}) {
        SCOPED_TRACE(f);
        auto [status, out] = Shell("xmllint --noout " + (kSample / f).string());
        EXPECT_EQ(status, 0) << out;
    }
    if (HaveTool("identify")) {
        auto [status, out] = Shell("identify " + (kSample / "logo.png").string());
        EXPECT_EQ(status, 0) << out;
    }
}

TEST(SampleExport, PdfOfTheSampleOpensAndShowsItsPages) {
    if (!fs::exists(RepexBinary())) GTEST_SKIP() << "the repex command is not built";
    if (Shell(RepexBinary().string() + " devices --names").second.find("PDFFile") ==
        std::string::npos)
        GTEST_SKIP() << "no PDF device in this build";
    if (!HaveTool("qpdf") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "qpdf or poppler is not installed";
    test::TempDir dir;
    fs::path out = dir / "sample.pdf";
    auto [status, log] =
        Shell(RepexBinary().string() + " export -q --ini " + (kSample / "rpttemp.ini").string() +
              " --format pdf -o " + out.string());
    ASSERT_EQ(status, 0) << log;
    auto [check, checkOut] = Shell("qpdf --check " + out.string());
    EXPECT_EQ(check, 0) << checkOut;
    auto [pages, info] = Shell("pdfinfo " + out.string() + " | grep Pages");
    int count = std::atoi(info.substr(info.find_first_of("0123456789")).c_str());
    EXPECT_GT(count, 20);
    auto [t, text] = Shell("pdftotext -layout " + out.string() + " -");
    EXPECT_NE(text.find("page 1 of " + std::to_string(count)), std::string::npos);
    EXPECT_NE(text.find("第 1 頁，共 " + std::to_string(count) + " 頁"), std::string::npos);
    EXPECT_NE(text.find("台北電子股份有限公司"), std::string::npos);
    EXPECT_NE(text.find("S0007"), std::string::npos); // the supplier without invoices
    EXPECT_NE(text.find("Total of all bills"), std::string::npos);
}

} // namespace
