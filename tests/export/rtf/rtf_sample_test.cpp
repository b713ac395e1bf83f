// The sample report (samples/bills) exported to RTF with the repex command
// and opened by readers no one here wrote: LibreOffice Writer (its text and
// a PDF of the pages, kept in build/tests/artefacts/rtf for a look), zbarimg
// on that PDF's pages, and pandoc. Skipped when a reader is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

class RtfSampleTest : public ::testing::Test {
protected:
    // One export and one pair of LibreOffice conversions for every test.
    static void SetUpTestSuite() {
        fs::path repex = test::RepexProgram();
        if (!fs::exists(repex) || !fs::exists(kSample / "rpttemp.ini")) return;
        dir_ = test::TestProgramDir() / "artefacts/rtf";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto r = RunTool(ShellQuote(repex.string()) + " export -q --ini " +
                         ShellQuote((kSample / "rpttemp.ini").string()) + " --format rtf -o " +
                         ShellQuote((dir_ / "bills.rtf").string()));
        exported_ = r.Status == 0;
        exportLog_ = r.Output;
        if (!exported_ || !HaveTool("soffice")) return;
        for (const char* filter : {"pdf", "txt:Text"})
            RunTool("timeout 300 soffice -env:UserInstallation=file://" + (dir_ / "lo").string() +
                    " --headless --convert-to " + filter + " --outdir " +
                    ShellQuote(dir_.string()) + " " + ShellQuote((dir_ / "bills.rtf").string()));
        fs::remove_all(dir_ / "lo");
    }

    void SetUp() override {
        if (dir_.empty()) GTEST_SKIP() << "the repex command or the sample is missing";
        ASSERT_TRUE(exported_) << exportLog_;
    }

    static fs::path dir_;
    static bool exported_;
    static std::string exportLog_;
};

fs::path RtfSampleTest::dir_;
bool RtfSampleTest::exported_ = false;
std::string RtfSampleTest::exportLog_;

// Each of `words`, in this order, after the previous one.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& words) {
    size_t at = 0;
    for (const std::string& w : words) {
        size_t found = text.find(w, at);
        ASSERT_NE(found, std::string::npos) << "\"" << w << "\" not found after offset " << at;
        at = found + w.size();
    }
}

void WriterText(const fs::path& dir) {
    std::string text = ReadWholeFile((dir / "bills.txt").string());
    ExpectInOrder(text, {"Supplier\tBill / date\tAmount\tTax\tTotal",
                         "應付帳款對帳單 Supplier bills",
                         "Printed ",
                         "S0001",
                         "台北電子股份有限公司",
                         "Unpaid before:",
                         "B2026000001",
                         "92,778.62",
                         "4,638.93",
                         "97,417.55",
                         "Invoice\tDate\tNote",
                         "N000101",
                         "2026/02/01",
                         "6,096.00",
                         "3 invoices",
                         "Supplier total",
                         "S0002",
                         "新竹精密工業",
                         "S0004",
                         "第 1 頁，共 64 頁 (page 1 of 64)\tPage total 376,313.47",
                         "S0005",
                         "Total of all bills\t250 bills",
                         "34,656,527.30",
                         "第 64 頁，共 64 頁 (page 64 of 64)"});
    // The rich-text note of the title, carried over as RTF into a text box
    // (which Writer's text export leaves out): on the first page of the PDF.
    if (!HaveTool("pdftotext")) return;
    auto page = RunTool("pdftotext -l 1 " + ShellQuote((dir / "bills.pdf").string()) + " -");
    ExpectInOrder(page.Output, {"Note.", "Please check the totals against your own records",
                                "within 30 days", "請於三十日內核對帳款"});
}

void ChineseNames(const fs::path& dir) {
    std::string text = ReadWholeFile((dir / "bills.txt").string());
    std::string data = ReadWholeFile((kSample / "data/bills.xml").string());
    std::set<std::string> names;
    std::regex name("PROVIDER_NAME=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(data.begin(), data.end(), name);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    ASSERT_GT(names.size(), 50u);
    for (const std::string& n : names)
        EXPECT_NE(text.find(n), std::string::npos) << n;
}

void PdfPagesAndBarCodes(const fs::path& dir) {
    const std::string pdf = (dir / "bills.pdf").string();
    if (HaveTool("pdfinfo")) {
        auto info = RunTool("pdfinfo " + ShellQuote(pdf));
        EXPECT_NE(info.Output.find("Pages:           64"), std::string::npos) << info.Output;
    }
    if (!HaveTool("pdftoppm")) return;
    // The first pages as pictures to look at.
    RunTool("pdftoppm -r 60 -l 2 -png " + ShellQuote(pdf) + " " +
            ShellQuote((dir / "page").string()));
    if (!HaveTool("zbarimg")) return;
    // Every bill's bar code, on every page, scans.
    const fs::path pages = dir / "scan";
    fs::create_directories(pages);
    RunTool("pdftoppm -r 200 -gray " + ShellQuote(pdf) + " " + ShellQuote((pages / "p").string()));
    auto scan = RunTool("zbarimg -q " + ShellQuote(pages.string()) + "/p-*.pgm", false);
    fs::remove_all(pages);
    std::set<std::string> codes;
    std::regex code("CODE-128:(B2026\\d{6})");
    for (auto it = std::sregex_iterator(scan.Output.begin(), scan.Output.end(), code);
         it != std::sregex_iterator(); ++it)
        codes.insert((*it)[1]);
    EXPECT_EQ(codes.size(), 250u) << scan.Output.substr(0, 500);
    EXPECT_EQ(codes.count("B2026000001") + codes.count("B2026000250"), 2u);
}

// pandoc reads the text of the rows; it has no drawing objects (pictures,
// bar codes, boxes and lines are left out) and reads 8-bit text as Latin-1.
void PandocText(const fs::path& dir) {
    auto r = RunTool("pandoc -f rtf -t plain " + ShellQuote((dir / "bills.rtf").string()) + " -o " +
                         ShellQuote((dir / "pandoc.txt").string()),
                     true);
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::string text = ReadWholeFile((dir / "pandoc.txt").string());
    ExpectInOrder(text,
                  {"Supplier", "應付帳款對帳單 Supplier bills", "S0001", "台北電子股份有限公司",
                   "B2026000001", "97,417.55", "Total of all bills", "34,656,527.30"});
}

// One test, so that one export and one pair of conversions serve every
// reader (ctest runs each test in a process of its own).
TEST_F(RtfSampleTest, ReadersOpenTheSample) {
    if (HaveTool("soffice")) {
        ASSERT_TRUE(fs::exists(dir_ / "bills.pdf") && fs::exists(dir_ / "bills.txt"))
            << "LibreOffice did not convert the file";
        {
            SCOPED_TRACE("LibreOffice Writer's text, in reading order");
            WriterText(dir_);
        }
        {
            SCOPED_TRACE("the Chinese supplier names");
            ChineseNames(dir_);
        }
        {
            SCOPED_TRACE("the pages and bar codes of Writer's PDF");
            PdfPagesAndBarCodes(dir_);
        }
    }
    if (HaveTool("pandoc")) {
        SCOPED_TRACE("pandoc");
        PandocText(dir_);
    }
}

} // namespace
} // namespace repex
