// The preview's page spool gives back every field of every page it kept: a
// page of each draw command kind, every field set to a value that is none
// of its defaults and unlike its neighbours (the four margins differ, so a
// pair read in each other's place shows), compared field by field.
#include "viewer/page_spool.h"

#include <gtest/gtest.h>

namespace repex::host {
namespace {

// Name and size come from the caller, so the page's two fonts (Courier New at -12, Arial at 7)
// differ from each other; the other four members are the same in both. Style joins two flags, so
// losing either one shows in ExpectFont. A member added here needs its line there too.
TFont OddFont(const std::string& name, int size) {
    TFont f;
    f.Name = name;
    f.Size = size;
    f.Style = fsBold | fsUnderline;
    f.Color = RGB(1, 2, 3);
    f.Charset = 136;
    f.PixelsPerInch = 300;
    return f;
}

// The caller gives each command its own n from 1 to 6, which keeps the four numbers apart both
// within a command and between commands: n = 3 gives 1003, 2003, 3003 and 4003. DataType and
// PageBand do not vary with n, so they cannot tell one command from another.
void SetCommon(TppDrawCommand& c, int n) {
    c.Left = 1000 + n;
    c.Top = 2000 + n;
    c.Width = 3000 + n;
    c.Height = 4000 + n;
    c.DataType = TppDataType::dtCurrency;
    c.PageBand = TppPageBand::Footer;
}

TppPage EveryKindPage() {
    TppPage page;
    page.PageDef = {215900, 279400, 11, 22, 33, 44, "Letter"};
    page.PrinterSetup.Orientation = TppPrinterOrientation::poLandscape;
    page.PrinterSetup.PrinterName = "Office";
    page.DocumentName = "Bills";
    page.LastPage = true;
    page.AbsolutePageNo = 7;
    page.AbsolutePageCount = 9;
    page.Final = false;

    auto& t = page.Add<TppDrawText>();
    SetCommon(t, 1);
    // The euro sign is three bytes in UTF-8, so a length counted in characters instead of bytes
    // would cut this text short.
    t.Text = "Total: 1.234,50 \xE2\x82\xAC";
    // The negative size checks that the sign survives; the bar code's font has a positive one.
    t.Font = OddFont("Courier New", -12);
    // The colours set outside OddFont run on in tens, from 10 here to 210 in the bar code, so no
    // two are equal and one read into another's place shows.
    t.Color = RGB(10, 20, 30);
    t.Transparent = false;
    t.TextAlignment = TTextAlignment::taFullJustified;
    t.AutoSize = true;
    t.IsMemo = true;
    t.WordWrap = true;
    // The empty middle line must come back as an element of its own, leaving three lines and not
    // two. The space after the last escape also ends it: a hex digit there would be taken into the
    // escape.
    t.WrappedText = {"first line", "", "third $\xC2\xB6 line"};
    t.Leading = 512;
    t.DisplayFormat = "#,0.00' EUR'";

    auto& l = page.Add<TppDrawLine>();
    SetCommon(l, 2);
    l.Pen = {RGB(40, 50, 60), 3, TPenStyle::psDashDot};
    // 2.25 has an exact binary form, as has the bar code's 2.75, so comparing with EXPECT_EQ needs
    // no tolerance.
    l.Weight = 2.25f;
    l.LinePosition = TppLinePosition::lpRight;
    l.LineStyle = TppLineStyle::lsDouble;

    auto& s = page.Add<TppDrawShape>();
    SetCommon(s, 3);
    s.Pen = {RGB(70, 80, 90), 4, TPenStyle::psDot};
    s.Brush = {RGB(100, 110, 120), TBrushStyle::bsDiagCross};
    s.ShapeType = TShapeType::stRoundSquare;
    s.XCornerRound = 1234;
    s.YCornerRound = 5678;

    auto& im = page.Add<TppDrawImage>();
    SetCommon(im, 4);
    // Width and height differ.
    im.Picture = TPicture::FromBitmap(Bitmap(3, 2));
    im.Stretch = true;
    im.MaintainAspectRatio = false;
    im.Center = true;
    im.Transparent = true;

    auto& r = page.Add<TppDrawRichText>();
    SetCommon(r, 5);
    r.RichTextStream = "{\\rtf1\\ansi Bold {\\b text}\\par}";
    // The two positions are only carried through and compared; nothing in this test applies them
    // to the text above.
    r.StartCharPos = 3;
    r.EndCharPos = 11;
    r.Color = RGB(130, 140, 150);
    r.Transparent = false;

    auto& b = page.Add<TppDrawBarCode>();
    SetCommon(b, 6);
    b.Data = "B2026000001";
    b.AutoSize = true;
    b.Orientation = TBarCodeOrientation::orTopToBottom;
    b.BarColor = RGB(160, 170, 180);
    b.Color = RGB(190, 200, 210);
    b.Font = OddFont("Arial", 7);
    b.BarCodeType = TBarCodeType::bcCode128;
    b.PrintHumanReadable = false;
    b.CalcCheckDigit = false;
    b.ModuleWidth = 381;
    b.WideBarRatio = 2.75;
    return page;
}

// EXPECT and not ASSERT, so one run reports every member that differs.
void ExpectFont(const TFont& got, const TFont& want) {
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Size, want.Size);
    EXPECT_EQ(got.Style, want.Style);
    EXPECT_EQ(got.Color, want.Color);
    EXPECT_EQ(got.Charset, want.Charset);
    EXPECT_EQ(got.PixelsPerInch, want.PixelsPerInch);
}

// Takes the base class, so one helper serves all six kinds.
void ExpectCommon(const TppDrawCommand& got, const TppDrawCommand& want) {
    EXPECT_EQ(got.Left, want.Left);
    EXPECT_EQ(got.Top, want.Top);
    EXPECT_EQ(got.Width, want.Width);
    EXPECT_EQ(got.Height, want.Height);
    EXPECT_EQ(got.DataType, want.DataType);
    EXPECT_EQ(got.PageBand, want.PageBand);
}

// The cast gives null when the command is of another kind, and the throw then ends the test before
// a field is read through the wrong type. An ASSERT could not do this, as it needs a function
// returning void. The reference points into the page, which must outlive it.
template <class T> const T& As(const TppPage& page, int i) {
    const T* c = dynamic_cast<const T*>(&page.DrawCommand(i));
    if (!c) throw std::logic_error("draw command " + std::to_string(i) + " changed its kind");
    return *c;
}

TEST(PageSpool, GivesBackEveryFieldOfEveryDrawCommand) {
    const TppPage want = EveryKindPage();
    PageSpool spool;
    spool.Append(TppPage()); // a page before it: offsets other than 0
    spool.Append(want);
    // Stops here on a wrong count, since index 1 below needs both pages.
    ASSERT_EQ(spool.Count(), 2);
    std::unique_ptr<TppPage> got = spool.Read(1);

    // The page definition is reachable in two ways, through the page read back and directly from
    // the spool by index; both must match the original.
    for (const TppPageDef& d : {got->PageDef, spool.PageDef(1)}) {
        EXPECT_EQ(d.mmWidth, want.PageDef.mmWidth);
        EXPECT_EQ(d.mmHeight, want.PageDef.mmHeight);
        EXPECT_EQ(d.mmMarginLeft, want.PageDef.mmMarginLeft);
        EXPECT_EQ(d.mmMarginRight, want.PageDef.mmMarginRight);
        EXPECT_EQ(d.mmMarginTop, want.PageDef.mmMarginTop);
        EXPECT_EQ(d.mmMarginBottom, want.PageDef.mmMarginBottom);
        EXPECT_EQ(d.PaperName, want.PageDef.PaperName);
    }
    EXPECT_EQ(got->PrinterSetup.Orientation, want.PrinterSetup.Orientation);
    EXPECT_EQ(got->PrinterSetup.PrinterName, want.PrinterSetup.PrinterName);
    EXPECT_EQ(got->DocumentName, want.DocumentName);
    EXPECT_EQ(got->LastPage, want.LastPage);
    EXPECT_EQ(got->AbsolutePageNo, want.AbsolutePageNo);
    EXPECT_EQ(got->AbsolutePageCount, want.AbsolutePageCount);
    EXPECT_EQ(got->Final, want.Final);
    // The blocks below index commands 0 to 5, so a differing count must end the test first.
    ASSERT_EQ(got->DrawCommandCount(), want.DrawCommandCount());

    {
        // A failure inside ExpectCommon or ExpectFont is reported at the helper's line, which the
        // kinds share; the trace adds which kind it was. It lasts until the block's closing brace.
        SCOPED_TRACE("text");
        const auto &g = As<TppDrawText>(*got, 0), &w = As<TppDrawText>(want, 0);
        ExpectCommon(g, w);
        EXPECT_EQ(g.Text, w.Text);
        ExpectFont(g.Font, w.Font);
        EXPECT_EQ(g.Color, w.Color);
        EXPECT_EQ(g.Transparent, w.Transparent);
        EXPECT_EQ(g.TextAlignment, w.TextAlignment);
        EXPECT_EQ(g.AutoSize, w.AutoSize);
        EXPECT_EQ(g.IsMemo, w.IsMemo);
        EXPECT_EQ(g.WordWrap, w.WordWrap);
        EXPECT_EQ(g.WrappedText, w.WrappedText);
        EXPECT_EQ(g.Leading, w.Leading);
        EXPECT_EQ(g.DisplayFormat, w.DisplayFormat);
    }
    {
        SCOPED_TRACE("line");
        const auto &g = As<TppDrawLine>(*got, 1), &w = As<TppDrawLine>(want, 1);
        ExpectCommon(g, w);
        EXPECT_EQ(g.Pen, w.Pen);
        EXPECT_EQ(g.Weight, w.Weight);
        EXPECT_EQ(g.LinePosition, w.LinePosition);
        EXPECT_EQ(g.LineStyle, w.LineStyle);
    }
    {
        SCOPED_TRACE("shape");
        const auto &g = As<TppDrawShape>(*got, 2), &w = As<TppDrawShape>(want, 2);
        ExpectCommon(g, w);
        EXPECT_EQ(g.Pen, w.Pen);
        EXPECT_EQ(g.Brush, w.Brush);
        EXPECT_EQ(g.ShapeType, w.ShapeType);
        EXPECT_EQ(g.XCornerRound, w.XCornerRound);
        EXPECT_EQ(g.YCornerRound, w.YCornerRound);
    }
    {
        SCOPED_TRACE("image");
        const auto &g = As<TppDrawImage>(*got, 3), &w = As<TppDrawImage>(want, 3);
        ExpectCommon(g, w);
        EXPECT_EQ(g.Picture, w.Picture) << "the picture is shared, not copied";
        EXPECT_EQ(g.Stretch, w.Stretch);
        EXPECT_EQ(g.MaintainAspectRatio, w.MaintainAspectRatio);
        EXPECT_EQ(g.Center, w.Center);
        EXPECT_EQ(g.Transparent, w.Transparent);
    }
    {
        SCOPED_TRACE("rich text");
        const auto &g = As<TppDrawRichText>(*got, 4), &w = As<TppDrawRichText>(want, 4);
        ExpectCommon(g, w);
        EXPECT_EQ(g.RichTextStream.Str(), w.RichTextStream.Str());
        EXPECT_EQ(g.StartCharPos, w.StartCharPos);
        EXPECT_EQ(g.EndCharPos, w.EndCharPos);
        EXPECT_EQ(g.Color, w.Color);
        EXPECT_EQ(g.Transparent, w.Transparent);
    }
    {
        SCOPED_TRACE("bar code");
        const auto &g = As<TppDrawBarCode>(*got, 5), &w = As<TppDrawBarCode>(want, 5);
        ExpectCommon(g, w);
        EXPECT_EQ(g.Data, w.Data);
        EXPECT_EQ(g.AutoSize, w.AutoSize);
        EXPECT_EQ(g.Orientation, w.Orientation);
        EXPECT_EQ(g.BarColor, w.BarColor);
        EXPECT_EQ(g.Color, w.Color);
        ExpectFont(g.Font, w.Font);
        EXPECT_EQ(g.BarCodeType, w.BarCodeType);
        EXPECT_EQ(g.PrintHumanReadable, w.PrintHumanReadable);
        EXPECT_EQ(g.CalcCheckDigit, w.CalcCheckDigit);
        EXPECT_EQ(g.ModuleWidth, w.ModuleWidth);
        EXPECT_EQ(g.WideBarRatio, w.WideBarRatio);
    }
}

// A page of no draw commands and the defaults comes back as it went.
TEST(PageSpool, GivesBackAnEmptyPageAndKeepsPagesApart) {
    PageSpool spool;
    TppPage first;
    first.AbsolutePageNo = 1;
    TppPage second = EveryKindPage();
    second.AbsolutePageNo = 2;
    // The full page goes between two small ones, so the last read has to get past a page of a very
    // different size. The same object is appended twice, which relies on Append leaving it usable.
    spool.Append(first);
    spool.Append(second);
    spool.Append(first);
    EXPECT_EQ(spool.Read(0)->DrawCommandCount(), 0);
    EXPECT_EQ(spool.Read(1)->DrawCommandCount(), second.DrawCommandCount());
    // The middle page has number 2, so a read that landed on it would fail here. Pages 0 and 2 are
    // equal and cannot be told apart.
    EXPECT_EQ(spool.Read(2)->AbsolutePageNo, 1);
    // The middle page says "Letter", so the default name shows that nothing of it leaked into this
    // one.
    EXPECT_EQ(spool.Read(2)->PageDef.PaperName, "A4");
    // Three pages have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(spool.Read(3), std::out_of_range);
}

} // namespace
} // namespace repex::host
