// `repex export --pdfa`: the bills sample as an archival PDF, read clause by
// clause, its text extracted and its pages rendered beside the plain PDF's;
// files attached with --attach; and the requests refused before anything is
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// The path is built from the source tree's root, so the test finds the sample whatever directory
// it is started in.
const fs::path kBills = fs::path(REPEX_SOURCE_DIR) / "samples/bills/rpttemp.ini";

// `args` goes into the shell command as it stands, so callers quote each path themselves and may
// pass several options in one string. SOURCE_DATE_EPOCH is the usual convention for a fixed build
// time; it is set for this one command only.
test::ToolResult Repex(const std::string& args) {
    return RunTool("SOURCE_DATE_EPOCH=1800000000 " + ShellQuote(test::RepexProgram()) +
                   " export -q --ini " + ShellQuote(kBills) + " " + args);
}

// A macro, not a function: GTEST_SKIP returns from the function it stands in, so a helper would
// end only itself and the test would run on.
#define REQUIRE_REPEX()                                                                            \
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built"

// How far apart two renderings of one page are: ImageMagick's normalised
// root mean square difference (0 the same, 1 opposite).
double PageDifference(const fs::path& a, const fs::path& b) {
    // compare reports the metric on stderr, hence 2>&1, and `null:` discards the difference
    // picture. Its exit status is non-zero for pictures that merely differ, so only the printed
    // number is read.
    test::ToolResult r =
        RunTool("compare -metric RMSE " + ShellQuote(a) + " " + ShellQuote(b) + " null: 2>&1");
    // The output holds the absolute value, then the normalised one in parentheses: "1234.5
    // (0.0188)" gives 0.0188, as atof stops at the closing parenthesis. Output without a
    // parenthesis counts as wholly different, 1.0, so a comparison that printed no figure cannot
    // pass the limit.
    size_t open = r.Output.find('(');
    return open == std::string::npos ? 1.0 : std::atof(r.Output.c_str() + open + 1);
}

TEST(PdfaExport, BillsSamplePassesTheClausesAndLooksLikeThePlainPdf) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    // zbarimg is not among the required tools: without it only the bar code step below is left
    // out.
    for (const char* tool : {"pdftotext", "pdftoppm", "compare"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    test::TempDir dir;
    const fs::path plain = dir / "bills.pdf", archival = dir / "bills-a.pdf";
    // Both exports differ only in `--pdfa 2b`, so any difference found between the pages comes
    // from that option.
    test::ToolResult r = Repex("--format pdf -o " + ShellQuote(plain));
    ASSERT_EQ(r.Status, 0) << r.Output;
    r = Repex("--format pdf --pdfa 2b -o " + ShellQuote(archival));
    ASSERT_EQ(r.Status, 0) << r.Output;

    test::ToolResult clauses = test::PDFAClauses(archival, 2);
    EXPECT_EQ(clauses.Status, 0) << clauses.Output;

    test::ToolResult text = RunTool("pdftotext -layout " + ShellQuote(archival) + " -");
    for (const char* expected : {"\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB\xE5\xAD\x90", // 台北電子
                                 "Total of all bills", "S0007"})
        EXPECT_NE(text.Output.find(expected), std::string::npos) << expected;

    // The first and the last page (pictures, bar codes, Chinese and Latin
    // text) render as the plain PDF's; only the edges of the Latin letters
    // differ, which the plain file leaves to the reader's own face.
    for (const char* page : {"1", "64"}) {
        SCOPED_TRACE(page);
        // With -singlefile pdftoppm adds only ".png" to the name it is given, no page number. The
        // stem and page therefore make the whole name, "p" and "64" giving p64.png, which the
        // comparison below opens.
        for (const auto& [pdf, stem] : {std::pair{plain, "p"}, std::pair{archival, "a"}})
            ASSERT_EQ(RunTool("pdftoppm -r 50 -singlefile -png -f " + std::string(page) + " -l " +
                              page + " " + ShellQuote(pdf) + " " +
                              ShellQuote(dir / (stem + std::string(page))))
                          .Status,
                      0);
        EXPECT_LT(PageDifference(dir / ("p" + std::string(page) + ".png"),
                                 dir / ("a" + std::string(page) + ".png")),
                  0.05);
    }
    // The bar codes still scan.
    if (HaveTool("zbarimg")) {
        // Rendered at 150 dpi rather than 50, as narrow bars need more pixels to be read. The
        // status is not checked here; a page that failed to render shows up as missing scanner
        // output below.
        for (const auto& [pdf, stem] : {std::pair{plain, "pb"}, std::pair{archival, "ab"}})
            RunTool("pdftoppm -r 150 -singlefile -png -f 1 -l 1 " + ShellQuote(pdf) + " " +
                    ShellQuote(dir / stem));
        test::ToolResult p = RunTool("zbarimg -q " + ShellQuote(dir / "pb.png"), false);
        test::ToolResult a = RunTool("zbarimg -q " + ShellQuote(dir / "ab.png"), false);
        // Without this check two scans that both found nothing would compare equal and pass.
        EXPECT_FALSE(p.Output.empty());
        EXPECT_EQ(a.Output, p.Output);
    }
}

TEST(PdfaExport, AttachedFilesTravelInAPdfA3) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    test::TempDir dir;
    const fs::path data = dir / "bills.csv", out = dir / "bills-3b.pdf";
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the export reads it.
    std::ofstream(data) << "BILL;AMOUNT\nB2026000001;97417.55\n";
    // The shell joins the quoted path and the bare `:source` into one argument.
    test::ToolResult r = Repex("--format pdf --pdfa 3b --attach " + ShellQuote(data) +
                               ":source -o " + ShellQuote(out));
    ASSERT_EQ(r.Status, 0) << r.Output;
    test::ToolResult clauses = test::PDFAClauses(out, 3);
    EXPECT_EQ(clauses.Status, 0) << clauses.Output;
    test::ToolResult list = RunTool("qpdf --list-attachments --verbose " + ShellQuote(out));
    EXPECT_NE(list.Output.find("bills.csv"), std::string::npos) << list.Output;
}

