// The designer's window building a report from nothing, through its real
// widgets under a display of the tests' own: File > New's dialog loading the
// sample's data files (and saying which file did not load), the field tree's
// pipelines and typed fields, a field dropped on the detail band, a group
// from the Groups dialog, a sideways drag that keeps the top, a drag drawn
// to a neighbour's edge, the Preview tab's final page count and the window's
// remembered size.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/design_edits.h"
#include "designer/design_settings.h"
#include "designer/group_dialog.h"
#include "designer/new_report.h"
#include "designer/new_report_dialog.h"
#include "designer_test_support.h"
#include "engine/job/job_loader.h"
#include "engine/template/report_template.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using designer::DesignBand;
using designer::DesignerWindow;
const std::string kData = std::string(REPEX_SOURCE_DIR) + "/samples/bills/data/";

class NewReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
        window_ = std::make_unique<DesignerWindow>(report_, LoadedDataSets{}, "");
        window_->set_default_size(1100, 800);
        ASSERT_TRUE(test::ShowAndWait(*window_));
    }
    void TearDown() override {
        window_.reset();
        test::Pump();
    }
    DesignBand Band(const std::string& caption) {
        for (const DesignBand& b : window_->Canvas().Bands())
            if (b.Caption == caption) return b;
        throw std::runtime_error("no band " + caption);
    }
    double X(const DesignBand& b, int x) { return window_->Canvas().ToPixelX(b.Left + x); }
    double Y(const DesignBand& b, int y) { return window_->Canvas().ToPixelY(b.Top + y); }
    // File > New over the sample's bills and invoices.
    void NewOverSample() {
        designer::NewReportDialog dialog(*window_);
        dialog.Master().set_text(kData + "bills.xml");
        dialog.Detail().set_text(kData + "invoices.xml");
        ASSERT_TRUE(dialog.Accept()) << dialog.Message();
        window_->NewReport(dialog.Choice());
        test::Pump();
    }
    // What the field tree shows: "pipeline/field:type" for every field row.
    std::vector<std::string> TreeRows() {
        std::vector<std::string> rows;
        auto model = window_->Fields().View().get_model();
        for (const auto& parent : model->children()) {
            Glib::ustring p;
            parent.get_value(0, p);
            for (const auto& child : parent.children()) {
                Glib::ustring f, t;
                child.get_value(0, f);
                child.get_value(1, t);
                rows.push_back(p + "/" + f + ":" + t);
            }
        }
        return rows;
    }
    bool Has(const std::vector<std::string>& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

    ReportTemplate report_;
    std::unique_ptr<DesignerWindow> window_;
};

TEST_F(NewReportWindowTest, NewReportOverTheSampleDataAndAFieldDroppedOnTheDetailBand) {
    {
        // A data file that does not load keeps the dialog, saying which.
        designer::NewReportDialog dialog(*window_);
        dialog.Master().set_text(kData + "missing.xml");
        EXPECT_FALSE(dialog.Accept());
        EXPECT_NE(dialog.Message().find("missing.xml"), std::string::npos) << dialog.Message();
        dialog.Master().set_text("");
        dialog.Detail().set_text(kData + "invoices.xml");
        EXPECT_FALSE(dialog.Accept());
    }
    NewOverSample();
    EXPECT_EQ(window_->get_title(), "* ReportBuilder");
    EXPECT_FALSE(window_->Document().CanUndo());
    const std::vector<std::string> rows = TreeRows();
    EXPECT_TRUE(Has(rows, "DBPipeline1/PROVIDER_ID:text")) << rows.size();
    EXPECT_TRUE(Has(rows, "DBPipeline1/TOTAL_AMT:number"));
    EXPECT_TRUE(Has(rows, "DBPipeline3/INVOICE_AMT:number"));

    // A drop as the tree's drag delivers it, in the detail band.
    const DesignBand detail = Band("Detail");
    FieldDef field;
    field.Name = "PROVIDER_ID";
    window_->Fields().WithLabel().set_active(true);
    window_->Canvas().SignalFieldDropped().emit(designer::FieldDragText("DBPipeline1", field),
                                                X(detail, 20000), Y(detail, 7000));
    const BandTemplate& band = report_.Main.Detail;
    ASSERT_EQ(band.Components.size(), 2u) << window_->Status();
    EXPECT_EQ(band.Components[0].Kind, ComponentKind::Label);
    EXPECT_EQ(band.Components[1].Kind, ComponentKind::DBText);
    EXPECT_EQ(band.Components[1].Field, "PROVIDER_ID");
    for (const ComponentTemplate& c : band.Components)
        EXPECT_LE(c.Top + c.Height, band.Height) << c.Name << " hangs below the band";
    // One step back takes both away.
    window_->Undo();
    EXPECT_TRUE(report_.Main.Detail.Components.empty());
    test::KeepPicture(*window_, "designer-new-report.png");
}

