// Font names, encodings, embedding and the composite font.
#include "export/pdf/pdf_fonts.h"

#include <gtest/gtest.h>

#include <regex>

#include "export/pdf/pdf_encodings.h"
#include "export/pdf/pdf_truetype_subset.h"
#include "pdf_test_support.h"
#include "platform/errors.h"
#include "platform/settings.h"

namespace repex {
namespace {

using namespace pdftest;

TFont MakeFont(const std::string& name, TFontStyles style = 0, int charset = DEFAULT_CHARSET) {
    TFont f;
    f.Name = name;
    f.Style = style;
    f.Charset = charset;
    return f;
}

// With trueType set, the face keeps its own name, less the spaces, and gets a style suffix.
// Without it, words in the name lead to a standard PDF font: "Courier New" gives Courier, and
// names that match nothing, such as "Small Fonts", give Times. ZapfDingbats takes no style suffix,
// and underline is left out of the name.
TEST(PdfFontNames, TrueTypeAndStandardNames) {
    struct Case {
        const char* face;
        TFontStyles style;
        bool trueType;
        const char* name;
    } cases[] = {
        {"Times New Roman", fsBold, true, "TimesNewRoman,Bold"},
        {"Arial", fsBold | fsItalic, true, "Arial,BoldItalic"},
        {"Arial", fsItalic | fsUnderline, true, "Arial,Italic"},
        {"Courier", fsBold, false, "Courier-Bold"},
        {"Courier New", fsItalic, false, "Courier-Oblique"},
        {"Arial", fsBold | fsItalic, false, "Helvetica-BoldOblique"},
        {"Courier Arial", 0, false, "Helvetica"}, // the later match wins
        {"Wingdings", fsBold, false, "ZapfDingbats"},
        {"MS Sans Serif", 0, false, "Times-Roman"},
        {"Small Fonts", fsBold | fsItalic, false, "Times-BoldItalic"},
        {"Times", fsItalic, false, "Times-Italic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(BaseFontName(MakeFont(c.face, c.style), c.trueType), c.name);
    }
}

TEST(PdfFontNames, CharsetFollowsTheAnsiCodePageForTheDefaultSet) {
    // The setting outlives this test, so it is put back at the end. The checks in the loop are
    // EXPECTs, which do not return early and so cannot skip that step.
    int saved = Settings().AnsiCodePage;
    struct Case {
        // A charset named outright wins over the code page, as in {1252, 161}. The double-byte
        // code page 950 gives 0 for the default set.
        int codePage, charset, expected;
    } cases[] = {{1252, DEFAULT_CHARSET, 0},
                 {1251, DEFAULT_CHARSET, 204},
                 {1250, DEFAULT_CHARSET, 238},
                 {950, DEFAULT_CHARSET, 0},
                 {1252, 161, 161},
                 {1257, DEFAULT_CHARSET, 186}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Settings().AnsiCodePage = c.codePage;
        EXPECT_EQ(FontCharset(MakeFont("Arial", 0, c.charset)), c.expected);
    }
    Settings().AnsiCodePage = saved;
}

TEST(PdfEncodings, DifferencesTablesHaveTheirCodesAndNames) {
    struct Case {
        int charset;
        size_t count;
        TDifference first, last;
    } cases[] = {
        {238, 53, {140, "Sacute"}, {255, "dotaccent"}},
        {204, 96, {128, "afii10051"}, {255, "afii10097"}},
        {161, 72, {161, "dieresistonos"}, {254, "omegatonos"}},
        {162, 6, {208, "Gbreve"}, {254, "scedilla"}},
        {177, 54, {164, "afii57636"}, {254, "afii300"}},
        {178, 59, {129, "afii57506"}, {255, "afii57519"}},
        {186, 53, {141, "dieresis"}, {254, "zcaron"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        auto t = DifferencesFor(c.charset);
        // Asserted, since front and back must not be called on an empty table.
        ASSERT_EQ(t.size(), c.count);
        EXPECT_EQ(t.front().Code, c.first.Code);
        EXPECT_STREQ(t.front().GlyphName, c.first.GlyphName);
        EXPECT_EQ(t.back().Code, c.last.Code);
        EXPECT_STREQ(t.back().GlyphName, c.last.GlyphName);
        // Strictly ascending, so no code appears twice.
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_LT(t[i - 1].Code, t[i].Code);
    }
    EXPECT_STREQ(DifferencesFor(204)[3].GlyphName, "Euro");
    EXPECT_TRUE(DifferencesFor(0).empty());
    EXPECT_TRUE(DifferencesFor(136).empty());
}

TEST(PdfFontObjects, WesternFontsShareOneResourceAndEmbedOnlyWhenListed) {
    REQUIRE_TOOL("pdffonts");
    OptionsGuard options;
    PageList pages;
    TppPage& page = AddPage(pages);
    // Small and large differ in size alone and so share one font resource, /F0; the size goes into
    // the Tf operator. The Greek text has another character set and needs a resource of its own,
    // /F1, though its face and style are the same.
    TppDrawText& small = AddText(page, "Small", 20000, 20000);
    small.Font.Style = fsBold | fsItalic;
    small.Font.Size = 8;
    TppDrawText& large = AddText(page, "Large", 20000, 40000);
    large.Font.Style = fsBold | fsItalic;
    large.Font.Size = 12;
    TppDrawText& greek =
        AddText(page, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 20000, 60000); // Αθήνα
    greek.Font.Style = fsBold | fsItalic;
    greek.Font.Charset = 161;
    std::string path = TempPath("western.pdf");
    std::string pdf = Export(pages, path);
    auto streams = ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("/F0 8 Tf"), std::string::npos);
    EXPECT_NE(streams[0].find("/F0 12 Tf"), std::string::npos);
    EXPECT_NE(streams[0].find("/F1 10 Tf"), std::string::npos);
    // One byte per letter in the code page of the character set, not the UTF-8 of the input.
    EXPECT_NE(streams[0].find("(\xC1\xE8\xDE\xED\xE1)"), std::string::npos); // code page 1253
    EXPECT_NE(pdf.find("/BaseFont /Arial,BoldItalic \r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /TrueType \r\n/FirstChar "), std::string::npos);
    EXPECT_NE(pdf.find("/FontName /Arial,BoldItalic\r\n"), std::string::npos);
    // The embedded one is a subset: its names carry a six-letter tag.
    EXPECT_TRUE(
        std::regex_search(pdf, std::regex("/FontName /[A-Z]{6}\\+Arial,BoldItalic-161\r\n")));
    EXPECT_NE(pdf.find("/Differences [\r\n161 /dieresistonos\r\n"), std::string::npos);
    // Only the Greek one is embedded (automatically, for its character set).
    size_t embedded = 0;
    // Starting the next search one byte past the last hit keeps the loop from finding it again.
    for (size_t at = 0; (at = pdf.find("/FontFile2 ", at)) != std::string::npos; ++at)
        ++embedded;
    EXPECT_EQ(embedded, 1u);
    ToolResult fonts = RunTool("pdffonts '" + path + "'");
    // The pdffonts columns matched here say embedded, subset, and whether there is a Unicode map.
    EXPECT_NE(fonts.Output.find("yes yes no"), std::string::npos) << fonts.Output;
    ToolResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

    // Listing the face embeds the Western font too, which makes two. The list is matched without
    // regard to case, as the file calls the face Arial.
    options.PDF().FontsToEmbed = {"ARIAL"};
    pdf = Export(pages, path);
    embedded = 0;
    for (size_t at = 0; (at = pdf.find("/FontFile2 ", at)) != std::string::npos; ++at)
        ++embedded;
    EXPECT_EQ(embedded, 2u);
}

TEST(PdfFontObjects, AMissingFaceIsDrawnInTheSubstitute) {
    REQUIRE_TOOL("pdftotext");
    OptionsGuard options;
    PageList pages;
    TppDrawText& t = AddText(AddPage(pages), "Fallback text", 20000, 20000);
    t.Font.Name = "No Such Face Anywhere";
    TppDrawText& odd = AddText(*pages.back(), "Odd name", 20000, 40000);
    odd.Font.Name = "\xE6\x96\xB0 (Test)"; // a face name no PDF name holds as it is
    std::string path = TempPath("missing_face.pdf");
    std::string pdf = Export(pages, path);
    // The name asked for stays in the file, less its spaces, even though another face supplies the
    // glyphs.
    EXPECT_NE(pdf.find("/BaseFont /NoSuchFaceAnywhere "), std::string::npos);
    // The brackets and the non-ASCII bytes are written as # and two hex digits, the three UTF-8
    // bytes of the first character one by one.
    EXPECT_NE(pdf.find("/BaseFont /#E6#96#B0#28Test#29 "), std::string::npos);
    if (HaveTool("qpdf")) {
        ToolResult check = RunTool("qpdf --check '" + path + "'");
        EXPECT_EQ(check.Status, 0) << check.Output;
        EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
    }
    ToolResult text = RunTool("pdftotext '" + path + "' -");
    EXPECT_NE(text.Output.find("Fallback text"), std::string::npos) << text.Output;
}

const char* kCollection = "/usr/share/fonts/truetype/arphic/uming.ttc";

TEST(PdfTrueType, CollectionFaceBecomesAStandaloneFontAndSubsetsKeepGlyphIds) {
    std::string data = ReadWholeFile(kCollection);
    if (data.empty()) GTEST_SKIP() << kCollection << " is not installed";
    // Faces are counted from zero, so this is the second of the collection; files with a single
    // font are parsed as face 0 below.
    auto face = TTrueTypeFont::Parse(data, 1, kCollection);
    ASSERT_TRUE(face->HasGlyphOutlines());
    uint16_t chen = face->GlyphFor(U'\u9673');
    // 0 is the glyph of a missing character; with it the comparisons below would prove nothing.
    ASSERT_NE(chen, 0);
    // The copy must parse as a plain font, with the face's glyph count and ids unchanged. "ttcf"
    // is the tag that opens a collection.
    auto standalone = TTrueTypeFont::Parse(face->Standalone(), 0, "standalone");
    EXPECT_EQ(standalone->NumGlyphs(), face->NumGlyphs());
    EXPECT_EQ(standalone->GlyphFor(U'\u9673'), chen);
    EXPECT_FALSE(standalone->Standalone().starts_with("ttcf"));

    // By glyph (composite fonts) and by character (simple fonts, whose
    // codes a reader looks up in the subset's cmap).
    for (bool byChar : {false, true}) {
        SCOPED_TRACE(byChar ? "by character" : "by glyph");
        std::string subset = byChar ? face->Subset({}, {U'\u9673'}) : face->Subset({chen}, {});
        EXPECT_LT(subset.size(), data.size() / 100);
        auto small = TTrueTypeFont::Parse(subset, 0, "subset");
        // Ids are not renumbered, so the subset still has to count past chen. Otherwise glyph ids
        // already written into a page would point at other glyphs.
        EXPECT_GT(small->NumGlyphs(), chen);
        EXPECT_EQ(small->AdvanceWidth(chen), face->AdvanceWidth(chen));
        // A composite font reaches its glyphs by id, so the character lookup is checked for the
        // simple case alone.
        if (byChar) {
            EXPECT_EQ(small->GlyphFor(U'\u9673'), chen);
        }
    }
    EXPECT_THROW(TTrueTypeFont::Parse("not a font at all", 0, "junk.ttf"), InputError);
}

TEST(PdfFontObjects, CollectionFacesAreEmbeddedAsOneFace) {
    REQUIRE_TOOL("qpdf");
    if (!std::filesystem::exists(kCollection)) GTEST_SKIP() << kCollection << " is not installed";
    OptionsGuard options;
    options.PDF().FontsToEmbed = {"AR PL UMing TW"};
    PageList pages;
    TppDrawText& t = AddText(AddPage(pages), "Embedded from a collection", 20000, 20000);
    t.Font.Name = "AR PL UMing TW";
    std::string path = TempPath("ttc.pdf");
    std::string pdf = Export(pages, path);
    size_t at = pdf.find("/FontFile2 ");
    ASSERT_NE(at, std::string::npos);
    // "/FontFile2 " is 11 characters long, so the number of the stream object starts right after
    // it. The stream's length is held in the next object, fileObject + 1.
    int fileObject = std::atoi(pdf.c_str() + at + 11);
    std::string font = Inflate(RawStream(pdf, fileObject));
    EXPECT_FALSE(font.starts_with("ttcf"));
    // The font file's length object holds its deflated size plus 2.
    EXPECT_EQ(LengthValue(pdf, fileObject + 1),
              static_cast<long long>(RawStream(pdf, fileObject).size()) + 2);
    // /Length1 is the size of the font before compression, hence the comparison with the inflated
    // bytes.
    EXPECT_NE(ObjectText(pdf, fileObject).find("/Length1 " + std::to_string(font.size())),
              std::string::npos);
    EXPECT_NO_THROW(TTrueTypeFont::Parse(font, 0, "embedded"));
    ToolResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.Status, 0) << check.Output;
    if (HaveTool("pdffonts")) {
        ToolResult fonts = RunTool("pdffonts '" + path + "'");
        EXPECT_NE(fonts.Output.find("yes yes no"), std::string::npos) << fonts.Output;
    }
}

} // namespace
} // namespace repex

namespace repex {
namespace {

// Damaged font files (bytes of a real face overwritten at random, the table
// directory most of all) are refused with InputError or read within their
// bounds; run under the sanitizers this catches any read past a table.
TEST(PdfTrueType, DamagedFontFilesAreReadWithinTheirBounds) {
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    std::string original = ReadWholeFile(path);
    if (original.empty()) GTEST_SKIP() << path << " is not installed";
    // A fixed seed gives the same damage on each run, so a failing round can be repeated. The
    // arithmetic is unsigned because the generator relies on wrapping at 32 bits.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        std::string data = original;
        int flips = 1 + next() % 8;
        for (int k = 0; k < flips; ++k) {
            // Odd rounds hit the first 512 bytes, where the table directory lies; even rounds hit
            // the whole file.
            size_t at = (round % 2 ? next() % 512 : next() % data.size());
            // Takes higher bits because the low ones of such a generator repeat after short
            // periods; the lowest simply alternates.
            data[at] = char(next() >> 16);
        }
        // Rounds 49, 99 and so on up to 299, six in all, are also cut to a random length, so
        // tables may end beyond the file.
        if (round % 50 == 49) data.resize(next() % data.size());
        // InputError is an accepted outcome; another exception would leave the test and fail it.
        // The results are thrown away, as it is the reading that matters.
        try {
            auto font = TTrueTypeFont::Parse(data, 0, "damaged.ttf");
            uint16_t g = font->GlyphFor(U'A');
            (void)font->AdvanceWidth(g);
            (void)font->PostScriptName();
            (void)font->DescriptorMetrics();
            // The random id goes up to 3999 and may lie beyond the glyphs of the font.
            if (font->HasGlyphOutlines()) (void)font->Subset({g, uint16_t(next() % 4000)}, {U'A'});
        } catch (const InputError&) {
        }
    }
}

} // namespace
} // namespace repex

