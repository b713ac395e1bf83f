// The layout surface shows what the data decides: a computed text shows its
// expression in its box, and components with a visibility condition or a
// conditional style carry a mark in their top-right corner.
#include <gtest/gtest.h>

#include <fstream>

#include "designer/design_layout.h"
#include "designer/design_rendering.h"
#include "engine/template/report_template.h"
#include "platform/image_codec.h"
#include "platform/units.h"
#include "support/page_artefact.h"

namespace repex {
namespace {

using namespace designer;

// Rendering and counting use the same resolution, so a box in micrometres falls on the pixels it
// was drawn to. At 150 pixels per inch, 5 mm is about 30 pixels.
constexpr int kPpi = 150;

// Pixels in a box (micrometres on the layout surface) that match.
int Count(const Bitmap& b, int left, int top, int width, int height,
          const std::function<bool(TColor)>& match) {
    int n = 0;
    const int x0 = MicronsToPixelsH(left, kPpi), x1 = MicronsToPixelsH(left + width, kPpi);
    const int y0 = MicronsToPixelsV(top, kPpi), y1 = MicronsToPixelsV(top + height, kPpi);
    // The box is clamped to the bitmap, so a part outside it counts as nothing instead of reading
    // past the edge. The right and bottom edges are left out, so boxes side by side share no
    // pixels.
    for (int y = std::max(0, y0); y < std::min(b.Height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.Width(), x1); ++x)
            n += match(b.Pixel(x, y));
    return n;
}

// All three channels must be low, so pure red text would not count: its red channel is 255.
bool Dark(TColor c) {
    return RedOf(c) < 100 && GreenOf(c) < 100 && BlueOf(c) < 100;
}
// Ink of any colour (navy and gray texts too).
bool Inked(TColor c) {
    // One channel under 200 is enough, which lets coloured ink through while white, with all three
    // at 255, stays out.
    return RedOf(c) < 200 || GreenOf(c) < 200 || BlueOf(c) < 200;
}
// The green range keeps the mark apart from the style colours used below: pure red has too little
// green (0) and yellow too much (255).
bool Orange(TColor c) {
    return RedOf(c) > 200 && GreenOf(c) > 80 && GreenOf(c) < 140 && BlueOf(c) < 40;
}
// Pure blue and navy fail on their red channel, which is 0, so blue text is not taken for a mark.
bool Violet(TColor c) {
    return RedOf(c) > 100 && RedOf(c) < 160 && GreenOf(c) < 80 && BlueOf(c) > 160;
}

TEST(DesignRendering, ExpressionsAndConditionsAreShown) {
    // The literal needs the delimiter X, because expressions such as upper(NAME) put a bracket
    // right before a quote, which would end a plain raw string.
    ReportTemplate t = ParseReportTemplate(R"X(<report>
  <detail height="40">
    <dbText name="Computed" expression="upper(NAME)" left="0" top="0" width="40" height="6"/>
    <dbMemo name="Lines" expression="NOTE &amp; ' ' &amp; NAME" left="0" top="8" width="40" height="6"/>
    <dbText name="Shown" field="DUE" visibleWhen="DUE > 0" left="50" top="0" width="40" height="6"/>
    <dbText name="Styled" field="DUE" styleWhen="DUE > 0" styleFontColor="red" left="50" top="8" width="40" height="6"/>
    <label name="Both" text="x" visibleWhen="DUE > 0" styleWhen="DUE > 9" styleColor="yellow" left="50" top="16" width="40" height="6"/>
    <label name="Plain" text="y" left="50" top="24" width="40" height="6"/>
    <dbText name="Long" expression="if(LANG = 'fr', 'Désignation', 'Bezeichnung')" left="0" top="30" width="15" height="6"/>
  </detail>
</report>)X",
                                           "t.xml");
    const std::vector<DesignBand> bands = LayOutBands(t);
    ASSERT_EQ(bands.size(), 1u);
    const Bitmap b = RenderDesign(t, bands, 100000, kPpi);
    {
        // The picture is kept for a person to look at. The block closes the stream, so the file is
        // complete before any check below can end the test.
        std::ofstream out(test::ArtefactDir("designer") / "expressions-and-conditions.png",
                          std::ios::binary);
        out << EncodePng(b);
    }
    struct Case {
        const char* Name;
        bool Text, VisibleMark, StyleMark;
    } cases[] = {
        {"Computed", true, false, false}, {"Lines", true, false, false},
        {"Shown", true, true, false},     {"Styled", true, false, true},
        {"Both", true, true, true},       {"Plain", true, false, false},
        {"Long", true, false, false},
    };
    const int top = bands[0].Top, left = bands[0].Left;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ComponentTemplate* k = nullptr;
        for (const ComponentTemplate& x : t.Main.Detail.Components)
            if (x.Name == c.Name) k = &x;
        // A name in the table that is missing from the template stops the test here, before k is
        // used.
        ASSERT_TRUE(k);
        // The text in the left part, the marks in the corner's 5 mm.
        const int x = left + k->Left, y = top + k->Top;
        // The last 5 mm are left out so that a mark cannot pass for text. For Long, 15 mm wide,
        // that leaves 10 mm to search.
        EXPECT_EQ(Count(b, x, y, k->Width - 5000, k->Height, Dark) > 0, c.Text);
        // For Shown, at 50 mm and 40 mm wide, this looks from 85 to 90 mm across the band. More
        // than four pixels are asked for, so a few stray ones do not make a mark, and comparing
        // with the flag also proves that unmarked components have none.
        EXPECT_EQ(Count(b, x + k->Width - 5000, y, 5000, 2500, Orange) > 4, c.VisibleMark);
        EXPECT_EQ(Count(b, x + k->Width - 5000, y, 5000, 2500, Violet) > 4, c.StyleMark);
    }
    EXPECT_EQ(DesignText(t.Main.Detail.Components[0]), "upper(NAME)");
    // A text longer than its box is cut with an ellipsis, so the box says
    // there is more to it (the painter clips it at the box in any case).
    TppPage page;
    // The cut is checked on the draw commands, where the text can still be read as a string,
    // instead of on pixels.
    EmitDesign(t, bands, page);
    const std::string whole = "if(LANG = 'fr', 'D\u00e9signation', 'Bezeichnung')";
    std::string shown;
    // Long is the one component whose text begins with "if(", so this finds its command without
    // knowing its index.
    for (int i = 0; i < page.DrawCommandCount(); ++i)
        if (auto* text = dynamic_cast<TppDrawText*>(&page.DrawCommand(i));
            text && text->Text.starts_with("if("))
            shown = text->Text;
    ASSERT_TRUE(shown.ends_with("\u2026")) << shown;
    // The ellipsis takes three bytes in UTF-8, so dropping three leaves the kept part, which must
    // be an unchanged start of the expression.
    EXPECT_TRUE(whole.starts_with(shown.substr(0, shown.size() - 3))) << shown;
    // More than six bytes with the ellipsis means at least four of the expression, so more than
    // the "if(" searched for.
    EXPECT_GT(shown.size(), 6u) << shown;
}

