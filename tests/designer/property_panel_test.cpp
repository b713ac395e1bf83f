// The property panel driven through its real widgets: every kind of edit it
// makes is exactly one undo step, applying what the editors show again (as
// leaving an entry does) is none, and Undo brings the component back as it
// was; expressions and conditional styles are checked as the template loader
// checks them, and the names an expression can use go in with a
// double-click.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "designer/design_layout.h"
#include "designer_test_support.h"
#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"
#include "engine/template/template_attributes.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using designer::DesignerWindow;
using designer::PropertyPanel;

const std::string kSource = REPEX_SOURCE_DIR;

// A component's attributes and, for a chart, its series (elements of
// their own).
TemplateAttributes StateOf(const ComponentTemplate& c, const std::string& file) {
    // The attributes leave out a chart's series, so the loop adds one entry for each. The
    // template's own series becomes "Total|TOTAL_AMT|default": an unset colour gets a word of its
    // own, so setting one to any number, 0 included, shows as a difference.
    TemplateAttributes state = ComponentAttributes(c, file);
    for (const ChartSeriesTemplate& s : c.Chart.Series)
        state.emplace_back("series", s.Name + "|" + s.Value + "|" +
                                         (s.Color ? std::to_string(*s.Color) : "default"));
    return state;
}

// One component of each kind the editors below need, in the detail band.
constexpr const char* kTemplate = R"(<report>
  <group field="PROVIDER_ID"/>
  <group field="MASTERBILLID"/>
  <detail height="60">
    <label name="Label" text="a" left="0" width="20" height="5"/>
    <dbText name="Field" field="MASTERBILLID" left="0" top="5" width="20" height="5"/>
    <memo name="Memo" left="0" top="10" width="20" height="5">m</memo>
    <shape name="Shape" left="0" top="15" width="20" height="5"/>
    <barCode name="Code" data="123" left="0" top="20" width="20" height="5"/>
    <checkBox name="Check" left="0" top="25" width="5" height="5"/>
    <systemVariable name="Page" left="0" top="30" width="20" height="5"/>
    <dbCalc name="Sum" field="TOTAL_AMT" function="sum" reset="group" group="MASTERBILLID"
            left="0" top="35" width="20" height="5"/>
    <image name="Logo" file="logo.png" left="30" top="0" width="10" height="10"/>
    <chart name="Chart" groupBy="PROVIDER_ID" left="30" top="12" width="70" height="45">
      <series name="Total" value="TOTAL_AMT"/>
    </chart>
  </detail>
</report>
)";

