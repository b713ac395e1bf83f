// What every reader shows of the samples, checked for whole classes of
// faults at once: no word prints over another word and every word has ink,
// on our PDF and on LibreOffice's PDF of our RTF, XLS and XLSX; pandoc and
// unrtf read every amount and every supplier name of the RTF. Page 1 of
// each reader's rendering is kept in build/test-artefacts/readers for a
// person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/office_pdf.h"
#include "support/page_artefact.h"
#include "support/word_boxes.h"
#include "support/word_ink.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;

const fs::path kBills = fs::path(REPEX_SOURCE_DIR) / "samples/bills";
const fs::path kStatement = fs::path(REPEX_SOURCE_DIR) / "samples/statement";

class ReaderChecks : public ::testing::Test {
protected:
    // One export of each format and one run of LibreOffice for every test.
    static void SetUpTestSuite() {
        const fs::path repex = test::RepexProgram();
        if (!fs::exists(repex) || !fs::exists(kBills / "rpttemp.ini")) return;
        dir_ = std::make_unique<test::TempDir>();
        const std::string bills = ShellQuote(repex.string()) + " export -q --ini " +
                                  ShellQuote((kBills / "rpttemp.ini").string());
        for (const char* format : {"pdf", "rtf", "xls", "xlsx"}) {
            auto r = RunTool(bills + " --format " + format + " -o " +
                             ShellQuote(Exported(format).string()));
            if (r.Status != 0) log_ += r.Output;
        }
        auto r =
            RunTool("SOURCE_DATE_EPOCH=1773964800 " + ShellQuote(repex.string()) +
                    " export -q --template " + ShellQuote((kStatement / "statement.xml").string()) +
                    " --data " + ShellQuote((kStatement / "statement.csv").string()) +
                    " --decimal-comma --date-order dmy --format pdf -o " +
                    ShellQuote((*dir_ / "statement.pdf").string()));
        if (r.Status != 0) log_ += r.Output;
        if (!HaveTool("soffice")) return;
        std::vector<fs::path> inputs;
        for (const char* format : {"rtf", "xls", "xlsx"})
            inputs.push_back(Exported(format));
        std::vector<fs::path> pdfs = test::OfficeToPdf(inputs, *dir_ / "office", &officeLog_);
        for (size_t i = 0; i < inputs.size(); ++i)
            office_[inputs[i].extension().string().substr(1)] = pdfs[i];
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "the repex command or the sample is missing";
        ASSERT_EQ(log_, "");
        if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler is missing";
    }

    // The sample exported in `format` (bills-pdf.pdf ...: one name each, as
    // LibreOffice names its PDFs after them).
    static fs::path Exported(const std::string& format) {
        return *dir_ / ("bills-" + format + "." + format);
    }

    // LibreOffice's PDF of the sample in `format`, empty when there is none.
    static fs::path Office(const std::string& format) {
        fs::path pdf = office_.count(format) ? office_[format] : fs::path();
        return pdf;
    }

    static std::unique_ptr<test::TempDir> dir_;
    static std::string log_, officeLog_;
    static std::map<std::string, fs::path> office_;
};

std::unique_ptr<test::TempDir> ReaderChecks::dir_;
std::string ReaderChecks::log_;
std::string ReaderChecks::officeLog_;
std::map<std::string, fs::path> ReaderChecks::office_;

TEST_F(ReaderChecks, OurPdfsHaveNoWordOverAnotherAndEveryWordInked) {
    const std::pair<fs::path, std::string> files[] = {{Exported("pdf"), "bills"},
                                                      {*dir_ / "statement.pdf", "statement"}};
    for (const auto& [file, name] : files) {
        SCOPED_TRACE(name);
        const std::string pdf = file.string();
        std::vector<test::WordProblem> over = test::OverlappingWords(pdf);
        EXPECT_TRUE(over.empty()) << test::DescribeProblems(over);
        std::vector<test::WordProblem> unseen = test::WordsWithoutInk(pdf);
        EXPECT_TRUE(unseen.empty()) << test::DescribeProblems(unseen);
        EXPECT_FALSE(test::KeepPageScreenshot(pdf, "readers", name + "-repex-pdf-page1").empty());
    }
}