namespace repex {
namespace {

// Both texts have the same character set, but the pure ASCII one is written as plain bytes in the
// simple font, while the Chinese one needs a composite Type0 font. The name Arial-136 carries the
// number of the character set.
TEST(PdfFontObjects, DoubleByteCharsetsKeepAsciiInTheSimpleFont) {
    pdftest::OptionsGuard options;
    options.PDF().AutoEmbedFonts = false; // the whole face is not what this is about
    pdftest::PageList pages;
    TppPage& page = pdftest::AddPage(pages);
    pdftest::AddText(page, "S001", 20000, 20000).Font.Charset = CHINESEBIG5_CHARSET;
    pdftest::AddText(page, "\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87", 20000, 40000).Font.Charset =
        CHINESEBIG5_CHARSET;
    std::string pdf = pdftest::Export(pages, pdftest::TempPath("big5.pdf"));
    EXPECT_NE(pdf.find("/FontName /Arial-136\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Subtype /Type0"), std::string::npos);
    auto streams = pdftest::ContentStreams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("[(S001)]TJ"), std::string::npos) << streams[0];
    EXPECT_NE(streams[0].find("/F1 10 Tf"), std::string::npos) << streams[0];
}

} // namespace
} // namespace repex

namespace repex {
namespace {

// Keeps failure messages short: up to 300 characters from the first hit, or the first 200 of the
// text when there is none.
std::string Around(const std::string& s, const std::string& what) {
    size_t at = s.find(what);
    return at == std::string::npos ? s.substr(0, 200) : s.substr(at, 300);
}

// A text whose font lacks some of its characters keeps the others in the
// font: the Latin words in the simple TrueType font, the Chinese ones in a
// composite font of a face that suits it (sans for Arial, Ming for Times
// New Roman), side by side in one line. Read back by poppler and qpdf.
TEST(PdfFontObjects, MixedScriptsFallBackPerRun) {
    REQUIRE_TOOL("pdffonts");
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("qpdf");
    const std::string text = "Customer balances \xE2\x80\x94 \xE5\xAE\xA2\xE6\x88\xB7\xE4\xBD\x99"
                             "\xE9\xA2\x9D";
    struct Case {
        const char* font;
        const char* simple;   // pdffonts' name of the simple font
        const char* covering; // a word of the covering face's name
        const char* unwanted; // a face that must not cover it
    } cases[] = {
        {"Arial", "Arial", "WenQuanYi", "UKai"},
        {"Times New Roman", "TimesNewRoman", "UMing", "UKai"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        pdftest::OptionsGuard options;
        options.PDF().FontsToEmbed = {c.font};
        pdftest::PageList pages;
        TppPage& page = pdftest::AddPage(pages);
        pdftest::AddText(page, text, 20000, 20000, 120000).Font.Name = c.font;
        std::string path = pdftest::TempPath(std::string("mixed-") + c.font + ".pdf");
        pdftest::Export(pages, path);
        ToolResult fonts = RunTool("pdffonts " + test::ShellQuote(path));
        EXPECT_NE(fonts.Output.find(c.simple), std::string::npos) << fonts.Output;
        // This can hold in the Arial case alone, where the covering face is WenQuanYi. GTEST_SKIP
        // returns from the test, so the second case is then not run.
        if (fonts.Output.find("WenQuanYi") == std::string::npos &&
            std::string(c.covering) == "WenQuanYi")
            GTEST_SKIP() << "no sans-serif CJK face installed (fonts-wqy-microhei)";
        EXPECT_NE(fonts.Output.find(c.covering), std::string::npos) << fonts.Output;
        EXPECT_EQ(fonts.Output.find(c.unwanted), std::string::npos) << fonts.Output;
        EXPECT_NE(fonts.Output.find("CID TrueType"), std::string::npos) << fonts.Output;
        ToolResult extracted = RunTool("pdftotext " + test::ShellQuote(path) + " -");
        // Finding the text in one piece shows that both fonts map back to Unicode and that the
        // runs stand in the right order.
        EXPECT_NE(extracted.Output.find(text), std::string::npos) << extracted.Output;
        // The Latin words and the dash are bytes of the simple font, the
        // Chinese ones glyph ids of the composite font, in one text object.
        ToolResult qdf =
            RunTool("qpdf --qdf --object-streams=disable " + test::ShellQuote(path) + " -");
        // The QDF form has its streams uncompressed, so operators can be searched for. The dash is
        // octal 227, 0x97 in code page 1252, which is why the simple font can hold it.
        EXPECT_NE(qdf.Output.find("/F0 10 Tf\n(Customer balances \\227 ) Tj"), std::string::npos)
            << Around(qdf.Output, "BT");
        // The < opens a hex string, whose digits are the glyph ids.
        EXPECT_NE(qdf.Output.find("/F1 10 Tf\n<"), std::string::npos) << Around(qdf.Output, "BT");
        ToolResult check = RunTool("qpdf --check " + test::ShellQuote(path));
        EXPECT_EQ(check.Status, 0) << check.Output;
    }
}

} // namespace
} // namespace repex