// The window edits report_ in place. The tests therefore drive the widgets through window_ and
// read the outcome straight from report_, with no copying back.
class PropertyPanelTest : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, but gtest still calls
    // TearDown, which has to cope with window_ being null.
    void SetUp() override {
        if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
        // The template names logo.png without a folder, so the picture goes into the same folder
        // as the template. The second copy has the same content under another name: choosing it
        // changes the component's file attribute and nothing else.
        fs::copy_file(kSource + "/samples/bills/logo.png", dir_ / "logo.png");
        fs::copy_file(kSource + "/samples/bills/logo.png", dir_ / "other.png");
        const std::string file = dir_.Write("t.xml", kTemplate);
        report_ = LoadReportTemplate(file);
        DataSourceFiles files;
        files.Master = kSource + "/samples/bills/data/bills.xml";
        files.Detail = kSource + "/samples/bills/data/invoices.xml";
        data_ = LoadDataSets(files);
        // The window gets report_ itself, so report_ has to be loaded before this line and has to
        // outlive the window.
        window_ = std::make_unique<DesignerWindow>(report_, data_, file);
        window_->set_default_size(1000, 800);
        ASSERT_TRUE(test::ShowAndWait(*window_));
    }
    void TearDown() override {
        // The window goes while the report it edits still exists. Pumping afterwards handles the
        // events its destruction leaves queued, so they do not run into the next test.
        window_.reset();
        test::Pump();
    }

    // Selects the component named name, as a click on it does.
    ComponentTemplate& Select(const std::string& name) {
        // The search runs over the bands the canvas shows, because the selection needs a band's
        // path as well as the component's index in it. A path that resolves to no band is passed
        // over by the loop's condition.
        for (const designer::DesignBand& b : window_->Canvas().Bands()) {
            BandTemplate* band = designer::ResolveBand(report_, b.Path);
            for (size_t i = 0; band && i < band->Components.size(); ++i)
                if (band->Components[i].Name == name) {
                    // The selection is replaced, not extended, so the panel edits exactly one
                    // component. It is assigned directly, without a click, so the panel is then
                    // told to show it.
                    window_->Document().Selection = {{b.Path, static_cast<int>(i)}};
                    window_->Properties().Refresh();
                    test::Pump();
                    // The reference points into the band's vector. After an edit, an undo or a
                    // redo the tests look the component up again through the selection; they go on
                    // using this reference only where the edit was refused and the model has not
                    // moved.
                    return band->Components[i];
                }
        }
        // A misspelt name ends the test with that name in the message; there is no component a
        // reference could be returned to.
        throw std::runtime_error("no component " + name);
    }
    template <class W> W& Editor(const std::string& name) {
        return test::PanelEditor<W>(window_->Properties(), name);
    }
    void Type(const std::string& editor, const std::string& text) {
        test::TypeInto(window_->Properties(), editor, text);
    }
    void Choose(const std::string& editor, const std::string& item) {
        Editor<Gtk::ComboBoxText>(editor).set_active_text(item);
    }
    // Flips whatever the box shows, so the call is a real change whether the component starts with
    // the setting on or off.
    void Toggle(const std::string& editor) {
        auto& check = Editor<Gtk::CheckButton>(editor);
        check.set_active(!check.get_active());
    }
    void Click(const std::string& editor) { Editor<Gtk::Button>(editor).clicked(); }
    // GTK emits "color-set" when a user picks a colour, not when a program sets one. Without
    // emitting it by hand the button would show the new colour and the panel would hear nothing of
    // it.
    void Colour(const std::string& editor, const char* rgb) {
        auto& button = Editor<Gtk::ColorButton>(editor);
        button.set_rgba(Gdk::RGBA(rgb));
        g_signal_emit_by_name(button.gobj(), "color-set");
    }
    // What leaving each entry of the panel does: applies what it shows.
    void LeaveEveryEntry() {
        // Which entries exist and show depends on the component selected. An editor that is absent
        // or is no Gtk::Entry gives a null cast and is passed over, as is a hidden one.
        for (const char* name :
             {"Name", "Left", "Top", "Width", "Height", "Text", "DisplayFormat", "ResetGroup",
              "ChartTitle", "CategoryTitle", "ValueTitle", "Min", "Max", "SeriesName"})
            if (auto* e = dynamic_cast<Gtk::Entry*>(window_->Properties().Editor(name));
                e && e->get_visible())
                e->activate();
        test::Pump();
    }

    // Members are destroyed in reverse order, so window_ stays last: it then goes before the data
    // and the report it works on, and the folder with the pictures goes after them all.
    test::TempDir dir_;
    ReportTemplate report_;
    LoadedDataSets data_;
    std::unique_ptr<DesignerWindow> window_;
};

