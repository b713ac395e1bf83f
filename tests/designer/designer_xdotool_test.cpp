// The designer driven from outside, as a person at the keyboard and mouse
// does: `repex design` opened on a template, the Insert menu opened with
// Alt+I and "Label" chosen with its mnemonic, the label placed with a click
// in the detail band, the template saved with Ctrl+S and the window closed
// with Ctrl+W.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "designer/design_settings.h"
#include "designer_test_support.h"
#include "engine/template/report_template.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

// The designer's process, ended when the test ends early.
class DesignerProcess {
public:
    explicit DesignerProcess(const std::vector<std::string>& args) {
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~DesignerProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    // True once the process has ended (its status then in Status()).
    bool Exited() {
        if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    int Status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Lines of a command's output that are not empty.
int Lines(const std::string& text) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += !line.empty();
    return n;
}

TEST(DesignerXdotool, AddsALabelWithMouseAndKeyboard) {
    if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    if (!test::HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    test::TempDir dir;
    const std::string file = dir.Write("t.xml", R"(<report>
  <page marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="80"/>
</report>
)");
    const std::string repex = test::RepexProgram().string();
    // The window at its first size (600 by 400), whatever an earlier test
    // in this program left in the settings.
    std::error_code ec;
    fs::remove(designer::DesignSettings::FilePath(), ec);
    DesignerProcess designer({repex, "design", "--template", file});
    ASSERT_GT(designer.Pid(), 0);
    const std::string pid = std::to_string(designer.Pid());
    auto xdotool = [](const std::string& args) {
        test::ToolResult r = test::RunTool("timeout 60 xdotool " + args, false);
        return r;
    };
    // Every step waits for what the user would see, never for a time.
    const std::string id = [&] {
        test::ToolResult r = xdotool("search --sync --onlyvisible --name '^ReportBuilder$'");
        return r.Output.substr(0, r.Output.find('\n'));
    }();
    ASSERT_FALSE(id.empty()) << "the designer's window did not appear";
    auto title = [&] {
        std::string t = xdotool("getwindowname " + id).Output;
        return t.substr(0, t.find('\n'));
    };
    // The designer, and a menu while one is open.
    auto windows = [&] { return Lines(xdotool("search --onlyvisible --pid " + pid).Output); };
    auto step = [&](const std::string& args) { EXPECT_EQ(xdotool(args).Status, 0) << args; };
    step("windowfocus --sync " + id);
    step("key --window " + id + " alt+i");
    ASSERT_TRUE(test::WaitFor([&] { return windows() >= 2; })) << "the Insert menu did not open";
    step("key --window " + id + " l");
    ASSERT_TRUE(test::WaitFor([&] { return windows() == 1; })) << "the Insert menu stayed open";
    // In the detail band: the canvas sits below the menu, the palette and
    // the tabs, right of the field tree; the band starts 10 mm (the margin)
    // and a caption below the ruler and is 80 mm high.
    step("mousemove --window " + id + " 360 280 click 1");
    ASSERT_TRUE(test::WaitFor([&] { return title() == "* ReportBuilder"; }))
        << "the click placed nothing: the title is " << title();
    step("key --window " + id + " ctrl+s");
    ASSERT_TRUE(test::WaitFor([&] { return title() == "ReportBuilder"; }))
        << "Ctrl+S did not save: the title is " << title();
    // A picture for a person to look at (the label painted by now, as a
    // rule: it is not waited for).
    if (test::HaveTool("import")) {
        const fs::path out = test::BuildDir() / "test-artefacts";
        fs::create_directories(out);
        test::RunTool("import -window " + id + " " +
                      test::ShellQuote((out / "designer-xdotool-label.png").string()));
    }
    step("key --window " + id + " ctrl+w");
    ASSERT_TRUE(test::WaitFor([&] { return designer.Exited(); }))
        << "the designer did not close on Ctrl+W";
    EXPECT_TRUE(WIFEXITED(designer.Status()) && WEXITSTATUS(designer.Status()) == 0);
    ReportTemplate saved = LoadReportTemplate(file);
    ASSERT_EQ(saved.Main.Detail.Components.size(), 1u);
    EXPECT_EQ(saved.Main.Detail.Components[0].Kind, ComponentKind::Label);
    EXPECT_EQ(saved.Main.Detail.Components[0].Text, "Label");
}

// A template that does not load opens nothing: the command says which file
// and line, and exits with 1. One not written yet, or empty, opens as a new
// report.
TEST(DesignCommand, RefusesATemplateThatDoesNotLoad) {
    test::TempDir dir;
    const std::string bad =
        dir.Write("bad.xml", "<report>\n<detail height=\"5\">\n<labl/>\n</detail></report>\n");
    const std::string empty = dir.Write("empty.xml", "<?xml version=\"1.0\"?>\n<report/>\n");
    const std::string sample =
        test::ShellQuote(std::string(REPEX_SOURCE_DIR) + "/samples/bills/bills.xml");
    const std::string repex = test::ShellQuote(test::RepexProgram().string());
    const struct {
        std::string Args;
        std::string Expected; // the whole of what the command says
        int Status;
        bool NoDisplay = false;
    } cases[] = {
        {"design --template " + test::ShellQuote(bad),
         "repex: " + bad + ":3: <labl>: unknown component (see the template format for the list)\n",
         1},
        {"design --template " + test::ShellQuote((dir / "no/none.xml").string()),
         "repex: " + (dir / "no/none.xml").string() +
             ": the template file does not exist, nor does its folder\n",
         1},
        {"design --ini " + test::ShellQuote((dir / "none.ini").string()),
         "repex: " + (dir / "none.ini").string() + ": the configuration file does not exist\n", 1},
        // A template that loads, and no display to show it on: said once.
        {"design --template " + sample, "repex: the designer needs a display: DISPLAY is not set\n",
         2, true},
        // A file not written yet and an empty <report/> start a new report
        // (so they get as far as the display).
        {"design --template " + test::ShellQuote((dir / "new.xml").string()),
         "repex: the designer needs a display: DISPLAY is not set\n", 2, true},
        {"design --template " + test::ShellQuote(empty),
         "repex: the designer needs a display: DISPLAY is not set\n", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        test::ToolResult r =
            test::RunTool("timeout 60 " + std::string(c.NoDisplay ? "env -u DISPLAY " : "") +
                          repex + " " + c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Output;
        EXPECT_EQ(r.Output, c.Expected);
    }
}

} // namespace
} // namespace repex
