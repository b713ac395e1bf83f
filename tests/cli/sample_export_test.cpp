// The sample report exports, and what it writes opens in readers no one
// here wrote: qpdf and poppler for the PDF, xmllint for the sample's own XML
// files, ImageMagick for its logo. Skipped when a tool or device is absent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

std::pair<int, std::string> Shell(const std::string& command) {
    test::ToolResult r = test::RunTool(command);
    return {r.Status, r.Output};
}

using test::HaveTool;

TEST(SampleExport, SampleFilesAreWellFormed) {
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    for (const char* f :
         {"bills.xml", "data/bills.xml", "data/invoices.xml", "../statement/statement.xml"}) {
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
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    if (Shell(test::RepexProgram().string() + " devices --names").second.find("PDFFile") ==
        std::string::npos)
        GTEST_SKIP() << "no PDF device in this build";
    if (!HaveTool("qpdf") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "qpdf or poppler is not installed";
    test::TempDir dir;
    fs::path out = dir / "sample.pdf";
    auto [status, log] =
        Shell(test::RepexProgram().string() + " export -q --ini " +
              (kSample / "rpttemp.ini").string() + " --format pdf -o " + out.string());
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

    // Compact: embedded fonts are subsets (the window preset lists a CJK
    // face of 20 MB), and the pages look the same as with whole font files.
    EXPECT_LT(fs::file_size(out), 1000000u);
    if (HaveTool("pdffonts")) {
        auto [f, fonts] = Shell("pdffonts " + out.string());
        // No font embedded whole (emb yes, sub no).
        EXPECT_FALSE(std::regex_search(fonts, std::regex(" yes no +(yes|no) +[0-9]+ +0"))) << fonts;
        EXPECT_NE(fonts.find(" yes yes "), std::string::npos) << fonts;
    }
    if (HaveTool("pdftoppm")) {
        fs::path whole = dir / "whole.pdf";
        auto [w, wlog] = Shell(test::RepexProgram().string() + " export -q --ini " +
                               (kSample / "rpttemp.ini").string() +
                               " --format pdf --option pdf.SubsetFonts=false"
                               " --option pdf.FastCompression=true -o " +
                               whole.string());
        ASSERT_EQ(w, 0) << wlog;
        EXPECT_GT(fs::file_size(whole), 5000000u);
        for (const fs::path& pdf : {out, whole})
            ASSERT_EQ(Shell("pdftoppm -r 60 -f 1 -l 3 " + pdf.string() + " " + pdf.string()).first,
                      0);
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            // pdftoppm pads the page numbers to the digits of the count.
            std::string number = std::to_string(page);
            number.insert(0, std::to_string(count).size() - number.size(), '0');
            std::string suffix = "-" + number + ".ppm";
            auto [same, diff] =
                Shell("cmp " + out.string() + suffix + " " + whole.string() + suffix);
            EXPECT_EQ(same, 0) << diff;
        }
    }
}

// The page streams are deflated on worker threads: the file must not depend
// on how many there are, encrypted or not.
TEST(SampleExport, PdfBytesDoNotDependOnTheJobs) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    { std::ofstream(dir / "password") << "secret\n"; }
    const std::string sample = "SOURCE_DATE_EPOCH=1767225600 " + test::RepexProgram().string() +
                               " export -q --ini " + (kSample / "rpttemp.ini").string() +
                               " --format pdf";
    for (const std::string& options :
         {std::string(), " --option-file pdf.UserPassword=" + (dir / "password").string()}) {
        SCOPED_TRACE(options);
        std::string first;
        for (int jobs : {1, 3, 8}) {
            fs::path out = dir / ("jobs" + std::to_string(jobs) + ".pdf");
            auto [status, log] =
                Shell(sample + options + " --jobs " + std::to_string(jobs) + " -o " + out.string());
            ASSERT_EQ(status, 0) << log;
            std::string bytes = repex::ReadWholeFile(out.string());
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "--jobs " << jobs << " wrote other bytes";
        }
    }
}

// Amounts such as 92,778.62 in a text, with how often each occurs.
std::multiset<std::string> Amounts(const std::string& text) {
    static const std::regex amount(R"((^|[^0-9,.])([0-9]{1,3}(,[0-9]{3})*\.[0-9]{2})(?![0-9]))");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), amount);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// The lines of a file without the printer's escape sequences (ESC and one
// byte; ESC "-" and its argument).
std::vector<std::string> PrintedLines(std::string bytes) {
    std::string plain;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1B') {
            plain += bytes[i];
            continue;
        }
        i += (i + 1 < bytes.size() && bytes[i + 1] == '-') ? 2 : 1;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = plain.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(plain.substr(start, at - start));
    lines.push_back(plain.substr(start));
    return lines;
}