// Each case takes the component's state, makes one edit, applies the entries again, undoes and
// redoes. Comparing the whole state, not just the edited attribute, also catches an undo that
// leaves some side effect of the edit behind.
TEST_F(PropertyPanelTest, EveryEditIsOneUndoStep) {
    struct Case {
        // The editor's name as the panel knows it. It labels a failure and is checked against the
        // attribute table at the end.
        const char* Editor;
        // The component's name at the time the case runs: the first case renames Label to Title,
        // so the later ones ask for Title.
        const char* Component;
        // Kept as a function because it has to run after Select, when the panel shows the right
        // component.
        std::function<void()> Edit;
    };
    // The order matters, as each edit is left in force for the next case. INVOICE_ID is typed
    // after its pipeline is chosen, a style's colours come after its condition, groupBy is emptied
    // before category is given because a chart may not have both, and the group to reset on is
    // changed while reset is still "group". The series added is named, valued and coloured before
    // it is removed.
    const Case cases[] = {
        {"Name", "Label", [&] { Type("Name", "Title"); }},
        {"Left", "Title", [&] { Type("Left", "1.5"); }},
        {"Top", "Title", [&] { Type("Top", "2"); }},
        {"Width", "Title", [&] { Type("Width", "30"); }},
        {"Height", "Title", [&] { Type("Height", "7"); }},
        {"Visible", "Title", [&] { Toggle("Visible"); }},
        {"Text", "Title", [&] { Type("Text", "Bills"); }},
        {"Font", "Title",
         [&] {
             // Setting the font from code does not emit "font-set", which GTK keeps for a choice
             // by the user, so the signal is emitted by hand.
             auto& font = Editor<Gtk::FontButton>("Font");
             font.set_font_name("Liberation Serif Bold 14");
             g_signal_emit_by_name(font.gobj(), "font-set");
         }},
        {"FontColor", "Title", [&] { Colour("FontColor", "#102030"); }},
        {"Color", "Title", [&] { Colour("Color", "#ffeedd"); }},
        {"Transparent", "Title", [&] { Toggle("Transparent"); }},
        {"Alignment", "Title", [&] { Choose("Alignment", "right"); }},
        {"AutoSize", "Title", [&] { Toggle("AutoSize"); }},
        {"WordWrap", "Title", [&] { Toggle("WordWrap"); }},
        {"Pipeline", "Field", [&] { Choose("Pipeline", "DBPipeline3"); }},
        {"Field", "Field", [&] { Type("Field", "INVOICE_ID"); }},
        {"DisplayFormat", "Sum", [&] { Type("DisplayFormat", "#,##0.00"); }},
        // The expression takes the field's place; the condition of a style
        // comes with red text, changed after.
        {"Expression", "Field", [&] { Type("Expression", "upper(INVOICE_ID)"); }},
        {"VisibleWhen", "Title", [&] { Type("VisibleWhen", "TOTAL_AMT > 0"); }},
        {"StyleWhen", "Sum", [&] { Type("StyleWhen", "Sum < 0"); }},
        {"StyleFontColor", "Sum", [&] { Type("StyleFontColor", "navy"); }},
        {"StyleColor", "Sum", [&] { Type("StyleColor", "#ffff00"); }},
        {"StyleFontStyle", "Sum", [&] { Type("StyleFontStyle", "bold italic"); }},
        {"Stretch", "Memo", [&] { Toggle("Stretch"); }},
        {"Shape", "Shape", [&] { Choose("Shape", "ellipse"); }},
        {"BarCodeType", "Code", [&] { Choose("BarCodeType", "code128"); }},
        {"Checked", "Check", [&] { Toggle("Checked"); }},
        {"Variable", "Page", [&] { Choose("Variable", "pageCount"); }},
        {"Function", "Sum", [&] { Choose("Function", "maximum"); }},
        {"ResetGroup", "Sum", [&] { Type("ResetGroup", "PROVIDER_ID"); }},
        {"Reset", "Sum", [&] { Choose("Reset", "page"); }},
        {"Picture", "Logo",
         [&] {
             auto& chooser = Editor<Gtk::FileChooserButton>("Picture");
             chooser.set_filename((dir_ / "other.png").string());
             // The chooser takes a new file name asynchronously. Emitting "file-set" before
             // get_filename returns it would have the panel read the previous file.
             test::PumpUntil([&] { return chooser.get_filename() == dir_ / "other.png"; });
             g_signal_emit_by_name(chooser.gobj(), "file-set");
         }},
        // A chart: its kind, switches, titles, axis, expressions and series.
        {"ChartKind", "Chart", [&] { Choose("ChartKind", "line"); }},
        {"Horizontal", "Chart", [&] { Toggle("Horizontal"); }},
        {"Stacked", "Chart", [&] { Toggle("Stacked"); }},
        {"Markers", "Chart", [&] { Toggle("Markers"); }},
        {"DataLabels", "Chart", [&] { Toggle("DataLabels"); }},
        {"Gridlines", "Chart", [&] { Toggle("Gridlines"); }},
        {"Legend", "Chart", [&] { Choose("Legend", "bottom"); }},
        {"ChartTitle", "Chart", [&] { Type("ChartTitle", "Sales by provider"); }},
        {"CategoryTitle", "Chart", [&] { Type("CategoryTitle", "Provider"); }},
        {"ValueTitle", "Chart", [&] { Type("ValueTitle", "Amount"); }},
        {"Min", "Chart", [&] { Type("Min", "-100"); }},
        {"Max", "Chart", [&] { Type("Max", "2500.5"); }},
        {"GroupBy", "Chart", [&] { Type("GroupBy", ""); }},
        {"Category", "Chart", [&] { Type("Category", "MASTERBILLID"); }},
        {"AddSeries", "Chart", [&] { Click("AddSeries"); }},
        {"SeriesName", "Chart", [&] { Type("SeriesName", "Bills"); }},
        {"SeriesValue", "Chart", [&] { Type("SeriesValue", "TOTAL_AMT * 2"); }},
        {"SeriesColor", "Chart", [&] { Colour("SeriesColor", "#336699"); }},
        {"RemoveSeries", "Chart", [&] { Click("RemoveSeries"); }},
    };
    auto& doc = window_->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Editor);
        ComponentTemplate& target = Select(c.Component);
        const TemplateAttributes before = StateOf(target, report_.File);
        // Counted afresh for every case, since the steps of the earlier cases stay on the undo
        // stack.
        const size_t steps = doc.UndoSteps();
        c.Edit();
        test::Pump();
        // The panel puts its refusals in this message, so an empty one means the edit was taken.
        EXPECT_EQ(window_->Properties().Message(), "");
        // Fatal, because with no step or with two the undo below would take back the wrong thing
        // and the failures after it would mislead.
        ASSERT_EQ(doc.UndoSteps(), steps + 1) << "one edit, one step";
        // Found through the selection and not by name, which the first case changes.
        const ComponentTemplate* now =
            designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        const TemplateAttributes after = StateOf(*now, report_.File);
        // Guards against a step that was recorded without any change to the component; the undo
        // check below would pass for such a step.
        EXPECT_NE(after, before) << "the edit changed nothing";
        // The editors now show the model: applied again they change nothing.
        LeaveEveryEntry();
        // On failure the undo name tells which edit was wrongly recorded a second time.
        EXPECT_EQ(doc.UndoSteps(), steps + 1) << doc.UndoName();
        window_->Undo();
        test::Pump();
        now = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        EXPECT_EQ(StateOf(*now, report_.File), before);
        // Besides testing redo, this puts the edit back, which the following cases build on.
        window_->Redo();
        test::Pump();
        now = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        EXPECT_EQ(StateOf(*now, report_.File), after);
    }
    // Each editor the panel has for a component was driven above.
    std::set<std::string> driven;
    for (const Case& c : cases)
        driven.insert(c.Editor);
    // An attribute with an empty editor name has no widget in the panel and is left out. A new
    // attribute that names an editor fails here until a case above drives it.
    for (const ComponentAttribute& a : ComponentAttributeTable())
        if (*a.Editor) {
            EXPECT_TRUE(driven.count(a.Editor)) << a.Editor << " is not driven";
        }
}

