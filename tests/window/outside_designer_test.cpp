// The designer driven from outside under a window manager (openbox), as a
// report author at a desktop starts a report from nothing: `repex design`
// of a file not written yet, File > New with the sample's data files typed
// into the dialog, three fields dragged from the field tree onto the detail
// band, a group on FLAG added from Report > Groups, a sum of TOTAL_AMT
// dropped on its footer, a DB text from the palette given an expression in
// the property panel, Save and close. `repex export` of the saved template
// must then give a PDF whose text (pdftotext) holds the fields' values, the
// sum of each group and the expression's result. The driver module only
// records where the bands, the tree's fields and a few widgets are and what
// the status line says; every step waits for what the window shows, never
// for a time. A screenshot of each step is kept as an artefact.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "engine/data/data_set.h"
#include "platform/whole_file.h"
#include "window/x_display.h"

namespace repex::test {
namespace {

const char* const kScript = R"sh(set -u
cd @DIR@
export DISPLAY=@DISPLAY@
openbox --sm-disable > openbox.out 2>&1 &
wm=$!
for i in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
# The place and size the author left the designer at last time.
mkdir -p home/repex
printf '[Designer]\nWindowLeft=0\nWindowTop=0\nWindowWidth=1260\nWindowHeight=860\n' > home/repex/designer.ini
@ENV@ GTK_MODULES=@DRIVER@ REPEX_DRIVER_SCENARIO=designer REPEX_DRIVER_OUT=@DIR@/seen.txt \
    timeout -k 5 600 @REPEX@ design --template @DIR@/made.xml > design.out 2>&1 &
app=$!
finish() { kill $app 2>/dev/null; wait $app 2>/dev/null; kill $wm 2>/dev/null; exit $1; }
seen() { grep "^$1=" seen.txt 2>/dev/null | tail -1 | cut -d= -f2-; }
shot() { import -window root "step-$1.png" 2>/dev/null; }
waitfor() {
    for i in $(seq 1200); do eval "$1" && return 0; sleep 0.1; done
    echo "gave up waiting for: $1 (status '$(seen status)')"
    shot "gave-up"; finish 1
}
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
key() { xdotool key --clearmodifiers "$@"; }
# The centre of a recorded box ("x y width height").
centre() { set -- $(seen "$1"); echo $(( $1 + $3 / 2 )) $(( $2 + $4 / 2 )); }
# A point on a tree row's name (the row may run on past the tree's edge).
grip() { set -- $(seen "$1"); echo $(( $1 + 20 )) $(( $2 + $4 / 2 )); }
status_has() { seen status | grep -qF -- "$1"; }

waitfor '[ $(named "^ReportBuilder$") -ge 1 ] && [ -n "$(seen band.Detail)" ]'
win=$(xdotool search --onlyvisible --name '^ReportBuilder$' | head -1)
pid=$(xdotool getwindowpid $win)
# The designer and a menu or pop-up list while one is open.
popup() { [ $(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -ge 2 ]; }
xdotool windowfocus --sync $win
echo "opened at $(xdotool getwindowgeometry $win | sed -n 's/.*Geometry: //p')"
shot 1-opened

# File > New: the sample's bills and invoices, typed into the dialog.
key ctrl+n
waitfor '[ $(named "^New report$") -ge 1 ]'
dialog=$(xdotool search --onlyvisible --name '^New report$' | head -1)
xdotool windowfocus --sync $dialog
key alt+m
xdotool type --delay 5 @DATA@/bills.xml
key alt+d
xdotool type --delay 5 @DATA@/invoices.xml
shot 2-new-dialog
key Return
waitfor '[ $(named "^New report$") -eq 0 ] && [ -n "$(seen row.DBPipeline1.TOTAL_AMT)" ]'
shot 3-new-report

# A field dragged from the tree and dropped at a point: the pointer goes
# down on the field's row and moves until the layout surface says where the
# field would go, then lets go; the status line then names what was added.
drag() {
    set -- "$1" "$2" "$3" "$4"
    read rx ry <<< "$(grip row.DBPipeline1.$1)"
    xdotool mousemove $rx $ry
    xdotool mousedown 1
    for step in $(seq 1 10); do xdotool mousemove $(( rx + step * 3 )) $ry; done
    for attempt in $(seq 200); do
        xdotool mousemove $(( $2 + attempt % 2 )) $3
        status_has "Drop the field in $4" && break
        sleep 0.05
    done
    xdotool mouseup 1
    waitfor "status_has '($1) added in $4'"
}
set -- $(seen band.Detail)
bx=$1; by=$2
drag PROVIDER_ID $(( bx + 20 )) $(( by + 6 )) Detail
drag PROVIDER_NAME $(( bx + 140 )) $(( by + 6 )) Detail
drag TOTAL_AMT $(( bx + 420 )) $(( by + 6 )) Detail
shot 4-three-fields

# Report > Groups: a group on FLAG with its header and footer.
xdotool windowfocus --sync $win
key alt+r
waitfor popup
key g
waitfor '[ $(named "^Groups$") -ge 1 ]'
groups=$(xdotool search --onlyvisible --name '^Groups$' | head -1)
xdotool windowfocus --sync $groups
xdotool type --delay 5 FLAG
key Return
waitfor '[ -n "$(seen "band.Group footer: FLAG")" ]'
shot 5-group
key Escape
waitfor '[ $(named "^Groups$") -eq 0 ]'

# A sum of TOTAL_AMT in the group's footer: "DB calculation" chosen in the
# tree's toolbar (the seventh entry of its list), then the field dropped.
read cx cy <<< "$(centre dropas.box)"
xdotool mousemove $cx $cy click 1
waitfor popup
key Down Down Down Down Down Down Return
waitfor '[ "$(seen dropas)" = "DB calculation" ]'
set -- $(seen "band.Group footer: FLAG")
drag TOTAL_AMT $(( $1 + 420 )) $(( $2 + 6 )) "Group footer: FLAG"
shot 6-footer-sum

# A DB text that prints an expression: placed from the palette in the
# detail band, its expression typed into the property panel.
read px py <<< "$(centre palette.dbText)"
xdotool mousemove $px $py click 1
waitfor "status_has 'Click in a band'"
set -- $(seen band.Detail)
xdotool mousemove $(( $1 + 570 )) $(( $2 + 10 )) click 1
waitfor "status_has 'added in Detail'"
waitfor '[ -n "$(seen editor.Expression)" ]'
read ex ey <<< "$(centre editor.Expression)"
xdotool mousemove $ex $ey click 1
xdotool type --delay 5 'lower(PROVIDER_ID)'
key Return
waitfor '[ "$(seen text.Expression)" = "lower(PROVIDER_ID)" ] && [ -z "$(seen panel.message)" ]'
shot 7-expression

# Save (the file named on the command line) and close.
xdotool windowfocus --sync $win
key ctrl+s
waitfor '[ -f made.xml ] && status_has "Saved"'
shot 8-saved
key ctrl+w
waitfor '! kill -0 $app 2>/dev/null'
wait $app; echo "design exit $?"
cat design.out
finish 0
)sh";

TEST(OutsideDesigner, NewReportFromFieldsDraggedOntoBandsExports) {
    for (const char* tool : {"xdotool", "openbox", "xprop", "pdftotext"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    XServer x{"1280x900x24"};
    if (x.Display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    TempDir folder;
    const fs::path dir = folder.Path();
    const std::string data = std::string(REPEX_SOURCE_DIR) + "/samples/bills/data";
    std::string script = kScript;
    auto put = [&script](const std::string& name, const std::string& value) {
        for (size_t at; (at = script.find(name)) != std::string::npos;)
            script.replace(at, name.size(), value);
    };
    put("@DIR@", ShellQuote(dir.string()));
    put("@ENV@", WindowEnvironment(x, dir));
    put("@DRIVER@", REPEX_WINDOW_DRIVER);
    put("@REPEX@", ShellQuote(REPEX_CLI_PROGRAM));
    put("@DISPLAY@", x.Display());
    put("@DATA@", ShellQuote(data));
    std::ofstream(dir / "user.sh") << script;
    ToolResult r = RunTool("bash " + ShellQuote((dir / "user.sh").string()));
    std::error_code ec;
    fs::create_directories(REPEX_ARTEFACTS, ec);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(),
                          fs::path(REPEX_ARTEFACTS) /
                              ("outside-designer-" + entry.path().filename().string()),
                          fs::copy_options::overwrite_existing, ec);
    ASSERT_NE(r.Output.find("design exit 0"), std::string::npos) << r.Output;
    // Opened as large as the author left it, and that remembered again.
    EXPECT_NE(r.Output.find("opened at 1260x860"), std::string::npos) << r.Output;
    EXPECT_NE(ReadWholeFile((dir / "home/repex/designer.ini").string()).find("WindowWidth=1260"),
              std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "made.xml")) << r.Output;

    const fs::path pdf = dir / "made.pdf";
    ToolResult exported = RunTool(
        ShellQuote(REPEX_CLI_PROGRAM) + " export --template " +
        ShellQuote((dir / "made.xml").string()) + " --data " + ShellQuote(data + "/bills.xml") +
        " --detail " + ShellQuote(data + "/invoices.xml") + " -o " + ShellQuote(pdf.string()));
    ASSERT_EQ(exported.Status, 0) << exported.Output << ReadWholeFile((dir / "made.xml").string());
    // The first and last pages as a reader shows them, for a person to look at.
    if (HaveTool("pdftoppm")) {
        RunTool("pdftoppm -r 60 -png -singlefile -f 1 -l 1 " + ShellQuote(pdf.string()) + " " +
                ShellQuote((fs::path(REPEX_ARTEFACTS) / "outside-designer-page-first").string()));
        const std::string q = ShellQuote(pdf.string());
        RunTool("n=$(pdfinfo " + q +
                " | sed -n 's/^Pages: *//p'); pdftoppm -r 60 -png -singlefile " + "-f $n -l $n " +
                q + " " +
                ShellQuote((fs::path(REPEX_ARTEFACTS) / "outside-designer-page-last").string()));
    }
    ToolResult text = RunTool("pdftotext -layout " + ShellQuote(pdf.string()) + " -");
    ASSERT_EQ(text.Status, 0);
    // Every bill's provider, name and total, the expression's lower-case
    // provider, and each group's sum (the sample's bills all have FLAG 1:
    // one group of 250).
    std::shared_ptr<const DataSet> bills = LoadDataSet(data + "/bills.xml");
    const int id = bills->FieldIndex("PROVIDER_ID"), name = bills->FieldIndex("PROVIDER_NAME"),
              total = bills->FieldIndex("TOTAL_AMT"), flag = bills->FieldIndex("FLAG");
    std::vector<std::pair<std::string, double>> sums; // in the file's order, as groups break
    for (int row = 0; row < bills->RowCount(); ++row) {
        const std::string provider = std::get<std::string>(bills->Value(row, id));
        EXPECT_NE(text.Output.find(provider), std::string::npos) << provider;
        std::string lower = provider;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(text.Output.find(lower), std::string::npos) << "no expression's " << lower;
        EXPECT_NE(text.Output.find(std::get<std::string>(bills->Value(row, name))),
                  std::string::npos);
        const std::string group = std::get<std::string>(bills->Value(row, flag));
        if (sums.empty() || sums.back().first != group) sums.emplace_back(group, 0);
        sums.back().second += NumberOf(bills->Value(row, total)).value_or(0);
    }
    for (const auto& [group, sum] : sums) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.2f", sum);
        // As a value without a display format prints: no trailing zeros.
        std::string trimmed = shown;
        while (trimmed.back() == '0')
            trimmed.pop_back();
        if (trimmed.back() == '.') trimmed.pop_back();
        std::snprintf(shown, sizeof shown, "%s", trimmed.c_str());
        EXPECT_NE(text.Output.find(shown), std::string::npos)
            << "no sum " << shown << " for FLAG " << group << "\n"
            << text.Output;
    }
}

} // namespace
} // namespace repex::test
