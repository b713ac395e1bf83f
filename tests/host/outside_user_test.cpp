// The preview window driven from outside, as a user drives it: xdotool
// finds the window by its caption, clicks the export menu button, picks
// "PDF" with the keyboard, types the file name into the save dialog, and
// clicks the exit button; the file must be a PDF that qpdf accepts, and
// repex-host must end with ShowForm2's 0.
#include <gtest/gtest.h>

#include <fstream>

#include "host/x_display.h"

namespace repex::test {
namespace {

TEST(OutsideUser, ExportsThroughTheMenuWithMouseAndKeys) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    XServer x;
    if (x.Display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    TempDir folder;
    const fs::path dir = folder.Path();
    const fs::path sample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";
    std::ofstream(dir / "rpttemp.ini")
        << "[rpttemp]\npath=" << (sample / "bills.xml").string()
        << "\ntempfile=" << (sample / "data/bills.xml").string()
        << "\ntempfile1=" << (sample / "data/invoices.xml").string() << "\nCodePage=950\n";
    fs::copy_file(REPEX_HOST_PROGRAM, dir / "repex-host");
    const fs::path pdf = dir / "outside.pdf";
    // Toolbar places: the export menu button at 393..438, the exit button
    // at 440..467, both from 7 to 32.
    const std::string script =
        "set -ux\n"
        "cd " +
        ShellQuote(dir.string()) + "\n" + WindowEnvironment(x, dir) +
        " timeout -k 5 60 ./repex-host " + REPEX_HOST_LIBRARY +
        " > host.out 2>&1 &\n"
        "host=$!\n"
        "export DISPLAY=" +
        x.Display() +
        "\n"
        "win=$(timeout 30 xdotool search --sync --name '表報預覽' | head -1)\n"
        "[ -n \"$win\" ] || { echo 'no window'; kill $host; exit 1; }\n"
        "sleep 1\n"
        "xdotool windowfocus --sync $win\n"
        "xdotool mousemove --window $win 415 19 click 1\n"
        "sleep 1\n"
        "xdotool key --delay 50 Down Down Down Down Down Down Down Down Return\n"
        "dialog=$(timeout 20 xdotool search --sync --name 'Save File' | head -1)\n"
        "[ -n \"$dialog\" ] || { echo 'no save dialog'; kill $host; exit 1; }\n"
        "sleep 1\n" // the chooser maps, then takes the focus
        "xdotool windowfocus --sync $dialog\n"
        "sleep 0.5\n"
        "xdotool key ctrl+a\n"
        "xdotool type --delay 10 " +
        ShellQuote(pdf.string()) +
        "\n"
        "sleep 0.3\n"
        "import -window root save-dialog.png 2>/dev/null\n"
        "xdotool key Return\n"
        "for i in $(seq 300); do [ -f " +
        ShellQuote(pdf.string()) +
        " ] && break; sleep 0.1; done\n"
        "sleep 0.5\n"
        "xdotool windowfocus --sync $win\n"
        "xdotool mousemove --window $win 453 19 click 1\n"
        "wait $host\n"
        "echo \"host exit $?\"\n"
        "cat host.out\n";
    std::ofstream(dir / "user.sh") << script;
    ToolResult r = RunTool("bash " + ShellQuote((dir / "user.sh").string()));
    std::error_code ec;
    fs::create_directories(REPEX_ARTEFACTS, ec);
    fs::copy_file(dir / "save-dialog.png", fs::path(REPEX_ARTEFACTS) / "outside-save-dialog.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_TRUE(fs::exists(pdf)) << r.Output;
    EXPECT_NE(r.Output.find("host exit 0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("ShowForm2 returned 0"), std::string::npos) << r.Output;
    if (HaveTool("qpdf")) EXPECT_EQ(RunTool("qpdf --check " + ShellQuote(pdf.string())).Status, 0);
}

} // namespace
} // namespace repex::test
