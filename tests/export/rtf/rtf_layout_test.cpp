// The document the RTF writer builds: header and tables, paper and margins,
// rows as tab-stopped paragraphs of exact height, text runs, drawing
// objects, sections and page breaks.
#include <gtest/gtest.h>

#include "export/rtf/rtf_test_support.h"

namespace repex {
namespace {

using namespace rtftest;

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(RtfLayout, WorkedExampleOfARow) {
    OptionsGuard guard;
    PageList pages;
    TppPage& page = AddPage(pages);
    TppDrawText& name = AddText(page, "Name", 25400, 38100, 20000);
    name.Font.Name = "Arial";
    name.Font.Size = 10;
    name.Font.Style = fsBold;
    TppDrawText& amount = AddText(page, "100.00", 101600, 38100);
    amount.Font.Name = "Arial";
    amount.Font.Size = 10;
    amount.TextAlignment = TTextAlignment::taRightJustified;
    std::string rtf = Export(pages);
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720"
              "{\\fonttbl{\\f0\\fnil Times New Roman;}{\\f1\\fnil Arial;}}"
              "{\\colortbl;\\red000\\green000\\blue000;}"
              "\\paperw11909\\paperh16845\\margl1440\\margr360\\margt1440\\margb360\r\n"
              "\\pard\\sl-720\\par \r\n"
              "\\sl-288\\tqr\\tx5760\\f1 \\fs20 \\b Name\\plain \\tab \\f1 \\fs20 100.00\\plain "
              "\\par \\pard \r\n"
              "\\viewkind1}\r\n");
}

TEST(RtfLayout, PaperMarginsAndOrientation) {
    OptionsGuard guard;
    struct Case {
        int width, height;
        bool landscape;
        const char* words; // what follows the colour table
    } cases[] = {
        {215900, 279400, false, "\\margl360\\margr360\\margt360\\margb360\r\n"}, // US Letter
        {210079, 297127, false, "\\paperw11909\\paperh16845\\margl360\\margr360\\margt360"},
        {279400, 215900, true,
         "\\paperw15840\\paperh12240\\margl360\\margr360\\margt360"
         "\\margb360\r\n\\landscape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        PageList pages;
        pages.push_back(std::make_unique<TppPage>());
        TppPage& page = *pages.back();
        page.PageDef.mmWidth = c.width;
        page.PageDef.mmHeight = c.height;
        if (c.landscape) page.PrinterSetup.Orientation = TppPrinterOrientation::poLandscape;
        AddText(page, "x", 6350, 6350);
        std::string rtf = Export(pages);
        size_t at = rtf.find("}}") + 2;
        at = rtf.find('}', at) + 1; // past the colour table
        EXPECT_EQ(rtf.compare(at, std::string(c.words).size(), c.words), 0) << rtf.substr(at, 80);
    }
}

TEST(RtfLayout, TextRunsFormattingAndEscapes) {
    OptionsGuard guard;
    PageList pages;
    TppPage& page = AddPage(pages);
    AddText(page, "Plain {x} \\ y$\xC2\xB6z", 25400, 38100);
    TppDrawText& coloured = AddText(page, "On grey", 25400, 60000);
    coloured.Transparent = false;
    coloured.Color = clSilver;
    coloured.Font.Color = clRed;
    coloured.Font.Style = fsItalic | fsBold | fsUnderline | fsStrikeOut;
    TppDrawText& white = AddText(page, "On white", 25400, 80000);
    white.Transparent = false; // white background: no word
    TppDrawText& navy = AddText(page, "Navy", 25400, 100000);
    navy.Font.Color = clNavy;
    TppDrawText& red = AddText(page, "Red again", 25400, 120000);
    red.Font.Color = clRed;
    std::string body = Body(Export(pages));
    // Times New Roman 12 points, black, transparent: no words, no \plain.
    EXPECT_NE(body.find("\\sl-288Plain \\{x\\} \\\\ yz\\par "), std::string::npos) << body;
    // Colours in order of first use after black (1): silver 2, red 3, navy 4.
    EXPECT_NE(body.find("\\cb2 \\cf3 \\i \\b \\ul On grey\\plain "), std::string::npos) << body;
    EXPECT_NE(body.find("\\sl-288On white\\par "), std::string::npos) << body;
    EXPECT_NE(body.find("\\cf4 Navy\\plain "), std::string::npos) << body;
    EXPECT_NE(body.find("\\cf3 Red again\\plain "), std::string::npos) << body;
    std::string rtf = Export(pages);
    EXPECT_NE(rtf.find("{\\colortbl;\\red000\\green000\\blue000;\\red192\\green192\\blue192;"
                       "\\red255\\green000\\blue000;\\red000\\green000\\blue128;}"),
              std::string::npos);
}

TEST(RtfLayout, TabStopsSpacingAndMemoLines) {
    OptionsGuard guard;
    PageList pages;
    TppPage& page = AddPage(pages);
    // Row 1: a memo of three lines left on the margin, a one-line text and a
    // centred one; row 2 overlaps row 1; row 3 has no text.
    TppDrawText& memo = AddText(page, "", 25400, 38100, 25400, 15240);
    memo.IsMemo = true;
    memo.WrappedText = {"one", "two", "three"};
    TppDrawText& side = AddText(page, "Side", 50800, 38100);
    side.Font.Size = 10;
    TppDrawText& mid = AddText(page, "Mid", 52000, 38500, 10000);
    mid.TextAlignment = TTextAlignment::taCentered;
    AddText(page, "Overlap", 25400, 45000);
    auto& shape = page.Add<TppDrawShape>();
    shape.Left = 25400;
    shape.Top = 150000;
    shape.Width = shape.Height = 10000;
    std::string body = Body(Export(pages));
    // Row height 864 (15240 um) over three lines: \sl-288. The memo gets no
    // stop; "Side" at 1440 twips from the margin; "Mid" is centred at
    // 1508 + 283 = 1791, yet no less than 28 past the previous stop.
    std::string line = "\\tx1440\\tqc\\tx1791";
    EXPECT_NE(body.find("\\pard\\sl-720\\par \r\n\\sl-288"), std::string::npos) << body;
    EXPECT_NE(body.find(line + "one\\tab \\fs20 Side\\plain \\tab Mid\\par " + line +
                        "two\\tab \\fs20 \\plain \\tab \\par " + line +
                        "three\\tab \\fs20 \\plain \\tab \\par \\pard \r\n"),
              std::string::npos)
        << body;
    // The overlapping row: no spacing paragraph, its own height.
    EXPECT_NE(body.find("\\pard \r\n\\sl-288Overlap\\par \\pard \r\n{\\shp"), std::string::npos)
        << body;
    // The row without text: the object, then the end of the paragraph it
    // is in, so that it stays on its page (LibreOffice moved objects after
    // a page's last text to the next page, with the page break).
    EXPECT_EQ(Count(body, "\\sl-"), 4u) << body;
    EXPECT_EQ(body.substr(body.size() - 18), "}}}\r\n\\sl-20\\par \r\n");
}

TEST(RtfLayout, LinesAndShapesAsDrawingObjects) {
    OptionsGuard guard;
    PageList pages;
    TppPage& page = AddPage(pages);
    struct LineCase {
        TppLinePosition position;
        const char* first;  // place of the first stroke
        const char* second; // of the second
    } cases[] = {
        {TppLinePosition::lpTop, "\\dpx1440\\dpy1440\\dpptx1440\\dppty0",
         "\\dpx1440\\dpy1475\\dpptx1440\\dppty0"},
        {TppLinePosition::lpLeft, "\\dpx1455\\dpy1440\\dpptx0\\dppty1440",
         "\\dpx1490\\dpy1440\\dpptx0\\dppty1440"},
    };
    for (const LineCase& c : cases) {
        PageList one;
        TppPage& p = AddPage(one);
        auto& line = p.Add<TppDrawLine>();
        line.Left = line.Top = 25400;
        line.Width = line.Height = 25400;
        line.LinePosition = c.position;
        line.LineStyle = TppLineStyle::lsDouble;
        line.Weight = 2;
        line.Pen.Color = RGB(0, 128, 255);
        // The item is cut to the line's thickness (a double line three times
        // one pixel and 3 micrometres: 804), so the box is 45 twips deep.
        std::string body = Body(Export(one));
        SCOPED_TRACE(body);
        EXPECT_EQ(Count(body, "{\\do\\dobxpage\\dobypage\\dodhgt12288\\dpline"), 1u);
        EXPECT_EQ(Count(body, "{\\do\\dobxpage\\dobypage\\dodhgt12289\\dpline"), 1u);
        EXPECT_NE(body.find(std::string("\\dodhgt12288\\dpline") + c.first), std::string::npos);
        EXPECT_NE(body.find(std::string("\\dodhgt12289\\dpline") + c.second), std::string::npos);
        EXPECT_NE(body.find("\\dplinesolid\\dplinecor000\\dplinecog128\\dplinecob255\\dplinew30}"),
                  std::string::npos);
    }

    auto& shape = page.Add<TppDrawShape>();
    shape.Left = 25400;
    shape.Top = 50800;
    shape.Width = 50800;
    shape.Height = 12700;
    shape.ShapeType = TShapeType::stRoundRect;
    shape.Brush.Color = clYellow;
    shape.Pen.Color = clNavy;
    shape.Pen.Width = 2;
    auto& hollow = page.Add<TppDrawShape>();
    hollow.Left = hollow.Top = 100000;
    hollow.Width = hollow.Height = 5000;
    hollow.ShapeType = TShapeType::stCircle;
    hollow.Brush.Color = clYellow;
    hollow.Pen.Style = TPenStyle::psClear;
    auto& open = page.Add<TppDrawShape>(); // outline only
    open.Left = open.Top = 120000;
    open.Width = open.Height = 5000;
    open.Brush.Style = TBrushStyle::bsClear;
    std::string body = Body(Export(pages));
    EXPECT_NE(body.find("{\\do\\dobxpage\\dobypage\\dodhgt0\\dprect\\dproundr\\dpx1440\\dpy2880"
                        "\\dpptx2880\\dppty720\\dpxsize2880\\dpysize720\\dplinesolid"
                        "\\dplinecor000\\dplinecog000\\dplinecob128\\dpfillbgcr255"
                        "\\dpfillbgcg255\\dpfillbgcb000\\dpfillpat1\\dplinew30}"),
              std::string::npos)
        << body;
    // A clear pen: no outline; a clear brush: no fill.
    EXPECT_NE(body.find("\\dpellipse\\dpx5669\\dpy5669\\dpptx283\\dppty283\\dpxsize283"
                        "\\dpysize283\\dplinehollow"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\\dpfillpat0\\dplinew15}"), std::string::npos);
    // Word 97 and later take the "\shp" form, in the background.
    EXPECT_NE(body.find("{\\shp{\\*\\shpinst\\shpleft1440\\shptop2880\\shpright4320"
                        "\\shpbottom3600"),
              std::string::npos)
        << body;
    // A filled shape as a picture of itself (LibreOffice keeps pictures
    // behind the text, not drawing objects); the outline alone as an object.
    EXPECT_EQ(Count(body, "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict"), 2u);
    EXPECT_EQ(Count(body, "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 0}}"), 1u);
    EXPECT_EQ(Count(body, "{\\sp{\\sn fBehindDocument}{\\sv 1}}"), 3u);
}

TEST(RtfLayout, PagesBreaksAndSections) {
    OptionsGuard guard;
    for (bool textBox : {true, false}) {
        SCOPED_TRACE(textBox);
        guard.RTF().UseTextBox = textBox;
        guard.RTF().ItemsToExport = TReportExportItems::All();
        PageList pages;
        AddText(AddPage(pages), "One", 25400, 38100);
        AddPage(pages); // no draw commands: nothing at all
        AddText(AddPage(pages), "Three", 25400, 38100);
        pages.back()->LastPage = true;
        std::string body = Body(Export(pages));
        const std::string open = textBox ? ""
                                         : "\\sectd \\sectdefaultcl \\marglsxn1440"
                                           "\\margrsxn360\\margtsxn1440\\margbsxn360{ ";
        const std::string close = textBox ? "" : "\\sect \\pard }";
        const std::string row = "\\pard\\sl-720\\par \r\n\\sl-288";
        EXPECT_EQ(body, open + row + "One\\par \\pard \r\n" + close + "\\page \r\n" + open + row +
                            "Three\\par \\pard \r\n" + close);
    }
    // Everything filtered out: the page still has its section and its break.
    guard.RTF().UseTextBox = false;
    guard.RTF().ItemsToExport = TReportExportItems(0);
    PageList pages;
    AddText(AddPage(pages), "One", 25400, 38100);
    AddText(AddPage(pages), "Two", 25400, 38100);
    std::string body = Body(Export(pages));
    EXPECT_EQ(Count(body, "\\sectd "), 2u);
    EXPECT_EQ(Count(body, "\\page "), 1u);
    EXPECT_EQ(body.find("One"), std::string::npos);
}

TEST(RtfLayout, CharactersTheCodePageCannotHold) {
    OptionsGuard guard;
    PageList pages;
    TppPage& page = AddPage(pages);
    AddText(page, "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", 25400, 38100);
    auto& check = page.Add<TppDrawText>();
    check.Text = "\xC2\xA8"; // Wingdings 168, an empty box
    check.Font.Name = "Wingdings";
    check.Left = 101600;
    check.Top = 38100;
    check.Width = check.Height = 4000;
    std::string rtf = Export(pages);
    // 1252: é as its byte, the others as \uN with "?".
    EXPECT_NE(rtf.find("caf\xE9 \\u20013? \\u-10179?\\u-8704?"), std::string::npos) << rtf;
    // The check box: the ballot box U+2610, the Wingdings byte its fallback.
    EXPECT_NE(rtf.find("\\tab \\f1 \\fs20 \\u9744\\'a8\\plain "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\f1\\fnil WingDings;}"), std::string::npos) << rtf;

    // 950: the header and the fonts follow the code page; characters as
    // \uN with one escaped fallback each, in a group that skips one (unrtf
    // and pandoc read the characters right only so).
    Settings().AnsiCodePage = 950;
    rtf = Export(pages);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg950\\deff0\\deftab720{\\fonttbl"
                        "{\\f0\\fnil\\fcharset136 Times New Roman;}"
                        "{\\f1\\fnil\\fcharset2 WingDings;}}",
                        0),
              0u)
        << rtf.substr(0, 200);
    EXPECT_NE(rtf.find("{\\uc1 caf\\u233\\'3f \\u20013\\'3f \\u-10179\\'3f\\u-8704\\'3f}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\u9744\\'a8"), std::string::npos);
}

} // namespace
} // namespace repex