// Refused texts come first, each leaving the model and the undo count alone. The same fault is
// then met through the loader, and last the text is corrected and the ways in which one setting
// displaces another are followed.
TEST_F(PropertyPanelTest, ExpressionsAreRefusedInTheLoadersWordsUntilValid) {
    struct Case {
        const char* Editor;
        const char* Component;
        const char* Text;
        // Positions count from 1. "upper(INVOICE_ID" has 16 characters, so the missing parenthesis
        // is reported at 17, just past the end; "TOTAL_AMT >" has 11, so the missing operand is at
        // 12. An unknown function is reported where its name starts, here 1.
        const char* Fault;   // beside the field ("" for none)
        const char* Message; // the panel's message, its end
    } cases[] = {
        {"Expression", "Field", "upper(INVOICE_ID",
         "at position 17:", "expression \"upper(INVOICE_ID\": at position 17: "},
        {"VisibleWhen", "Label", "TOTAL_AMT >",
         "at position 12:", "visibleWhen \"TOTAL_AMT >\": at position 12: "},
        {"StyleWhen", "Sum", "rnd(Sum)", "at position 1: unknown function \"rnd\"",
         "styleWhen \"rnd(Sum)\": at position 1: unknown function \"rnd\""},
        {"StyleFontColor", "Label", "purplish", "",
         "styleFontColor \"purplish\" is not a colour (#RRGGBB or a name such as navy)"},
        {"StyleColor", "Label", "red", "",
         "styleFontColor, styleColor and styleFontStyle need the condition styleWhen"},
        {"StyleFontStyle", "Label", "heavy", "",
         "styleFontStyle \"heavy\" is not bold, italic, underline or strikeOut"},
    };
    auto& doc = window_->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Editor);
        ComponentTemplate& target = Select(c.Component);
        const TemplateAttributes before = ComponentAttributes(target, report_.File);
        const size_t steps = doc.UndoSteps();
        Type(c.Editor, c.Text);
        test::Pump();
        // Refused: the model as it was, the text kept for correcting.
        EXPECT_EQ(doc.UndoSteps(), steps);
        // The reference from Select is still good here, as a refused edit leaves the components
        // where they were.
        EXPECT_EQ(ComponentAttributes(target, report_.File), before);
        EXPECT_EQ(Editor<Gtk::Entry>(c.Editor).get_text(), c.Text);
        EXPECT_TRUE(window_->Properties().Fault(c.Editor).starts_with(c.Fault))
            << window_->Properties().Fault(c.Editor);
        EXPECT_TRUE(window_->Properties().Message().find(c.Message) != std::string::npos)
            << window_->Properties().Message();
        // Converted to a string because comparing two const char* would compare addresses.
        if (std::string(c.Editor) == "Expression") {
            // A picture of the fault beside its field, scrolled into view.
            PropertyPanel& panel = window_->Properties();
            // Scrolls to 40 pixels above the entry, so that the picture has the field and its
            // fault in view.
            panel.get_vadjustment()->set_value(
                Editor<Gtk::Entry>(c.Editor).get_allocation().get_y() - 40);
            test::KeepPicture(*window_, "property-panel-expression-fault.png");
        }
    }

    // The loader refuses the same expression in the same words.
    const std::string bad = dir_.Write(
        "bad.xml",
        R"(<report><detail height="5"><dbText expression="upper(INVOICE_ID"/></detail></report>)");
    // Caught by hand, not with a throw assertion, because the words of the error are what is being
    // checked.
    try {
        LoadReportTemplate(bad);
        ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
        // Uses the very text expected of the panel above, so the two wordings cannot drift apart
        // unnoticed.
        EXPECT_NE(std::string(e.what()).find(cases[0].Message), std::string::npos) << e.what();
    }

    // Corrected, it is taken, the fault goes, and the field gives way.
    Select("Field");
    Type("Expression", "upper(INVOICE_ID)");
    test::Pump();
    EXPECT_EQ(window_->Properties().Fault("Expression"), "");
    const ComponentTemplate* field =
        designer::ResolveComponent(report_, window_->Document().Selection.at(0));
    EXPECT_EQ(field->Expression, "upper(INVOICE_ID)");
    EXPECT_EQ(field->Field, "");
    // Choosing a field again takes the expression away.
    Type("Field", "MASTERBILLID");
    test::Pump();
    field = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
    EXPECT_EQ(field->Field, "MASTERBILLID");
    EXPECT_EQ(field->Expression, "");
    // A condition without its style, and the style without its condition:
    // the condition brings red text, and taking it away takes the style.
    Select("Label");
    Type("StyleWhen", "pageNo > 1");
    test::Pump();
    const ComponentTemplate* label =
        designer::ResolveComponent(report_, window_->Document().Selection.at(0));
    // Only the condition was typed. A condition without a style is refused, so the panel supplies
    // red to make the pair valid.
    EXPECT_EQ(label->StyleWhen.FontColor, clRed);
    // The model holds a colour value, while the entry shows it by a name that can be typed back.
    EXPECT_EQ(Editor<Gtk::Entry>("StyleFontColor").get_text(), "red");
    // Emptying the colour while the condition stands would leave a condition with nothing to give,
    // so it is refused. Emptying the condition, next, is the way to remove both.
    Type("StyleFontColor", "");
    EXPECT_NE(window_->Properties().Message().find("styleWhen needs a style to give"),
              std::string::npos);
    Type("StyleWhen", "");
    test::Pump();
    label = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
    EXPECT_FALSE(label->StyleWhen.FontColor);
    // What the panel took saves as a template that loads.
    ASSERT_TRUE(window_->SaveAs((dir_ / "saved.xml").string()));
    EXPECT_NO_THROW(LoadReportTemplate((dir_ / "saved.xml").string()));
}

