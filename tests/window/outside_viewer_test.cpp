// The preview window driven from outside under a window manager (openbox),
// as a person at a desktop drives it: xdotool clicks the page, presses
// PgDn, End, Home, Ctrl+0, Ctrl+minus and Ctrl+plus, turns the wheel with
// and without Ctrl, and stops long PDF and BMP exports with a click on the
// progress dialog's Cancel button and with Escape. Nothing inside the
// process acts: the driver only records what the window shows (page, page
// box, zoom box, status line, the dialog's place and size), which the
// script waits on. Screenshots of each case are kept as artefacts.
#include <gtest/gtest.h>

#include <fstream>

#include "window/x_display.h"

namespace repex::test {
namespace {

// A report long enough that an export runs for seconds on a fast machine:
// 200,000 lines in six small columns, some 2,300 pages.
void WriteLongReport(const fs::path& dir) {
    std::ofstream csv(dir / "long.csv");
    csv << "ID;NAME;AMOUNT:r8\n";
    for (int i = 0; i < 200000; ++i)
        csv << i << ";Name of line " << i << " with some words;" << i * 1.5 << "\n";
    std::ofstream(dir / "long.xml")
        << "<report documentName=\"Long\">\n"
           "<pageHeader height=\"10\"><label text=\"A long report\" width=\"80\" "
           "height=\"6\"/></pageHeader>\n<detail height=\"3\">\n"
           "<dbText field=\"ID\" width=\"15\" height=\"3\" fontSize=\"6\"/>\n"
           "<dbText field=\"NAME\" left=\"16\" width=\"50\" height=\"3\" fontSize=\"6\"/>\n"
           "<dbText field=\"AMOUNT\" left=\"67\" width=\"20\" height=\"3\" fontSize=\"6\"/>\n"
           "<dbText field=\"NAME\" left=\"88\" width=\"50\" height=\"3\" fontSize=\"6\"/>\n"
           "<dbText field=\"AMOUNT\" left=\"139\" width=\"20\" height=\"3\" fontSize=\"6\"/>\n"
           "<dbText field=\"ID\" left=\"160\" width=\"15\" height=\"3\" fontSize=\"6\"/>\n"
           "</detail>\n<pageFooter height=\"8\"><systemVariable variable=\"pageNoDesc\" "
           "width=\"60\" height=\"5\"/></pageFooter>\n</report>\n";
    std::ofstream(dir / "rpttemp.ini") << "[rpttemp]\npath=long.xml\ntempfile=long.csv\n";
}

// The script's tools: waiting on the driver's records, the menu, the save
// dialog and screenshots. Every wait is for something on the screen, polled
// with a generous limit.
const char* const kScriptTools = R"sh(set -u
cd @DIR@
export DISPLAY=@DISPLAY@
openbox --sm-disable > openbox.out 2>&1 &
wm=$!
for i in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
@ENV@ GTK_MODULES=@DRIVER@ REPEX_DRIVER_SCENARIO=observe REPEX_DRIVER_OUT=@DIR@/seen.txt \
    timeout -k 5 600 ./repex-host @LIBRARY@ > host.out 2>&1 &
host=$!
finish() { kill $host 2>/dev/null; wait $host 2>/dev/null; kill $wm 2>/dev/null; exit $1; }
# The last value the driver recorded under a key.
seen() { grep "^$1=" seen.txt 2>/dev/null | tail -1 | cut -d= -f2-; }
waitfor() {
    for i in $(seq 1200); do eval "$1" && return 0; sleep 0.1; done
    echo "gave up waiting for: $1 (page $(seen page), box '$(seen pagebox)', zoom box '$(seen zoombox)', status '$(seen status)')"
    shot "gave-up-$(date +%s%N)"; finish 1
}
shot() { import -window root "shot-$1.png" 2>/dev/null; }
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
key() { xdotool key --clearmodifiers "$@"; }
# The export menu: a window of its own below the button, taller than a tooltip.
menu() {
    for w in $(xdotool search --onlyvisible --class repex-host 2>/dev/null); do
        [ "$w" = "$win" ] && continue
        h=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: [0-9]*x//p')
        [ "${h:-0}" -gt 150 ] && return 0
    done
    return 1
}
# The export menu entry at position $1 (RTF 1 ... BMP 4 ... PDF 9), saved as $2 in
# the folder the dialog opens on (the program's own: a typed "/" would open
# the dialog's completion, which takes keys of its own).
export_as() {
    xdotool mousemove --window $win 415 19 click 1
    waitfor menu
    for i in $(seq $1); do key Down; done
    key Return
    waitfor '[ $(named "^Save File$") -ge 1 ]'
    key ctrl+a
    xdotool type --delay 10 "$2"
    # Enter saves once the dialog has read its folder (in the background):
    # pressed again until the dialog has gone.
    waitfor saved
}
saved() {
    [ $(named "^Save File$") -eq 0 ] && return 0
    key Return
    for i in $(seq 10); do [ $(named "^Save File$") -eq 0 ] && return 0; sleep 0.1; done
    return 1
}
waitfor '[ $(named "^表報預覽$") -ge 1 ] && [ "$(seen settled)" = 1 ]'
win=$(xdotool search --onlyvisible --name '^表報預覽$' | head -1)
)sh";

struct ScriptRun {
    ToolResult Result;
    std::map<std::string, std::string> Seen;
};

ScriptRun RunScript(const XServer& x, const fs::path& dir, const std::string& steps) {
    std::string script = std::string(kScriptTools) + steps + R"sh(
xdotool mousemove --window $win 453 19 click 1
waitfor '! kill -0 $host 2>/dev/null'
wait $host; echo "host exit $?"
finish 0
)sh";
    auto put = [&script](const std::string& name, const std::string& value) {
        for (size_t at; (at = script.find(name)) != std::string::npos;)
            script.replace(at, name.size(), value);
    };
    put("@DIR@", ShellQuote(dir.string()));
    put("@ENV@", WindowEnvironment(x, dir));
    put("@DRIVER@", REPEX_WINDOW_DRIVER);
    put("@LIBRARY@", REPEX_HOST_LIBRARY);
    put("@DISPLAY@", x.Display());
    std::ofstream(dir / "user.sh") << script;
    ScriptRun run;
    run.Result = RunTool("bash " + ShellQuote((dir / "user.sh").string()));
    run.Seen = ReadRecords(dir / "seen.txt");
    std::error_code ec;
    fs::create_directories(REPEX_ARTEFACTS, ec);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("shot-", 0) == 0)
            fs::copy_file(entry.path(),
                          fs::path(REPEX_ARTEFACTS) /
                              ("outside-viewer-" + entry.path().filename().string().substr(5)),
                          fs::copy_options::overwrite_existing, ec);
    return run;
}

