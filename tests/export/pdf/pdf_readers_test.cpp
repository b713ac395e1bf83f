// Whole files opened by the real PDF readers: qpdf checks the syntax and the
// security handler, poppler extracts the text, lists the fonts and renders
// the pages.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

#include "pdf_test_support.h"
#include "platform/picture.h"

namespace repex {
namespace {

using namespace pdftest;

// A small page like the sample report's: a heading, a row of auto-sized
// texts, Chinese names, a rule, a box, a logo, a bar code and a check mark.
void FillSamplePage(TppPage& page, int number) {
    // Positions and sizes are in micrometres from the top left of the page: 25400 make an inch, or
    // 72 points, so the title starts 20 mm from the left and 15 mm from the top.
    TppDrawText& title = AddText(page, "Supplier bills", 20000, 15000, 100000, 8000);
    title.Font.Size = 16;
    title.Font.Style = fsBold;
    const char* names[] = {"\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87",  // 陳大文
                           "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x8D"}; // 李小龍
    // The two rows are 7 mm apart, at 40000 and 47000. Each has an id, a name and an amount at the
    // same height, so an extractor that keeps the layout reads them left to right as one line.
    for (int row = 0; row < 2; ++row) {
        int top = 40000 + row * 7000;
        TppDrawText& id = AddText(page, "S00" + std::to_string(row + 1), 20000, top, 20000, 5000);
        id.AutoSize = true;
        TppDrawText& name = AddText(page, names[row], 50000, top, 40000, 5000);
        name.AutoSize = true;
        TppDrawText& amount = AddText(page, row ? "1,250.00" : "980.50", 100000, top, 30000, 5000);
        amount.TextAlignment = TTextAlignment::taRightJustified;
    }
    // The page number lies near the bottom edge, below everything else, so it is the last text of
    // its page in reading order. The extraction test relies on that when it looks for "Page 1"
    // before the second "Supplier bills".
    AddText(page, "Page " + std::to_string(number), 20000, 280000, 40000, 5000);
    auto& rule = page.Add<TppDrawLine>();
    rule.Left = 20000, rule.Top = 35000, rule.Width = 170000, rule.Height = 2000;
    rule.Weight = 1;
    auto& box = page.Add<TppDrawShape>();
    box.Left = 20000, box.Top = 100000, box.Width = 60000, box.Height = 30000;
    box.Pen.Style = TPenStyle::psDash;
    box.Brush.Color = RGB(200, 220, 255);
    // The logo is twice as wide as it is high, like the 40000 by 20000 box it is stretched into,
    // so its proportions stay the same.
    Bitmap logo(40, 20, TPixelFormat::pf24bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            logo.SetPixel(x, y, x < 20 ? clRed : clBlue);
    auto& image = page.Add<TppDrawImage>();
    image.Picture = TPicture::FromBitmap(logo);
    image.Left = 150000, image.Top = 10000, image.Width = 40000, image.Height = 20000;
    image.Stretch = true;
    auto& bar = page.Add<TppDrawBarCode>();
    bar.Data = "12345";
    bar.Left = 100000, bar.Top = 100000, bar.Width = 60000, bar.Height = 15000;
    // The two bytes are UTF-8 for U+00FE. Wingdings is a symbol font, so the number 254 picks the
    // glyph and not the letter it stands for in Western text.
    TppDrawText& check = AddText(page, "\xC3\xBE", 100000, 140000, 5000, 5000); // code 254
    check.Font.Name = "Wingdings";
}

ToolResult QpdfCheck(const std::string& path, const std::string& password = "") {
    // An empty password adds no option at all, so qpdf then has to open the file without being
    // given one.
    std::string pw = password.empty() ? "" : " --password=" + password;
    return RunTool("qpdf" + pw + " --check '" + path + "'");
}

TEST(PdfReaders, SampleReportPassesQpdfAndExtractsInReadingOrder) {
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdftotext");
    OptionsGuard options;
    PageList pages;
    for (int i = 1; i <= 2; ++i)
        FillSamplePage(AddPage(pages), i);
    std::string path = TempPath("sample.pdf");
    std::string pdf = Export(pages, path);
    ToolResult check = QpdfCheck(path);
    EXPECT_EQ(check.Status, 0) << check.Output;
    // The exit status alone does not say what was checked, so the closing message of qpdf is
    // looked for as well, and the output must hold no warning.
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos)
        << check.Output;
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

    // With -layout the text of one row stays on one line, and the final "-" sends it to standard
    // output, where RunTool picks it up.
    ToolResult text = RunTool("pdftotext -layout '" + path + "' -");
    ASSERT_EQ(text.Status, 0) << text.Output;
    const char* inOrder[] = {"Supplier bills", "S001",   "\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87",
                             "980.50",         "S002",   "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x8D",
                             "1,250.00",       "Page 1", "Supplier bills",
                             "Page 2"};
    size_t at = 0;
    // Each search starts just past the start of the previous match, so the second "Supplier bills"
    // can only be the title of page 2. A word that is not found leaves the offset alone, and the
    // words after it are still checked from the last match.
    for (const char* word : inOrder) {
        size_t found = text.Output.find(word, at);
        EXPECT_NE(found, std::string::npos) << word << " after offset " << at << " in\n"
                                            << text.Output;
        if (found != std::string::npos) at = found + 1;
    }
}

TEST(PdfReaders, FontsAreListedAsSimpleAndCompositeFaces) {
    REQUIRE_TOOL("pdffonts");
    OptionsGuard options;
    PageList pages;
    FillSamplePage(AddPage(pages), 1);
    std::string path = TempPath("fonts.pdf");
    std::string pdf = Export(pages, path);
    ToolResult fonts = RunTool("pdffonts '" + path + "'");
    ASSERT_EQ(fonts.Status, 0) << fonts.Output;
    // Western text in a simple TrueType font, not embedded (character set 0).
    EXPECT_NE(fonts.Output.find("Arial,Bold"), std::string::npos) << fonts.Output;
    std::istringstream lines(fonts.Output);
    std::string line;
    // The checks on composite fonts sit inside the loop and would pass unnoticed if no such line
    // came up. This flag makes their absence a failure.
    bool composite = false;
    while (std::getline(lines, line)) {
        // The space after the name picks the row of the regular face and passes over "Arial,Bold".
        if (line.starts_with("Arial ")) {
            EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
            EXPECT_NE(line.find(" no "), std::string::npos) << line;
        }
        if (line.find("CID TrueType") != std::string::npos) {
            composite = true;
            EXPECT_NE(line.find("Identity-H"), std::string::npos) << line;
            EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line; // emb sub uni
        }
    }
    EXPECT_TRUE(composite) << fonts.Output;
    // The Western bytes stay those of the code page.
    auto streams = ContentStreams(pdf);
    ASSERT_FALSE(streams.empty());
    // A simple font takes its text as a literal string of one byte a character, so the id can be
    // read in the inflated stream as it was given.
    EXPECT_NE(streams[0].find("(S001)"), std::string::npos);
}

TEST(PdfReaders, EncryptedExportNeedsTheUserPasswordAndShowsItsPermissions) {
    REQUIRE_TOOL("qpdf");
    OptionsGuard options;
    options.PDF().UserPassword = "open-sesame";
    options.PDF().OwnerPassword = "master-key";
    options.PDF().Title = "Confidential (Q3)";
    TPDFPermissions noCopy = TPDFPermissions::All();
    noCopy.Exclude(TPDFPermission::ppCopy);
    options.PDF().Permissions = noCopy;
    PageList pages;
    FillSamplePage(AddPage(pages), 1);
    // The address ends in a parenthesis and is followed by more words. This tests both where the
    // link stops and how its parentheses are escaped; the /URI check below expects "(7)" in it,
    // but not " for details".
    AddText(*pages.back(), "See http://example.com/bills?id=(7) for details", 20000, 200000);
    std::string path = TempPath("encrypted.pdf");
    std::string pdf = Export(pages, path);
    EXPECT_NE(pdf.find("/Encrypt "), std::string::npos);
    EXPECT_EQ(pdf.find("Confidential"), std::string::npos); // the title is encrypted

    ToolResult ok = QpdfCheck(path, "open-sesame");
    EXPECT_EQ(ok.Status, 0) << ok.Output;
    EXPECT_EQ(ok.Output.find("WARNING"), std::string::npos) << ok.Output;
    ToolResult owner = QpdfCheck(path, "master-key");
    EXPECT_EQ(owner.Status, 0) << owner.Output;
    // Opening with the right passwords proves little unless a wrong one is turned away, so this
    // run has to fail, and for that reason.
    ToolResult refused = QpdfCheck(path, "wrong");
    EXPECT_NE(refused.Status, 0) << refused.Output;
    EXPECT_NE(refused.Output.find("invalid password"), std::string::npos) << refused.Output;

    ToolResult show = RunTool("qpdf --password=open-sesame --show-encryption '" + path + "'");
    EXPECT_NE(show.Output.find("R = 2"), std::string::npos) << show.Output;
    // With all rights granted the value is -4, the two lowest bits being reserved as zero. The
    // right to copy has the value 16, and taking it away gives -4 - 16 = -20.
    EXPECT_NE(show.Output.find("P = -20"), std::string::npos) << show.Output;
    EXPECT_NE(show.Output.find("extract for any purpose: not allowed"), std::string::npos)
        << show.Output;
    EXPECT_NE(show.Output.find("print high resolution: allowed"), std::string::npos) << show.Output;

    // Decrypted, the strings and streams read back as written.
    std::string plain = TempPath("decrypted.pdf");
    // The --qdf form leaves streams uncompressed and --decrypt removes the encryption, so plain
    // searches in the bytes of the new file can find the strings.
    RunTool("qpdf --password=open-sesame --decrypt --qdf '" + path + "' '" + plain + "'");
    std::string decrypted = ReadWholeFile(plain);
    EXPECT_NE(decrypted.find("(Confidential \\(Q3\\))"), std::string::npos);
    EXPECT_NE(decrypted.find("/URI (http://example.com/bills?id=\\(7\\))"), std::string::npos);
    if (HaveTool("pdftotext")) {
        ToolResult text = RunTool("pdftotext -upw open-sesame '" + path + "' -");
        EXPECT_NE(text.Output.find("Supplier bills"), std::string::npos) << text.Output;
    }
}

TEST(PdfReaders, RestrictedPermissionsAloneEncryptWithAnEmptyUserPassword) {
    REQUIRE_TOOL("qpdf");
    OptionsGuard options;
    // No password is set here. The reduced permissions alone must make the writer encrypt, since a
    // PDF file keeps its permissions in the encryption dictionary.
    options.PDF().Permissions = TPDFPermissions(0);
    PageList pages;
    FillSamplePage(AddPage(pages), 1);
    std::string path = TempPath("no_permissions.pdf");
    Export(pages, path);
    ToolResult check = QpdfCheck(path); // opens without a password
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
    ToolResult show = RunTool("qpdf --show-encryption '" + path + "'");
    // Printing, changing, copying and annotating have the values 4, 8, 16 and 32, so with none
    // granted -4 - 60 = -64.
    EXPECT_NE(show.Output.find("P = -64"), std::string::npos) << show.Output;
    // Revision 2 has a single print bit, the one of value 4. With it clear, printing in high
    // resolution is refused too, although the upper bits of -64 are set.
    EXPECT_NE(show.Output.find("print high resolution: not allowed"), std::string::npos)
        << show.Output;
}

TEST(PdfReaders, NumbersIgnoreADecimalCommaLocale) {
    REQUIRE_TOOL("qpdf");
    // Build a German locale into a scratch directory when none is installed.
    std::string dir = TempPath("locales");
    std::string made = dir + "/de_DE.UTF-8";
    // A null result means that the locale is not installed. Otherwise this call has already
    // switched the C library to it, and nothing needs to be built.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        RunTool("mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + made + "'");
        ::setenv("LOCPATH", dir.c_str(), 1);
    }
    // Tries again now that LOCPATH names the scratch directory; if the first call succeeded, this
    // one merely repeats it.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    // Without a comma as the decimal point the rest of the test would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // The C locale governs printf and its kin, while newly made C++ streams follow the global
    // std::locale. Both are switched, so a number written either way would show the comma.
    std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    OptionsGuard options;
    PageList pages;
    FillSamplePage(AddPage(pages), 1);
    std::string path = TempPath("locale.pdf");
    std::string pdf = Export(pages, path);
    // The locale is put back as soon as the export is done, so a failed check further down cannot
    // leave the comma to the tests that run later.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    auto streams = ContentStreams(pdf);
    ASSERT_FALSE(streams.empty());
    EXPECT_NE(streams[0].find("0.000 0.000 0.000 rg"), std::string::npos);
    // A colour written with the comma would read "0,000". The amount "1,250.00" on the page does
    // not contain "0,0", so it cannot set this off.
    EXPECT_EQ(streams[0].find("0,0"), std::string::npos);
    ToolResult check = QpdfCheck(path);
    EXPECT_EQ(check.Status, 0) << check.Output;
}

} // namespace
} // namespace repex
