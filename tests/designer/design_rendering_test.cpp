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

constexpr int kPpi = 150;

// Pixels in a box (micrometres on the layout surface) that match.
int Count(const Bitmap& b, int left, int top, int width, int height,
          const std::function<bool(TColor)>& match) {
    int n = 0;
    const int x0 = MicronsToPixelsH(left, kPpi), x1 = MicronsToPixelsH(left + width, kPpi);
    const int y0 = MicronsToPixelsV(top, kPpi), y1 = MicronsToPixelsV(top + height, kPpi);
    for (int y = std::max(0, y0); y < std::min(b.Height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.Width(), x1); ++x)
            n += match(b.Pixel(x, y));
    return n;
}

bool Dark(TColor c) {
    return RedOf(c) < 100 && GreenOf(c) < 100 && BlueOf(c) < 100;
}
bool Orange(TColor c) {
    return RedOf(c) > 200 && GreenOf(c) > 80 && GreenOf(c) < 140 && BlueOf(c) < 40;
}
bool Violet(TColor c) {
    return RedOf(c) > 100 && RedOf(c) < 160 && GreenOf(c) < 80 && BlueOf(c) > 160;
}

TEST(DesignRendering, ExpressionsAndConditionsAreShown) {
    ReportTemplate t = ParseReportTemplate(R"X(<report>
  <detail height="40">
    <dbText name="Computed" expression="upper(NAME)" left="0" top="0" width="40" height="6"/>
    <dbMemo name="Lines" expression="NOTE &amp; ' ' &amp; NAME" left="0" top="8" width="40" height="6"/>
    <dbText name="Shown" field="DUE" visibleWhen="DUE > 0" left="50" top="0" width="40" height="6"/>
    <dbText name="Styled" field="DUE" styleWhen="DUE > 0" styleFontColor="red" left="50" top="8" width="40" height="6"/>
    <label name="Both" text="x" visibleWhen="DUE > 0" styleWhen="DUE > 9" styleColor="yellow" left="50" top="16" width="40" height="6"/>
    <label name="Plain" text="y" left="50" top="24" width="40" height="6"/>
  </detail>
</report>)X",
                                           "t.xml");
    const std::vector<DesignBand> bands = LayOutBands(t);
    ASSERT_EQ(bands.size(), 1u);
    const Bitmap b = RenderDesign(t, bands, 100000, kPpi);
    {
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
    };
    const int top = bands[0].Top, left = bands[0].Left;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ComponentTemplate* k = nullptr;
        for (const ComponentTemplate& x : t.Main.Detail.Components)
            if (x.Name == c.Name) k = &x;
        ASSERT_TRUE(k);
        // The text in the left part, the marks in the corner's 5 mm.
        const int x = left + k->Left, y = top + k->Top;
        EXPECT_EQ(Count(b, x, y, k->Width - 5000, k->Height, Dark) > 0, c.Text);
        EXPECT_EQ(Count(b, x + k->Width - 5000, y, 5000, 2500, Orange) > 4, c.VisibleMark);
        EXPECT_EQ(Count(b, x + k->Width - 5000, y, 5000, 2500, Violet) > 4, c.StyleMark);
    }
    EXPECT_EQ(DesignText(t.Main.Detail.Components[0]), "upper(NAME)");
}

} // namespace
} // namespace repex