class OutsideViewer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xdotool", "openbox", "xprop", "import"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        if (display_.Display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
        WriteLongReport(folder_.Path());
        fs::copy_file(REPEX_HOST_PROGRAM, folder_.Path() / "repex-host");
    }
    XServer display_{"1280x900x24"};
    TempDir folder_;
};

// A click on the page gives the viewer the keys; at whole page PgDn, End,
// Home and the wheel turn pages; Ctrl+wheel and Ctrl with 0, minus and plus
// take the toolbar's zoom steps and show them in the zoom box; at 100 per
// cent the keys scroll through the page and on into the next.
TEST_F(OutsideViewer, KeysAndWheelPageAndZoom) {
    ScriptRun run = RunScript(display_, folder_.Path(), R"sh(
shot start
xdotool mousemove --window $win 250 19 click 1
waitfor '[ "$(seen focus)" = mskPreviewPage ]'
xdotool mousemove --window $win 640 450 click 1
waitfor '[ "$(seen focus)" = ppViewer1Page ]'
key Next
waitfor '[ "$(seen page)" = 2 ] && [ "$(seen pagebox)" = 2 ]'
shot pgdn
waitfor '[ "$(seen finished)" = 1 ]'
key End
waitfor '[ "$(seen page)" = "$(seen pages)" ] && [ "$(seen pagebox)" = "$(seen pages)" ]'
echo "end page $(seen page)"
shot end
key Home
waitfor '[ "$(seen page)" = 1 ] && [ "$(seen pagebox)" = 1 ]'
xdotool click 5
waitfor '[ "$(seen page)" = 2 ]'
xdotool click 4
waitfor '[ "$(seen page)" = 1 ]'
shot wheel
whole=$(seen zoom)
xdotool keydown ctrl click 4 keyup ctrl
waitfor '[ "$(seen zoombox)" = "$((whole + 1)) %" ]'
shot ctrl-wheel
key ctrl+0
waitfor '[ "$(seen zoombox)" = "100 %" ] && [ "$(seen settled)" = 1 ]'
key ctrl+minus
waitfor '[ "$(seen zoombox)" = "90 %" ]'
key ctrl+plus
waitfor '[ "$(seen zoombox)" = "91 %" ] && [ "$(seen settled)" = 1 ]'
# At 91 per cent the page is taller than the view: the wheel scrolls it.
xdotool click 5
waitfor '[ "$(seen scroll)" -gt 0 ] && [ "$(seen page)" = 1 ]'
shot scrolled
prev=$(seen scroll)
key Next
waitfor '[ "$(seen scroll)" -gt "$prev" ] && [ "$(seen page)" = 1 ]'
key Next
waitfor '[ "$(seen page)" = 2 ] && [ "$(seen scroll)" = 0 ]'
key Prior
waitfor '[ "$(seen page)" = 1 ] && [ "$(seen scroll)" -gt 0 ]'
shot continuous
)sh");
    ASSERT_NE(run.Result.Output.find("host exit 0"), std::string::npos) << run.Result.Output;
    EXPECT_NE(run.Result.Output.find("end page "), std::string::npos);
}

