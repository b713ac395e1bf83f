// `repex export --pdfua` (and pdf.Tagged): the bills and statement samples
// as tagged PDFs. Their structure (poppler's pdfinfo -struct-text) against
// an expected outline, every amount of the untagged file in the structure's
// text in reading order, the pages rendered as the untagged file's, the
// structure and PDF/A clauses read with pikepdf, and the structure of page
// ranges and burst files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/pdfa_check.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;

const fs::path kSamples = fs::path(REPEX_SOURCE_DIR) / "samples";
const fs::path kFixtures = fs::path(REPEX_SOURCE_DIR) / "tests/cli/fixtures";

#define REQUIRE_REPEX()                                                                            \
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built"
#define REQUIRE_TOOLS(...)                                                                         \
    for (const char* tool : {__VA_ARGS__})                                                         \
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed"

// The two samples, with the inputs each needs.
struct Sample {
    const char* Name;
    std::string Inputs;
};
const Sample kBills{"bills", "--ini " + ShellQuote(kSamples / "bills/rpttemp.ini")};
const Sample kStatement{"statement",
                        "--template " + ShellQuote(kSamples / "statement/statement.xml") +
                            " --data " + ShellQuote(kSamples / "statement/statement.csv") +
                            " --decimal-comma --date-order dmy"};

test::ToolResult Export(const Sample& s, const fs::path& out, const std::string& args) {
    return RunTool("SOURCE_DATE_EPOCH=1800000000 " + ShellQuote(test::RepexProgram()) +
                   " export -q --format pdf " + s.Inputs + " " + args + " -o " + ShellQuote(out));
}

// pdfinfo -struct-text as a tree: each element with its type, its
// attributes and its text.
struct Element {
    std::string Type;
    std::vector<std::string> Attributes, Text;
    std::vector<std::unique_ptr<Element>> Kids;
};

std::unique_ptr<Element> ReadStructure(const std::string& listing) {
    auto root = std::make_unique<Element>();
    std::vector<std::pair<size_t, Element*>> open{{0, root.get()}};
    Element* last = nullptr;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        std::string content = line.substr(indent);
        if (content.starts_with("\"") && last) {
            last->Text.push_back(content.substr(1, content.size() - 2));
            continue;
        }
        if (content.starts_with("/") && last) {
            last->Attributes.push_back(content);
            continue;
        }
        for (const char* suffix : {":", " (block)", " (inline)"})
            if (content.ends_with(suffix)) content.resize(content.size() - std::strlen(suffix));
        // An element's ID ("TH <th53>") names it, not what it is.
        if (size_t id = content.find(" <"); id != std::string::npos) content.resize(id);
        while (open.size() > 1 && open.back().first >= indent + 1)
            open.pop_back();
        auto e = std::make_unique<Element>();
        e->Type = content;
        last = e.get();
        open.back().second->Kids.push_back(std::move(e));
        open.emplace_back(indent + 1, last);
    }
    return root;
}

// An element's outline: its type, its table attributes, the text of the
// headings and header cells; a run of siblings with the same outline is
// written once with its count ("TR x12").
std::string Outline(const Element& e, int depth) {
    std::string line(2 * depth, ' ');
    line += e.Type;
    for (const std::string& a : e.Attributes)
        if (a.starts_with("/Scope") || a.starts_with("/ColSpan")) line += " " + a;
    if (e.Type == "TH" || (e.Type.size() == 2 && e.Type[0] == 'H'))
        for (const std::string& t : e.Text)
            line += " \"" + t + "\"";
    std::vector<std::string> kids;
    for (const auto& k : e.Kids)
        kids.push_back(Outline(*k, depth + 1));
    std::string out = line + "\n";
    for (size_t i = 0; i < kids.size();) {
        size_t j = i;
        while (j < kids.size() && kids[j] == kids[i])
            ++j;
        std::string first = kids[i].substr(0, kids[i].find('\n'));
        if (j - i > 1) first += " x" + std::to_string(j - i);
        out += first + kids[i].substr(kids[i].find('\n'));
        i = j;
    }
    return out;
}

