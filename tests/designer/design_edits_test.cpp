// The designer's edits of the model, without a window: band layout in
// report order, undo across sub-reports (copies must not share them),
// deleting and reordering, pasting with names of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_layout.h"
#include "designer/design_rendering.h"
#include "designer/design_settings.h"
#include "designer_test_support.h"
#include "engine/template/report_template.h"
#include "engine/template/template_writer.h"
#include "support/temp_dir.h"

namespace repex::designer {
namespace {

// The sample's sub-report, Invoices, is what the first two tests rely on.
const std::string kSample = std::string(REPEX_SOURCE_DIR) + "/samples/bills/bills.xml";

// The expected list fixes the full order: Detail comes first, then the three Invoices bands, and
// only then the group footer that follows Detail in the main report.
TEST(DesignLayout, BandsInReportOrderWithSubReportsAfterTheirBand) {
    ReportTemplate t = LoadReportTemplate(kSample);
    std::vector<std::string> captions;
    for (const DesignBand& b : LayOutBands(t))
        captions.push_back(b.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Title", "Page header", "Group header: PROVIDER_ID", "Detail",
                            "Invoices: Title", "Invoices: Detail", "Invoices: Summary",
                            "Group footer: PROVIDER_ID", "Page footer", "Summary"}));
    std::vector<DesignBand> bands = LayOutBands(t);
    // Bands stack downwards with room for one caption between neighbours, so each top follows from
    // the band above it. A gap or an overlap anywhere in the stack fails here.
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_EQ(bands[i].Top, bands[i - 1].Top + bands[i - 1].Height + kCaptionHeight);
    // The sub-report's bands start at its left.
    EXPECT_EQ(bands[4].Left, 10000);
}

// The edit touches a band inside a sub-report. If the undo state shared that sub-report with the
// live template, the edit would change both, and the comparison after Undo would fail.
TEST(DesignDocument, UndoRestoresSubReportsTheEditChanged) {
    ReportTemplate t = LoadReportTemplate(kSample);
    const std::string before = TemplateXml(t, kSample);
    // The document works on t itself, so the checks below read t directly after Change, Undo and
    // Redo.
    DesignDocument doc(t);
    BandPath invoices;
    // The path is looked up by caption and kept. A BandPath is resolved afresh at each use, so it
    // still finds the band after Undo and Redo have changed the template, where a pointer to the
    // band might not.
    for (const DesignBand& b : LayOutBands(t))
        if (b.Caption == "Invoices: Detail") invoices = b.Path;
    doc.Change("Delete", [&](ReportTemplate& r) {
        // Both edits run inside one Change and form one undo step: the single Undo below has to
        // bring back the two components and the old height together.
        DeleteComponents(r, {{invoices, 0}, {invoices, 2}});
        SetBandHeight(r, invoices, 9000);
    });
    EXPECT_EQ(ResolveBand(t, invoices)->Components.size(), 4u);
    EXPECT_TRUE(doc.Modified());
    doc.Undo();
    // Comparing the written XML covers the whole template, sub-reports included, and not just the
    // band that was edited.
    EXPECT_EQ(TemplateXml(t, kSample), before);
    EXPECT_FALSE(doc.Modified());
    doc.Redo();
    EXPECT_EQ(ResolveBand(t, invoices)->Height, 9000);
    EXPECT_TRUE(doc.Modified());
}

TEST(DesignEdits, ReorderPasteAndNames) {
    ReportTemplate t = ParseReportTemplate(
        R"(<report><detail height="10"><label name="A" text="a"/><label name="B" text="b"/><label name="C" text="c"/></detail></report>)",
        "t.xml");
    BandPath detail;
    // The lambda reads t at each call, so it shows the order after the latest edit. It puts a
    // space after each name, hence the trailing space in the expected strings.
    auto names = [&] {
        std::string s;
        for (const ComponentTemplate& c : t.Main.Detail.Components)
            s += c.Name + " ";
        return s;
    };
    // The front is the end of the list. A and B move past C but keep their order, and the returned
    // references give their new places, 1 and 2, so a selection can follow them.
    std::vector<ComponentRef> front = BringToFront(t, {{detail, 0}, {detail, 1}});
    EXPECT_EQ(names(), "C A B ");
    EXPECT_EQ(front, (std::vector<ComponentRef>{{detail, 1}, {detail, 2}}));
    // References are positions, not identities: index 2 is B by now, because the list reads C A B.
    SendToBack(t, {{detail, 2}});
    EXPECT_EQ(names(), "B C A ");
    std::vector<ComponentTemplate> clip = CopyComponents(t, {{detail, 0}});
    // The clip holds a copy of B, and pasting it twice must give two different names, neither of
    // them B. The offset is in micrometres: B stands at 0, so 2000 puts the copy at 2 mm, which
    // the XML writes as left="2" and top="2".
    PasteComponents(t, detail, clip, 2000);
    PasteComponents(t, detail, clip, 2000);
    EXPECT_EQ(names(), "B C A Label1 Label2 ");
    // A pasted component is a new element: it writes what it differs in.
    EXPECT_NE(TemplateXml(t, "t.xml").find(R"(<label name="Label1" left="2" top="2" text="b" />)"),
              std::string::npos)
        << TemplateXml(t, "t.xml");
    // Snap goes to the nearest grid line: 2900 is 1.45 steps of 2000 and gives one step, 3100 is
    // 1.55 and gives two. Negative values mirror this, so -3100 goes to -4000 and not towards
    // zero.
    EXPECT_EQ(Snap(2900, 2000), 2000);
    EXPECT_EQ(Snap(3100, 2000), 4000);
    EXPECT_EQ(Snap(-3100, 2000), -4000);
}

