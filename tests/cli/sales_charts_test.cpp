// The sales sample's charts as the readers a user has show them: the PDF in
// poppler, the BMP page, the HTML page in Chromium, the RTF and the XLSX in
// LibreOffice. Page pictures of each are kept in build/test-artefacts/charts
// for a person to compare by eye; the checks catch the classes of fault
// charts are prone to: no word over another, every word inked, the values
// and labels there as text, the same amount of each series' colour on the
// page in every writer, and the workbook's chart reading the cells that
// hold its data. Skipped where the command or a reader is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/chromium.h"
#include "support/external_tool.h"
#include "support/office_pdf.h"
#include "support/page_artefact.h"
#include "support/temp_dir.h"
#include "support/word_boxes.h"
#include "support/word_ink.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/sales";
// The default palette's first two colours: the sales and the costs.
const char* const kSalesColour = "#1F3A68";
const char* const kCostsColour = "#F2B55E";

class SalesCharts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
        for (const char* tool : {"pdftotext", "pdftoppm", "convert"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // The sample exported in `format`; the path of the file written.
    fs::path Export(const std::string& format, const std::string& name,
                    const std::string& options = "") {
        const fs::path out = dir_ / name;
        test::ToolResult r =
            RunTool("SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() + " export -q" +
                    " --template " + ShellQuote((kSample / "sales.xml").string()) + " --data " +
                    ShellQuote((kSample / "sales.csv").string()) + " --format " + format + " " +
                    options + " -o " + ShellQuote(out.string()));
        EXPECT_EQ(r.Status, 0) << r.Output;
        return out;
    }
    // The share of a picture's pixels within a few steps of a colour.
    static double ColourShare(const fs::path& picture, const char* colour) {
        test::ToolResult r = RunTool("convert " + ShellQuote(picture.string()) +
                                     " -alpha off -fuzz 6% -fill '#FF00FF' -opaque '" + colour +
                                     "' -fill black +opaque '#FF00FF' -fill white -opaque "
                                     "'#FF00FF' -colorspace Gray -format '%[fx:mean]' info:");
        EXPECT_EQ(r.Status, 0) << r.Output;
        return std::atof(r.Output.c_str());
    }
    // A picture as a PNG in the artefacts.
    static fs::path KeepPicture(const fs::path& picture, const std::string& name) {
        const fs::path png = test::ArtefactDir("charts") / (name + ".png");
        RunTool("convert " + ShellQuote(picture.string()) + " " + ShellQuote(png.string()));
        return png;
    }
    static void ExpectCleanWords(const std::string& pdf) {
        std::vector<test::WordProblem> over = test::OverlappingWords(pdf);
        EXPECT_TRUE(over.empty()) << test::DescribeProblems(over);
        std::vector<test::WordProblem> unseen = test::WordsWithoutInk(pdf);
        EXPECT_TRUE(unseen.empty()) << test::DescribeProblems(unseen);
    }
    static std::string Text(const fs::path& pdf) {
        test::ToolResult r = RunTool("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
        return std::regex_replace(r.Output, std::regex(" +"), " ");
    }
    test::TempDir dir_;
};

// The PDF's charts are vectors and text: the titles, months, ticks, legend
// and the pie's values extract, no word covers another and each is inked.
TEST_F(SalesCharts, PdfChartsAreTextAndVectors) {
    const fs::path pdf = Export("pdf", "sales.pdf");
    if (HaveTool("qpdf")) {
        test::ToolResult check = RunTool("qpdf --check " + ShellQuote(pdf.string()));
        EXPECT_EQ(check.Status, 0) << check.Output;
    }
    const std::string text = Text(pdf);
    for (const char* expected : {"Sales and costs by month", "EUR", "Jan", "Dec", "Sales Costs",
                                 "2,500", "Monthly totals, all regions",
                                 "Each region's share of the year's sales", "East", "(34%)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    ExpectCleanWords(pdf.string());
    EXPECT_FALSE(test::KeepPageScreenshot(pdf.string(), "charts", "pdf-page1", 1).empty());
    EXPECT_FALSE(test::KeepPageScreenshot(pdf.string(), "charts", "pdf-summary", 5).empty());
}

// The first page's bar chart in the PDF (poppler), the BMP page picture,
// the HTML page (Chromium), the RTF and the EMF page (LibreOffice): as much of each
// series' colour on the page in each, so the bars stand alike.
TEST_F(SalesCharts, EveryWriterDrawsTheSameBars) {
    const fs::path pdf = Export("pdf", "sales.pdf");
    ASSERT_EQ(RunTool("pdftoppm -png -r 96 -singlefile -f 1 -l 1 " + ShellQuote(pdf.string()) +
                      " " + ShellQuote((dir_ / "pdf").string()))
                  .Status,
              0);
    std::map<std::string, fs::path> pages{{"PDF", dir_ / "pdf.png"}};
    Export("bmp", "sales.bmp");
    pages["BMP"] = KeepPicture(dir_ / "sales0001.bmp", "bmp-page1");
    if (HaveTool("chromium")) {
        const fs::path html = Export("html", "sales.html", "--option html.SingleFileOutput=true");
        const fs::path shot = test::ArtefactDir("charts") / "html-page1.png";
        test::ToolResult r = test::ChromiumScreenshot(html, shot, 794, 1123, dir_ / "chromium");
        ASSERT_TRUE(fs::exists(shot)) << r.Output;
        pages["HTML"] = shot;
        EXPECT_NE(ReadWholeFile(html.string()).find("<svg xmlns="), std::string::npos);
    }
    if (HaveTool("soffice")) {
        const fs::path rtf = Export("rtf", "sales.rtf");
        std::vector<fs::path> made = test::OfficeToPdf({rtf}, dir_ / "office");
        ASSERT_FALSE(made[0].empty());
        const fs::path shot = test::KeepPageScreenshot(made[0].string(), "charts", "rtf-page1");
        ASSERT_FALSE(shot.empty());
        pages["RTF"] = shot;
        const std::string text = Text(made[0]);
        for (const char* expected : {"Sales and costs by month", "Jan", "Dec", "2,500"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    if (HaveTool("soffice")) {
        // The metafile page as LibreOffice draws it.
        Export("emf", "sales.emf");
        test::TempDir profile;
        test::ToolResult r = RunTool(
            "timeout 300 soffice -env:UserInstallation=file://" + (profile / "lo").string() +
            " --headless --convert-to png --outdir " + ShellQuote((dir_ / "emf").string()) + " " +
            ShellQuote((dir_ / "sales0001.emf").string()));
        ASSERT_TRUE(fs::exists(dir_ / "emf/sales0001.png")) << r.Output;
        pages["EMF"] = KeepPicture(dir_ / "emf/sales0001.png", "emf-page1");
    }
    // The pages of the same size hold as much of each colour; LibreOffice's
    // picture of the metafile has a frame of its own, so there the two
    // colours' proportion must hold.
    const double pdfSales = ColourShare(pages["PDF"], kSalesColour);
    const double pdfCosts = ColourShare(pages["PDF"], kCostsColour);
    ASSERT_GT(pdfSales, 0.005);
    ASSERT_GT(pdfCosts, 0.005);
    for (const auto& [writer, page] : pages) {
        SCOPED_TRACE(writer);
        const double sales = ColourShare(page, kSalesColour);
        const double costs = ColourShare(page, kCostsColour);
        ASSERT_GT(costs, 0);
        EXPECT_NEAR(sales / costs, pdfSales / pdfCosts, 0.1 * pdfSales / pdfCosts);
        if (writer == "EMF") continue;
        EXPECT_NEAR(sales, pdfSales, pdfSales * 0.15);
        EXPECT_NEAR(costs, pdfCosts, pdfCosts * 0.15);
    }
}

// The workbook's charts are Excel charts whose series read the cells
// that hold the values; LibreOffice draws them.
TEST_F(SalesCharts, XlsxChartsReadTheirCells) {
    if (!HaveTool("/usr/bin/python3") ||
        RunTool("/usr/bin/python3 -c 'import openpyxl'").Status != 0)
        GTEST_SKIP() << "openpyxl is not installed";
    const fs::path xlsx = Export("xlsx", "sales.xlsx");
    const fs::path script = dir_ / "charts.py";
    std::ofstream(script) << R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
def cells(ref):
    got = sheet[ref.split('!')[1].replace('$', '')]
    if not isinstance(got, tuple): got = ((got,),)
    return [c.value for row in got for c in (row if isinstance(row, tuple) else (row,))]
for chart in sheet._charts:
    for s in chart.series:
        cats = s.cat.strRef.f if s.cat.strRef else s.cat.numRef.f
        print(type(chart).__name__, cells(s.tx.strRef.f)[0], len(cells(cats)),
              round(sum(v for v in cells(s.val.numRef.f) if v is not None), 2))
)";
    test::ToolResult r = RunTool("/usr/bin/python3 " + ShellQuote(script.string()) + " " +
                                 ShellQuote(xlsx.string()));
    ASSERT_EQ(r.Status, 0) << r.Output;
    // Four regions' bars of sales and costs, the two monthly lines and the
    // pie: series named by their header cell, over 12 months or 4 regions,
    // their cells summing to the sample's totals.
    EXPECT_EQ(std::count(r.Output.begin(), r.Output.end(), '\n'), 11) << r.Output;
    EXPECT_NE(r.Output.find("BarChart Sales 12 "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("LineChart Costs 12 "), std::string::npos) << r.Output;
    const std::string csv = ReadWholeFile((kSample / "sales.csv").string());
    double sales = 0;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
        if (!line.empty())
            sales += std::atof(line.substr(line.find(',', line.find(',') + 1) + 1).c_str());
    const size_t pie = r.Output.find("PieChart Sales 4 ");
    ASSERT_NE(pie, std::string::npos) << r.Output;
    EXPECT_NEAR(std::atof(r.Output.c_str() + pie + 17), sales, 0.005) << r.Output;
    if (HaveTool("soffice")) {
        std::vector<fs::path> made = test::OfficeToPdf({xlsx}, dir_ / "office");
        ASSERT_FALSE(made[0].empty());
        const fs::path shot = test::KeepPageScreenshot(made[0].string(), "charts", "xlsx-page1");
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(ColourShare(shot, kSalesColour), 0.002);
    }
}

// The writers that keep data show the charts' rows.
TEST_F(SalesCharts, CellAndTextWritersShowTheData) {
    const fs::path txt = Export("txt", "sales.txt");
    const std::string text = ReadWholeFile(txt.string());
    EXPECT_NE(text.find("Sales and costs by month"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("Jan +[0-9,.]+ +[0-9,.]+"))) << text;
    if (!HaveTool("ssconvert")) return;
    for (const char* format : {"xls", "wk1"}) {
        SCOPED_TRACE(format);
        const fs::path book = Export(format, std::string("sales.") + format);
        const fs::path csv = dir_ / (std::string(format) + ".csv");
        test::ToolResult r = RunTool("ssconvert " + ShellQuote(book.string()) + " " +
                                     ShellQuote(csv.string()) + " 2>&1");
        ASSERT_EQ(r.Status, 0) << r.Output;
        const std::string cells = ReadWholeFile(csv.string());
        EXPECT_NE(cells.find("Sales and costs by month"), std::string::npos) << cells;
        // A month's values are number cells, without thousands separators.
        EXPECT_TRUE(std::regex_search(cells, std::regex("\nJan,+[0-9]+(\\.[0-9]+)?,+[0-9]+")))
            << cells;
    }
}

} // namespace
} // namespace repex
