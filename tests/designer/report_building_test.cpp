// Building a report from nothing, without a window: a new report and what
// `repex design` opens (a file not written yet, an empty <report/>), a field
// dropped on a band (its kind by type, its label, kept inside the band),
// groups added, changed, moved and removed as single undo steps, and the
// alignment guides a drag meets.
#include <gtest/gtest.h>

#include "designer/design_document.h"
#include "designer/design_edits.h"
#include "designer/design_guides.h"
#include "designer/design_layout.h"
#include "designer/design_rendering.h"
#include "designer/new_report.h"
#include "engine/template/report_template.h"
#include "engine/template/template_writer.h"
#include "platform/errors.h"
#include "platform/units.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex::designer {
namespace {

std::vector<std::string> Captions(ReportTemplate& t) {
    std::vector<std::string> out;
    for (const DesignBand& b : LayOutBands(t))
        out.push_back(b.Caption);
    return out;
}

GroupSettings Group(const std::string& field) {
    GroupSettings g;
    g.Field = field;
    return g;
}

BandPath Slot(BandKind kind, int group = -1) {
    BandPath p;
    p.Slot = {kind, group};
    return p;
}

TEST(NewReport, PaperOrientationAndBandsSaveAndLoadBack) {
    test::TempDir dir;
    ReportTemplate t = NewReport({"Letter", TppPrinterOrientation::poLandscape});
    EXPECT_EQ(Captions(t), (std::vector<std::string>{"Page header", "Detail", "Page footer"}));
    const std::string file = (dir / "new.xml").string();
    SaveReportTemplate(t, file);
    ReportTemplate back = LoadReportTemplate(file);
    EXPECT_EQ(back.PageDef.mmWidth, 279400);
    EXPECT_EQ(back.PageDef.mmHeight, 215900);
    EXPECT_EQ(back.PageDef.PaperName, "Letter");
    EXPECT_EQ(back.Orientation, TppPrinterOrientation::poLandscape);
    EXPECT_THROW(NewReport({"Foolscap"}), Error);
}

TEST(NewReport, DesignOpensWhatThereIsOrStartsANewReport) {
    test::TempDir dir;
    const struct {
        const char* Name;
        const char* Text; // nullptr: no file
        bool New;
        const char* Error; // what the message holds, for one that does not open
    } cases[] = {
        {"missing.xml", nullptr, true, ""},
        {"empty.xml", "<?xml version=\"1.0\"?>\n<report/>\n", true, ""},
        {"empty-attributes.xml", "<report documentName=\"X\">\n  <!-- none yet -->\n</report>",
         true, ""},
        {"one.xml", "<report><summary height=\"5\"/></report>", false, ""},
        {"no/folder.xml", nullptr, false, "the template file does not exist, nor does its folder"},
        {"broken.xml", "<report><detail height=\"5\"><labl/></detail></report>", false,
         "broken.xml:1: <labl>: unknown component"},
        {"not-xml.xml", "<report", false, "not-xml.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (dir / c.Name).string();
        if (c.Text) dir.Write(c.Name, c.Text);
        if (*c.Error) {
            try {
                OpenDesignTemplate(path);
                ADD_FAILURE() << "opened";
            } catch (const InputError& e) {
                EXPECT_EQ(e.File(), path);
                EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
            }
            continue;
        }
        ReportTemplate t = OpenDesignTemplate(path);
        if (c.New) {
            EXPECT_EQ(Captions(t),
                      (std::vector<std::string>{"Page header", "Detail", "Page footer"}));
        } else {
            EXPECT_EQ(Captions(t), (std::vector<std::string>{"Summary"}));
        }
    }
}

TEST(DropField, KindByTypeOrAsAskedWithItsLabelInsideTheBand) {
    ReportTemplate t = NewReport();
    t.Main.Detail.Height = 8000;
    const BandPath detail = Slot(BandKind::Detail);
    const struct {
        FieldType Type;
        std::optional<ComponentKind> Asked;
        ComponentKind Kind;
    } kinds[] = {
        {FieldType::String, {}, ComponentKind::DBText},
        {FieldType::Currency, {}, ComponentKind::DBText},
        {FieldType::Memo, {}, ComponentKind::DBMemo},
        {FieldType::Graphic, {}, ComponentKind::DBImage},
        {FieldType::Blob, {}, ComponentKind::DBImage},
        {FieldType::Boolean, {}, ComponentKind::DBCheckBox},
        {FieldType::String, ComponentKind::DBBarCode, ComponentKind::DBBarCode},
    };
    for (const auto& k : kinds) {
        std::vector<ComponentRef> added =
            DropField(t, detail, {"DBPipeline1", "F", k.Type, k.Asked, false}, 10000, 0);
        ASSERT_EQ(added.size(), 1u);
        const ComponentTemplate* c = ResolveComponent(t, added[0]);
        EXPECT_EQ(c->Kind, k.Kind);
        EXPECT_EQ(c->Field, "F");
        EXPECT_EQ(c->Pipeline, ""); // the band's own
    }
    // A label naming the field at its left; dropped at the band's lower
    // edge, both stay inside it (the band 8 mm again: the image made it
    // taller).
    t.Main.Detail.Height = 8000;
    std::vector<ComponentRef> added =
        DropField(t, detail, {"DBPipeline1", "AMOUNT", FieldType::Currency, {}, true}, 4000, 7000);
    ASSERT_EQ(added.size(), 2u);
    const ComponentTemplate* label = ResolveComponent(t, added[0]);
    const ComponentTemplate* field = ResolveComponent(t, added[1]);
    EXPECT_EQ(label->Kind, ComponentKind::Label);
    EXPECT_EQ(label->Text, "AMOUNT");
    EXPECT_EQ(label->Left, 4000);
    EXPECT_GT(field->Left, label->Left + label->Width);
    EXPECT_EQ(field->Style.Alignment, TTextAlignment::taRightJustified);
    for (const ComponentTemplate* c : {label, field})
        EXPECT_LE(c->Top + c->Height, t.Main.Detail.Height);
    // Higher than the band: the band grows to hold it.
    t.Main.Detail.Height = 8000;
    added = DropField(t, detail, {"DBPipeline1", "NOTES", FieldType::Memo, {}, false}, 0, 0);
    EXPECT_EQ(t.Main.Detail.Height, ResolveComponent(t, added[0])->Height);
    // Another pipeline's field names its pipeline.
    added = DropField(t, detail, {"DBPipeline3", "X", FieldType::String, {}, false}, 0, 0);
    EXPECT_EQ(ResolveComponent(t, added[0])->Pipeline, "DBPipeline3");
}

TEST(DropField, CalculationSumsWithItsBand) {
    ReportTemplate t = NewReport();
    ASSERT_EQ(AddGroup(t, {}, Group("PROVIDER_ID")), "");
    const FieldDrop sum{"DBPipeline1", "AMOUNT", FieldType::Double, ComponentKind::DBCalc, false};
    const struct {
        BandPath Band;
        CalcReset Reset;
    } cases[] = {{Slot(BandKind::GroupFooter, 0), CalcReset::Group},
                 {Slot(BandKind::PageFooter), CalcReset::Page},
                 {Slot(BandKind::Detail), CalcReset::Report}};
    for (const auto& c : cases) {
        const ComponentTemplate* calc = ResolveComponent(t, DropField(t, c.Band, sum, 0, 0)[0]);
        EXPECT_EQ(calc->Function, CalcFunction::Sum);
        EXPECT_EQ(calc->Field, "AMOUNT");
        EXPECT_EQ(calc->Reset, c.Reset);
        if (c.Reset == CalcReset::Group) {
            EXPECT_EQ(calc->ResetGroup, "PROVIDER_ID");
        }
    }
    // A text field is counted.
    FieldDrop count = sum;
    count.Type = FieldType::String;
    const ComponentTemplate* calc =
        ResolveComponent(t, DropField(t, Slot(BandKind::Detail), count, 0, 0)[0]);
    EXPECT_EQ(calc->Function, CalcFunction::Count);
    // What was made saves as a template that loads.
    test::TempDir dir;
    SaveReportTemplate(t, (dir / "t.xml").string());
    EXPECT_NO_THROW(LoadReportTemplate((dir / "t.xml").string()));
}

TEST(Groups, AddChangeMoveRemoveEachOneUndoStep) {
    ReportTemplate t = NewReport();
    DesignDocument doc(t);
    auto step = [&](const std::function<std::string(ReportTemplate&)>& edit) {
        std::string problem;
        doc.Change("Group", [&](ReportTemplate& r) { problem = edit(r); });
        return problem;
    };
    EXPECT_EQ(step([](ReportTemplate& r) { return AddGroup(r, {}, Group("REGION")); }), "");
    GroupSettings inner = Group("CUSTOMER");
    inner.Header = false;
    inner.StartOnNewPage = true;
    EXPECT_EQ(step([&](ReportTemplate& r) { return AddGroup(r, {}, inner); }), "");
    EXPECT_EQ(Captions(t), (std::vector<std::string>{"Page header", "Group header: REGION",
                                                     "Detail", "Group footer: CUSTOMER",
                                                     "Group footer: REGION", "Page footer"}));
    EXPECT_TRUE(t.Main.Groups[1].StartOnNewPage);
    // A sum in REGION's footer follows the group's field when it changes.
    DropField(t, Slot(BandKind::GroupFooter, 0),
              {"", "AMOUNT", FieldType::Double, ComponentKind::DBCalc, false}, 0, 0);
    EXPECT_EQ(step([](ReportTemplate& r) { return SetGroup(r, {}, 0, Group("AREA")); }), "");
    EXPECT_EQ(t.Main.Groups[0].Footer.Components[0].ResetGroup, "AREA");
    // Its footer holds the sum: it stays, and the group cannot go while the
    // sum starts again with it.
    GroupSettings noFooter = Group("AREA");
    noFooter.Footer = false;
    EXPECT_NE(SetGroup(t, {}, 0, noFooter), "");
    EXPECT_EQ(step([](ReportTemplate& r) { return MoveGroup(r, {}, 0, 1); }), "");
    EXPECT_EQ(t.Main.Groups[0].Field, "CUSTOMER");
    EXPECT_NE(MoveGroup(t, {}, 1, 1), "");
    EXPECT_NE(AddGroup(t, {}, Group("")), "");
    // Removing the group takes its bands and their sum with it.
    EXPECT_EQ(step([](ReportTemplate& r) { return RemoveGroup(r, {}, 1); }), "");
    ASSERT_EQ(t.Main.Groups.size(), 1u);
    // Each was one step back.
    auto fields = [&] {
        std::vector<std::string> out;
        for (const GroupTemplate& g : t.Main.Groups)
            out.push_back(g.Field);
        return out;
    };
    using Fields = std::vector<std::string>;
    EXPECT_EQ(fields(), (Fields{"CUSTOMER"}));
    for (const Fields& before : {Fields{"CUSTOMER", "AREA"}, Fields{"AREA", "CUSTOMER"},
                                 Fields{"REGION", "CUSTOMER"}, Fields{"REGION"}, Fields{}}) {
        doc.Undo();
        EXPECT_EQ(fields(), before);
    }
    EXPECT_FALSE(doc.CanUndo());
}

TEST(Groups, ASubReportHasGroupsAndBandsOfItsOwn) {
    ReportTemplate t = NewReport();
    ComponentRef sub = AddComponent(t, Slot(BandKind::Detail), ComponentKind::SubReport, 0, 0);
    BandPath section;
    section.SubReports.emplace_back(sub.Band.Slot, sub.Index);
    EXPECT_EQ(AddGroup(t, section, Group("INVOICE_ID")), "");
    EXPECT_TRUE(ToggleBand(t, BandKind::Summary, section));
    ToggleBand(t, BandKind::Summary, section);
    EXPECT_FALSE(ToggleBand(t, BandKind::Detail, section)); // its only body band
    EXPECT_TRUE(ToggleBand(t, BandKind::Summary, section));
    std::vector<std::string> captions = Captions(t);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Page header", "Detail", "SubReport1: Group header: INVOICE_ID",
                            "SubReport1: Detail", "SubReport1: Group footer: INVOICE_ID",
                            "SubReport1: Summary", "Page footer"}));
    EXPECT_TRUE(t.Main.Groups.empty());
    test::TempDir dir;
    SaveReportTemplate(t, (dir / "t.xml").string());
    ReportTemplate back = LoadReportTemplate((dir / "t.xml").string());
    EXPECT_EQ(Captions(back), captions);
}

