// The sample report (samples/bills: 250 supplier bills, Chinese supplier
// names, code page 950) exported to every worksheet format and opened by
// the real readers: bill numbers as labels, amounts as numbers, in one row
// each; the workbook's cells agree with the Excel worksheet's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "device/print_job.h"
#include "device_fixture.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/template/report_template.h"
#include "engine/template/rpttemp_config.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"
#include "export/spreadsheet/xls_device.h"
#include "export/spreadsheet/xlsx_device.h"
#include "support/external_tool.h"

namespace repex {
namespace {

const std::string kSampleIni = std::string(REPEX_SOURCE_DIR) + "/samples/bills/rpttemp.ini";
// The first supplier's name, in Big5 in the files.
const std::string kFirstSupplier = "\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB\xE5\xAD\x90\xE8\x82\xA1"
                                   "\xE4\xBB\xBD\xE6\x9C\x89\xE9\x99\x90\xE5\x85\xAC\xE5\x8F\xB8";

// SheetJS (the npm package xlsx), which scripts/install-deps.sh installs
// into build/node; REPEX_NODE_MODULES names another folder. Empty when absent.
std::string SheetJSModule() {
    const char* env = std::getenv("REPEX_NODE_MODULES");
    std::string dir = env ? env : std::string(REPEX_SOURCE_DIR) + "/build/node/node_modules";
    if (!std::filesystem::exists(dir + "/xlsx/package.json") || !test::HaveTool("node")) return {};
    return dir + "/xlsx";
}

// The row of the CSV that holds `value` in some cell, or null.
const std::vector<test::CsvField>* RowWith(const std::vector<std::vector<test::CsvField>>& csv,
                                           const std::string& value) {
    for (const auto& row : csv)
        for (const auto& cell : row)
            if (cell.Value == value) return &row;
    return nullptr;
}

class SampleReportTest : public test::SpreadsheetTest {
protected:
    void SetUp() override {
        test::SpreadsheetTest::SetUp();
        if (!std::filesystem::exists(kSampleIni)) GTEST_SKIP() << "the sample report is not there";
    }
    // Generates the sample through the device into dir/name.
    std::string Export(TExportDevice& device, const std::string& name) {
        RptTempConfig config = ReadRptTempConfig(kSampleIni);
        Settings().AnsiCodePage = config.CodePage;
        auto pipelines = LoadDataSources(DataSourcesOf(config));
        ReportTemplate report = LoadReportTemplate(config.TemplateFile);
        ReportGenerator generator(report, *pipelines);
        std::string path = dir + "/" + name;
        device.SetFileName(path);
        RunJob(device,
               [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
        return path;
    }
    // The first bill: its number is a label, its amounts (92,778.62 and
    // 97,417.55 on the page) numbers in the same row.
    void CheckFirstBill(const std::vector<std::vector<test::CsvField>>& csv, bool textQuoted) {
        const auto* row = RowWith(csv, "B2026000001");
        ASSERT_NE(row, nullptr) << "no cell holds the first bill's number";
        // ssconvert's raw values carry all 17 digits: compare as doubles.
        auto isNumber = [&](const test::CsvField& cell, double value) {
            char* end = nullptr;
            double v = std::strtod(cell.Value.c_str(), &end);
            return !cell.Value.empty() && *end == '\0' && v == value &&
                   (!textQuoted || !cell.Quoted);
        };
        bool amount = false, money = false;
        for (const auto& cell : *row) {
            amount = amount || isNumber(cell, 92778.62);
            money = money || isNumber(cell, 97417.55);
        }
        EXPECT_TRUE(amount) << "TOTAL_AMT is not a number in the bill's row";
        EXPECT_TRUE(money) << "TOTAL_MONEY is not a number in the bill's row";
    }
    test::TempDir temp;
    std::string dir = temp.Path().string();
};

TEST_F(SampleReportTest, ExcelFile) {
    TXLSDevice device;
    std::string file = Export(device, "bills.xls");
    // The note is longer than a label holds, and the job says so once.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cell A4 (component \"Note\"): the text is longer than the 255"),
              std::string::npos)
        << warnings[0];
    if (test::HaveTool("soffice")) {
        std::string csv = test::SofficeCsv(file, dir);
        ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
        auto cells = test::ReadCsv(csv);
        CheckFirstBill(cells, true);
        // The rich-text note, as one label of its first 255 characters.
        bool note = false;
        for (const auto& row : cells)
            for (const auto& cell : row)
                note = note || cell.Value.rfind("Note. This statement lists every bill", 0) == 0;
        EXPECT_TRUE(note) << "no cell holds the rich-text note";
        // The Big5 labels decode through the file's CODEPAGE record.
        EXPECT_NE(RowWith(cells, kFirstSupplier), nullptr)
            << "no cell holds the first supplier's name";
    }
    // xlrd (and so pandas) decodes every label with the file's code page;
    // a check box's WingDings byte 0xA8, half a Big5 character, made it
    // refuse the file.
    if (test::HaveTool("/usr/bin/python3") &&
        repex::test::RunTool("/usr/bin/python3 -c 'import xlrd'").Status == 0) {
        auto r = repex::test::RunTool("/usr/bin/python3 -c 'import sys, xlrd\n"
                                      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                      "print(s.nrows, any(s.cell_value(r, c) == sys.argv[2] "
                                      "for r in range(s.nrows) for c in range(s.ncols)))' " +
                                      repex::test::ShellQuote(file) + " " +
                                      repex::test::ShellQuote(kFirstSupplier));
        EXPECT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(r.Output, "2354 True\n");
    }
    if (test::HaveTool("ssconvert")) {
        std::string log;
        std::string csv = test::SsconvertCsv(file, dir, &log);
        ASSERT_FALSE(csv.empty()) << log;
        CheckFirstBill(test::ReadCsv(csv), false);
        // Shown as printed: the number formats carry the display formats'
        // words.
        std::string shown = test::SsconvertCsv(file, dir, &log, true);
        ASSERT_FALSE(shown.empty()) << log;
        auto cells = test::ReadCsv(shown);
        EXPECT_NE(RowWith(cells, "3 invoices"), nullptr);
        EXPECT_NE(RowWith(cells, "Page total 376,313.47"), nullptr);
    }
}

TEST_F(SampleReportTest, LotusFile) {
    TWK1Device device;
    std::string file = Export(device, "bills.wk1");
    if (test::HaveTool("soffice")) {
        std::string csv = test::SofficeCsv(file, dir);
        ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
        CheckFirstBill(test::ReadCsv(csv), true);
    }
    if (test::HaveTool("ssconvert")) {
        std::string log;
        std::string csv = test::SsconvertCsv(file, dir, &log);
        ASSERT_FALSE(csv.empty()) << log;
        EXPECT_EQ(log, "");
        CheckFirstBill(test::ReadCsv(csv), false);
    }
}

// SheetJS reads only the cells inside a worksheet's range: without the
// Lotus RANGE record that was cell A1 alone of the sample's 11,040.
TEST_F(SampleReportTest, SheetJSReadsEveryCell) {
    const std::string xlsx = SheetJSModule();
    if (xlsx.empty()) GTEST_SKIP() << "node or the xlsx package missing (scripts/install-deps.sh)";
    TXLSDevice xls;
    TWK1Device wk1;
    TWQ1Device wq1;
    TXLSXDevice workbook;
    std::string files = repex::test::ShellQuote(Export(wk1, "bills.wk1")) + " " +
                        repex::test::ShellQuote(Export(wq1, "bills.wq1")) + " " +
                        repex::test::ShellQuote(Export(xls, "bills.xls")) + " " +
                        repex::test::ShellQuote(Export(workbook, "bills.xlsx"));
    auto r = repex::test::RunTool(
        "node " + repex::test::ShellQuote(std::string(REPEX_TEST_DATA) + "/sheetjs_cells.js") +
        " " + repex::test::ShellQuote(xlsx) + " B2026000001 " + files);
    ASSERT_EQ(r.Status, 0) << r.Output;
    // Range, cells, cells outside it, numbers, the first bill's row: its
    // number a label, amount, tax and total numbers (the Excel row also
    // holds the check box, a blank label under 950).
    // "3 invoices" and "Page total 376,313.47" are labels in the Lotus
    // formats, not the numbers 3 and 376313.47 without their words; Excel
    // holds them as numbers whose format shows the words.
    // The workbook holds the Excel cells, its print date a date (a number).
    EXPECT_EQ(r.Output, "A1:K2354 11040 0 4672 ----s-n-nn-\n"
                        "A1:K2354 11040 0 4672 ----s-n-nn-\n"
                        "A1:K2354 11290 0 4987 ----s-snnn-\n"
                        "A1:K2354 11290 0 4988 ----s-snnn-\n");
}

TEST_F(SampleReportTest, ExcelXFile) {
    TXLSXDevice device;
    std::string file = Export(device, "bills.xlsx");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    if (test::HaveTool("soffice")) {
        std::string csv = test::SofficeCsv(file, dir);
        ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
        auto cells = test::ReadCsv(csv);
        CheckFirstBill(cells, true);
        EXPECT_NE(RowWith(cells, kFirstSupplier), nullptr)
            << "no cell holds the first supplier's name";
    }
    if (test::HaveTool("ssconvert")) {
        std::string log;
        std::string csv = test::SsconvertCsv(file, dir, &log);
        ASSERT_FALSE(csv.empty()) << log;
        CheckFirstBill(test::ReadCsv(csv), false);
    }
    // openpyxl: the supplier's name in Unicode, the amounts numbers with
    // their format, the print date a date shown with its words.
    if (test::RunTool("/usr/bin/python3 -c 'import openpyxl'").Status == 0) {
        auto r = test::RunTool(
            "/usr/bin/python3 -c 'import sys, openpyxl, datetime\n"
            "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
            "cells = [c for row in s.iter_rows() for c in row if c.value is not None]\n"
            "print(any(c.value == sys.argv[2] for c in cells))\n"
            "print(sorted({c.number_format for c in cells if c.value == 92778.62}))\n"
            "print(sorted({c.number_format for c in cells "
            "if isinstance(c.value, datetime.datetime)}))\n"
            "print(sorted({c.number_format for c in cells if c.data_type == \"n\"}))' " +
                test::ShellQuote(file) + " " + test::ShellQuote(kFirstSupplier),
            false);
        EXPECT_EQ(r.Status, 0) << r.Output;
        // The number formats are the components' display formats: no digits
        // padded with zeros ("005 invoices" once a cell is edited).
        EXPECT_EQ(r.Output, "True\n['#,##0.00']\n['\"Printed \"yyyy/mm/dd']\n"
                            "['\"Page total \"#,##0.00', '\"largest \"#,##0.00', '#,##0.00', "
                            "'0\" bills\"', '0\" invoices\"']\n");
    }
}

// The same report in both Excel formats: every cell holds the same value at
// the same row and column, as LibreOffice shows them (check boxes aside:
// the worksheet holds the code page's stand-in for the mark, the workbook
// the mark itself, and a long label, which the worksheet cuts at 255
// bytes). ssconvert would not do: it reads the worksheet's Big5
// labels as Latin-1.
TEST_F(SampleReportTest, WorkbookAndWorksheetAgreeCellByCell) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "soffice not installed";
    TXLSDevice xls;
    TXLSXDevice xlsx;
    auto shown = [&](TExportDevice& device, const std::string& name) {
        std::string csv = test::SofficeCsv(Export(device, name), dir + "/" + name + ".d", true);
        EXPECT_FALSE(csv.empty());
        return test::ReadCsv(csv);
    };
    auto sheet = shown(xls, "bills.xls");
    auto book = shown(xlsx, "bills.xlsx");
    ASSERT_EQ(sheet.size(), book.size());
    int compared = 0;
    for (size_t r = 0; r < sheet.size(); ++r) {
        const size_t columns = std::max(sheet[r].size(), book[r].size());
        for (size_t c = 0; c < columns; ++c) {
            std::string a = test::CsvAt(sheet, r, c).Value, b = test::CsvAt(book, r, c).Value;
            if (b == "\u2611" || b == "\u2612") b = "X";
            if (b == "\u2610") b = "";
            // A worksheet label ends at its record's 255 bytes; the workbook's
            // cell holds the whole text.
            if (a.size() > 200 && b.rfind(a, 0) == 0) a = b;
            EXPECT_EQ(a, b) << "row " << r + 1 << ", column " << c + 1;
            compared += !a.empty();
        }
    }
    EXPECT_GT(compared, 10000);
}

TEST_F(SampleReportTest, QuattroFile) {
    TWQ1Device device;
    std::string file = Export(device, "bills.wq1");
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "soffice not installed";
    std::string csv = test::SofficeCsv(file, dir);
    ASSERT_FALSE(csv.empty()) << ReadWholeFile(dir + "/soffice/log");
    CheckFirstBill(test::ReadCsv(csv), true);
}

} // namespace
} // namespace repex
