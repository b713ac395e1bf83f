// Every kind of edit the property panel makes, driven through its real
// widgets: each accepted value is exactly one undo step, applying what the
// editors show again (as leaving an entry does) is none, and Undo brings the
// component back as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "designer/design_layout.h"
#include "designer_test_support.h"
#include "engine/data/report_data_sources.h"
#include "engine/template/report_template.h"
#include "engine/template/template_attributes.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using designer::DesignerWindow;

const std::string kSource = REPEX_SOURCE_DIR;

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
  </detail>
</report>
)";

// Holds one window over a freshly loaded template for the length of a test. The helpers find an
// editor by its name and work it as a user would, including the signals GTK leaves out when code
// sets a value, so an edit reaches the panel's own handlers.
class PropertyPanelUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves window_ null and the test body unrun. TearDown still runs, and its
        // reset of a null pointer does nothing.
        if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
        fs::copy_file(kSource + "/samples/bills/logo.png", dir_ / "logo.png");
        // The same picture under a second name gives the Picture case a different file to choose.
        fs::copy_file(kSource + "/samples/bills/logo.png", dir_ / "other.png");
        const std::string file = dir_.Write("t.xml", kTemplate);
        report_ = LoadReportTemplate(file);
        DataSourceFiles files;
        files.Master = kSource + "/samples/bills/data/bills.xml";
        files.Detail = kSource + "/samples/bills/data/invoices.xml";
        data_ = LoadDataSets(files);
        window_ = std::make_unique<DesignerWindow>(report_, data_, file);
        window_->set_default_size(1000, 800);
        ASSERT_TRUE(test::ShowAndWait(*window_));
    }
    void TearDown() override {
        // The window goes first, while report_ and data_, which it was built on, still exist.
        window_.reset();
        test::Pump();
    }

    // Selects the component named name, as a click on it does.
    ComponentTemplate& Select(const std::string& name) {
        // Bands come from the canvas, but the component is looked up in report_ through the band's
        // path; a path that resolves to no band is passed over.
        for (const designer::DesignBand& b : window_->Canvas().Bands()) {
            BandTemplate* band = designer::ResolveBand(report_, b.Path);
            for (size_t i = 0; band && i < band->Components.size(); ++i)
                if (band->Components[i].Name == name) {
                    // The selection is a band path and an index, not a name, so it still finds the
                    // component after the Name case renames it. Being set directly on the
                    // document, it needs the Refresh below to bring the panel up to date.
                    window_->Document().Selection = {{b.Path, static_cast<int>(i)}};
                    window_->Properties().Refresh();
                    test::Pump();
                    return band->Components[i];
                }
        }
        throw std::runtime_error("no component " + name);
    }
    // A missing editor and one of another widget type both give null from the cast, so a wrong W
    // throws here instead of being used.
    template <class W> W& Editor(const std::string& name) {
        auto* w = dynamic_cast<W*>(window_->Properties().Editor(name));
        if (!w) throw std::runtime_error("no editor " + name);
        return *w;
    }
    // Works for a plain entry and for a combo box that has an entry inside it. Setting the text is
    // not enough: activate stands for the Enter key that submits it.
    void Type(const std::string& editor, const std::string& text) {
        Gtk::Widget* w = window_->Properties().Editor(editor);
        auto* e = dynamic_cast<Gtk::Entry*>(w);
        if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(w)) e = combo->get_entry();
        if (!e) throw std::runtime_error("no entry " + editor);
        e->set_text(text);
        e->activate();
    }
    // The item must differ from the one shown, as GTK reports a change only when the active row
    // changes.
    void Choose(const std::string& editor, const std::string& item) {
        Editor<Gtk::ComboBoxText>(editor).set_active_text(item);
    }
    void Toggle(const std::string& editor) {
        auto& check = Editor<Gtk::CheckButton>(editor);
        check.set_active(!check.get_active());
    }
    // GTK emits color-set when a user picks a colour, not when set_rgba is called, so the signal
    // is sent by hand.
    void Colour(const std::string& editor, const char* rgb) {
        auto& button = Editor<Gtk::ColorButton>(editor);
        button.set_rgba(Gdk::RGBA(rgb));
        g_signal_emit_by_name(button.gobj(), "color-set");
    }
    // What leaving each entry of the panel does: applies what it shows.
    void LeaveEveryEntry() {
        // A name whose editor is missing, hidden or not a plain entry is passed over, so one list
        // serves all kinds of component.
        for (const char* name :
             {"Name", "Left", "Top", "Width", "Height", "Text", "DisplayFormat", "ResetGroup"})
            if (auto* e = dynamic_cast<Gtk::Entry*>(window_->Properties().Editor(name));
                e && e->get_visible())
                e->activate();
        test::Pump();
    }

    test::TempDir dir_;
    ReportTemplate report_;
    LoadedDataSets data_;
    std::unique_ptr<DesignerWindow> window_;
};