TEST_F(PropertyPanelTest, NamesAnExpressionCanUseGoInWithADoubleClick) {
    Select("Field");
    PropertyPanel& panel = window_->Properties();
    // Gives the row's index, which is also its path in the list's view, or -1 when no row has that
    // text.
    auto find = [&](const std::string& text) -> int {
        for (size_t i = 0; i < panel.Names().Rows(); ++i)
            if (panel.Names().Row(i).Text == text) return static_cast<int>(i);
        return -1;
    };
    // The band's fields, the other pipelines', calculations, page
    // variables and functions.
    for (const char* name :
         {"MASTERBILLID", "DBPipeline3.INVOICE_ID", "Sum", "pageCount", "upper()", "ifNull()"})
        EXPECT_GE(find(name), 0) << name;
    auto& entry = Editor<Gtk::Entry>("Expression");
    entry.set_text("MASTERBILLID & ");
    // -1 puts the cursor at the end. The name goes in at the cursor, so this decides where it
    // lands.
    entry.set_position(-1);
    auto* view = dynamic_cast<Gtk::TreeView*>(panel.Names().get_child());
    ASSERT_TRUE(view);
    // row_activated is the signal a double-click on the row sends.
    view->row_activated(Gtk::TreePath(std::to_string(find("upper()"))), *view->get_column(0));
    EXPECT_EQ(entry.get_text(), "MASTERBILLID & upper()");
    // "MASTERBILLID & " is 15 characters and "upper(" 6 more, so the cursor stands at 21 of 22,
    // before the closing parenthesis. The next name therefore becomes the function's argument.
    EXPECT_EQ(entry.get_position(), 21); // between the parentheses
    view->row_activated(Gtk::TreePath(std::to_string(find("DBPipeline3.INVOICE_ID"))),
                        *view->get_column(0));
    EXPECT_EQ(entry.get_text(), "MASTERBILLID & upper(DBPipeline3.INVOICE_ID)");
    // Inserting names edits the entry's text; activating the entry, as Enter does, applies it to
    // the component.
    entry.activate();
    test::Pump();
    EXPECT_EQ(designer::ResolveComponent(report_, window_->Document().Selection.at(0))->Expression,
              "MASTERBILLID & upper(DBPipeline3.INVOICE_ID)");
}

