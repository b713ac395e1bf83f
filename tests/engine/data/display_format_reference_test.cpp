// Display formats print what a spreadsheet program shows for the same
// format string: each case goes through LibreOffice's number formatter
// (TEXT(value; format) in a flat spreadsheet converted to CSV) and through
// ours. Skipped when LibreOffice is not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/data/display_format.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

struct Case {
    const char* Format;
    double Value;
    // Where repex prints otherwise on purpose, what it prints.
    const char* Differs = nullptr;
};

const Case kCases[] = {
    {"#,##0.00", 1234567.891},
    {"#,##0.00", -1234.5},
    {"#,##0.00;-#,##0.00", -1234.5},
    {"#,##0.00;[Red]-#,##0.00", -1234.5},
    {"#,##0.00;(#,##0.00)", -0.5},
    {"#,##0.00;-#,##0.00;\"-\"", 0},
    // A value that rounds to zero takes the zero section, as the
    // formatting of Windows report tools did (LibreOffice: "0.00").
    {"#,##0.00;-#,##0.00;\"-\"", 0.001, "-"},
    {"0.00;-0.00;\"zero\"", -0.001},
    {"[Blue]0.0;[Red]-0.0", 2.25},
    {"0.0%", 0.256},
    {"0%", -0.5},
    {"0000", 42},
    {"#.##", 3.1},
    {"#", 0.4},
    {"0.000", 2.0005},
    {"0", 2.5},
    {"0", -2.5},
    {"#,##0", 999.5},
    {"\"Total: \"#,##0.00", 12.5},
    {"#,##0.00\" EUR\"", 1234},
    {"[$€-407] #,##0.00", 1234.5},
    {"\\$0.00", 3},
    {"0.00_);(0.00)", 1.5},
    {"#,##0.00 \"days\"", 1},
};

// The cells of one CSV line as LibreOffice writes them.
std::vector<std::string> CsvCells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            cells.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

std::string XmlEscaped(const std::string& s) {
    std::string out;
    for (char c : s)
        out += c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    return out;
}

TEST(DisplayFormatReference, PrintsWhatLibreOfficeShows) {
    REQUIRE_TOOL("soffice");
    test::TempDir dir;
    std::ostringstream fods;
    fods << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
            "<office:body><office:spreadsheet><table:table table:name=\"F\">\n";
    for (const Case& c : kCases) {
        std::string format;
        for (char ch : std::string(c.Format))
            format += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        std::ostringstream value;
        value.precision(17);
        value << c.Value;
        fods << "<table:table-row><table:table-cell table:formula=\""
             << XmlEscaped("of:=TEXT(" + value.str() + ";\"" + format + "\")")
             << "\"/></table:table-row>\n";
    }
    fods << "</table:table></office:spreadsheet></office:body></office:document>\n";
    const std::string file = dir.Write("formats.fods", fods.str());
    test::ToolResult r = test::RunTool(
        "timeout 120 soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
        test::ShellQuote(dir.Path().string()) + " " + test::ShellQuote(file));
    std::ifstream csv(dir / "formats.csv");
    ASSERT_TRUE(csv) << r.Output;
    std::string line;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.Format) + " of " + std::to_string(c.Value));
        ASSERT_TRUE(std::getline(csv, line));
        const std::string shown = CsvCells(line).at(0);
        if (c.Differs) {
            EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Differs);
            EXPECT_NE(shown, c.Differs) << "LibreOffice now agrees: drop the difference";
        } else {
            EXPECT_EQ(FormatFloat(c.Format, c.Value), shown);
        }
    }
}

} // namespace
} // namespace repex