// The text and printer files of the sample (code page 950) hold every amount
// of its PDF, character for character: the text file lost the last digit of
// 1,224 of them where two fields touched, the printer file ran amounts
// together. In a Big5 file a column is a byte, so the columns of texts after
// a Chinese name must stand at the same byte in every line.
TEST(SampleExport, TextAndPrinterFilesHoldEveryAmountOfThePdf) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler is not installed";
    const std::string devices = Shell(test::RepexProgram().string() + " devices --names").second;
    for (const char* device : {"PDFFile", "ReportTextFile", "PrinterFile"})
        if (devices.find(device) == std::string::npos) GTEST_SKIP() << "no " << device;
    test::TempDir dir;
    for (const char* format : {"pdf", "txt", "prn"}) {
        auto [status, log] = Shell(test::RepexProgram().string() + " export -q --ini " +
                                   (kSample / "rpttemp.ini").string() + " --format " + format +
                                   " -o " + (dir / (std::string("bills.") + format)).string());
        ASSERT_EQ(status, 0) << format << ": " << log;
    }
    auto [t, pdfText] = Shell("pdftotext -layout " + (dir / "bills.pdf").string() + " -");
    const std::multiset<std::string> pdf = Amounts(pdfText);
    ASSERT_GT(pdf.size(), 4000u);
    for (const char* file : {"bills.txt", "bills.prn"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> lines =
            PrintedLines(repex::ReadWholeFile((dir / file).string()));
        std::string joined;
        for (const std::string& line : lines)
            joined += line + "\n";
        const std::multiset<std::string> amounts = Amounts(joined);
        EXPECT_EQ(amounts.size(), pdf.size());
        EXPECT_TRUE(amounts == pdf);
        // "Unpaid before:" follows each supplier's Chinese name.
        std::map<size_t, int> columns;
        for (const std::string& line : lines)
            if (size_t at = line.find("Unpaid before:"); at != std::string::npos) ++columns[at];
        EXPECT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns.begin()->second, 250);
    }
    // In the text file the right-aligned amounts also end in one column.
    std::map<size_t, int> ends;
    for (const std::string& line : PrintedLines(repex::ReadWholeFile((dir / "bills.txt").string())))
        if (line.find("Unpaid before:") != std::string::npos) ++ends[line.size()];
    EXPECT_EQ(ends.size(), 1u);
    // Every amount of the text file ends in one of four columns (Amount,
    // Tax, Total or Money, and the unpaid balance), whatever stands left of
    // it on its line: Chinese names, the Chinese note or its run-on words.
    static const std::regex amount(R"((^|[^0-9,.])([0-9]{1,3}(,[0-9]{3})*\.[0-9]{2})(?![0-9]))");
    std::map<long, int> amountEnds;
    for (const std::string& line : PrintedLines(repex::ReadWholeFile((dir / "bills.txt").string())))
        for (auto it = std::sregex_iterator(line.begin(), line.end(), amount);
             it != std::sregex_iterator(); ++it)
            ++amountEnds[it->position(2) + it->length(2)];
    EXPECT_LE(amountEnds.size(), 4u) << ::testing::PrintToString(amountEnds);
}

