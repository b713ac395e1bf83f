// The file as a whole: object numbering and order, the page tree, offsets,
// stream lengths, the trailer.
#include <gtest/gtest.h>

#include <regex>

#include "pdf_test_support.h"
#include "platform/version.h"

namespace repex {
namespace {

using namespace pdftest;

TEST(PdfStructure, EmptyReportHasCatalogInfoAndAnEmptyPageTree) {
    OptionsGuard options;
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    PageList pages;
    AddPage(pages); // no draw commands: no PDF page
    std::string pdf = Export(pages, TempPath("empty.pdf"));
    ::unsetenv("SOURCE_DATE_EPOCH");
    const std::string expected =
        "%PDF-1.2\r\n"
        "1 0 obj\r\n<< /Type /Catalog \r\n/Pages 3 0 R >> \r\nendobj\r\n"
        "2 0 obj\r\n<<\r\n/Creator (repex)\r\n/CreationDate (D:20231114221320)\r\n"
        "/Title ()\r\n/Author (repex)\r\n/Producer (repex " +
        std::string(ProductVersion()) +
        ")\r\n/Keywords ()\r\n"
        "/Subject ()\r\n>>\r\nendobj\r\n"
        "3 0 obj\r\n<< /Type /Pages \r\n/Kids [  ] \r\n/Count 0 >> \r\nendobj\r\n"
        "xref\r\n0 4\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n";
    ASSERT_GE(pdf.size(), expected.size());
    EXPECT_EQ(pdf.substr(0, expected.size()), expected);
    EXPECT_NE(pdf.find("trailer\r\n<< /Root 1 0 R \r\n/ID [<><>] \r\n/Info 2 0 R \r\n/Size 4 >> "
                       "\r\nstartxref\r\n"),
              std::string::npos);
    EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "\r\n%%EOF");
}

// Every cross-reference offset points at its object's line, and the table
// sits where startxref says.
void CheckOffsets(const std::string& pdf) {
    size_t xref = pdf.rfind("\r\nxref\r\n") + 2;
    size_t start = pdf.rfind("startxref\r\n") + 11;
    EXPECT_EQ(std::stoull(pdf.substr(start)), xref);
    std::regex head(R"(xref\r\n0 (\d+)\r\n)");
    std::smatch m;
    std::string tail = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(tail, m, head));
    int count = std::stoi(m[1]);
    size_t entries = xref + m.length(0) + 20; // after the free entry
    for (int n = 1; n < count; ++n) {
        std::string line = pdf.substr(entries + size_t(n - 1) * 20, 20);
        ASSERT_EQ(line.substr(10), " 00000 n\r\n") << "entry " << n;
        size_t offset = std::stoull(line.substr(0, 10));
        EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj")
            << "object " << n;
    }
}

TEST(PdfStructure, ElevenPagesMakeTwoNodesAndEveryOffsetIsExact) {
    OptionsGuard options;
    options.PDF().Title = "Q1 (draft) \\ final";
    PageList pages;
    for (int i = 0; i < 11; ++i)
        AddText(AddPage(pages), "Page " + std::to_string(i + 1), 20000, 20000);
    std::string pdf = Export(pages, TempPath("eleven.pdf"));
    EXPECT_NE(pdf.find("3 0 obj\r\n<< /Type /Pages \r\n/Kids [ 4 0 R 66 0 R  ] \r\n/Count 11 >> "),
              std::string::npos);
    // Node 4 holds the first ten pages (six objects each, and the font after
    // the first), node 66 the eleventh.
    std::string node1 = ObjectText(pdf, 4), node2 = ObjectText(pdf, 66);
    EXPECT_NE(node1.find("/Kids [ 5 0 R 12 0 R 18 0 R 24 0 R 30 0 R 36 0 R 42 0 R 48 0 R 54 0 R "
                         "60 0 R ] \r\n/Count 10 \r\n/Parent 3 0 R >> "),
              std::string::npos)
        << node1;
    EXPECT_NE(node2.find("/Kids [ 67 0 R ] \r\n/Count 1 \r\n/Parent 3 0 R >> "), std::string::npos)
        << node2;
    EXPECT_NE(ObjectText(pdf, 67).find("/Parent 66 0 R "), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Q1 \\(draft\\) \\\\ final)"), std::string::npos);
    CheckOffsets(pdf);
}

// The Title is the option's, else the report's document name (as the
// preview window titles it); pdfinfo reads it back, UTF-16 included.
TEST(PdfStructure, TitleIsTheOptionElseTheDocumentName) {
    REQUIRE_TOOL("pdfinfo");
    struct Case {
        const char* Option;
        const char* DocumentName;
        const char* Title;
    } cases[] = {{"", "Supplier bills", "Supplier bills"},
                 {"Q3 (final)", "Supplier bills", "Q3 (final)"},
                 {"", "\xE6\x87\x89\xE4\xBB\x98 bills", "\xE6\x87\x89\xE4\xBB\x98 bills"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Option + std::string("/") + c.DocumentName);
        OptionsGuard options;
        options.PDF().Title = c.Option;
        PageList pages;
        TppPage& page = AddPage(pages);
        page.DocumentName = c.DocumentName;
        AddText(page, "Page 1", 20000, 20000);
        std::string path = TempPath("title.pdf");
        Export(pages, path);
        ToolResult info = RunTool("pdfinfo '" + path + "'");
        size_t at = info.Output.find("Title:");
        ASSERT_NE(at, std::string::npos) << info.Output;
        at = info.Output.find_first_not_of(' ', at + 6);
        EXPECT_EQ(info.Output.substr(at, info.Output.find('\n', at) - at), c.Title);
    }
}

