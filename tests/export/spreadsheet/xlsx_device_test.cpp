// The workbook writer on hand-made bands, opened with openpyxl (and
// LibreOffice for the mixed scripts): Unicode text, numbers and dates with
// their formats, fonts, fills, borders, row heights, column widths, the
// worksheet options and the errors.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "device/print_job.h"
#include "device_fixture.h"
#include "export/spreadsheet/xlsx_device.h"
#include "platform/errors.h"

namespace repex {
namespace {

using test::BandBuilder;

bool HaveOpenpyxl() {
    return test::HaveTool("/usr/bin/python3") &&
           test::RunTool("/usr/bin/python3 -c 'import openpyxl'").Status == 0;
}

// openpyxl's lines for the file (openpyxl_cells.py): the sheet line under
// "sheet", each cell's line under its reference.
std::map<std::string, std::string> ReadWithOpenpyxl(const std::string& file) {
    test::ToolResult r =
        test::RunTool("/usr/bin/python3 " +
                          test::ShellQuote(std::string(REPEX_TEST_DATA) + "/openpyxl_cells.py") +
                          " " + test::ShellQuote(file),
                      false);
    EXPECT_EQ(r.Status, 0) << r.Output;
    std::map<std::string, std::string> lines;
    std::istringstream in(r.Output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        lines[line.substr(0, space)] = line.substr(space + 1);
    }
    return lines;
}

class XlsxDeviceTest : public test::SpreadsheetTest {
protected:
    void SetUp() override {
        test::SpreadsheetTest::SetUp();
        if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    }
};

TEST_F(XlsxDeviceTest, CellsReadBackWithTheirTextValuesAndLooks) {
    test::DeviceRun<TXLSXDevice> run("cells.xlsx");
    run.Begin();
    BandBuilder scripts;
    TppDrawText& lodz = scripts.Text(0, "Łódź");
    lodz.Font.Style = fsBold;
    lodz.Font.Size = 12;
    lodz.Font.Color = RGB(255, 0, 0);
    scripts.Text(20000, "北京").Font.Name = "AR PL UMing TW";
    TppDrawText& greece = scripts.Text(40000, "Ελλάδα");
    greece.TextAlignment = TTextAlignment::taRightJustified;
    greece.Transparent = false;
    greece.Color = RGB(255, 255, 0);
    scripts.Other(0, riLine); // a line along the top of the first cell
    run.Band(scripts);
    BandBuilder values;
    values.Text(0, "1,234.50");
    values.Text(17000, "2026/03/05", TppDataType::dtDate);
    TppDrawText& printed = values.Text(34000, "Printed 2023/11/14 08:05", TppDataType::dtDateTime);
    printed.DisplayFormat = "'Printed 'yyyy/mm/dd hh:nn";
    values.CheckBox(51000);
    run.Band(values);
    BandBuilder memo;
    memo.Memo(0, {"A", "B"}).TextAlignment = TTextAlignment::taCentered;
    memo.Text(17000, "-", TppDataType::dtInteger); // read as no number: a label
    run.Band(memo);
    run.device.FinishJob();
    ASSERT_TRUE(warnings.empty()) << warnings.front();

    auto cells = ReadWithOpenpyxl(run.Path());
    // Rows as high as their items (4000 micrometres, 11.34 points), columns
    // as wide as the grid's 16934 micrometres (8.43 characters; openpyxl
    // shows the stored width with its padding).
    EXPECT_EQ(cells["sheet"], "Report freeze=- rows=1:11.3386,2:11.3386,3:11.3386 "
                              "cols=A:9.14062,B:9.14062,C:9.14062,D:9.14062");
    const std::pair<const char*, const char*> expected[] = {
        {"A1", "s Łódź | General | Arial 12 B--- FFFF0000 | left | - | t"},
        {"B1", "s 北京 | General | AR PL UMing TW 10 ---- - | left | - | -"},
        {"C1", "s Ελλάδα | General | Arial 10 ---- - | right | FFFFFF00 | -"},
        {"A2", "n 1234.5 | #,##0.00 | Arial 10 ---- - | left | - | -"},
        {"B2", "d 2026-03-05T00:00:00 | yyyy/mm/dd | Arial 10 ---- - | left | - | -"},
        {"C2", "d 2023-11-14T08:05:00 | \"Printed \"yyyy/mm/dd hh:mm | Arial 10 ---- - "
               "| left | - | -"},
        {"D2", "s \u2610 | General | Arial 10 ---- - | left | - | -"},
        // A memo's lines joined by blanks; centred in the first column is
        // written left-aligned, as in the Excel worksheet.
        {"A3", "s A B  | General | Arial 10 ---- - | left | - | -"},
        {"B3", "s - | General | Arial 10 ---- - | left | - | -"},
    };
    for (const auto& [cell, line] : expected)
        EXPECT_EQ(cells[cell], line) << cell;
    EXPECT_EQ(cells.size(), std::size(expected) + 1);

    // LibreOffice reads the three scripts back exactly.
    if (test::HaveTool("soffice")) {
        std::string csv = test::SofficeCsv(run.Path(), run.Path() + ".lo");
        ASSERT_FALSE(csv.empty());
        auto rows = test::ReadCsv(csv);
        EXPECT_EQ(test::CsvAt(rows, 0, 0).Value, "Łódź");
        EXPECT_EQ(test::CsvAt(rows, 0, 1).Value, "北京");
        EXPECT_EQ(test::CsvAt(rows, 0, 2).Value, "Ελλάδα");
        EXPECT_FALSE(test::CsvAt(rows, 1, 0).Quoted) << "1,234.50 is no number";
    }
}

// One header, body and footer row per page, over three pages.
std::vector<std::string> ColumnA(TXLSXPageBands bands, bool freeze, std::string* sheet) {
    GlobalExportOptions().XLSX.PageBands = bands;
    GlobalExportOptions().XLSX.FreezeHeaderRows = freeze;
    GlobalExportOptions().XLSX.SheetName = "Bills 2026";
    test::DeviceRun<TXLSXDevice> run("pages.xlsx");
    run.Begin();
    for (int page = 1; page <= 3; ++page) {
        run.device.BeginPage();
        for (const char* part : {"header", "body", "footer"}) {
            BandBuilder b;
            TppDrawText& t = b.Text(0, part + std::to_string(page));
            t.PageBand = part[0] == 'h'   ? TppPageBand::Header
                         : part[0] == 'f' ? TppPageBand::Footer
                                          : TppPageBand::Body;
            run.Band(b);
        }
        run.device.FinishPage();
    }
    run.device.FinishJob();
    auto cells = ReadWithOpenpyxl(run.Path());
    *sheet = cells["sheet"].substr(0, cells["sheet"].find(" rows="));
    std::vector<std::string> column;
    for (int row = 1; cells.count("A" + std::to_string(row)); ++row) {
        const std::string& line = cells["A" + std::to_string(row)];
        column.push_back(line.substr(2, line.find(" |") - 2));
    }
    return column;
}

TEST_F(XlsxDeviceTest, PageHeaderAndFooterOnEveryPageOnceOrNotAtAll) {
    using V = std::vector<std::string>;
    std::string sheet;
    EXPECT_EQ(ColumnA(TXLSXPageBands::pbEveryPage, false, &sheet),
              (V{"header1", "body1", "footer1", "header2", "body2", "footer2", "header3", "body3",
                 "footer3"}));
    EXPECT_EQ(sheet, "Bills 2026 freeze=-");
    EXPECT_EQ(ColumnA(TXLSXPageBands::pbOnce, true, &sheet),
              (V{"header1", "body1", "body2", "body3", "footer3"}));
    EXPECT_EQ(sheet, "Bills 2026 freeze=A2"); // the first page's header stays in view
    EXPECT_EQ(ColumnA(TXLSXPageBands::pbNone, true, &sheet), (V{"body1", "body2", "body3"}));
    EXPECT_EQ(sheet, "Bills 2026 freeze=-");
}

// A cell holds at most 32,767 characters (Excel's limit, which openpyxl and
// Excel refuse to go past): longer texts are cut to exactly that many
// characters, counted as characters, not bytes; shorter ones stay whole.
TEST_F(XlsxDeviceTest, LongTextsAreCutToTheCellsLimitOfCharacters) {
    struct LengthCase {
        const char* Name;
        const char* Unit; // one character, repeated
        size_t Given;
        size_t Kept;
    };
    const LengthCase cases[] = {
        {"one below the limit", "x", 32766, 32766},
        {"at the limit", "x", 32767, 32767},
        {"one past the limit", "x", 32768, 32767},
        {"well past the limit", "x", 40000, 32767},
        {"two-byte characters past the limit", "\xC3\xA9", 32768, 32767},
        {"three-byte characters at the limit", "\xE5\x8C\x97", 32767, 32767},
        {"three-byte characters past the limit", "\xE5\x8C\x97", 32770, 32767},
    };
    test::DeviceRun<TXLSXDevice> run("long.xlsx");
    run.Begin();
    for (const LengthCase& c : cases) {
        BandBuilder row;
        std::string text;
        for (size_t i = 0; i < c.Given; ++i)
            text += c.Unit;
        row.Text(0, text);
        run.Band(row);
    }
    run.device.FinishJob();

    auto cells = ReadWithOpenpyxl(run.Path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const LengthCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const std::string& line = cells["A" + std::to_string(i + 1)];
        ASSERT_EQ(line.rfind("s ", 0), 0u) << line.substr(0, 40);
        const std::string value = line.substr(2, line.find(" |") - 2);
        std::string expected;
        for (size_t n = 0; n < c.Kept; ++n)
            expected += c.Unit;
        EXPECT_EQ(value.size(), expected.size());
        EXPECT_TRUE(value == expected) << "the text read back differs from its first characters";
    }
}

// A name no worksheet can have fails the job naming the file and the
// name, and leaves no file.
TEST_F(XlsxDeviceTest, ASheetNameAWorksheetCannotHaveIsAnError) {
    test::TempDir dir;
    const std::string path = (dir / "bad.xlsx").string();
    for (const char* name : {"a/b", "", " ", "a name longer than thirty-one chars", "'quoted'"}) {
        SCOPED_TRACE(name);
        GlobalExportOptions().XLSX.SheetName = name;
        TXLSXDevice device;
        device.SetFileName(path);
        try {
            RunJob(device, [](const std::function<void(TppPage&)>&) {});
            ADD_FAILURE() << "no error";
        } catch (const PrintError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("cannot name a worksheet"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
} // namespace repex
