// The sample report (samples/bills) exported with the repex command as HTML
// (one file, the window's settings) and XHTML (one file per page with
// links), then read by xmllint and shown in headless Chromium. The
// screenshot of the first page is kept as build/tests/artefacts/
// html-first-page.png. Skipped when the command or a reader is absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/image_codec.h"
#include "platform/whole_file.h"
#include "support/bar_code_scan.h"
#include "support/build_paths.h"
#include "support/chromium.h"
#include "support/external_tool.h"
#include "support/page_artefact.h"
#include "support/temp_dir.h"
#include "support/word_boxes.h"
#include "support/word_ink.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::ShellQuote;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

// The sample's supplier names on the first page.
const char* const kSuppliers[] = {
    "\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB\xE5\xAD\x90\xE8\x82\xA1\xE4\xBB\xBD\xE6\x9C\x89\xE9\x99"
    "\x90\xE5\x85\xAC\xE5\x8F\xB8", // 台北電子股份有限公司
    "\xE6\x96\xB0\xE7\xAB\xB9\xE7\xB2\xBE\xE5\xAF\x86\xE5\xB7\xA5\xE6\xA5\xAD", // 新竹精密工業
};

class HTMLSampleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(test::RepexProgram()) || !fs::exists(kSample / "rpttemp.ini")) return;
        temp_ = std::make_unique<test::TempDir>();
        dir_ = temp_->Path();
        fs::create_directories(dir_ / "html");
        fs::create_directories(dir_ / "xhtml");
        fs::create_directories(dir_ / "raster");
        for (auto [format, out, extra] : {std::tuple{"html", "html/bills.html", ""},
                                          {"xhtml", "xhtml/bills.xhtml", ""},
                                          {"bmp", "raster/bills.bmp", "--pages 1"}}) {
            auto r = RunTool(ShellQuote(test::RepexProgram().string()) + " export -q --ini " +
                             ShellQuote((kSample / "rpttemp.ini").string()) + " --format " +
                             format + " -o " + ShellQuote((dir_ / out).string()) + " " + extra);
            if (r.Status != 0) {
                exportError_ += r.Output;
                return;
            }
        }
        exported_ = true;
    }
    static void TearDownTestSuite() { temp_.reset(); }
    void SetUp() override {
        if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
        if (!fs::exists(kSample / "rpttemp.ini")) GTEST_SKIP() << "no sample report";
        ASSERT_TRUE(exported_) << exportError_;
    }

    static std::vector<fs::path> Files(const fs::path& dir, const std::string& ext) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ext) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    static inline std::unique_ptr<test::TempDir> temp_;
    static inline fs::path dir_;
    static inline bool exported_ = false;
    static inline std::string exportError_;
};

TEST_F(HTMLSampleTest, FilesAndEveryLinkTheyHold) {
    const auto html = Files(dir_ / "html", ".html");
    ASSERT_EQ(html.size(), 1u); // one file, named after the output
    const auto pages = Files(dir_ / "xhtml", ".HTM");
    ASSERT_EQ(pages.size(), 64u);
    EXPECT_EQ(pages.front().filename(), "RPT0001.HTM");   // the window's XHTML settings
    EXPECT_FALSE(fs::exists(dir_ / "xhtml/bills.xhtml")); // page files only
    // Every address in every file names a file that is there.
    const std::regex link("(?:href|src)=\"([^\"]*)\"");
    std::vector<fs::path> all = pages;
    all.push_back(html.front());
    int links = 0;
    for (const fs::path& file : all) {
        const std::string s = ReadWholeFile(file.string());
        for (std::sregex_iterator m(s.begin(), s.end(), link), end; m != end; ++m) {
            ++links;
            EXPECT_TRUE(fs::exists(file.parent_path() / (*m)[1].str()))
                << file.filename() << " -> " << (*m)[1];
        }
    }
    EXPECT_GT(links, 64 * 3);
    // Page 1 links forward only, the last page back only.
    const std::string first = ReadWholeFile(pages.front().string());
    EXPECT_NE(first.find("<a href=\"RPT0002.HTM\">&gt;&gt;</a></p></b></h1>"), std::string::npos);
    const std::string last = ReadWholeFile(pages.back().string());
    EXPECT_NE(last.find("<a href=\"RPT0063.HTM\">&lt;&lt;</a></p></b></h1>"), std::string::npos);
}