// A template that names its own attachment: embedded in a PDF/A-3b, said
// to be left out of a plain PDF, and a missing one refused naming the
// template's line.
TEST(PdfaExport, TheTemplatesAttachmentsAreEmbedded) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    test::TempDir dir;
    std::ofstream(dir / "terms.txt") << "Payment within 30 days.\n";
    std::ofstream(dir / "data.csv") << "NAME\nAlpha\n";
    auto writeTemplate = [&](const std::string& file) {
        std::ofstream(dir / "report.xml")
            << "<report>\n  <attachment file=\"" << file
            << "\" relationship=\"Supplement\" description=\"Our terms\"/>\n"
               "  <detail height=\"6\"><dbText field=\"NAME\" width=\"50\" "
               "height=\"5\"/></detail>\n"
               "</report>\n";
    };
    writeTemplate("terms.txt");
    const std::string inputs =
        "--template " + ShellQuote(dir / "report.xml") + " --data " + ShellQuote(dir / "data.csv");
    // Unlike Repex(), this passes a template and data instead of the bills settings. `inputs`
    // names the template by path, so a rewritten report.xml is picked up by the next run.
    auto run = [&](const std::string& args) {
        return RunTool(ShellQuote(test::RepexProgram()) + " export -q " + inputs + " " + args);
    };
    const fs::path archival = dir / "a3.pdf", plain = dir / "plain.pdf";
    test::ToolResult r = run("--format pdf --pdfa 3b -o " + ShellQuote(archival));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(test::PDFAClauses(archival, 3).Status, 0);
    // The attachment's content is compared whole, so a changed or truncated copy fails, not just a
    // missing one.
    test::ToolResult shown =
        RunTool("qpdf --show-attachment=terms.txt " + ShellQuote(archival), false);
    EXPECT_EQ(shown.Output, "Payment within 30 days.\n");
    EXPECT_NE(RunTool("qpdf --list-attachments --verbose " + ShellQuote(archival))
                  .Output.find("Our terms"),
              std::string::npos);

    // Leaving the attachment out is a notice, not an error: the export must succeed and still
    // print the message despite -q.
    r = run("--format pdf -o " + ShellQuote(plain));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("embedded in a PDF/A-3b only"), std::string::npos) << r.Output;

    // none.txt is never created.
    writeTemplate("none.txt");
    r = run("--format pdf --pdfa 3b -o " + ShellQuote(dir / "missing.pdf"));
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Output.find("report.xml:2: "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("none.txt: the attachment does not exist"), std::string::npos)
        << r.Output;
    EXPECT_FALSE(fs::exists(dir / "missing.pdf"));
}

// No pikepdf is required, since no case should leave a PDF to examine.
TEST(PdfaExport, RequestsAnArchivalFileCannotMeetAreRefusedBeforeAnythingIsWritten) {
    REQUIRE_REPEX();
    test::TempDir dir;
    // pw.txt serves twice: as the file holding the password option's value, and as an existing
    // regular file to attach, so those attachment cases can fail only over the conformance level.
    const fs::path password = dir / "pw.txt", folder = dir / "folder";
    std::ofstream(password) << "secret\n";
    fs::create_directory(folder);
    // Args is added to a plain PDF export; Message is a part of the output that must appear, so
    // each refusal is checked for its own reason and not just for failing.
    struct Case {
        const char* Name;
        std::string Args;
        const char* Message;
    } cases[] = {
        {"a password", "--pdfa 2b --option-file pdf.UserPassword=" + ShellQuote(password),
         "PDF/A-2b forbids encryption"},
        {"a missing attachment", "--pdfa 3b --attach " + ShellQuote(dir / "none.xml"),
         "none.xml: the attachment does not exist"},
        {"a folder attached", "--pdfa 3b --attach " + ShellQuote(folder),
         "folder: the attachment is not a regular file"},
        {"an attachment in PDF/A-2", "--pdfa 2b --attach " + ShellQuote(password),
         "PDF/A-2b embeds no attached files"},
        {"an attachment in a plain PDF", "--attach " + ShellQuote(password),
         "set pdf.Conformance=PDF/A-3b"},
        {"an unknown level", "--pdfa 1a", "--pdfa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one output name and folder, so a file left behind by one would also fail
        // the cases after it.
        const fs::path out = dir / "refused.pdf";
        test::ToolResult r = Repex("--format pdf " + c.Args + " -o " + ShellQuote(out));
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
        EXPECT_FALSE(fs::exists(out));
        // The final name being absent is not enough: a partly written file under a `.part` name
        // would also break the promise that nothing is written.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
}

} // namespace
