// Page footers show the page's own records: whatever breaks the page (a
// detail line that does not fit, a new group on a new page, a group kept
// together, a new run of page numbers), the footer's fields and expressions
// read the last record printed on that page, never the one that opens the
// next. Read page by page from the text export, as a user would read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "device/print_job.h"
#include "engine/generation_fixture.h"
#include "export/text/text_file_device.h"
#include "platform/whole_file.h"

namespace repex {
namespace {

// 60 accounts in three regions; account k has 1 + (7k mod 20) detail lines
// (the per-account group), the amount of a line is k.(line number).
std::string Statement() {
    std::string csv = "REGION,ACCOUNT,NAME,LINE,AMOUNT\n";
    const char* regions[] = {"East", "North", "South"};
    for (int k = 1; k <= 60; ++k)
        for (int line = 1; line <= 1 + (7 * k) % 20; ++line) {
            char row[96];
            std::snprintf(row, sizeof row, "%s,R%04d,Customer %d,%d,%d.%02d\n",
                          regions[(k - 1) / 20], k, k, line, k, line);
            csv += row;
        }
    return csv;
}

// A5 high and 100 mm wide, 5 mm lines: 2 mm cells, 12 lines a page, of
// which the body holds eight.
std::string Template(const std::string& groups, const std::string& passes) {
    return R"(<report passSetting=")" + passes + R"(">
  <page width="100" height="60" marginLeft="0" marginRight="0" marginTop="5" marginBottom="5"/>
  <pageHeader height="5">
    <label text="H" width="4" height="5"/>
    <dbText field="ACCOUNT" left="10" width="20" height="5"/>
  </pageHeader>
)" + groups +
           R"(
  <detail height="5">
    <label text="D" width="4" height="5"/>
    <dbText field="ACCOUNT" left="10" width="20" height="5"/>
    <dbText field="AMOUNT" left="40" width="20" height="5" displayFormat="0.00"/>
  </detail>
  <pageFooter height="5">
    <label text="F" width="4" height="5"/>
    <dbText field="ACCOUNT" left="10" width="20" height="5"/>
    <dbText expression="REGION &amp; '/' &amp; NAME" left="30" width="40" height="5"/>
    <dbCalc field="AMOUNT" function="sum" reset="page" left="72" width="14" height="5"
            displayFormat="0.00"/>
    <systemVariable variable="pageNoDesc" text="{page}/{count}" left="88" width="12" height="5"/>
  </pageFooter>
</report>)";
}

std::string Group(const std::string& field, const std::string& attributes) {
    return "<group field=\"" + field + "\" " + attributes + R"(>
    <groupHeader height="5"><label text="G" width="4" height="5"/>
      <dbText field="ACCOUNT" left="10" width="20" height="5"/></groupHeader>
    <groupFooter height="5"><label text="E" width="4" height="5"/>
      <dbText field="ACCOUNT" left="10" width="20" height="5"/></groupFooter>
  </group>)";
}

struct FooterCase {
    const char* Name;
    std::string Groups;
    std::string Passes;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST(FooterRecords, EachFooterShowsTheLastRecordOfItsPage) {
    const FooterCase cases[] = {
        {"no groups", "", "onePass"},
        {"a group with resetPageNo", Group("REGION", R"(resetPageNo="true")"), "onePass"},
        {"startOnNewPage", Group("REGION", R"(startOnNewPage="true")"), "onePass"},
        {"keepTogether", Group("ACCOUNT", R"(keepTogether="true")"), "onePass"},
        {"a group per account of 1 to 20 lines", Group("ACCOUNT", ""), "onePass"},
        {"two passes with pageCount", Group("REGION", R"(resetPageNo="true")"), "twoPass"},
    };
    for (const FooterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::GenerationFixture f;
        f.Load(Template(c.Groups, c.Passes), Statement());
        TppReportTextFileDevice device;
        device.GridFromFont = false;
        device.CharsPerLine = 50;
        device.LinesPerPage = 12;
        const std::string path = (f.dir / "out.txt").string();
        device.SetFileName(path);
        GeneratorOptions options;
        options.Measurer = &f.measurer;
        options.PrintTime = f.printTime;
        ReportGenerator generator(f.report, *f.pipelines, options);
        RunJob(device, [&](const auto& accept) { generator.Generate(accept); });

        std::vector<std::string> lines;
        std::istringstream in(ReadWholeFile(path));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        lines.resize((lines.size() + 11) / 12 * 12); // the last line ends the file, blank or not
        ASSERT_GT(lines.size() / 12, 20u);
        for (size_t page = 0; page < lines.size() / 12; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            std::string last, footer;
            double sum = 0;
            for (size_t l = page * 12; l < page * 12 + 12; ++l) {
                std::vector<std::string> w = Words(lines[l]);
                if (w.empty()) continue;
                if (w[0] == "D" || w[0] == "G" || w[0] == "E") last = w.at(1);
                if (w[0] == "D") sum += std::stod(w.at(2));
                if (w[0] == "F") footer = lines[l];
            }
            ASSERT_FALSE(last.empty());
            const int account = std::stoi(last.substr(1));
            const char* regions[] = {"East", "North", "South"};
            char expected[96];
            std::snprintf(expected, sizeof expected, "%s/Customer %d", regions[(account - 1) / 20],
                          account);
            std::vector<std::string> w = Words(footer);
            ASSERT_EQ(w.size(), 6u) << footer;
            EXPECT_EQ(w[1], last) << footer;
            EXPECT_EQ(w[2] + " " + w[3], expected) << footer;
            char pageSum[32];
            std::snprintf(pageSum, sizeof pageSum, "%.2f", sum);
            EXPECT_EQ(w[4], pageSum) << footer;
            // "3/?" in one pass; "3/7" when the first pass counted the pages.
            EXPECT_EQ(w[5].back() == '?', c.Passes == std::string("onePass")) << footer;
        }
    }
}

} // namespace
} // namespace repex