// A DB text with no field yet (just placed from the palette) stays in sight
// once deselected: its frame and its name are drawn.
TEST(DesignRendering, AnEmptyDBTextKeepsItsFrameAndName) {
    ReportTemplate t = NewReport();
    AddComponent(t, Slot(BandKind::Detail), ComponentKind::DBText, 10000, 1000);
    const std::vector<DesignBand> bands = LayOutBands(t);
    const Bitmap b = RenderDesign(t, bands, 100000, 96);
    const DesignBand& detail = bands[1];
    ASSERT_EQ(detail.Caption, "Detail");
    const ComponentTemplate& c = t.Main.Detail.Components[0];
    int inked = 0;
    for (int y = MicronsToPixelsV(detail.Top + c.Top, 96);
         y < MicronsToPixelsV(detail.Top + c.Top + c.Height, 96); ++y)
        for (int x = MicronsToPixelsH(c.Left, 96); x < MicronsToPixelsH(c.Left + c.Width, 96); ++x)
            inked += b.Pixel(x, y) != clWhite;
    EXPECT_GT(inked, 20);
}

// A field dropped as a chart: a numeric one charted, a text one counted by
// its values; drawn on the layout surface over sample values, saved as a
// template that loads and exports with the chart's legend in the PDF.
TEST(DropField, AsAChart) {
    ReportTemplate t = NewReport();
    t.Main.Summary.Present = true;
    t.Main.Summary.Kind = BandKind::Summary;
    t.Main.Summary.Height = 10000;
    const BandPath summary = Slot(BandKind::Summary);
    const ComponentTemplate* amounts = ResolveComponent(
        t, DropField(t, summary, {"", "TOTAL_AMT", FieldType::Double, ComponentKind::Chart, false},
                     0, 0)[0]);
    ASSERT_EQ(amounts->Chart.Series.size(), 1u);
    EXPECT_EQ(amounts->Chart.Series[0].Value, "TOTAL_AMT");
    EXPECT_EQ(t.Main.Summary.Height, amounts->Height); // grown to hold it
    const ComponentTemplate* dates = ResolveComponent(
        t, DropField(t, summary, {"", "BILL_DATE", FieldType::String, ComponentKind::Chart, false},
                     105000, 0)[0]);
    EXPECT_EQ(dates->Chart.GroupBy, "BILL_DATE");
    EXPECT_EQ(dates->Chart.Series[0].Value, "1");

    const std::vector<DesignBand> bands = LayOutBands(t);
    const Bitmap b = RenderDesign(t, bands, 200000, 96);
    const DesignBand& band = bands.back();
    ASSERT_EQ(band.Caption, "Summary");
    int inked = 0;
    for (int y = MicronsToPixelsV(band.Top, 96); y < MicronsToPixelsV(band.Top + 60000, 96); ++y)
        for (int x = 0; x < MicronsToPixelsH(100000, 96); ++x)
            inked += b.Pixel(x, y) != clWhite;
    EXPECT_GT(inked, 2000) << "the chart is not drawn on the layout surface";

    test::TempDir dir;
    const std::string file = (dir / "chart.xml").string();
    SaveReportTemplate(t, file);
    ASSERT_NO_THROW(LoadReportTemplate(file));
    const std::string data = std::string(REPEX_SOURCE_DIR) + "/samples/bills/data/bills.xml";
    const std::string pdf = (dir / "chart.pdf").string();
    test::ToolResult r = test::RunTool(test::ShellQuote(test::RepexProgram().string()) +
                                       " export --template " + test::ShellQuote(file) + " --data " +
                                       test::ShellQuote(data) + " -o " + test::ShellQuote(pdf));
    ASSERT_EQ(r.Status, 0) << r.Output;
    if (test::HaveTool("pdftotext")) {
        const std::string text = test::RunTool("pdftotext " + test::ShellQuote(pdf) + " -").Output;
        EXPECT_NE(text.find("TOTAL_AMT"), std::string::npos) << text;
        EXPECT_NE(text.find("BILL_DATE"), std::string::npos) << text;
    }
}

