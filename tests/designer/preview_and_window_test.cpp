// The designer with the preview window: its Preview tab generates the report
// as edited into the preview's page viewer, and the window's designer button
// opens it modally on the report in memory; what it changes stays on the
// report, and the window keeps the pages it shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/design_edits.h"
#include "designer_test_support.h"
#include "engine/data/report_data_sources.h"
#include "export/registration.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"
#include "window/preview_window.h"
#include "window/report_job.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
const std::string kSource = REPEX_SOURCE_DIR;

bool HasText(const TppPage& page, const std::string& text) {
    for (int i = 0; i < page.DrawCommandCount(); ++i)
        if (auto* t = dynamic_cast<const TppDrawText*>(&page.DrawCommand(i)); t && t->Text == text)
            return true;
    return false;
}

Gtk::Button* ButtonWithTip(Gtk::Widget& w, const std::string& tip) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_tooltip_text() == tip) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = ButtonWithTip(*child, tip)) return found;
    return nullptr;
}

ComponentTemplate* AddProbe(designer::DesignerWindow& w, const std::string& text) {
    designer::BandPath title; // the report's title band
    title.Slot.Kind = BandKind::Title;
    designer::ComponentRef ref;
    w.Document().Change("Add label", [&](ReportTemplate& t) {
        ref = designer::AddComponent(t, title, ComponentKind::Label, 0, 0);
        designer::ResolveComponent(t, ref)->Text = text;
    });
    return designer::ResolveComponent(w.Document().Report(), ref);
}

TEST(DesignerPreview, PreviewTabGeneratesTheReportAsEdited) {
    if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    ReportTemplate report = LoadReportTemplate(kSource + "/samples/bills/bills.xml");
    DataSourceFiles files;
    files.Master = kSource + "/samples/bills/data/bills.xml";
    files.Detail = kSource + "/samples/bills/data/invoices.xml";
    designer::DesignerWindow w(report, LoadDataSets(files), "");
    w.set_default_size(1000, 800);
    ASSERT_TRUE(test::ShowAndWait(w));
    AddProbe(w, "Preview probe");
    w.Notebook().set_current_page(1);
    ASSERT_TRUE(w.PreviewPages());
    ASSERT_TRUE(test::PumpUntil([&] { return w.PreviewPages()->Finished(); }));
    ASSERT_GT(w.PreviewPages()->PageCount(), 1);
    EXPECT_TRUE(HasText(*w.PreviewPages()->LoadPage(1), "Preview probe"));
    EXPECT_EQ(w.Viewer().Source(), w.PreviewPages());
    test::KeepPicture(w, "designer-preview.png");
    // Back on the layout surface, an undo, and the preview follows.
    w.Notebook().set_current_page(0);
    w.Undo();
    w.Notebook().set_current_page(1);
    ASSERT_TRUE(test::PumpUntil([&] { return w.PreviewPages()->Finished(); }));
    EXPECT_FALSE(HasText(*w.PreviewPages()->LoadPage(1), "Preview probe"));
}

TEST(DesignerPreview, WindowButtonOpensTheDesignerModallyOnTheReportInMemory) {
    if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    JobRequest inputs;
    inputs.Template = kSource + "/samples/bills/bills.xml";
    inputs.Data = kSource + "/samples/bills/data/bills.xml";
    inputs.Detail = kSource + "/samples/bills/data/invoices.xml";
    host::PreviewWindow preview(inputs);
    preview.show();
    ASSERT_TRUE(test::PumpUntil([&] {
        auto& source = preview.Viewer().Source();
        return source && source->Finished() && source->PageCount() > 0;
    }));
    const auto pages = preview.Viewer().Source();
    const int pageCount = pages->PageCount();
    Gtk::Button* button = ButtonWithTip(preview, "報表編輯");
    ASSERT_TRUE(button);

    // While the designer's own loop runs: once it is on the screen, look at
    // it, change the report, close it.
    bool seen = false;
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                auto* d = dynamic_cast<designer::DesignerWindow*>(top);
                if (!d || !d->get_mapped()) continue;
                seen = true;
                EXPECT_EQ(d->get_title(), "ReportBuilder");
                EXPECT_TRUE(d->get_modal());
                EXPECT_EQ(d->get_transient_for(), &preview);
                EXPECT_EQ(&d->Document().Report(), preview.Report().Template.get());
                AddProbe(*d, "Designed in the window");
                d->hide();
            }
            return !seen;
        },
        20);
    button->clicked(); // returns when the designer closes
    watch.disconnect();
    EXPECT_TRUE(seen) << "the designer did not open";
    // The change is on the report, and the window shows pages made anew
    // with it.
    const BandTemplate& title = preview.Report().Template->Main.Title;
    ASSERT_FALSE(title.Components.empty());
    EXPECT_EQ(title.Components.back().Text, "Designed in the window");
    EXPECT_NE(preview.Viewer().Source(), pages);
    ASSERT_TRUE(test::PumpUntil([&] {
        auto& source = preview.Viewer().Source();
        return source && source->Finished();
    }));
    EXPECT_EQ(preview.Viewer().Source()->PageCount(), pageCount);
    EXPECT_TRUE(HasText(*preview.Viewer().Source()->LoadPage(1), "Designed in the window"));
    EXPECT_FALSE(HasText(*pages->LoadPage(1), "Designed in the window"));
    // Closed without a change, the designer leaves the pages as they are.
    const auto regenerated = preview.Viewer().Source();
    sigc::connection close = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels())
                if (auto* d = dynamic_cast<designer::DesignerWindow*>(top); d && d->get_mapped()) {
                    d->hide();
                    return false;
                }
            return true;
        },
        20);
    button->clicked();
    close.disconnect();
    EXPECT_EQ(preview.Viewer().Source(), regenerated);

    // The next export is of the changed report.
    if (!test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    test::TempDir dir;
    RegisterBuiltinDevices(); // as the window library does when it starts
    PrintRequest request;
    request.DeviceType = "PDFFile";
    request.FileName = (dir / "after-design.pdf").string();
    std::unique_ptr<host::ReportJob> job = host::ReportJob::Export(preview.Report(), request);
    bool finished = false;
    host::ReportJob::Outcome outcome = host::ReportJob::Outcome::Failed;
    std::string error;
    job->OnFinished([&](host::ReportJob::Outcome o, const std::string& e) {
        finished = true;
        outcome = o;
        error = e;
    });
    ASSERT_TRUE(test::PumpUntil([&] { return finished; })) << "the export did not end";
    ASSERT_EQ(outcome, host::ReportJob::Outcome::Done) << error;
    const test::ToolResult text =
        test::RunTool("pdftotext -l 1 " + test::ShellQuote(request.FileName) + " -");
    EXPECT_NE(text.Output.find("Designed in the window"), std::string::npos) << text.Output;
    UnregisterBuiltinDevices();
}

} // namespace
} // namespace repex