std::string StructureOutline(const fs::path& pdf) {
    test::ToolResult r = RunTool("pdfinfo -struct-text " + ShellQuote(pdf));
    EXPECT_EQ(r.Status, 0) << r.Output;
    std::string out;
    const std::unique_ptr<Element> root = ReadStructure(r.Output);
    for (const auto& k : root->Kids)
        out += Outline(*k, 0);
    return out;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The amounts a text holds ("97,417.55", "-315,20"), in order.
std::vector<std::string> Amounts(const std::string& text) {
    static const std::regex amount(R"(-?\d{1,3}(?:[.,]\d{3})*[.,]\d\d(?!\d))");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), amount);
         it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

std::string Texts(const Element& e) {
    std::string out;
    for (const std::string& t : e.Text)
        out += t + "\n";
    for (const auto& k : e.Kids)
        out += Texts(*k);
    return out;
}

// The structure of each sample against its expected outline: the headings,
// a table per group with its header row and a row per bill or open item,
// the invoices of a bill in a table of their own; the page header and
// footer nowhere in it.
TEST(TaggedExport, TheSamplesStructureIsTheExpectedOutline) {
    REQUIRE_REPEX();
    REQUIRE_TOOLS("pdfinfo");
    test::TempDir dir;
    // The bills' first three pages (seven suppliers), the whole statement.
    for (const auto& [s, pages] : {std::pair{kBills, "--pages 1-3"}, std::pair{kStatement, ""}}) {
        SCOPED_TRACE(s.Name);
        const fs::path pdf = dir / (std::string(s.Name) + ".pdf");
        test::ToolResult r = Export(s, pdf, std::string("--pdfua ") + pages);
        ASSERT_EQ(r.Status, 0) << r.Output;
        const std::string outline = StructureOutline(pdf);
        const fs::path expected = kFixtures / (std::string(s.Name) + "_outline.txt");
        // After a change to the structure that is meant: write the outlines
        // anew, and read the difference before committing it.
        if (std::getenv("REPEX_WRITE_OUTLINES")) std::ofstream(expected) << outline;
        EXPECT_EQ(outline, ReadFile(expected)) << outline;
        const std::string text = RunTool("pdfinfo -struct-text " + ShellQuote(pdf)).Output;
        for (const char* footer : {"Page total", "\xE7\xAC\xAC 1 \xE9\xA0\x81", "Page 1 of"})
            EXPECT_EQ(text.find(footer), std::string::npos) << footer;
    }
}

// What a screen reader reads: every amount of the untagged file but the
// page footers' is in the structure's text, in reading order (the amounts
// of a bill's row after its heading, its invoices after its row), and the
// text extracted from the tagged file is the untagged file's.
TEST(TaggedExport, TheStructureReadsEveryAmountInOrder) {
    REQUIRE_REPEX();
    REQUIRE_TOOLS("pdfinfo", "pdftotext");
    test::TempDir dir;
    for (const Sample& s : {kBills, kStatement}) {
        SCOPED_TRACE(s.Name);
        const fs::path plain = dir / "plain.pdf", tagged = dir / "tagged.pdf";
        ASSERT_EQ(Export(s, plain, "--pages 1-8").Status, 0);
        ASSERT_EQ(Export(s, tagged, "--pages 1-8 --option pdf.Tagged=true").Status, 0);
        const std::string plainText = RunTool("pdftotext " + ShellQuote(plain) + " -").Output;
        EXPECT_EQ(RunTool("pdftotext " + ShellQuote(tagged) + " -").Output, plainText);

        // The untagged amounts page by page, the footers' left out.
        std::vector<std::string> expected;
        std::istringstream lines(RunTool("pdftotext -layout " + ShellQuote(plain) + " -").Output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("Page total") == std::string::npos)
                for (const std::string& a : Amounts(line))
                    expected.push_back(a);
        const std::string structure =
            Texts(*ReadStructure(RunTool("pdfinfo -struct-text " + ShellQuote(tagged)).Output));
        std::vector<std::string> read = Amounts(structure);
        std::vector<std::string> a = expected, b = read;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the structure's amounts are not the page's";
        EXPECT_GT(read.size(), 20u);

        // Reading order: the layout text reads line by line, the structure
        // cell by cell, so the two differ only within a row; every amount
        // is read within a few of where the layout has it.
        std::map<std::string, std::vector<size_t>> where;
        for (size_t i = 0; i < expected.size(); ++i)
            where[expected[i]].push_back(i);
        std::map<std::string, size_t> seen;
        size_t far = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            const auto& at = where[read[i]];
            const size_t k = seen[read[i]]++;
            if (k < at.size() && (at[k] > i + 6 || i > at[k] + 6)) ++far;
        }
        EXPECT_EQ(far, 0u) << "amounts read far from their place on the page";
    }
}