TEST(PdfStructure, PageObjectsAndStreamLengths) {
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    AddText(page, "Hello", 20000, 20000);
    std::string pdf = Export(pages, TempPath("lengths.pdf"));
    // Page 5: contents 6, length 7, ProcSet 8, resources 9, annotations 10; font 11.
    EXPECT_EQ(ObjectText(pdf, 5), "5 0 obj\r\n<< /Type /Page \r\n/Parent 4 0 R \r\n"
                                  "/MediaBox [0 0 595 842] \r\n/Resources 9 0 R\r\n"
                                  "/Annots 10 0 R\r\n/Contents 6 0 R >> \r\nendobj");
    EXPECT_EQ(ObjectText(pdf, 10), "10 0 obj\r\n[ \r\n] \r\nendobj");
    EXPECT_EQ(ObjectText(pdf, 9), "9 0 obj\r\n<<\r\n/Font << /F0 11 0 R >>\r\n/ProcSet 8 0 R\r\n"
                                  ">>\r\nendobj");
    EXPECT_EQ(ObjectText(pdf, 8), "8 0 obj\r\n[ /PDF /Text ] \r\nendobj");
    EXPECT_NE(ObjectText(pdf, 6).find("<< /Length 7 0 R /Filter /FlateDecode >> \r\nstream\r\n"),
              std::string::npos);
    // The content length counts the deflated bytes plus 1.
    EXPECT_EQ(LengthValue(pdf, 7), static_cast<long long>(RawStream(pdf, 6).size()) + 1);
    // Order: page, annotations, resources, contents, length, ProcSet.
    EXPECT_LT(pdf.find("\r\n5 0 obj"), pdf.find("\r\n10 0 obj"));
    EXPECT_LT(pdf.find("\r\n10 0 obj"), pdf.find("\r\n9 0 obj"));
    EXPECT_LT(pdf.find("\r\n9 0 obj"), pdf.find("\r\n6 0 obj"));
    EXPECT_LT(pdf.find("\r\n7 0 obj"), pdf.find("\r\n8 0 obj"));
    CheckOffsets(pdf);
}

TEST(PdfStructure, FilteredItemsStillMakeAPageWithAnEmptyContentStream) {
    OptionsGuard options;
    options.PDF().ItemsToExport = TReportExportItems(0);
    PageList pages;
    AddText(AddPage(pages), "filtered", 20000, 20000);
    std::string pdf = Export(pages, TempPath("filtered.pdf"));
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], "");
    EXPECT_NE(pdf.find("/Count 1 >> "), std::string::npos);
}

TEST(PdfStructure, SourceDateEpochMakesExportsByteIdentical) {
    OptionsGuard options;
    ::setenv("SOURCE_DATE_EPOCH", "1234567890", 1);
    PageList pages;
    AddText(AddPage(pages), "Same", 20000, 20000);
    AddText(*pages.back(), "\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87", 20000, 40000); // composite font
    std::string plain = Export(pages, TempPath("same_plain.pdf"));
    options.PDF().UserPassword = "u"; // the identifier carries a time stamp
    std::string a = Export(pages, TempPath("same_a.pdf"));
    std::string b = Export(pages, TempPath("same_b.pdf"));
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(a, b);
    EXPECT_NE(plain.find("/CreationDate (D:20090213233130)"), std::string::npos);
}

} // namespace
} // namespace repex

namespace repex {
namespace {
using namespace pdftest;

// A report of 170,000 pages numbers more than a million objects, so the
// nodes of its page tree have seven-digit numbers. The writer passes over a
// million numbers first (free entries of the cross-reference table), so a
// few pages reach them and qpdf checks the file in a moment; the pages reach
// the writer one at a time, as from the generator.
TEST(PdfStructure, PageTreePastAMillionObjects) {
    REQUIRE_TOOL("qpdf");
    OptionsGuard options;
    const int kPages = 25;
    TppPage page;
    AddText(page, "Page", 20000, 20000);
    std::string path = TempPath("million.pdf");
    TPDFDevice device;
    device.SetFileName(path);
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        device.Objects().LeaveUnused(1000000);
        for (int i = 1; i <= kPages; ++i) {
            page.AbsolutePageNo = i;
            accept(page);
        }
    });
    std::string pdf = ReadWholeFile(path);
    std::smatch m;
    std::string tail = pdf.substr(pdf.size() - 120);
    ASSERT_TRUE(std::regex_search(tail, m, std::regex(R"(/Size (\d+) >>)"))) << tail;
    EXPECT_GT(std::stol(m[1]), 1000000);
    std::string root = ObjectText(pdf, TPDFObjectWriter::kPageTree);
    ASSERT_TRUE(std::regex_search(root, m, std::regex(R"(/Kids \[ (\d+) 0 R)"))) << root;
    EXPECT_GT(std::stol(m[1]), 1000000) << root;
    ToolResult check = RunTool("qpdf --check " + test::ShellQuote(path));
    EXPECT_EQ(check.Status, 0) << check.Output.substr(0, 2000);
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output.substr(0, 2000);
    // Every page is found through the tree's seven-digit nodes.
    ToolResult pages = RunTool("qpdf --show-pages " + test::ShellQuote(path));
    EXPECT_NE(pages.Output.find("page " + std::to_string(kPages) + ": 10"), std::string::npos)
        << pages.Output.substr(0, 2000);
    EXPECT_EQ(pages.Output.find("page " + std::to_string(kPages + 1) + ":"), std::string::npos);
    std::remove(path.c_str());
}

} // namespace
} // namespace repex