TEST(Guides, EdgesAndCentresWithinSlack) {
    // Another component at 20..50 mm across, 0..5 mm down; the band 100 by
    // 10 mm; a slack of 1 mm.
    const std::vector<GuideBox> others{{20000, 0, 30000, 5000}};
    const struct {
        GuideBox Moving;
        int Dx, Dy;
        bool FoundX, FoundY;
    } cases[] = {
        {{20600, 6000, 10000, 3000}, -600, -1000, true, true}, // left to left, top to bottom
        {{50200, 2000, 10000, 2000}, -200, 500, true, true},   // left to right, top to centre
        {{44200, 7000, 10000, 2000}, 800, 1000, true, true},   // centre to the band's, its bottom
        {{70000, 7000, 10000, 1000}, 0, 0, false, false},      // nothing near
    };
    for (const auto& c : cases) {
        GuideSnap s = FindGuides(c.Moving, others, 100000, 10000, 1000);
        EXPECT_EQ(s.FoundX, c.FoundX);
        EXPECT_EQ(s.FoundY, c.FoundY);
        EXPECT_EQ(s.Dx, c.Dx);
        EXPECT_EQ(s.Dy, c.Dy);
    }
    // The lines it then shares: the left edges over both boxes; its top on
    // the other's bottom and the band's middle, across the band.
    GuideSnap s = FindGuides({20600, 6000, 10000, 3000}, others, 100000, 10000, 1000);
    EXPECT_EQ(s.Guides, (std::vector<Guide>{{true, 20000, 0, 8000}, {false, 5000, 0, 100000}}));
    // An axis not asked for is left alone.
    s = FindGuides({20600, 6000, 10000, 3000}, others, 100000, 10000, 1000, true, false);
    EXPECT_EQ(s.Dy, 0);
    EXPECT_FALSE(s.FoundY);
}

} // namespace
} // namespace repex::designer