// Tagging changes nothing that is drawn: each page renders to the same
// pixels as the untagged file's, and as the PDF/A-2b's for PDF/A-2a.
TEST(TaggedExport, PagesRenderAsTheUntaggedFile) {
    REQUIRE_REPEX();
    REQUIRE_TOOLS("pdftoppm", "qpdf");
    test::TempDir dir;
    struct Pair {
        const Sample* Of;
        const char *Untagged, *Tagged;
    } pairs[] = {{&kBills, "", "--option pdf.Tagged=true"},
                 {&kBills, "--pdfa 2b", "--pdfa 2b --pdfua"},
                 {&kStatement, "", "--option pdf.Tagged=true"}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.Of->Name) + " " + p.Tagged);
        const fs::path plain = dir / "plain.pdf", tagged = dir / "tagged.pdf";
        ASSERT_EQ(Export(*p.Of, plain, p.Untagged).Status, 0);
        ASSERT_EQ(Export(*p.Of, tagged, p.Tagged).Status, 0);
        test::ToolResult check = RunTool("qpdf --check " + ShellQuote(tagged));
        EXPECT_EQ(check.Status, 0) << check.Output;
        EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
        for (const auto& [pdf, stem] : {std::pair{plain, "u"}, std::pair{tagged, "t"}})
            ASSERT_EQ(RunTool("pdftoppm -r 40 -f 1 -l 3 " + ShellQuote(pdf) + " " +
                              ShellQuote(dir / stem))
                          .Status,
                      0);
        int pages = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename();
            if (!name.starts_with("u-")) continue;
            ++pages;
            EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(dir / ("t-" + name.substr(2)))) << name;
        }
        EXPECT_GE(pages, 3);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().extension() == ".ppm") fs::remove(entry.path());
    }
}

// --pdfa 2b --pdfua: a PDF/A-2a whose every PDF/A clause holds, and whose
// structure holds the clauses of PDF/UA-1 and of the level A.
TEST(TaggedExport, PdfA2aAndPdfUaClausesHold) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    test::TempDir dir;
    for (const Sample& s : {kBills, kStatement}) {
        SCOPED_TRACE(s.Name);
        const fs::path pdf = dir / "a.pdf";
        ASSERT_EQ(Export(s, pdf, "--pdfa 2b --pdfua").Status, 0);
        test::ToolResult clauses = test::PDFAClauses(pdf, 2);
        EXPECT_EQ(clauses.Status, 0) << clauses.Output;
        EXPECT_NE(ReadFile(pdf).find("<pdfaid:conformance>A</pdfaid:conformance>"),
                  std::string::npos);
        test::ToolResult tagged = test::TaggedClauses(pdf, /*ua=*/true);
        EXPECT_EQ(tagged.Status, 0) << tagged.Output;
    }
}