TEST(DesignEdits, BandsComeAndGoWhileEmpty) {
    ReportTemplate t = ParseReportTemplate(
        R"(<report><detail height="10"><label text="a"/></detail></report>)", "t.xml");
    // The template has no summary, so the first toggle adds one, 10 mm high.
    EXPECT_TRUE(ToggleBand(t, BandKind::Summary));
    EXPECT_TRUE(t.Main.Summary.Present);
    EXPECT_EQ(t.Main.Summary.Height, 10000);
    EXPECT_FALSE(ToggleBand(t, BandKind::Detail)); // it holds a label
    // The summary holds nothing, so the same call now removes it. The refused toggle of the detail
    // band must have left that band in place, which the XML check below confirms.
    EXPECT_TRUE(ToggleBand(t, BandKind::Summary));
    EXPECT_FALSE(t.Main.Summary.Present);
    EXPECT_NE(TemplateXml(t, "t.xml").find("<detail"), std::string::npos);
    EXPECT_EQ(TemplateXml(t, "t.xml").find("<summary"), std::string::npos);
}

// A chart put on a band from the palette saves as a template that loads,
// and the layout surface draws it with sample values.
TEST(DesignEdits, ANewChartSavesLoadsAndShowsSampleValues) {
    ReportTemplate t = ParseReportTemplate(R"(<report><detail height="70"/></report>)", "t.xml");
    // A default BandPath names the detail band of the main report, which is where the reloaded
    // chart is looked for.
    AddComponent(t, BandPath{}, ComponentKind::Chart, 0, 0, "AMOUNT");
    ReportTemplate again = ParseReportTemplate(TemplateXml(t, "t.xml"), "t.xml");
    // These are assertions that stop the test, because the lines after them index into the lists.
    ASSERT_EQ(again.Main.Detail.Components.size(), 1u);
    ASSERT_EQ(again.Main.Detail.Components[0].Chart.Series.size(), 1u);
    EXPECT_EQ(again.Main.Detail.Components[0].Chart.Series[0].Value, "AMOUNT");
    TppPage page;
    EmitDesign(t, LayOutBands(t), page);
    const TppDrawChart* chart = nullptr;
    // The chart command belongs to the page, so the pointer is good only as long as page lives.
    for (int i = 0; i < page.DrawCommandCount(); ++i)
        if (auto* c = dynamic_cast<const TppDrawChart*>(&page.DrawCommand(i))) chart = c;
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->Chart);
    // No data was given to EmitDesign, so the four categories are the sample values.
    EXPECT_EQ(chart->Chart->Data.Categories.size(), 4u);
    EXPECT_FALSE(chart->Chart->Paths.empty());
}

TEST(DesignSettings, KeptInTheConfigFolderAndReadBack) {
    test::TempDir folder;
    const std::string dir = folder.Path().string();
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // FilePath has to be asked after XDG_CONFIG_HOME is set, since the result is expected to lie
    // under that folder. The variable holds for the whole process, so the test puts the shared
    // folder back at its end.
    const std::string path = DesignSettings::FilePath();
    EXPECT_EQ(path, dir + "/repex/designer.ini");
    DesignSettings s;
    s.GridMicrons = 5000;
    s.SnapToGrid = false;
    s.ZoomPercent = 150;
    ASSERT_TRUE(s.Save(path));
    DesignSettings back = DesignSettings::Load(path);
    EXPECT_EQ(back.GridMicrons, 5000);
    EXPECT_FALSE(back.SnapToGrid);
    EXPECT_EQ(back.ZoomPercent, 150);
    // Values out of range, or a file that is not INI, leave the defaults.
    std::ofstream(path) << "[Designer]\nGridMicrons=-4\nZoom=99999\n";
    // The temporary stream above closes at the end of its statement, so the new text is in the
    // file before Load reads it.
    EXPECT_EQ(DesignSettings::Load(path).GridMicrons, DesignSettings().GridMicrons);
    EXPECT_EQ(DesignSettings::Load(path).ZoomPercent, 100);
    ::setenv("XDG_CONFIG_HOME", test::DesignerEnvironment::ConfigHome().c_str(), 1);
}

} // namespace
} // namespace repex::designer