// Enter on a field's row adds it to the current band, right of what the
// band holds: the keyboard's way to what a drag does.
TEST_F(NewReportWindowTest, EnterOnAFieldAddsItToTheCurrentBand) {
    NewOverSample();
    Gtk::TreeView& view = window_->Fields().View();
    for (const char* row : {"0:3", "0:4"}) { // PROVIDER_ID, TOTAL_AMT
        view.row_activated(Gtk::TreePath(row), *view.get_column(0));
        test::Pump();
    }
    const auto& components = report_.Main.Detail.Components;
    ASSERT_EQ(components.size(), 2u) << window_->Status();
    EXPECT_EQ(components[0].Field, "PROVIDER_ID");
    EXPECT_EQ(components[1].Field, "TOTAL_AMT");
    EXPECT_GE(components[1].Left, components[0].Left + components[0].Width);
    EXPECT_NE(window_->Status().find("added in Detail"), std::string::npos);
}

// JSON files and SQL queries give the tree their fields like data packets.
TEST_F(NewReportWindowTest, FieldTreeShowsJsonAndSqlDataSets) {
    test::TempDir dir;
    const std::string json =
        dir.Write("orders.json", R"([{"ORDER_ID": 7, "CUSTOMER": "Ames", "PAID": true}])");
    const bool sqlite = test::HaveTool("sqlite3");
    const std::string db = (dir / "orders.db").string();
    if (sqlite) {
        ASSERT_EQ(test::RunTool("sqlite3 " + test::ShellQuote(db) +
                                " \"CREATE TABLE lines (ORDER_ID INTEGER, AMOUNT REAL, NOTE TEXT);"
                                " INSERT INTO lines VALUES (7, 2.5, 'x');\"")
                      .Status,
                  0);
    }
    designer::NewReportDialog dialog(*window_);
    dialog.Master().set_text(json);
    dialog.Key().set_text("ORDER_ID");
    if (sqlite) {
        dialog.Detail().set_text("sqlite:" + db);
        dialog.DetailQuery().set_text("SELECT ORDER_ID, AMOUNT, NOTE FROM lines");
    }
    ASSERT_TRUE(dialog.Accept()) << dialog.Message();
    window_->NewReport(dialog.Choice());
    test::Pump();
    const std::vector<std::string> rows = TreeRows();
    EXPECT_TRUE(Has(rows, "DBPipeline1/CUSTOMER:text"));
    EXPECT_TRUE(Has(rows, "DBPipeline1/PAID:boolean"));
    if (sqlite) {
        EXPECT_TRUE(Has(rows, "DBPipeline3/AMOUNT:number")) << rows.size();
    }
    // The query goes into the template: the saved file reads it again with
    // only the master named.
    if (sqlite) {
        const std::string saved = (dir / "orders.xml").string();
        designer::BandPath detail;
        detail.Slot.Kind = BandKind::Detail;
        window_->Document().Change("Add", [&](ReportTemplate& t) {
            designer::AddComponent(t, detail, ComponentKind::DBText, 0, 0, "CUSTOMER");
        });
        ASSERT_TRUE(window_->SaveAs(saved)) << window_->Status();
        if (test::HaveTool("xmllint")) {
            EXPECT_EQ(test::RunTool("xmllint --noout " + test::ShellQuote(saved)).Status, 0);
        }
        JobRequest request;
        request.Template = saved;
        request.Data = json;
        request.Key = "ORDER_ID";
        LoadedJob job = LoadJob(request);
        ASSERT_EQ(job.Template.DataSources.size(), 1u);
        EXPECT_EQ(job.Template.DataSources[0].Connection, "sqlite:" + db);
        ASSERT_TRUE(job.Data.Detail);
        EXPECT_EQ(job.Data.Detail->RowCount(), 1);
    }
    // A query the database refuses keeps the dialog with its message.
    if (sqlite) {
        dialog.DetailQuery().set_text("SELECT AMOUNT FROM nowhere");
        EXPECT_FALSE(dialog.Accept());
        EXPECT_NE(dialog.Message().find("nowhere"), std::string::npos) << dialog.Message();
    }
}