// The structure of a page range and of burst files is that of their own
// pages: each file holds its clauses, and a range that starts inside a
// group reads on from the group's table.
TEST(TaggedExport, PageRangesAndBurstFilesKeepTheirStructure) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    REQUIRE_TOOLS("pdfinfo");
    test::TempDir dir;
    const fs::path range = dir / "range.pdf";
    ASSERT_EQ(Export(kBills, range, "--pdfua --pages 2-3").Status, 0);
    test::ToolResult clauses = test::TaggedClauses(range, true);
    EXPECT_EQ(clauses.Status, 0) << clauses.Output;
    const std::string outline = StructureOutline(range);
    // The title is on page 1: the range's first heading, a group's, is H1.
    EXPECT_EQ(outline.find("\"Supplier bills\""), std::string::npos) << outline;
    EXPECT_TRUE(outline.starts_with("Document\n  Sect\n    H1 \"S0")) << outline;

    test::ToolResult burst =
        Export(kBills, dir / "{PROVIDER_ID}.pdf", "--pdfua --split-by PROVIDER_ID");
    ASSERT_EQ(burst.Status, 0) << burst.Output;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (!entry.path().filename().string().starts_with("S0")) continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        test::ToolResult c = test::TaggedClauses(entry.path(), true);
        EXPECT_EQ(c.Status, 0) << c.Output;
        EXPECT_NE(StructureOutline(entry.path()).find("  Sect\n    H2"), std::string::npos);
        if (files == 3) break; // the rest are made alike
    }
    EXPECT_GE(files, 2);
}

// What an author sets: the language, and alternative text as a text or as
// an expression of the record; a figure without one reads as its name or
// its data. Bad values are refused naming the template and the attribute.
TEST(TaggedExport, LanguageAndAlternativeTextFromTheTemplate) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    test::TempDir dir;
    std::ofstream(dir / "data.csv") << "NAME;CODE\nAlpha;A-1\nBeta;B-2\n";
    const fs::path logo = kSamples / "bills/logo.png";
    auto write = [&](const std::string& language, const std::string& alt) {
        std::ofstream(dir / "report.xml")
            << "<report" << language << ">\n"
            << "  <title height=\"20\"><image name=\"Logo\" file=" << logo << " width=\"40\" "
            << "height=\"15\" altText=\"Calderix Ltd.\"/></title>\n"
            << "  <detail height=\"12\"><dbText field=\"NAME\" width=\"50\" height=\"5\"/>"
            << "<dbBarCode field=\"CODE\" left=\"60\" width=\"50\" height=\"10\"/>"
            << "<image file=" << logo << " left=\"120\" width=\"20\" height=\"8\" altText=\"" << alt
            << "\"/></detail>\n</report>\n";
    };
    auto run = [&](const fs::path& out) {
        return RunTool(ShellQuote(test::RepexProgram()) + " export -q --pdfua --format pdf " +
                       "--template " + ShellQuote(dir / "report.xml") + " --data " +
                       ShellQuote(dir / "data.csv") + " -o " + ShellQuote(out));
    };
    write(" language=\"fr-CA\"", "='Photo of ' &amp; NAME");
    const fs::path pdf = dir / "alt.pdf";
    test::ToolResult r = run(pdf);
    ASSERT_EQ(r.Status, 0) << r.Output;
    test::ToolResult alts =
        RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                "p=pikepdf.open(sys.argv[1]); print(p.Root.Lang)\n"
                "def w(e):\n"
                "  k=e.get('/K')\n"
                "  for c in (k if isinstance(k,pikepdf.Array) else [k] if k is not None else []):\n"
                "    if isinstance(c,pikepdf.Dictionary) and '/S' in c:\n"
                "      if c.S=='/Figure': print(c.Alt)\n"
                "      w(c)\n"
                "w(p.Root.StructTreeRoot)\" " +
                ShellQuote(pdf));
    EXPECT_EQ(alts.Output, "fr-CA\nCalderix Ltd.\nA-1\nPhoto of Alpha\nB-2\nPhoto of Beta\n");

    struct Bad {
        const char *Language, *Alt, *Message;
    } bad[] = {
        {" language=\"not a tag\"", "x", "language \"not a tag\" is no language tag"},
        {"", "=NOSUCH &amp; 1", "component \"image3\": altText \"NOSUCH & 1\": at position 1"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Message);
        write(b.Language, b.Alt);
        r = run(dir / "bad.pdf");
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Output.find("report.xml:"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(b.Message), std::string::npos) << r.Output;
        EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
    }
}

} // namespace