// What the loader refuses in a chart's settings together, the panel refuses
// in its words, and the model keeps its value; what it takes saves as a
// template that loads with the same chart.
TEST_F(PropertyPanelTest, ChartSettingsTheLoaderRefusesAreRefusedAndTheRestSave) {
    // An edit may take several actions, of which the early ones can succeed: Max 10 is accepted,
    // then Min 10 is refused because the two may not be equal.
    struct Case {
        const char* Why;
        std::function<void()> Edit;
        const char* Message; // the panel's message, its end
    } cases[] = {
        {"a pie of two series",
         [&] {
             // Accepted, and it makes the series two, which is what the pie is then refused for.
             Click("AddSeries");
             Choose("ChartKind", "pie");
         },
         "Chart kind: a pie shows one series, and this chart has 2"},
        {"the last series", [&] { Click("RemoveSeries"), Click("RemoveSeries"); },
         "Remove series: a chart needs a <series value=\"...\"/>"},
        {"min above max", [&] { Type("Max", "10"), Type("Min", "10"); },
         "Value axis from: min must be below max"},
        {"not a number", [&] { Type("Max", "12,5x"); }, "Value axis to: \"12,5x\" is not a number"},
        {"category and groupBy", [&] { Type("Category", "MASTERBILLID"); },
         "Category: give category or groupBy, not both"},
        {"scatter without category", [&] { Choose("ChartKind", "scatter"); },
         "Chart kind: a scatter chart needs category: the expression of each point's x"},
        {"an empty value", [&] { Type("SeriesValue", ""); },
         "Series value: a series needs a value"},
        {"a faulty value", [&] { Type("SeriesValue", "TOTAL_AMT *"); }, "at position 12:"},
    };
    auto& doc = window_->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Select("Chart");
        const size_t steps = doc.UndoSteps();
        c.Edit();
        test::Pump();
        // Copied before the undo steps below, which may change what the panel says.
        const std::string message = window_->Properties().Message();
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        // Whatever went before the refused value stays; the refused one is
        // not in the model.
        const ComponentTemplate* now = designer::ResolveComponent(report_, doc.Selection.at(0));
        EXPECT_EQ(ChartProblem(now->Chart), "");
        // Takes back whatever part of the edit was accepted, which may be nothing. The limit of 5
        // is above the two actions a case makes at most, and ends the loop if an undo should fail
        // to lower the count.
        for (int i = 0; i < 5 && doc.UndoSteps() > steps; ++i)
            window_->Undo();
        // Fatal, as every case counts on the template's own chart: one series and a groupBy. A
        // leftover series or category would change which refusal comes next.
        ASSERT_EQ(doc.UndoSteps(), steps);
        test::Pump();
    }

    // Taken values redraw the layout surface and save.
    Select("Chart");
    Choose("ChartKind", "area");
    Type("ChartTitle", "Amounts");
    Click("AddSeries");
    // The series editors now show the series just added, so the name, value and colour go to it
    // and not to Total.
    Type("SeriesName", "Double");
    Type("SeriesValue", "TOTAL_AMT * 2");
    Colour("SeriesColor", "#cc3300");
    test::Pump();
    EXPECT_EQ(window_->Properties().Message(), "");
    test::KeepPicture(*window_, "property-panel-chart.png");
    window_->Properties().get_vadjustment()->set_value(
        Editor<Gtk::Entry>("ValueTitle").get_allocation().get_y() - 40);
    test::KeepPicture(*window_, "property-panel-chart-series.png");
    const std::string saved = (dir_ / "chart.xml").string();
    ASSERT_TRUE(window_->SaveAs(saved));
    const ReportTemplate again = LoadReportTemplate(saved);
    // The chart is the last component of the detail band in kTemplate; one placed after it there
    // would be picked up here instead.
    const ComponentTemplate& chart = again.Main.Detail.Components.back();
    EXPECT_EQ(chart.Chart.Kind, ChartKind::Area);
    EXPECT_EQ(chart.Chart.Title, "Amounts");
    ASSERT_EQ(chart.Chart.Series.size(), 2u);
    // The first series keeps its value, which shows that the edits reached the added one alone.
    EXPECT_EQ(chart.Chart.Series[0].Value, "TOTAL_AMT");
    EXPECT_EQ(chart.Chart.Series[1].Name, "Double");
    EXPECT_EQ(chart.Chart.Series[1].Value, "TOTAL_AMT * 2");
    EXPECT_EQ(chart.Chart.Series[1].Color, RGB(0xcc, 0x33, 0x00));
}

} // namespace
} // namespace repex
