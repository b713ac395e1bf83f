// The designer driven from outside, as a person at the keyboard and mouse
// does: `repex design` opened on a template, the Insert menu opened with
// Alt+I and "Label" chosen with its mnemonic, the label placed with a click
// in the detail band, the template saved with Ctrl+S and the window closed
// with Ctrl+W.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "designer_test_support.h"
#include "engine/report_template.h"
#include "support/external_tool.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

bool Exited(pid_t pid, int& status, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(DesignerXdotool, AddsALabelWithMouseAndKeyboard) {
    if (!test::DesignerEnvironment::Ready()) GTEST_SKIP() << "no display (Xvfb)";
    if (!test::HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const fs::path dir =
        fs::temp_directory_path() / ("repex-xdotool-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "t.xml").string();
    std::ofstream(file) << R"(<report>
  <page marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="80"/>
</report>
)";
    const std::string repex = (test::BuildDir() / "src/cli/repex").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(repex.c_str(), repex.c_str(), "design", "--template", file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    test::ToolResult window =
        test::RunTool("timeout 20 xdotool search --sync --name '^ReportBuilder$' | head -1", false);
    std::string id = window.Output.substr(0, window.Output.find('\n'));
    ASSERT_FALSE(id.empty()) << "the designer's window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto xdotool = [&](const std::string& args) {
        test::ToolResult r = test::RunTool("timeout 10 xdotool " + args);
        EXPECT_EQ(r.Status, 0) << args << ": " << r.Output;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    xdotool("windowfocus --sync " + id);
    xdotool("key --window " + id + " alt+i");
    xdotool("key --window " + id + " l");
    // In the detail band: the canvas sits below the menu, the palette and
    // the tabs; the band starts 10 mm (the margin) and a caption below the
    // ruler and is 80 mm high.
    xdotool("mousemove --window " + id + " 180 280 click 1");
    xdotool("key --window " + id + " ctrl+s");
    xdotool("key --window " + id + " ctrl+w");
    int status = 0;
    if (!Exited(pid, status, 15)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the designer did not close on Ctrl+W";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReportTemplate saved = LoadReportTemplate(file);
    ASSERT_EQ(saved.Main.Detail.Components.size(), 1u);
    EXPECT_EQ(saved.Main.Detail.Components[0].Kind, ComponentKind::Label);
    EXPECT_EQ(saved.Main.Detail.Components[0].Text, "Label");
    fs::remove_all(dir);
}

// A template that does not load opens nothing: the command says which file
// and line, and exits with 1.
TEST(DesignCommand, RefusesATemplateThatDoesNotLoad) {
    const fs::path dir = fs::temp_directory_path() / ("repex-design-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string bad = (dir / "bad.xml").string();
    std::ofstream(bad) << "<report>\n<detail height=\"5\">\n<labl/>\n</detail></report>\n";
    const std::string repex = test::ShellQuote((test::BuildDir() / "src/cli/repex").string());
    const struct {
        std::string Args;
        std::string Expected;
    } cases[] = {
        {"design --template " + test::ShellQuote(bad),
         "repex: " + bad + ":3: <labl>: unknown component"},
        {"design --template " + test::ShellQuote((dir / "none.xml").string()),
         "repex: " + (dir / "none.xml").string() + ": the template file does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        test::ToolResult r = test::RunTool("timeout 20 " + repex + " " + c.Args);
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace repex