// The bar codes of the sample's first page scan, as zbarimg reads them: in
// the PDF (vector bars) rendered by poppler at 150 and 300 dpi, in the BMP
// and TIFF pages (whole-pixel modules) at 96 and 300 pixels per inch, and
// in the metafile page (vector bars) drawn by LibreOffice. The values are
// the bill numbers the page shows. A crop of the PDF page at 300 dpi, with
// the digits printed under the bars, is kept in build/tests/artefacts.
TEST(SampleExport, BarCodesScanInEveryWriter) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    for (const char* tool : {"zbarimg", "pdftoppm", "pdftotext"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    test::TempDir dir;
    auto exportPage = [&](const std::string& format, const std::string& name,
                          const std::string& extra) {
        auto [status, log] = Shell(test::RepexProgram().string() + " export -q --pages 1 --ini " +
                                   (kSample / "rpttemp.ini").string() + " --format " + format +
                                   " -o " + (dir / name).string() + " " + extra);
        EXPECT_EQ(status, 0) << format << ": " << log;
    };
    auto scanned = [&](const fs::path& picture) {
        std::set<std::string> values;
        std::istringstream lines(
            test::RunTool("zbarimg -q --raw " + picture.string(), /*keepStderr=*/false).Output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) values.insert(line);
        return values;
    };

    exportPage("pdf", "bills.pdf", "");
    std::set<std::string> bills;
    std::string text = Shell("pdftotext " + (dir / "bills.pdf").string() + " -").second;
    static const std::regex bill("B2026[0-9]{6}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bill);
         it != std::sregex_iterator(); ++it)
        bills.insert(it->str());
    ASSERT_FALSE(bills.empty()) << text;

    for (int dpi : {150, 300}) {
        SCOPED_TRACE("PDF at " + std::to_string(dpi) + " dpi");
        fs::path prefix = dir / ("pdf" + std::to_string(dpi));
        Shell("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " +
              (dir / "bills.pdf").string() + " " + prefix.string());
        EXPECT_EQ(scanned(prefix.string() + ".png"), bills);
    }
    if (HaveTool("convert")) {
        fs::path artefacts =
            test::RepexProgram().parent_path().parent_path().parent_path() / "tests" / "artefacts";
        fs::create_directories(artefacts);
        Shell("convert " + (dir / "pdf300.png").string() + " -crop 900x300+150+760 " +
              (artefacts / "pdf-bar-code-300dpi.png").string());
    }
    for (int ppi : {96, 300}) {
        const std::string option = "--option graphic.PixelsPerInch=" + std::to_string(ppi);
        const std::string p = std::to_string(ppi);
        exportPage("bmp", "page" + p + ".bmp", option);
        exportPage("tif", "page" + p + ".tif", option);
        for (const std::string& file : {"page" + p + "0001.bmp", "page" + p + ".tif"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(scanned(dir / file), bills);
        }
    }
    if (HaveTool("soffice")) {
        exportPage("emf", "page.emf", "");
        Shell("timeout 120 soffice -env:UserInstallation=file://" + (dir / "lo").string() +
              " --headless --convert-to png --outdir " + (dir / "emf").string() + " " +
              (dir / "page0001.emf").string());
        SCOPED_TRACE("metafile drawn by LibreOffice");
        EXPECT_EQ(scanned(dir / "emf/page0001.png"), bills);
    }
}

// The statement sample, from a semicolon file with decimal commas and
// day-month dates: suppliers sorted within each region, the region's pages
// numbered on their own with its header again on the second page, the days
// overdue computed (blank where a line is not due yet), settled lines left
// out, region totals in German separators, and negative balances in red.
TEST(SampleExport, StatementSampleShowsItsValuesInOrder) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    if (Shell(test::RepexProgram().string() + " devices --names").second.find("PDFFile") ==
        std::string::npos)
        GTEST_SKIP() << "no PDF device in this build";
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler is not installed";
    const fs::path sample = fs::path(REPEX_SOURCE_DIR) / "samples/statement";
    test::TempDir dir;
    const fs::path out = dir / "statement.pdf";
    // Printed on 2026-03-20, the day today() counts the days overdue to.
    auto [status, log] = Shell("SOURCE_DATE_EPOCH=1773964800 " + test::RepexProgram().string() +
                               " export -q --template " + (sample / "statement.xml").string() +
                               " --data " + (sample / "statement.csv").string() +
                               " --decimal-comma --date-order dmy --format pdf -o " + out.string());
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log, ""); // no warning: the groups meet their data in order
    auto [t, text] = Shell("pdftotext -layout " + out.string() + " -");
    const std::regex blanks(" +");
    text = std::regex_replace(text, blanks, " ");
    const char* expected[] = {
        "Statement of open items 20.03.2026",
        "Region: North",
        "Supplier Invoice Due Days overdue Balance",
        "Eisberg & Söhne R0003 19.01.2026 60 7.638,25",
        "Eisberg & Söhne R0039 31.01.2026 48 -315,20",
        "Eisberg & Söhne R0035 24.03.2026 1.542,28", // not due: no days
        "Fjord Metall AG R0002 12.01.2026 67 8.292,71",
        "Kälte Technik KG R0024 06.01.2026 73 10.506,72",
        "Kälte Technik KG R0012 23.03.2026 88,01",
        "Nordlicht GmbH R0001 05.01.2026 74 2.021,15",
        "Page 1 of 2",
        "Region: North", // the header again where the region goes on
        "Supplier Invoice Due Days overdue Balance",
        "Nordlicht GmbH R0033 10.03.2026 10 1.900,02",
        "Total North 177.194,45",
        "Page 2 of 2",
        "Region: South",
        "Alpen Druck R0042 12.01.2026 67 493,82",
        "Alpen Druck R0044 26.01.2026 53 -219,03",
        "Sonnenhof Bau R0043 19.01.2026 60 10.397,33",
        "Total South 22.329,78",
        "Page 1 of 1",
    };
    size_t at = 0;
    for (const char* e : expected) {
        size_t found = text.find(e, at);
        ASSERT_NE(found, std::string::npos) << "\"" << e << "\" after offset " << at << " in\n"
                                            << text;
        at = found + std::strlen(e);
    }
    for (const char* settled : {"R0032", "R0023", "R0045", "R0005", "R0014"})
        EXPECT_EQ(text.find(settled), std::string::npos) << settled << " has a zero balance";

    // The negative balances are red (nothing else on the page is).
    if (!HaveTool("pdftoppm")) return;
    ASSERT_EQ(Shell("pdftoppm -r 100 -f 1 -l 1 " + out.string() + " " + (dir / "p").string()).first,
              0);
    std::string ppm = repex::ReadWholeFile((dir / "p-1.ppm").string());
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    header >> magic >> width >> height >> maxval;
    ASSERT_EQ(magic, "P6");
    const size_t pixels = ppm.size() - static_cast<size_t>(width) * height * 3;
    int red = 0;
    for (size_t i = pixels; i + 2 < ppm.size(); i += 3) {
        auto r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
             b = static_cast<unsigned char>(ppm[i + 2]);
        if (r > 200 && g < 90 && b < 90) ++red;
    }
    EXPECT_GT(red, 40);
}

} // namespace
