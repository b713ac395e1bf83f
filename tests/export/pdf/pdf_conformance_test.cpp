// Archival PDF (PDF/A-2b, PDF/A-3b): files read clause by clause with pikepdf
// and fontTools, opened by qpdf and poppler, and the options an archival
// file cannot honour refused or set aside with a warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "export/framework/export_warning.h"
#include "export/pdf/pdf_attachments.h"
#include "export/pdf/pdf_xmp.h"
#include "pdf_test_support.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "platform/xml_text.h"
#include "support/pdfa_check.h"

namespace repex {
namespace {

using namespace pdftest;

// A page with what an archival file must describe fully: the standard faces
// (Arial, Times New Roman, Courier New, Helvetica), a bold and an italic,
// Western and Chinese text, a web address (a link annotation), a picture,
// a bar code and a check mark.
void FillArchivalPage(TppPage& page) {
    // Each row becomes one text on the page. The reader test searches pdftotext output for pieces
    // of the first, second, fourth and fifth rows, so a change of wording here has to be made
    // there too.
    struct Face {
        const char* Name;
        TFontStyles Style;
        const char* Text;
    } faces[] = {
        {"Arial", 0, "Invoice total 1,250.00 \xE2\x82\xAC"},
        {"Arial", fsBold, "Rechnung Nr. 2027-001 \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
        {"Times New Roman", fsItalic, "Facture \xC3\xA9\x74\xC3\xA9 \xC2\xAB net \xC2\xBB"},
        {"Courier New", 0, "IBAN DE02 1203 0000 0000 2020 51"},
        {"Helvetica", 0, "\xE6\x87\x89\xE4\xBB\x98\xE5\xB8\xB3\xE6\xAC\xBE Supplier"},
        {"Arial", 0, "See http://example.com/terms for the terms"},
    };
    // Positions are in micrometres: six rows, 9000 apart and 6000 high, end at 20000 + 5 * 9000 +
    // 6000 = 71000, clear of the picture and the bar code that start at 100000.
    int top = 20000;
    for (const Face& f : faces) {
        TppDrawText& t = AddText(page, f.Text, 20000, top, 150000, 6000);
        t.Font.Name = f.Name;
        t.Font.Style = f.Style;
        top += 9000;
    }
    // Left half red, right half blue. The 40 by 20 pixels are stretched to 40000 by 20000, which
    // keeps the two-to-one shape.
    Bitmap logo(40, 20, TPixelFormat::pf24bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            logo.SetPixel(x, y, x < 20 ? clRed : clBlue);
    auto& image = page.Add<TppDrawImage>();
    image.Picture = TPicture::FromBitmap(logo);
    image.Left = 150000, image.Top = 100000, image.Width = 40000, image.Height = 20000;
    image.Stretch = true;
    auto& bar = page.Add<TppDrawBarCode>();
    bar.Data = "12345";
    bar.Left = 20000, bar.Top = 100000, bar.Width = 60000, bar.Height = 15000;
    // The two bytes are U+00FE in UTF-8, a thorn in an ordinary face. In Wingdings that code is a
    // ticked box, so this text covers a symbol font.
    TppDrawText& check = AddText(page, "\xC3\xBE", 100000, 140000, 5000, 5000);
    check.Font.Name = "Wingdings";
}

// Writes the level and both texts into the global options and leaves them there, so a caller
// declares an OptionsGuard first. What comes back is the content of the file, which the tests
// search as bytes.
std::string ExportArchival(TPDFConformance level, const std::string& name) {
    PageList pages;
    FillArchivalPage(AddPage(pages));
    FillArchivalPage(AddPage(pages));
    GlobalExportOptions().PDF.Conformance = level;
    // The ampersand has to be escaped in the XMP packet, and the dash and the euro sign lie
    // outside Latin-1, so the title strains both places where it is stored.
    GlobalExportOptions().PDF.Title = "Rechnung 2027-001 \xE2\x80\x93 5 \xE2\x82\xAC & more";
    GlobalExportOptions().PDF.Subject = "Invoice";
    return Export(pages, TempPath(name));
}

// Name serves as trace label and file name; Part is the number handed to the clause checker and
// has to agree with Level.
struct LevelCase {
    const char* Name;
    TPDFConformance Level;
    int Part;
};
const LevelCase kLevels[] = {{"PDFA2b", TPDFConformance::pcPDFA2b, 2},
                             {"PDFA3b", TPDFConformance::pcPDFA3b, 3}};

TEST(PdfConformance, EveryClauseHoldsAndTheReadersAgree) {
    REQUIRE_PIKEPDF();
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdffonts");
    REQUIRE_TOOL("pdftotext");
    for (const LevelCase& c : kLevels) {
        SCOPED_TRACE(c.Name);
        OptionsGuard options;
        // ExportArchival builds its path from the bare name by the same TempPath call, so the two
        // names must stay equal or the tools below would read another file.
        const std::string path = TempPath(std::string(c.Name) + ".pdf");
        const std::string pdf = ExportArchival(c.Level, std::string(c.Name) + ".pdf");
        ToolResult clauses = test::PDFAClauses(path, c.Part);
        EXPECT_EQ(clauses.Status, 0) << clauses.Output;
        EXPECT_NE(clauses.Output.find("PASS"), std::string::npos) << clauses.Output;

        ToolResult check = RunTool("qpdf --check " + test::ShellQuote(path));
        EXPECT_EQ(check.Status, 0) << check.Output;
        EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

        // Every face embedded with a Unicode map: pdffonts says "yes" in the
        // emb and uni columns of every row.
        ToolResult fonts = RunTool("pdffonts " + test::ShellQuote(path));
        ASSERT_EQ(fonts.Status, 0) << fonts.Output;
        std::istringstream rows(fonts.Output);
        std::string row;
        int listed = 0;
        // The first two lines of the pdffonts table are the column titles and the dashes under
        // them. The counter advances on skipped lines as well, so n remains the line number.
        for (int n = 0; std::getline(rows, row); ++n) {
            if (n < 2 || row.empty()) continue;
            ++listed;
            // The three columns in a row are emb, sub and uni, so this also asks that each face is
            // embedded as a subset.
            EXPECT_NE(row.find(" yes yes yes "), std::string::npos) << row;
        }
        // Without a lower bound an empty table would pass, since the loop would have had no row to
        // check.
        EXPECT_GE(listed, 5) << fonts.Output;

        ToolResult text = RunTool("pdftotext " + test::ShellQuote(path) + " -");
        for (const char* expected :
             {"Invoice total 1,250.00 \xE2\x82\xAC", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
              "\xE6\x87\x89\xE4\xBB\x98\xE5\xB8\xB3\xE6\xAC\xBE", "IBAN DE02"})
            EXPECT_NE(text.Output.find(expected), std::string::npos) << expected << text.Output;
        // PDF/A wants a comment with at least four bytes above 127 straight after the version
        // line, which marks the file as binary.
        EXPECT_TRUE(pdf.starts_with("%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n"));
    }
}

TEST(PdfConformance, TwoExportsAtOneTimeAreTheSameBytesWithAFileIdentifier) {
    OptionsGuard options;
    ::setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
    // The epoch 1800000000 is 15 January 2027, 08:00:00 UTC, the moment that both date strings
    // below spell out. Both exports use one file name, so the path cannot make them differ; the
    // second overwrites the first, but the comparison is between the returned strings.
    const std::string a = ExportArchival(TPDFConformance::pcPDFA2b, "same-a.pdf");
    const std::string b = ExportArchival(TPDFConformance::pcPDFA2b, "same-a.pdf");
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(a, b);
    size_t id = a.find("/ID [<");
    ASSERT_NE(id, std::string::npos);
    // The searched text is 6 characters long. With id at 100 the digits start at 106 and the
    // closing bracket stands at 138, which gives 138 - 100 - 6 = 32.
    EXPECT_EQ(a.find('>', id) - id - 6, 32u) << a.substr(id, 80); // 16 bytes in hex
    // The dates carry their zone, in the information dictionary and the XMP.
    EXPECT_NE(a.find("/CreationDate (D:20270115080000+00'00')"), std::string::npos);
    EXPECT_NE(a.find("<xmp:CreateDate>2027-01-15T08:00:00+00:00</xmp:CreateDate>"),
              std::string::npos);
}

TEST(PdfConformance, OptionsAnArchivalFileCannotHonourAreRefusedOrSetAside) {
    // A row fills either Error or Warning and leaves the other null; the loop chooses between its
    // two branches by Error alone.
    struct Case {
        const char* Name;
        std::function<void(TPDFDeviceOptions&)> Set;
        const char* Error;   // the refusal, or nullptr
        const char* Warning; // the one warning, or nullptr
    } cases[] = {
        {"owner password", [](TPDFDeviceOptions& o) { o.OwnerPassword = "secret"; },
         "PDF/A-2b forbids encryption", nullptr},
        {"user password", [](TPDFDeviceOptions& o) { o.UserPassword = "secret"; },
         "PDF/A-2b forbids encryption", nullptr},
        {"attachment in PDF/A-2", [](TPDFDeviceOptions& o) { o.Attachments = {"/etc/hostname"}; },
         "PDF/A-2b embeds no attached files", nullptr},
        {"fonts not embedded", [](TPDFDeviceOptions& o) { o.AutoEmbedFonts = false; }, nullptr,
         "pdf.AutoEmbedFonts=false is set aside"},
        {"permissions", [](TPDFDeviceOptions& o) { o.Permissions = TPDFPermissions(1); }, nullptr,
         "pdf.Permissions is set aside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OptionsGuard options;
        options.PDF().Conformance = TPDFConformance::pcPDFA2b;
        c.Set(options.PDF());
        // A fresh list for each case, so the count of one further down belongs to that case alone.
        std::vector<std::string> warnings;
        ExportWarningHandler previous =
            SetExportWarningHandler([&](std::string_view m) { warnings.emplace_back(m); });
        PageList pages;
        AddText(AddPage(pages), "x", 10000, 10000);
        const std::string path = TempPath("refused.pdf");
        // The cases share one file name, and a file left from before would make the check that
        // nothing was written fail.
        std::filesystem::remove(path);
        if (c.Error) {
            try {
                Export(pages, path);
                // ADD_FAILURE records the failure and goes on, so the check for a stray file and
                // the remaining cases still run; FAIL would leave the test here.
                ADD_FAILURE() << "no error";
            } catch (const PrintError& e) {
                EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
            }
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file was written";
        } else {
            const std::string pdf = Export(pages, path);
            // An assertion rather than an expectation, because the next line reads the first
            // element.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.Warning), std::string::npos) << warnings[0];
            // Both set-aside cases get both checks: permissions would have needed an encryption
            // dictionary, and FontFile2 is the key under which an embedded TrueType font is
            // stored.
            EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);
            EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
        }
        SetExportWarningHandler(previous);
    }
}

// Conformance is not set here, unlike in the other attachment tests, and the export has to throw
// instead of dropping the attachment.
TEST(PdfConformance, AttachmentsNeedAnArchivalFile) {
    OptionsGuard options;
    options.PDF().Attachments = {"/etc/hostname"};
    PageList pages;
    AddText(AddPage(pages), "x", 10000, 10000);
    EXPECT_THROW(Export(pages, TempPath("plain-attached.pdf")), PrintError);
}

TEST(PdfConformance, AMissingColourProfileIsNamed) {
    OptionsGuard options;
    options.PDF().Conformance = TPDFConformance::pcPDFA3b;
    ::setenv("REPEX_SRGB_PROFILE", "/nonexistent/sRGB.icc", 1);
    PageList pages;
    AddText(AddPage(pages), "x", 10000, 10000);
    try {
        Export(pages, TempPath("no-profile.pdf"));
        // FAIL would return before the variable is unset below, and later tests in the same
        // process would then look for the missing profile.
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/sRGB.icc"), std::string::npos)
            << e.what();
    }
    ::unsetenv("REPEX_SRGB_PROFILE");
}

TEST(PdfConformance, AttachedFilesAreAssociatedFilesWithTheirChecksums) {
    REQUIRE_PIKEPDF();
    OptionsGuard options;
    // The second name has a space and parentheses. Parentheses delimit strings in a PDF, so the
    // name survives only if it is written with care; the qpdf listing below shows whether it did.
    const std::string csv = TempPath("lines.csv"), xml = TempPath("order (1).xml");
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the export reads it.
    std::ofstream(csv) << "NO;AMOUNT\n1;12.50\n";
    std::ofstream(xml) << "<order/>\n";
    // The first file names its relationship and the second does not, which is why the file must
    // hold both Source and Unspecified.
    options.PDF().Attachments = {csv + ":source", xml};
    const std::string path = TempPath("attached.pdf");
    const std::string pdf = ExportArchival(TPDFConformance::pcPDFA3b, "attached.pdf");
    ToolResult clauses = test::PDFAClauses(path, 3);
    EXPECT_EQ(clauses.Status, 0) << clauses.Output;
    EXPECT_NE(pdf.find("/AFRelationship /Source"), std::string::npos);
    EXPECT_NE(pdf.find("/AFRelationship /Unspecified"), std::string::npos);
    // A slash would start a new name in PDF syntax, so the one inside text/csv is written as #2F.
    EXPECT_NE(pdf.find("/Subtype /text#2Fcsv"), std::string::npos);
    ToolResult list = RunTool("qpdf --list-attachments " + test::ShellQuote(path));
    EXPECT_NE(list.Output.find("lines.csv"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("order (1).xml"), std::string::npos) << list.Output;
    // The second argument leaves the tool's error stream out, so the output can be compared with
    // the attached bytes exactly.
    ToolResult shown = RunTool("qpdf --show-attachment=lines.csv " + test::ShellQuote(path), false);
    EXPECT_EQ(shown.Output, "NO;AMOUNT\n1;12.50\n");
}

TEST(PdfAttachments, SpecsAndBadFiles) {
    struct Case {
        const char* Spec;
        const char* Path;
        const char* Relationship;
    } cases[] = {
        {"a.csv", "a.csv", "Unspecified"},
        {"a.csv:source", "a.csv", "Source"},
        {"a.xml:ALTERNATIVE", "a.xml", "Alternative"},
        {"c:/x.pdf", "c:/x.pdf", "Unspecified"}, // a colon that names no relationship
        {"x:y:Data", "x:y", "Data"},
    };
    // Only the text after the last colon can be a relationship, in any letter case. For x:y:Data
    // the path keeps its own colon, and for c:/x.pdf the tail is no known word, so the whole spec
    // stays the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Spec);
        TAttachmentSpec s = ParseAttachmentSpec(c.Spec);
        EXPECT_EQ(s.Path, c.Path);
        EXPECT_EQ(s.Relationship, c.Relationship);
    }
    // A missing file, a directory and a bare dash: each must end in an InputError whose message
    // says that an attachment is meant.
    for (const char* bad : {"/nonexistent/a.pdf", "/tmp", "-"}) {
        SCOPED_TRACE(bad);
        try {
            LoadAttachment(ParseAttachmentSpec(bad));
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find("attachment"), std::string::npos) << e.what();
        }
    }
    // The extension is matched without regard to case, and a name without one falls back to the
    // general binary type.
    EXPECT_EQ(MimeTypeForName("X.PDF"), "application/pdf");
    EXPECT_EQ(MimeTypeForName("factur-x.xml"), "text/xml");
    EXPECT_EQ(MimeTypeForName("blob"), "application/octet-stream");
}

TEST(PdfXmp, PacketHoldsTheIdentificationAndEscapedValuesAndLeavesEmptyOnesOut) {
    TXmpPacket p;
    p.Info.Title = "A & B <c>";
    p.Info.Producer = "repex";
    p.PDFAPart = 3;
    // In order: the schema's title, its namespace, its prefix, then one property with name, type,
    // category, description and value. Prefix, name and value meet again in the t:Name element
    // checked below.
    p.Extensions.push_back(
        {"Test Schema", "urn:test#", "t", {{"Name", "Text", "external", "what it is", "value"}}});
    const std::string x = XmpPacketText(p);
    // The three bytes are the byte order mark U+FEFF in UTF-8, which an XMP packet header carries
    // in its begin attribute.
    EXPECT_TRUE(x.starts_with("<?xpacket begin=\"\xEF\xBB\xBF\" id="));
    EXPECT_TRUE(x.ends_with("<?xpacket end=\"w\"?>"));
    EXPECT_NE(x.find("<rdf:li xml:lang=\"x-default\">A &amp; B &lt;c&gt;</rdf:li>"),
              std::string::npos);
    EXPECT_NE(x.find("<pdfaid:part>3</pdfaid:part>"), std::string::npos);
    // The test sets only the part, so the letter B has to appear without being asked for.
    EXPECT_NE(x.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    EXPECT_NE(x.find("<t:Name>value</t:Name>"), std::string::npos);
    EXPECT_NE(x.find("<pdfaSchema:namespaceURI>urn:test#</pdfaSchema:namespaceURI>"),
              std::string::npos);
    EXPECT_EQ(x.find("dc:creator"), std::string::npos); // no author given
    EXPECT_EQ(x.find("pdf:Keywords"), std::string::npos);
    // XML 1.0 does not allow the control character 1, so it turns into a space. The literal is
    // split because \x01b would be read as the single character 0x1B.
    EXPECT_EQ(XmlEscaped("a\x01"
                         "b\"c"),
              "a b&quot;c");
}

TEST(PdfInfo, AEuroSignInTheTitleIsWrittenAsUnicode) {
    // PDFDocEncoding's byte 0x80 is a bullet; the Western code page's is "€".
    OptionsGuard options;
    options.PDF().Title = "5 \xE2\x82\xAC";
    PageList pages;
    AddText(AddPage(pages), "x", 10000, 10000);
    const std::string pdf = Export(pages, TempPath("euro-title.pdf"));
    EXPECT_NE(pdf.find(std::string("/Title (\xFE\xFF\0"
                                   "5\0 \x20\xAC)",
                                   11)),
              std::string::npos);
    // U+00E9 has the same value, E9, in PDFDocEncoding, so this title stays at one byte a
    // character, with no byte order mark after the parenthesis.
    options.PDF().Title = "caf\xC3\xA9";
    const std::string latin = Export(pages, TempPath("latin-title.pdf"));
    EXPECT_NE(latin.find("/Title (caf\xE9)"), std::string::npos);
}

} // namespace
} // namespace repex