TEST_F(NewReportWindowTest, OpenReplacesTheTemplateOrSaysWhyNot) {
    test::TempDir dir;
    const std::string bad =
        dir.Write("bad.xml", "<report><detail height=\"5\"><labl/></detail></report>");
    EXPECT_FALSE(window_->Open(bad));
    EXPECT_NE(window_->Status().find(bad + ":1:"), std::string::npos) << window_->Status();
    const std::string sample = std::string(REPEX_SOURCE_DIR) + "/samples/bills/bills.xml";
    ASSERT_TRUE(window_->Open(sample));
    EXPECT_EQ(window_->TemplatePath(), sample);
    EXPECT_EQ(window_->get_title(), "ReportBuilder"); // as on disk
    EXPECT_NO_THROW(Band("Group header: PROVIDER_ID"));
    EXPECT_FALSE(window_->Document().CanUndo());
    // A file not written yet opens as a new report that Save writes there.
    const std::string fresh = (dir / "fresh.xml").string();
    ASSERT_TRUE(window_->Open(fresh));
    EXPECT_NO_THROW(Band("Detail"));
    EXPECT_TRUE(window_->Save());
    EXPECT_NO_THROW(LoadReportTemplate(fresh));
    // A DB text given no field yet: not saved, and the status says why;
    // the file keeps what it had.
    const std::string before = ReadWholeFile(fresh);
    designer::BandPath detail;
    detail.Slot.Kind = BandKind::Detail;
    window_->Document().Change("Add", [&](ReportTemplate& t) {
        designer::AddComponent(t, detail, ComponentKind::DBText, 0, 0);
    });
    EXPECT_FALSE(window_->Save());
    EXPECT_NE(window_->Status().find("Not saved"), std::string::npos) << window_->Status();
    EXPECT_NE(window_->Status().find("field"), std::string::npos) << window_->Status();
    EXPECT_EQ(ReadWholeFile(fresh), before);
    EXPECT_EQ(window_->get_title(), "* ReportBuilder");
}

TEST_F(NewReportWindowTest, GroupsDialogAddsAGroupAsOneStep) {
    NewOverSample();
    designer::GroupDialog dialog(*window_, window_->Document(), {}, {"PROVIDER_ID"});
    dialog.FieldEntry().set_text("PROVIDER_ID");
    dialog.HeaderCheck().set_active(false);
    dialog.Add();
    EXPECT_EQ(dialog.Message(), "");
    ASSERT_EQ(report_.Main.Groups.size(), 1u);
    EXPECT_FALSE(report_.Main.Groups[0].Header.Present);
    EXPECT_TRUE(report_.Main.Groups[0].Footer.Present);
    EXPECT_NO_THROW(Band("Group footer: PROVIDER_ID"));
    dialog.FieldEntry().set_text("");
    dialog.Add();
    EXPECT_NE(dialog.Message(), "");
    EXPECT_EQ(report_.Main.Groups.size(), 1u);
    window_->Undo();
    EXPECT_TRUE(report_.Main.Groups.empty());
}

// The Report menu's band items, its groups and its sub-report data work on
// the sub-report whose band was clicked last.
TEST_F(NewReportWindowTest, ReportMenuWorksOnTheCurrentSubReport) {
    NewOverSample();
    designer::BandPath detail;
    detail.Slot.Kind = BandKind::Detail;
    designer::ComponentRef sub;
    window_->Document().Change("Add", [&](ReportTemplate& t) {
        sub = designer::AddComponent(t, detail, ComponentKind::SubReport, 0, 0);
    });
    window_->Document().Selection = {sub};
    EXPECT_FALSE(window_->SetSubReportPipeline("DBPipeline9"));
    EXPECT_TRUE(window_->SetSubReportPipeline("DBPipeline1"));
    ReportSection& section = *report_.Main.Detail.Components.at(0).SubReport;
    EXPECT_EQ(section.Pipeline, "DBPipeline1");
    window_->Undo();
    EXPECT_EQ(report_.Main.Detail.Components.at(0).SubReport->Pipeline, "DBPipeline3");
    // A click in the sub-report's detail band; then Report > Summary band.
    window_->Document().Selection.clear();
    const DesignBand b = Band("SubReport1: Detail");
    test::Press(window_->Canvas(), X(b, 100000), Y(b, 1000));
    test::Release(window_->Canvas(), X(b, 100000), Y(b, 1000));
    window_->ToggleBand(BandKind::Summary);
    EXPECT_TRUE(report_.Main.Detail.Components.at(0).SubReport->Summary.Present);
    EXPECT_FALSE(report_.Main.Summary.Present);
    EXPECT_NO_THROW(Band("SubReport1: Summary"));
}