// Cancel by a click and by Escape stops a long PDF export and a long BMP
// export: the dialog is modal and transient for the window, keeps one size
// while it runs, and nothing is left under the chosen names.
TEST_F(OutsideViewer, CancelStopsLongExportsByClickAndByEscape) {
    ScriptRun run = RunScript(display_, folder_.Path(), R"sh(
n=0
stop_export() { # entry, name, click|escape
    n=$((n + 1))
    export_as $1 $2
    waitfor '[ "$(seen cancel.shown)" = 1 ] && [ -n "$(seen cancel.button)" ] && [ "$(seen status)" != "$before" ]'
    shot "$2-running"
    if [ $3 = click ]; then
        xdotool mousemove $(seen cancel.button) click 1
    else
        key Escape
    fi
    waitfor '[ "$(seen cancel.shown)" = 0 ] && seen status | grep -q "^Stopped"'
    echo "$2: $(seen status)"
    shot "$2-stopped"
    before=$(seen status)
}
before=$(seen status)
stop_export 9 pdf-click click
stop_export 9 pdf-escape escape
stop_export 4 bmp-click click
stop_export 4 bmp-escape escape
)sh");
    ASSERT_NE(run.Result.Output.find("host exit 0"), std::string::npos) << run.Result.Output;
    const fs::path dir = folder_.Path();
    for (const char* name : {"pdf-click", "pdf-escape", "bmp-click", "bmp-escape"}) {
        SCOPED_TRACE(name);
        const std::string ext = std::string(name).substr(0, 3);
        EXPECT_NE(run.Result.Output.find(std::string(name) + ": Stopped: nothing was written to " +
                                         (dir / name).string() + "." + ext + "."),
                  std::string::npos)
            << run.Result.Output;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().rfind(name, 0), 0u)
                << "left behind: " << entry.path();
    }
    EXPECT_EQ(run.Seen["cancel.modal"], "1");
    EXPECT_EQ(run.Seen["cancel.transient"], "1");
    EXPECT_EQ(run.Seen["cancel.sizes"].find(' '), std::string::npos)
        << "the dialog changed its size: " << run.Seen["cancel.sizes"];
}

} // namespace
} // namespace repex::test
