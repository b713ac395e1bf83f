// The preview window driven from outside, as a user drives it: xdotool
// finds the window by its caption, clicks the export menu button, picks
// "PDF" with the keyboard, types the file name into the save dialog, and
// clicks the exit button; the file must be a PDF that qpdf accepts, and
// repex-host must end with ShowForm2's 0. Every step waits for what a person
// would see, never for a time.
#include <gtest/gtest.h>

#include <fstream>

#include "window/x_display.h"

namespace repex::test {
namespace {

TEST(OutsideUser, ExportsThroughTheMenuWithMouseAndKeys) {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    XServer x{"1280x900x24"};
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
    // Every wait is for something the user would see (the window, the menu,
    // the dialog, the file, the window gone), polled with a generous limit,
    // so a slow or loaded machine only makes the test slower. Toolbar
    // places: the export menu button at 393..438, the exit button at
    // 440..467, both from 7 to 32.
    std::string script = R"sh(set -u
cd @DIR@
@ENV@ timeout -k 5 600 ./repex-host @LIBRARY@ > host.out 2>&1 &
host=$!
export DISPLAY=@DISPLAY@
# Polls a condition every tenth of a second for at most two minutes.
waitfor() {
    for i in $(seq 1200); do eval "$1" && return 0; sleep 0.1; done
    echo "gave up waiting for: $1"; kill $host; exit 1
}
# The same for a few seconds, false when the condition did not come: for a
# key that GTK may take before the dialog is ready for it, and so lose.
waitawhile() {
    for i in $(seq 50); do eval "$1" && return 0; sleep 0.1; done
    return 1
}
# The export menu: a window of its own below the button, taller than a tooltip.
menu() {
    for w in $(xdotool search --onlyvisible --class repex-host 2>/dev/null); do
        [ "$w" = "$win" ] && continue
        h=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: [0-9]*x//p')
        [ "${h:-0}" -gt 150 ] && return 0
    done
    return 1
}
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
waitfor '[ $(named "^表報預覽$") -ge 1 ]'
win=$(xdotool search --onlyvisible --name '^表報預覽$' | head -1)
xdotool windowfocus --sync $win
xdotool mousemove --window $win 415 19 click 1
waitfor menu
# PDF is the ninth entry (RTF ... EXCEL, XLSX, PDF).
xdotool key --delay 50 Down Down Down Down Down Down Down Down Down Return
waitfor '[ $(named "^Save File$") -ge 1 ]'
dialog=$(xdotool search --onlyvisible --name '^Save File$' | head -1)
xdotool windowfocus --sync $dialog
# The pointer out of the way, so no tooltip opens over the dialog.
xdotool mousemove 1279 899
import -window root empty-dialog.png 2>/dev/null
xdotool key ctrl+a
xdotool type --delay 10 @PDF@
# The picture for a person to look at, once the typed name is drawn.
drawn() {
    import -window root save-dialog.png 2>/dev/null &&
        [ "$(compare -metric AE empty-dialog.png save-dialog.png null: 2>&1)" -gt 200 ] 2>/dev/null
}
if command -v compare >/dev/null; then waitfor drawn; fi
# GTK may open a pop-up of completions for the typed name (once it has read
# the folder); a Return while it is open goes to the pop-up, not to Save.
# So the Return goes only while no pop-up is open, one that opens is closed
# with Escape (which leaves the name as typed), and the Return goes again
# while the dialog is still there.
popup() {
    for w in $(xdotool search --onlyvisible --class repex-host 2>/dev/null); do
        [ "$w" = "$win" ] || [ "$w" = "$dialog" ] || return 0
    done
    return 1
}
saved() { [ -f @PDF@ ] || [ $(named "^Save File$") -eq 0 ]; }
for attempt in $(seq 20); do
    saved && break
    if popup; then
        xdotool key Escape
        waitfor '! popup'
        continue
    fi
    xdotool windowfocus --sync $dialog
    xdotool key Return
    # On an idle machine the first Return can come before the dialog takes
    # it (Save still insensitive): it is sent again.
    waitawhile 'saved || popup' || true
done
waitfor '[ -f @PDF@ ]'
# Exit; while the job is still ending the window refuses with a message,
# which is answered, and exit is clicked again.
for attempt in $(seq 100); do
    kill -0 $host 2>/dev/null || break
    xdotool windowfocus --sync $win 2>/dev/null
    xdotool mousemove --window $win 453 19 click 1
    for i in $(seq 100); do
        kill -0 $host 2>/dev/null || break
        if [ $(named "^表報預覽$") -ge 2 ]; then
            echo "exit refused while the job ended"
            box=$(xdotool search --onlyvisible --name '^表報預覽$' | grep -v "^$win$" | head -1)
            xdotool windowfocus --sync $box key Return
            waitfor '[ $(named "^表報預覽$") -lt 2 ]'
            break
        fi
        sleep 0.1
    done
done
wait $host
echo "host exit $?"
cat host.out
)sh";
    auto put = [&script](const std::string& name, const std::string& value) {
        for (size_t at; (at = script.find(name)) != std::string::npos;)
            script.replace(at, name.size(), value);
    };
    put("@DIR@", ShellQuote(dir.string()));
    put("@ENV@", WindowEnvironment(x, dir));
    put("@LIBRARY@", REPEX_HOST_LIBRARY);
    put("@DISPLAY@", x.Display());
    put("@PDF@", ShellQuote(pdf.string()));
    std::ofstream(dir / "user.sh") << script;
    ToolResult r = RunTool("bash " + ShellQuote((dir / "user.sh").string()));
    std::error_code ec;
    fs::create_directories(REPEX_ARTEFACTS, ec);
    fs::copy_file(dir / "save-dialog.png", fs::path(REPEX_ARTEFACTS) / "outside-save-dialog.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_TRUE(fs::exists(pdf)) << r.Output;
    EXPECT_NE(r.Output.find("host exit 0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("ShowForm2 returned 0"), std::string::npos) << r.Output;
    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool("qpdf --check " + ShellQuote(pdf.string())).Status, 0);
    }
}

} // namespace
} // namespace repex::test
