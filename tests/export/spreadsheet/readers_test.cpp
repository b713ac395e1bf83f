// Whole files opened by spreadsheet programs no one here wrote: gnumeric's
// ssconvert reads the .xls and .wk1 files, LibreOffice Calc all three. The
// cells must stand where the grid puts them, numbers as numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "device_fixture.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"
#include "export/spreadsheet/xls_device.h"

namespace repex {
namespace {

using test::CsvAt;

TppDrawText& AddText(TppPage& page, int top, int left, std::string text,
                     TppDataType type = TppDataType::dtString) {
    auto& t = page.Add<TppDrawText>();
    t.Top = top;
    t.Left = left;
    t.Width = 18000;
    t.Height = 4000;
    t.Text = std::move(text);
    t.DataType = type;
    return t;
}

// Two pages of a bill list: a header row and invoice rows in five columns
// (0, 20000, 40000, 60000, 80000 micrometres: columns 0 to 4).
// Supplier names are ASCII here: Lotus and Quattro files name no code page
// and both readers take their labels as a DOS one.
std::vector<std::unique_ptr<TppPage>> BillPages(const std::string& supplier = "Miller & Sons") {
    std::vector<std::unique_ptr<TppPage>> pages;
    for (int p = 0; p < 2; ++p) {
        auto page = std::make_unique<TppPage>();
        page->AbsolutePageNo = p + 1;
        page->LastPage = p == 1;
        int top = 10000;
        if (p == 0) {
            const char* headers[] = {"Supplier", "Invoice", "Amount", "Qty", "Note"};
            for (int c = 0; c < 5; ++c)
                AddText(*page, top, c * 20000, headers[c]).Font.Style = fsBold;
            auto& rule = page->Add<TppDrawLine>();
            rule.Top = top + 4500;
            rule.Width = 100000;
            rule.Height = 500;
            top += 6000;
        }
        for (int r = 0; r < 3; ++r, top += 6000) {
            int n = p * 3 + r + 1;
            AddText(*page, top, 0, supplier + " " + std::to_string(n));
            AddText(*page, top, 20000, "INV-" + std::to_string(n));
            AddText(*page, top, 40000, std::to_string(n) + ",234.50", TppDataType::dtCurrency)
                .TextAlignment = TTextAlignment::taRightJustified;
            AddText(*page, top, 60000, std::to_string(n * 10), TppDataType::dtInteger);
            auto& memo = AddText(*page, top, 80000, "", TppDataType::dtMemo);
            memo.IsMemo = true;
            memo.WrappedText = {"paid", "in full"};
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// What ssconvert printed, less one known note: the fixed style XFs 15 to 19
// name Excel's built-in currency and percent formats (0x1E to 0x21), which
// gnumeric does not know; it falls back to General for those styles.
std::string Complaints(const std::string& log) {
    std::string out, line;
    std::istringstream in(log);
    while (std::getline(in, line))
        if (!line.empty() && line != "Foreign undocumented format") out += line + "\n";
    return out;
}

enum class Kind { XLS, WK1, WQ1 };

class ReaderTest : public test::SpreadsheetTest, public ::testing::WithParamInterface<Kind> {
protected:
    std::string Export() {
        auto pages = BillPages();
        switch (GetParam()) {
        case Kind::XLS: {
            TXLSDevice d;
            test::RunPages(d, dir + "/bills.xls", pages);
            return dir + "/bills.xls";
        }
        case Kind::WK1: {
            TWK1Device d;
            test::RunPages(d, dir + "/bills.wk1", pages);
            return dir + "/bills.wk1";
        }
        case Kind::WQ1: {
            TWQ1Device d;
            test::RunPages(d, dir + "/bills.wq1", pages);
            return dir + "/bills.wq1";
        }
        }
        return "";
    }
    // The memo as each format keeps it: Excel joins the lines with blanks,
    // Lotus and Quattro keep the line feeds.
    std::string Memo() const {
        return GetParam() == Kind::XLS ? "paid in full " : "paid \nin full \n";
    }

    // Checks the cells of a reader's CSV; textQuoted: the reader quotes text
    // cells only (LibreOffice), so numbers must stand unquoted.
    void CheckCells(const std::vector<std::vector<test::CsvField>>& csv, bool textQuoted) {
        ASSERT_GE(csv.size(), 7u) << "rows";
        EXPECT_EQ(CsvAt(csv, 0, 0).Value, "Supplier");
        EXPECT_EQ(CsvAt(csv, 0, 4).Value, "Note");
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE("invoice " + std::to_string(n));
            const auto& row = n; // one header row, no gap between the pages
            EXPECT_EQ(CsvAt(csv, row, 0).Value, "Miller & Sons " + std::to_string(n));
            EXPECT_EQ(CsvAt(csv, row, 1).Value, "INV-" + std::to_string(n));
            EXPECT_EQ(CsvAt(csv, row, 2).Value, std::to_string(n) + "234.5");
            EXPECT_EQ(CsvAt(csv, row, 3).Value, std::to_string(n * 10));
            std::string memo = CsvAt(csv, row, 4).Value;
            // LibreOffice drops the line feeds of a Lotus label.
            if (!textQuoted || GetParam() == Kind::XLS)
                EXPECT_EQ(memo, Memo());
            else
                EXPECT_EQ(memo, "paid in full ");
            if (textQuoted) {
                EXPECT_TRUE(CsvAt(csv, row, 0).Quoted);
                EXPECT_FALSE(CsvAt(csv, row, 2).Quoted) << "the amount is a number";
                EXPECT_FALSE(CsvAt(csv, row, 3).Quoted) << "the quantity is a number";
            }
        }
    }
    // The amount as the cell shows it: Excel keeps the text's own format,
    // Lotus and Quattro show two fixed decimals.
    std::string ShownAmount(int n) const {
        return GetParam() == Kind::XLS ? std::to_string(n) + ",234.50"
                                       : std::to_string(n) + "234.50";
    }
    void CheckShown(const std::vector<std::vector<test::CsvField>>& csv) {
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE("invoice " + std::to_string(n));
            EXPECT_EQ(CsvAt(csv, n, 2).Value, ShownAmount(n));
            EXPECT_EQ(CsvAt(csv, n, 3).Value, std::to_string(n * 10));
        }
    }
    test::TempDir temp;
    std::string dir = temp.Path().string();
};

TEST_P(ReaderTest, SsconvertReadsTheCells) {
    if (GetParam() == Kind::WQ1) GTEST_SKIP() << "ssconvert does not read Quattro files";
    if (!test::HaveTool("ssconvert")) GTEST_SKIP() << "ssconvert not installed";
    std::string file = Export();
    std::string log;
    std::string csv = test::SsconvertCsv(file, dir, &log);
    ASSERT_FALSE(csv.empty()) << log;
    EXPECT_EQ(Complaints(log), "") << "ssconvert complained";
    // Raw values: a number shows its value, not the text it was made from.
    CheckCells(test::ReadCsv(csv), false);
    // As shown: the number formats are read as written.
    std::string shown = test::SsconvertCsv(file, dir, &log, /*asShown=*/true);
    ASSERT_FALSE(shown.empty()) << log;
    CheckShown(test::ReadCsv(shown));
}

TEST_P(ReaderTest, LibreOfficeReadsTheCells) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "soffice not installed";
    std::string file = Export();
    std::string csv = test::SofficeCsv(file, dir);
    ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
    CheckCells(test::ReadCsv(csv), true);
    std::string shown = test::SofficeCsv(file, dir, /*asShown=*/true);
    ASSERT_FALSE(shown.empty()) << ReadWholeFile(dir + "/soffice-shown/log");
    CheckShown(test::ReadCsv(shown));
}

// Empty reports and reports with more fonts, colours and formats than the
// one-byte indices and the palette hold: the readers open them without a
// word, and every cell is there.
class LimitsTest : public test::SpreadsheetTest {
protected:
    test::TempDir temp;
    std::string dir = temp.Path().string();
};

TEST_F(LimitsTest, EmptyReportsOpen) {
    std::vector<std::unique_ptr<TppPage>> none;
    TXLSDevice xls;
    TWK1Device wk1;
    TWQ1Device wq1;
    test::RunPages(xls, dir + "/empty.xls", none);
    test::RunPages(wk1, dir + "/empty.wk1", none);
    test::RunPages(wq1, dir + "/empty.wq1", none);
    EXPECT_EQ(ReadWholeFile(dir + "/empty.xls").size(), 555u);
    // BOF, the empty range and EOF.
    EXPECT_EQ(ReadWholeFile(dir + "/empty.wk1").size(), 22u);
    EXPECT_EQ(ReadWholeFile(dir + "/empty.wq1").size(), 22u);
    if (test::HaveTool("ssconvert")) {
        for (const char* name : {"/empty.xls", "/empty.wk1"}) {
            SCOPED_TRACE(name);
            std::string log;
            EXPECT_FALSE(test::SsconvertCsv(dir + name, dir, &log).empty()) << log;
            EXPECT_EQ(Complaints(log), "");
        }
    }
    if (test::HaveTool("soffice"))
        for (const char* name : {"/empty.xls", "/empty.wk1", "/empty.wq1"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(test::SofficeCsv(dir + name, dir).empty());
        }
}

TEST_F(LimitsTest, ManyFontsColoursAndFormatsOpen) {
    std::vector<std::unique_ptr<TppPage>> pages;
    constexpr int kCells = 300;
    for (int p = 0; p < 3; ++p) {
        auto page = std::make_unique<TppPage>();
        for (int r = 0; r < kCells / 3; ++r) {
            int i = p * (kCells / 3) + r;
            // A format of its own for each: the display format's words.
            const std::string unit = " u" + std::to_string(i);
            AddText(*page, 10000 + r * 5000, 0, "cell " + std::to_string(i)).Font.Size = 6 + i;
            TppDrawText& number = AddText(*page, 10000 + r * 5000, 20000, "1.5" + unit);
            number.Font.Color = RGB(i, 255 - i, i / 2);
            number.DataType = TppDataType::dtDouble;
            number.DisplayFormat = "0.0'" + unit + "'";
        }
        pages.push_back(std::move(page));
    }
    TXLSDevice xls;
    test::RunPages(xls, dir + "/many.xls", pages);
    EXPECT_EQ(warnings.size(), 3u); // fonts, colours, formats: one each
    if (!test::HaveTool("ssconvert")) GTEST_SKIP() << "ssconvert not installed";
    std::string log;
    std::string csv = test::SsconvertCsv(dir + "/many.xls", dir, &log);
    ASSERT_FALSE(csv.empty()) << log;
    EXPECT_EQ(Complaints(log), "");
    auto cells = test::ReadCsv(csv);
    ASSERT_EQ(cells.size(), size_t(kCells));
    EXPECT_EQ(CsvAt(cells, 299, 0).Value, "cell 299");
    EXPECT_FALSE(CsvAt(cells, 299, 1).Value.empty());
}

// Excel labels in other code pages: the file names its code page, and both
// readers decode the labels with it.
class XLSCodePageTest : public test::SpreadsheetTest,
                        public ::testing::WithParamInterface<std::pair<int, const char*>> {
protected:
    std::string Export() {
        Settings().AnsiCodePage = GetParam().first;
        auto pages = BillPages(GetParam().second);
        TXLSDevice d;
        test::RunPages(d, dir + "/names.xls", pages);
        return dir + "/names.xls";
    }
    void CheckNames(const std::string& csvPath) {
        auto csv = test::ReadCsv(csvPath);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(CsvAt(csv, n, 0).Value, GetParam().second + (" " + std::to_string(n)));
    }
    test::TempDir temp;
    std::string dir = temp.Path().string();
};

TEST_P(XLSCodePageTest, Ssconvert) {
    if (!test::HaveTool("ssconvert")) GTEST_SKIP() << "ssconvert not installed";
    // gnumeric decodes BIFF4 labels as 1252 whatever the CODEPAGE record
    // says, in Excel's own files too.
    if (GetParam().first != 1252) GTEST_SKIP() << "gnumeric ignores CODEPAGE in BIFF4";
    std::string log;
    std::string csv = test::SsconvertCsv(Export(), dir, &log);
    ASSERT_FALSE(csv.empty()) << log;
    EXPECT_EQ(Complaints(log), "") << "ssconvert complained";
    CheckNames(csv);
}

TEST_P(XLSCodePageTest, LibreOffice) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "soffice not installed";
    std::string csv = test::SofficeCsv(Export(), dir);
    ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
    CheckNames(csv);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, XLSCodePageTest,
    ::testing::Values(
        std::pair<int, const char*>{1252, "M\xC3\xBCller & S\xC3\xB6hne \xE2\x82\xAC"},
        std::pair<int, const char*>{1250, "\xC5\x81\xC3\xB3"
                                          "d\xC5\xBA"},
        std::pair<int, const char*>{950, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xA0\xB1\xE8\xA1\xA8"}),
    [](const auto& info) { return "CP" + std::to_string(info.param.first); });

INSTANTIATE_TEST_SUITE_P(Formats, ReaderTest, ::testing::Values(Kind::XLS, Kind::WK1, Kind::WQ1),
                         [](const auto& info) {
                             return info.param == Kind::XLS   ? "XLS"
                                    : info.param == Kind::WK1 ? "WK1"
                                                              : "WQ1";
                         });

} // namespace
} // namespace repex