TEST(DesignRendering, EveryTextOfTheInvoiceSampleIsInked) {
    // The e-invoice sample prints most of its texts from expressions.
    ReportTemplate t =
        LoadReportTemplate(std::string(REPEX_SOURCE_DIR) + "/samples/invoice/invoice.xml");
    const std::vector<DesignBand> bands = LayOutBands(t);
    const Bitmap b = RenderDesign(t, bands, 200000, kPpi);
    {
        std::ofstream out(test::ArtefactDir("designer") / "invoice-layout.png", std::ios::binary);
        out << EncodePng(b);
    }
    int checked = 0;
    for (const DesignBand& d : bands)
        for (const ComponentTemplate& c : ResolveBand(t, d.Path)->Components) {
            // Components that print no text, or have an empty one, have nothing to ink and would
            // fail without reason.
            if (!c.PrintsText() || DesignText(c).empty()) continue;
            SCOPED_TRACE(c.Name + ": " + DesignText(c));
            EXPECT_GT(Count(b, d.Left + c.Left, d.Top + c.Top, c.Width, c.Height, Inked), 0);
            ++checked;
        }
    // Without this the test would pass even if the loop had skipped everything.
    EXPECT_GT(checked, 40);
}

TEST(DesignRendering, ABandsConditionIsMarkedAtItsRightEdge) {
    ReportTemplate t = ParseReportTemplate(R"(<report>
  <page width="100" height="100" marginLeft="0" marginRight="0"/>
  <title height="10"/>
  <detail height="10" visibleWhen="DUE > 0"/>
</report>)",
                                           "t.xml");
    const std::vector<DesignBand> bands = LayOutBands(t);
    // The bands are told apart by caption below, so both have to be there for the marked and the
    // unmarked case to be tested.
    ASSERT_EQ(bands.size(), 2u);
    const Bitmap b = RenderDesign(t, bands, 100000, kPpi);
    for (const DesignBand& d : bands) {
        SCOPED_TRACE(d.Caption);
        const bool conditional = d.Caption == "Detail";
        // The page is 100 mm wide without side margins, so the last 5 mm run from 95000 to 100000.
        // The title has no condition and shows that the mark is not simply drawn on every band.
        EXPECT_EQ(Count(b, 95000, d.Top, 5000, 2500, Orange) > 4, conditional);
    }
}

} // namespace
} // namespace repex