TEST_F(HTMLSampleTest, XmllintReadsEveryPageAndTheSuppliersText) {
    REQUIRE_TOOL("xmllint");
    for (const fs::path& page : Files(dir_ / "xhtml", ".HTM")) {
        auto r = RunTool("xmllint --noout " + ShellQuote(page.string()));
        EXPECT_EQ(r.Status, 0) << page;
        EXPECT_EQ(r.Output, "") << page;
    }
    for (const fs::path& file :
         {dir_ / "xhtml/RPT0001.HTM", Files(dir_ / "html", ".html").front()}) {
        SCOPED_TRACE(file.filename());
        auto r =
            RunTool("xmllint --html --xpath 'string(//body)' " + ShellQuote(file.string()), false);
        for (const char* name : kSuppliers)
            EXPECT_NE(r.Output.find(name), std::string::npos) << r.Output.substr(0, 400);
    }
}

// Ink (darker than light grey) per tile of `tile` pixels.
std::vector<bool> InkTiles(const Bitmap& b, int tile, int& columns) {
    columns = (b.Width() + tile - 1) / tile;
    const int rows = (b.Height() + tile - 1) / tile;
    std::vector<bool> ink(size_t(columns) * rows);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            TColor c = b.Pixel(x, y);
            if (RedOf(c) + GreenOf(c) + BlueOf(c) < 3 * 160)
                ink[size_t(y / tile) * columns + x / tile] = true;
        }
    return ink;
}

TEST_F(HTMLSampleTest, ChromiumShowsTheFirstPageAsOurRasterDoes) {
    REQUIRE_TOOL("chromium");
    const fs::path shot = test::TestProgramDir() / "artefacts" / "html-first-page.png";
    fs::create_directories(shot.parent_path());
    fs::remove(shot);
    auto r = test::ChromiumScreenshot(Files(dir_ / "html", ".html").front(), shot, 794, 1123,
                                      dir_ / "chromium-profile");
    ASSERT_TRUE(fs::exists(shot)) << r.Output;
    const Bitmap screen = DecodePng(ReadWholeFile(shot.string()), "screenshot");
    const Bitmap raster =
        DecodeBmp(ReadWholeFile((dir_ / "raster/bills0001.bmp").string()), "page");
    ASSERT_EQ(screen.Width(), raster.Width());
    ASSERT_EQ(screen.Height(), raster.Height());

    // Where our raster of the page has ink, the browser's page has too:
    // texts, pictures and bar codes where they belong.
    int columns = 0;
    const std::vector<bool> ours = InkTiles(raster, 16, columns);
    const std::vector<bool> theirs = InkTiles(screen, 16, columns);
    int inked = 0, shown = 0, extra = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        inked += ours[i];
        shown += ours[i] && theirs[i];
        extra += !ours[i] && theirs[i];
    }
    EXPECT_GT(inked, 400);
    EXPECT_GT(shown, inked * 9 / 10) << shown << " of " << inked;
    EXPECT_LT(extra, inked / 10);

    // The Chinese names are glyphs, not boxes or stray Latin letters: the
    // ink of the first supplier's name (left 113, top 230, 122 by 16 pixels
    // on both pages) matches in fine tiles.
    Bitmap ourName(122, 16), theirName(122, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 122; ++x) {
            ourName.SetPixel(x, y, raster.Pixel(113 + x, 230 + y));
            theirName.SetPixel(x, y, screen.Pixel(113 + x, 230 + y));
        }
    const std::vector<bool> a = InkTiles(ourName, 2, columns);
    const std::vector<bool> b = InkTiles(theirName, 2, columns);
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    EXPECT_GT(either, 60);
    EXPECT_GT(both * 10, either * 5) << both << " of " << either;

    // Every bar code of the page scans from the screen at 100 per cent.
    REQUIRE_TOOL("zbarimg");
    std::string codes = RunTool("zbarimg -q " + ShellQuote(shot.string()), false).Output;
    std::set<std::string> read;
    for (size_t at = 0, nl; (nl = codes.find('\n', at)) != std::string::npos; at = nl + 1)
        read.insert(codes.substr(at, nl - at));
    EXPECT_EQ(read, (std::set<std::string>{"CODE-128:B2026000001", "CODE-128:B2026000002",
                                           "CODE-128:B2026000003", "CODE-128:B2026000004"}));
}

// The bar-code pictures beside the pages, as a browser shows them at 100
// per cent: every bill number of the sample scans.
TEST_F(HTMLSampleTest, EveryBarCodePictureScans) {
    REQUIRE_TOOL("zbarimg");
    EXPECT_EQ(test::ScanBarCodes(test::FilesEndingIn(dir_ / "html", ".PNG")),
              test::SampleBillCodes());
}

