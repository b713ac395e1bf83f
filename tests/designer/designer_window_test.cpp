// The designer as a report author uses it, through its real widgets under a
// display of the test's own: components added from the palette and placed
// with the mouse, moved and resized by dragging, a font and a field chosen
// in the property panel, undo and redo, a band made taller by dragging its
// edge, and Save; the saved template then generates a PDF that holds the new
// label where it was put and the field's data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "designer/design_edits.h"
#include "designer_test_support.h"
#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using designer::ComponentRef;
using designer::DesignBand;
using designer::DesignerWindow;

const std::string kSource = REPEX_SOURCE_DIR;

class DesignerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    }
    void TearDown() override {
        window_.reset();
        test::Pump();
    }

    std::string Write(const std::string& name, const std::string& text) {
        return dir_.Write(name, text);
    }

    void Open(const std::string& templateFile, bool withData = true) {
        report_ = LoadReportTemplate(templateFile);
        if (withData) {
            DataSourceFiles files;
            files.Master = kSource + "/samples/bills/data/bills.xml";
            files.Detail = kSource + "/samples/bills/data/invoices.xml";
            data_ = LoadDataSets(files);
        }
        window_ = std::make_unique<DesignerWindow>(report_, data_, templateFile);
        window_->set_default_size(1000, 800);
        ASSERT_TRUE(test::ShowAndWait(*window_)) << "the designer did not come on the screen";
    }

    DesignBand Band(const std::string& caption) {
        for (const DesignBand& b : window_->Canvas().Bands())
            if (b.Caption == caption) return b;
        throw std::runtime_error("no band " + caption);
    }
    // Widget pixels of a point in a band (micrometres from its top-left).
    double X(const DesignBand& b, int x) { return window_->Canvas().ToPixelX(b.Left + x); }
    double Y(const DesignBand& b, int y) { return window_->Canvas().ToPixelY(b.Top + y); }

    // Adds a component from the palette with a click in the band.
    ComponentTemplate& AddFromPalette(ComponentKind kind, const std::string& band, int x, int y) {
        // The tool button's own button, as a click on it delivers.
        auto* button = dynamic_cast<Gtk::Button*>(window_->PaletteButton(kind)->get_child());
        if (!button) throw std::runtime_error("the palette button has no button");
        button->clicked();
        const DesignBand b = Band(band);
        test::Press(window_->Canvas(), X(b, x), Y(b, y));
        test::Release(window_->Canvas(), X(b, x), Y(b, y));
        EXPECT_EQ(window_->Document().Selection.size(), 1u);
        EXPECT_NE(window_->Status().find(" added in " + band), std::string::npos)
            << window_->Status();
        return *designer::ResolveComponent(report_, window_->Document().Selection.at(0));
    }

    template <class W> W& Editor(const std::string& name) {
        auto* w = dynamic_cast<W*>(window_->Properties().Editor(name));
        if (!w) throw std::runtime_error("no editor " + name);
        return *w;
    }
    // Types into an entry (or a combo box's entry) and presses Enter.
    void Type(const std::string& editor, const std::string& text) {
        Gtk::Widget* w = window_->Properties().Editor(editor);
        auto* e = dynamic_cast<Gtk::Entry*>(w);
        if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(w)) e = combo->get_entry();
        if (!e) throw std::runtime_error("no entry " + editor);
        e->set_text(text);
        e->activate();
        test::Pump();
    }

    test::TempDir dir_;
    ReportTemplate report_;
    LoadedDataSets data_;
    std::unique_ptr<DesignerWindow> window_;
};

constexpr const char* kEmptyReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<report documentName="Designed" passSetting="onePass">
  <page marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <title height="15"/>
  <detail height="10"/>
</report>
)";