TEST_F(NewReportWindowTest, DragsKeepTheUnmovedAxisAndMeetNeighboursEdges) {
    NewOverSample();
    // Two components off the 2 mm grid, as a loaded file may have them.
    designer::BandPath detail;
    detail.Slot.Kind = BandKind::Detail;
    window_->Document().Change("Add", [&](ReportTemplate& t) {
        t.Main.Detail.Height = 30000;
        designer::AddComponent(t, detail, ComponentKind::Label, 6350, 6350);
        designer::AddComponent(t, detail, ComponentKind::Label, 60000, 15000);
    });
    auto& canvas = window_->Canvas();
    const DesignBand b = Band("Detail");
    const double px = canvas.ToPixelX(1000) - canvas.ToPixelX(0); // pixels a millimetre
    // Sideways by 10 mm: the top stays at 6.35 mm.
    double x = X(b, 8000), y = Y(b, 8000);
    test::Drag(canvas, x, y, x + 10 * px, y);
    const ComponentTemplate& first = report_.Main.Detail.Components[0];
    EXPECT_EQ(first.Top, 6350);
    EXPECT_EQ(first.Left % 2000, 0);
    // Down until its left edge is 0.6 mm short of the other's: the edge
    // meets it rather than the grid.
    const int dx = 60000 - 600 - first.Left;
    x = X(b, first.Left + 2000);
    y = Y(b, first.Top + 2000);
    test::Press(canvas, x, y);
    test::Motion(canvas, x + dx * px / 1000, y + 15 * px);
    EXPECT_FALSE(canvas.Guides().empty()) << "no guide shown while dragging";
    test::KeepPicture(*window_, "designer-guides.png");
    test::Release(canvas, x + dx * px / 1000, y + 15 * px);
    EXPECT_EQ(report_.Main.Detail.Components[0].Left, 60000);
}

TEST_F(NewReportWindowTest, PreviewCountIsFinalOnceGenerated) {
    NewOverSample();
    designer::BandPath detail;
    detail.Slot.Kind = BandKind::Detail;
    window_->Document().Change("Add", [&](ReportTemplate& t) {
        t.Main.Detail.Height = 60000; // a page for every four bills
        designer::AddComponent(t, detail, ComponentKind::DBText, 0, 0, "PROVIDER_ID");
    });
    window_->Notebook().set_current_page(1);
    ASSERT_TRUE(test::PumpUntil(
        [&] { return window_->PreviewPages() && window_->PreviewPages()->Finished(); }));
    test::Pump();
    const int count = window_->PreviewPages()->PageCount();
    ASSERT_GT(count, 1);
    EXPECT_TRUE(test::PumpUntil([&] {
        return window_->PreviewText() == "Page 1 of " + std::to_string(count);
    })) << window_->PreviewText();
}

TEST(DesignerWindowPlace, OpensWhereTheAuthorLeftIt) {
    if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    const std::string file = designer::DesignSettings::FilePath();
    std::error_code ec;
    fs::remove(file, ec);
    ReportTemplate t = designer::NewReport();
    int width = 0, height = 0;
    {
        DesignerWindow w(t, LoadedDataSets{}, "");
        w.get_default_size(width, height);
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 400);
        ASSERT_TRUE(test::ShowAndWait(w));
        w.resize(900, 700);
        ASSERT_TRUE(test::PumpUntil([&] { return w.get_allocated_width() == 900; }));
        EXPECT_TRUE(w.ConfirmClose());
    }
    designer::DesignSettings s = designer::DesignSettings::Load(file);
    EXPECT_EQ(s.WindowWidth, 900);
    EXPECT_EQ(s.WindowHeight, 700);
    DesignerWindow again(t, LoadedDataSets{}, "");
    again.get_default_size(width, height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 700);
    fs::remove(file, ec);
}

} // namespace
} // namespace repex