// The sample's one file printed by Chromium, a report page to each sheet:
// no word prints over another and every word has ink (poppler's word boxes
// and rendering of Chromium's PDF), and seen at 96 pixels per inch, 64
// pages from which every bill number scans. Page 1 is kept as
// build/test-artefacts/html/chromium-print.png.
TEST_F(HTMLSampleTest, ChromiumPrintsEveryPageWithEveryWordAndBarCode) {
    REQUIRE_TOOL("chromium");
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("zbarimg");
    const fs::path pdf = dir_ / "chromium.pdf";
    auto r = test::ChromiumPrintToPdf(Files(dir_ / "html", ".html").front(), pdf, 794, 1123,
                                      dir_ / "chromium-profile");
    ASSERT_TRUE(fs::exists(pdf)) << r.Output;
    const fs::path sheets = dir_ / "chromium-sheets";
    fs::create_directories(sheets);
    r = RunTool("pdftoppm -r 96 -png " + ShellQuote(pdf.string()) + " " +
                ShellQuote((sheets / "p").string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<fs::path> pages = test::FilesEndingIn(sheets, ".png");
    ASSERT_EQ(pages.size(), 64u);
    EXPECT_FALSE(test::KeepPageScreenshot(pdf.string(), "html", "chromium-print").empty());
    EXPECT_EQ(test::ScanBarCodes(pages), test::SampleBillCodes());
    REQUIRE_TOOL("pdftotext");
    EXPECT_GT(test::PdfWordBoxes(pdf.string()).size(), 64u * 100);
    const std::vector<test::WordProblem> over = test::OverlappingWords(pdf.string());
    EXPECT_TRUE(over.empty()) << over.size() << " words print over others:\n"
                              << test::DescribeProblems(over);
    const std::vector<test::WordProblem> unseen = test::WordsWithoutInk(pdf.string());
    EXPECT_TRUE(unseen.empty()) << unseen.size() << " words without ink:\n"
                                << test::DescribeProblems(unseen);
}

// The logo at the preview window's settings (HTML at 4 bits a pixel, XHTML
// at 8) keeps the logo file's colours: its navy, not the VGA palette's teal.
TEST_F(HTMLSampleTest, TheLogoKeepsTheColoursOfItsFile) {
    const Bitmap file = DecodePng(ReadWholeFile((kSample / "logo.png").string()), "logo");
    auto mean = [](const Bitmap& b) {
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TColor c = b.Pixel(x, y);
                sum[0] += RedOf(c), sum[1] += GreenOf(c), sum[2] += BlueOf(c);
            }
        const double n = double(b.Width()) * b.Height();
        return std::array<double, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    // The share of pixels within `d` of the file's navy (31,78,121).
    auto navy = [](const Bitmap& b, int d) {
        int near = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TColor c = b.Pixel(x, y);
                near += std::abs(RedOf(c) - 31) + std::abs(GreenOf(c) - 78) +
                            std::abs(BlueOf(c) - 121) <=
                        d;
            }
        return double(near) / (double(b.Width()) * b.Height());
    };
    const std::array<double, 3> want = mean(file);
    const std::regex img("<img src=\"([^\"]+\\.JPG)\" width=\"(\\d+)\" height=\"(\\d+)\"");
    for (const fs::path& page :
         {Files(dir_ / "html", ".html").front(), dir_ / "xhtml/RPT0001.HTM"}) {
        SCOPED_TRACE(page.filename());
        const std::string s = ReadWholeFile(page.string());
        std::string logo; // the picture as wide as 160 by 60 is
        for (std::sregex_iterator m(s.begin(), s.end(), img), end; m != end && logo.empty(); ++m)
            if (std::abs(std::stoi((*m)[2]) * 60 - std::stoi((*m)[3]) * 160) < 300) logo = (*m)[1];
        ASSERT_FALSE(logo.empty());
        const Bitmap shown = DecodeJpeg(ReadWholeFile((page.parent_path() / logo).string()), logo);
        const std::array<double, 3> got = mean(shown);
        EXPECT_LT(std::abs(got[0] - want[0]) + std::abs(got[1] - want[1]) +
                      std::abs(got[2] - want[2]),
                  8.0)
            << got[0] << "," << got[1] << "," << got[2];
        EXPECT_GT(navy(shown, 40), navy(file, 0) * 0.7); // JPEG noise aside
    }
}

} // namespace
} // namespace repex