// All cases share one window and one undo history. A case selects its component, edits it, applies
// the entries again, undoes and redoes. The redo leaves the edit in place, so later cases build on
// earlier ones.
TEST_F(PropertyPanelUndoTest, EveryEditIsOneUndoStep) {
    struct Case {
        // Names the editor for failure messages and for the check at the end against the attribute
        // table, so it must be spelled as in that table.
        const char* Editor;
        const char* Component;
        std::function<void()> Edit;
    };
    // Order matters: the first case renames Label to Title, the name the next ones select by.
    // ResetGroup is typed while Sum still resets by group, before the Reset case turns that to
    // page.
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
             auto& font = Editor<Gtk::FontButton>("Font");
             font.set_font_name("Liberation Serif Bold 14");
             // As with colours, setting the font from code does not emit font-set.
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
             // GTK's file chooser takes up a new file name asynchronously. Without this wait the
             // file-set handler could still read the old one.
             test::PumpUntil([&] { return chooser.get_filename() == dir_ / "other.png"; });
             g_signal_emit_by_name(chooser.gobj(), "file-set");
         }},
    };
    auto& doc = window_->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Editor);
        ComponentTemplate& target = Select(c.Component);
        // A copy of the attributes, not a reference to the component, so it keeps the old values
        // for the comparison after Undo.
        const TemplateAttributes before = ComponentAttributes(target, report_.File);
        // Counted afresh because earlier cases leave their steps behind: starting from 2, the
        // count must be 3 after the edit and still 3 after LeaveEveryEntry.
        const size_t steps = doc.UndoSteps();
        c.Edit();
        test::Pump();
        EXPECT_EQ(window_->Properties().Message(), "");
        // Fatal, since with any other count the Undo below would not take back exactly this edit.
        ASSERT_EQ(doc.UndoSteps(), steps + 1) << "one edit, one step";
        // Looked up again through the selection, here and after Undo and Redo, rather than
        // trusting target to stay valid. An empty selection makes at(0) throw, so the edit must
        // also keep the component selected.
        const ComponentTemplate* now =
            designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        const TemplateAttributes after = ComponentAttributes(*now, report_.File);
        // Catches an edit that records a step but leaves the attributes alike, which the step
        // count alone would pass.
        EXPECT_NE(after, before) << "the edit changed nothing";
        // The editors now show the model: applied again they change nothing.
        LeaveEveryEntry();
        // On failure the undo name tells which edit the extra step came from.
        EXPECT_EQ(doc.UndoSteps(), steps + 1) << doc.UndoName();
        window_->Undo();
        test::Pump();
        now = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        EXPECT_EQ(ComponentAttributes(*now, report_.File), before);
        // Besides testing Redo, this puts the edit back for the cases that follow, such as the
        // name Title.
        window_->Redo();
        test::Pump();
        now = designer::ResolveComponent(report_, window_->Document().Selection.at(0));
        EXPECT_EQ(ComponentAttributes(*now, report_.File), after);
    }
    // Each editor the panel has for a component was driven above.
    std::set<std::string> driven;
    for (const Case& c : cases)
        driven.insert(c.Editor);
    // Guards against an editor being added to the table without a case here. Rows with an empty
    // editor name are skipped, and the non-fatal check lets one run report all the missing ones.
    for (const ComponentAttribute& a : ComponentAttributeTable())
        if (*a.Editor) {
            EXPECT_TRUE(driven.count(a.Editor)) << a.Editor << " is not driven";
        }
}

} // namespace
} // namespace repex