TEST_F(DesignerWindowTest, AuthorBuildsAReportThatGeneratesAsDesigned) {
    const std::string file = Write("designed.xml", kEmptyReport);
    Open(file);
    DesignerWindow& w = *window_;
    auto& canvas = w.Canvas();

    // A label in the title, its text typed into the panel.
    ComponentTemplate* label = &AddFromPalette(ComponentKind::Label, "Title", 20000, 4000);
    EXPECT_EQ(label->Left, 20000);
    Type("Text", "Statement of bills");
    Type("Width", "60");
    label = designer::ResolveComponent(report_, w.Document().Selection[0]);
    EXPECT_EQ(label->Text, "Statement of bills");
    EXPECT_EQ(label->Width, 60000);

    // Moved 10 mm right and 2 mm down by dragging it.
    {
        const DesignBand b = Band("Title");
        const double x = X(b, label->Left + 5000), y = Y(b, label->Top + 2000);
        test::Drag(canvas, x, y, x + canvas.ToPixelX(10000) - canvas.ToPixelX(0),
                   y + canvas.ToPixelY(2000) - canvas.ToPixelY(0));
    }
    label = designer::ResolveComponent(report_, w.Document().Selection[0]);
    EXPECT_EQ(label->Left, 30000);
    EXPECT_EQ(label->Top, 6000);

    // A font from the font chooser.
    auto& font = Editor<Gtk::FontButton>("Font");
    font.set_font_name("Liberation Serif Bold 14");
    g_signal_emit_by_name(font.gobj(), "font-set");
    test::Pump();
    label = designer::ResolveComponent(report_, w.Document().Selection[0]);
    EXPECT_EQ(label->Style.Font.Name, "Liberation Serif");
    EXPECT_EQ(label->Style.Font.Size, 14);
    EXPECT_TRUE(label->Style.Font.Bold());

    // A DB text in the detail band on a field chosen from the data set,
    // widened by its right-hand handle.
    ComponentTemplate* dbText = &AddFromPalette(ComponentKind::DBText, "Detail", 0, 2000);
    auto& field = Editor<Gtk::ComboBoxText>("Field");
    bool listed = false;
    for (int i = 0; i < 100 && !listed; ++i) {
        field.set_active(i);
        listed = field.get_active_text() == "MASTERBILLID";
    }
    ASSERT_TRUE(listed) << "the field list does not offer MASTERBILLID";
    test::Pump();
    const ComponentRef dbRef = w.Document().Selection[0];
    dbText = designer::ResolveComponent(report_, dbRef);
    EXPECT_EQ(dbText->Field, "MASTERBILLID");
    {
        const DesignBand b = Band("Detail");
        const double x = X(b, dbText->Left + dbText->Width),
                     y = Y(b, dbText->Top + dbText->Height / 2);
        test::Drag(canvas, x, y, x + canvas.ToPixelX(15000) - canvas.ToPixelX(0), y);
    }
    dbText = designer::ResolveComponent(report_, dbRef);
    EXPECT_EQ(dbText->Width, 40000);

    // Another field, undone and redone.
    Type("Field", "TOTAL_MONEY");
    EXPECT_EQ(designer::ResolveComponent(report_, dbRef)->Field, "TOTAL_MONEY");
    w.Undo();
    test::Pump();
    EXPECT_EQ(designer::ResolveComponent(report_, dbRef)->Field, "MASTERBILLID");
    w.Redo();
    test::Pump();
    EXPECT_EQ(designer::ResolveComponent(report_, dbRef)->Field, "TOTAL_MONEY");

    // The detail band 6 mm taller by dragging its lower edge.
    {
        const DesignBand b = Band("Detail");
        const double y = Y(b, b.Height);
        test::Drag(canvas, X(b, 100000), y, X(b, 100000),
                   y + canvas.ToPixelY(6000) - canvas.ToPixelY(0));
    }
    EXPECT_EQ(report_.Main.Detail.Height, 16000);

    ASSERT_TRUE(w.Save()) << w.Status();
    EXPECT_FALSE(w.Document().Modified());

    // The saved template is the report as edited.
    ReportTemplate saved = LoadReportTemplate(file);
    ASSERT_EQ(saved.Main.Title.Components.size(), 1u);
    const ComponentTemplate& l = saved.Main.Title.Components[0];
    EXPECT_EQ(l.Text, "Statement of bills");
    EXPECT_EQ(l.Left, 30000);
    EXPECT_EQ(l.Style.Font.Name, "Liberation Serif");
    EXPECT_EQ(saved.Main.Detail.Height, 16000);
    ASSERT_EQ(saved.Main.Detail.Components.size(), 1u);
    EXPECT_EQ(saved.Main.Detail.Components[0].Field, "TOTAL_MONEY");

    // And it generates: the label at its place, the field's data below.
    if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    const std::string pdf = (dir_ / "designed.pdf").string();
    const std::string repex = test::RepexProgram().string();
    test::ToolResult r =
        test::RunTool(test::ShellQuote(repex) + " export -q --template " + test::ShellQuote(file) +
                      " --data " + test::ShellQuote(kSource + "/samples/bills/data/bills.xml") +
                      " --format pdf -o " + test::ShellQuote(pdf));
    ASSERT_EQ(r.Status, 0) << r.Output;
    r = test::RunTool("pdftotext -bbox -f 1 -l 1 " + test::ShellQuote(pdf) + " -");
    ASSERT_EQ(r.Status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.Output, m,
        std::regex(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>Statement</word>)re")))
        << r.Output.substr(0, 2000);
    // 10 mm margin + 30 mm, and 10 mm + 6 mm from the top, in points.
    EXPECT_NEAR(std::stod(m[1]), 40 / 25.4 * 72, 2.0);
    EXPECT_NEAR(std::stod(m[2]), 16 / 25.4 * 72, 3.0);
    // The first bill's total from the data, in the first detail band: 10 mm
    // margin + 15 mm title + 2 mm down, at the band's left.
    ASSERT_TRUE(std::regex_search(
        r.Output, m,
        std::regex(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>97417\.55</word>)re")))
        << r.Output.substr(0, 2000);
    EXPECT_NEAR(std::stod(m[1]), 10 / 25.4 * 72, 2.0);
    EXPECT_NEAR(std::stod(m[2]), 27 / 25.4 * 72, 3.0);
    r = test::RunTool("pdftotext " + test::ShellQuote(pdf) + " -");
    EXPECT_NE(r.Output.find("Statement of bills"), std::string::npos);
}

TEST_F(DesignerWindowTest, SelectionByRubberBandAndClicksAlignsAndReorders) {
    const std::string file = Write("arrange.xml", kEmptyReport);
    Open(file, /*withData=*/false);
    DesignerWindow& w = *window_;
    auto& canvas = w.Canvas();
    AddFromPalette(ComponentKind::Label, "Detail", 10000, 0);
    AddFromPalette(ComponentKind::Shape, "Detail", 50000, 2000);
    AddFromPalette(ComponentKind::Label, "Title", 0, 0);
    // A rubber band around the detail band's two components.
    const DesignBand d = Band("Detail");
    test::Drag(canvas, X(d, 5000), Y(d, -1000) + 2, X(d, 120000), Y(d, 9000));
    ASSERT_EQ(w.Document().Selection.size(), 2u);
    // Shift-click adds the title's label; a plain click selects it alone.
    const DesignBand t = Band("Title");
    test::Press(canvas, X(t, 2000), Y(t, 2000), GDK_SHIFT_MASK);
    test::Release(canvas, X(t, 2000), Y(t, 2000), GDK_SHIFT_MASK);
    EXPECT_EQ(w.Document().Selection.size(), 3u);
    test::Press(canvas, X(t, 2000), Y(t, 2000));
    test::Release(canvas, X(t, 2000), Y(t, 2000));
    EXPECT_EQ(w.Document().Selection.size(), 1u);

    // Align the detail band's two on their tops, then the same width.
    w.Document().Selection = {{d.Path, 0}, {d.Path, 1}};
    w.Align(static_cast<int>(designer::Alignment::Tops));
    w.SameWidth();
    EXPECT_EQ(report_.Main.Detail.Components[1].Top, report_.Main.Detail.Components[0].Top);
    EXPECT_EQ(report_.Main.Detail.Components[1].Width, report_.Main.Detail.Components[0].Width);
    // The shape to the back: drawn first.
    w.Document().Selection = {{d.Path, 1}};
    w.SendToBack();
    EXPECT_EQ(report_.Main.Detail.Components[0].Kind, ComponentKind::Shape);
    // Arrow keys move by the grid; copy, paste and delete.
    const int left = report_.Main.Detail.Components[0].Left;
    test::Key(canvas, GDK_KEY_Right);
    EXPECT_EQ(report_.Main.Detail.Components[0].Left, left + 2000);
    w.Copy();
    w.Paste();
    EXPECT_EQ(report_.Main.Detail.Components.size(), 3u);
    // Delete in a field of the panel edits the field; on the canvas it
    // deletes the selection.
    auto& name = Editor<Gtk::Entry>("Name");
    name.grab_focus();
    test::Key(name, GDK_KEY_Delete);
    EXPECT_EQ(report_.Main.Detail.Components.size(), 3u);
    test::Key(canvas, GDK_KEY_Delete);
    EXPECT_EQ(report_.Main.Detail.Components.size(), 2u);
    // Every step undoes, back to the empty report.
    while (w.Document().CanUndo())
        w.Undo();
    EXPECT_TRUE(report_.Main.Detail.Components.empty());
    EXPECT_TRUE(report_.Main.Title.Components.empty());
    EXPECT_FALSE(w.Document().Modified());
}

TEST_F(DesignerWindowTest, PanelRefusesValuesOutOfRangeAndUnknownFields) {
    const std::string file = Write("refuse.xml", kEmptyReport);
    Open(file);
    ComponentTemplate& c = AddFromPalette(ComponentKind::DBText, "Detail", 0, 0);
    const int width = c.Width;
    const struct {
        const char* Editor;
        const char* Value;
        const char* Message;
    } cases[] = {
        {"Width", "-3", "Width: -3 mm is below 0"},
        {"Height", "tall", "Height: \"tall\" is not a number of millimetres"},
        {"Field", "NO_SUCH_FIELD", "Field: NO_SUCH_FIELD is not a field of DBPipeline1"},
        {"DisplayFormat", "#,0.00' EUR",
         "Display format: the display format has an unclosed ' at position 7"},
        {"DisplayFormat", "#,0.00;[Purple]#,0.00",
         "Display format: the display format's [Purple] is no colour (Black, Blue, Cyan, Green, "
         "Magenta, Red, White, Yellow, Color1 to Color8) or currency [$...]"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Editor);
        Type(k.Editor, k.Value);
        EXPECT_EQ(window_->Properties().Message(), k.Message);
    }
    auto& font = Editor<Gtk::FontButton>("Font");
    font.set_font_name("Liberation Sans 2000");
    g_signal_emit_by_name(font.gobj(), "font-set");
    EXPECT_EQ(window_->Properties().Message(), "Font: 2000 points is above 1638");
    const ComponentTemplate* now =
        designer::ResolveComponent(report_, window_->Document().Selection[0]);
    EXPECT_EQ(now->Style.Font.Size, NewComponent(ComponentKind::DBText).Style.Font.Size);
    EXPECT_EQ(now->Width, width);
    EXPECT_TRUE(now->Field.empty());
    EXPECT_TRUE(now->DisplayFormat.empty());
    EXPECT_EQ(Editor<Gtk::Entry>("DisplayFormat").get_text(), "");
    // The template loader refuses that format in the same words.
    try {
        LoadReportTemplate(
            Write("bad-format.xml",
                  std::regex_replace(kEmptyReport, std::regex("<detail height=\"10\"/>"),
                                     "<detail height=\"10\"><dbText field=\"AMOUNT\" "
                                     "width=\"20\" height=\"5\" displayFormat=\"#,0.00' "
                                     "EUR\"/></detail>")));
        ADD_FAILURE() << "the template loader took the format";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("the display format has an unclosed ' at position 7"),
                  std::string::npos)
            << e.what();
    }
    // Nothing refused reached the model: the only step is the addition.
    window_->Undo();
    EXPECT_FALSE(window_->Document().CanUndo());

    // A calculation: a sum needs its field, a reset by group a group.
    AddFromPalette(ComponentKind::DBCalc, "Detail", 0, 0);
    Editor<Gtk::ComboBoxText>("Function").set_active_text("sum");
    EXPECT_EQ(window_->Properties().Message(),
              "Function: sum needs a field: choose the field first");
    Editor<Gtk::ComboBoxText>("Reset").set_active_text("group");
    EXPECT_EQ(window_->Properties().Message(), "Reset: the report has no group");
    const ComponentTemplate* calc =
        designer::ResolveComponent(report_, window_->Document().Selection[0]);
    EXPECT_EQ(calc->Function, CalcFunction::Count);
    EXPECT_EQ(calc->Reset, CalcReset::Report);

    // A sub-report goes only in a detail band: a click in the title says
    // so and adds nothing; the next click, in the detail band, places it.
    AddFromPalette(ComponentKind::SubReport, "Detail", 0, 0);
    window_->Undo();
    window_->Canvas().ArmComponent(ComponentKind::SubReport);
    const DesignBand t = Band("Title");
    test::Press(window_->Canvas(), X(t, 1000), Y(t, 1000));
    test::Release(window_->Canvas(), X(t, 1000), Y(t, 1000));
    EXPECT_EQ(window_->Status(), "A sub-report goes in a detail band");
    EXPECT_TRUE(report_.Main.Title.Components.empty());
    EXPECT_EQ(window_->Canvas().Armed(), ComponentKind::SubReport);
}

TEST_F(DesignerWindowTest, SavingWhereItCannotKeepsTheOldFileAndSaysSo) {
    const std::string file = Write("keep.xml", kEmptyReport);
    Open(file, false);
    AddFromPalette(ComponentKind::Label, "Detail", 0, 0);
    {
        test::FileSizeLimit limit(16); // the new file cannot be stored
        EXPECT_FALSE(window_->Save());
    }
    EXPECT_NE(window_->Status().find(file), std::string::npos) << window_->Status();
    EXPECT_TRUE(window_->Document().Modified());
    EXPECT_EQ(ReadWholeFile(file), kEmptyReport);
    // Save As into a folder that cannot be made (a file stands in its
    // way) says so too, and Save keeps writing to the template's file.
    const std::string blocked = (dir_ / "keep.xml/inside.xml").string();
    EXPECT_FALSE(window_->SaveAs(blocked));
    EXPECT_NE(window_->Status().find(blocked), std::string::npos) << window_->Status();
    EXPECT_EQ(window_->TemplatePath(), file);
    EXPECT_TRUE(window_->Document().Modified());
    // Save As elsewhere works and becomes the file Save writes.
    const std::string other = (dir_ / "other.xml").string();
    EXPECT_TRUE(window_->SaveAs(other));
    EXPECT_EQ(LoadReportTemplate(other).Main.Detail.Components.size(), 1u);
}

TEST_F(DesignerWindowTest, ScreenshotOfTheSampleIsKept) {
    Open(kSource + "/samples/bills/bills.xml");
    // Select something, so the picture shows the panel and the handles.
    const DesignBand d = Band("Detail");
    test::Press(window_->Canvas(), X(d, 61000), Y(d, 2000));
    test::Release(window_->Canvas(), X(d, 61000), Y(d, 2000));
    const fs::path picture = test::KeepPicture(*window_, "designer-sample.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_GT(fs::file_size(picture), 10000u);
}

} // namespace
} // namespace repex