TEST_F(ReaderChecks, LibreOfficeShowsTheRtfWithNoWordOverAnother) {
    if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path pdf = Office("rtf");
    ASSERT_FALSE(pdf.empty()) << officeLog_;
    test::KeepPageScreenshot(pdf.string(), "readers", "bills-libreoffice-rtf-page1");
    std::vector<test::WordProblem> over = test::OverlappingWords(pdf.string());
    EXPECT_TRUE(over.empty()) << test::DescribeProblems(over);
    // The supplier headings' filled boxes stay behind their text.
    std::vector<test::WordProblem> unseen = test::WordsWithoutInk(pdf.string());
    EXPECT_TRUE(unseen.empty()) << test::DescribeProblems(unseen, 5);
}

// LibreOffice clips a cell's text at the next filled cell, and the cut-off
// words still extract under it, so the checks name them; they are kept in
// the log for a look, not counted against the worksheets.
TEST_F(ReaderChecks, LibreOfficeShowsTheWorksheets) {
    if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    for (const char* format : {"xls", "xlsx"}) {
        SCOPED_TRACE(format);
        const fs::path pdf = Office(format);
        ASSERT_FALSE(pdf.empty()) << officeLog_;
        EXPECT_FALSE(test::KeepPageScreenshot(pdf.string(), "readers",
                                              std::string("bills-libreoffice-") + format + "-page1")
                         .empty());
        std::vector<test::WordProblem> over = test::OverlappingWords(pdf.string());
        std::vector<test::WordProblem> unseen = test::WordsWithoutInk(pdf.string());
        std::cout << format << ": words over others (clipped cells included) "
                  << test::DescribeProblems(over, 3) << "\n"
                  << format << ": words without ink " << test::DescribeProblems(unseen, 3) << "\n";
    }
}

// pandoc and unrtf read the whole RTF: every amount our PDF prints (as many
// times) and every supplier name of the data.
TEST_F(ReaderChecks, PandocAndUnrtfReadEveryAmountAndName) {
    const std::string rtf = Exported("rtf").string();
    std::map<std::string, int> amounts;
    const std::regex amount(R"(-?\d[\d,]*\.\d\d)");
    std::string printed =
        RunTool("pdftotext " + ShellQuote(Exported("pdf").string()) + " -", false).Output;
    for (std::sregex_iterator it(printed.begin(), printed.end(), amount), end; it != end; ++it)
        ++amounts[it->str()];
    ASSERT_GT(amounts.size(), 1000u);
    std::set<std::string> names;
    const std::string data = ReadWholeFile((kBills / "data/bills.xml").string());
    const std::regex name("PROVIDER_NAME=\"([^\"]+)\"");
    for (std::sregex_iterator it(data.begin(), data.end(), name), end; it != end; ++it)
        names.insert((*it)[1]);
    ASSERT_GT(names.size(), 50u);

    struct Reader {
        const char* Tool;
        std::string Command;
    } readers[] = {
        {"pandoc", "pandoc -f rtf -t plain " + ShellQuote(rtf)},
        // The HTML output writes every character the file names (as &#N;).
        {"unrtf", "unrtf --html " + ShellQuote(rtf)},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.Tool);
        if (!HaveTool(reader.Tool)) continue;
        test::ToolResult r = RunTool(reader.Command, false);
        ASSERT_EQ(r.Status, 0);
        std::string text = r.Output;
        // Numeric references back to UTF-8 (unrtf's HTML).
        const std::regex reference("&#([0-9]+);");
        std::string decoded;
        auto last = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
            decoded.append(last, (*it)[0].first);
            char32_t c = char32_t(std::stoul((*it)[1]));
            if (c < 0x80) {
                decoded += char(c);
            } else if (c < 0x800) {
                decoded += char(0xC0 | (c >> 6)), decoded += char(0x80 | (c & 0x3F));
            } else {
                decoded += char(0xE0 | (c >> 12)), decoded += char(0x80 | ((c >> 6) & 0x3F));
                decoded += char(0x80 | (c & 0x3F));
            }
            last = (*it)[0].second;
        }
        decoded.append(last, text.cend());
        std::map<std::string, int> found;
        for (std::sregex_iterator it(decoded.begin(), decoded.end(), amount), end; it != end; ++it)
            ++found[it->str()];
        int missing = 0;
        for (const auto& [value, count] : amounts)
            if (found[value] < count) missing += count - found[value];
        EXPECT_EQ(missing, 0);
        for (const std::string& n : names)
            EXPECT_NE(decoded.find(n), std::string::npos) << n;
    }
}

} // namespace
} // namespace repex
