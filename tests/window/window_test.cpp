// The preview window as a person uses it: repex-host, copied beside an
// rpttemp.ini, shows the sample report on an X server of the test's own,
// and a GTK module drives its real widgets (tests/window_driver). The test
// checks what the driver recorded, the screenshots of the viewer (kept in
// build/test-artefacts/) and the exported files, opened by qpdf and
// ssconvert.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "device/page.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/template/rpttemp_config.h"
#include "export/framework/conversions.h"
#include "platform/picture.h"
#include "window/cups_server.h"
#include "window/x_display.h"

namespace repex::test {
namespace {

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/bills";

// rpttemp.ini naming the sample's files by absolute paths.
void WriteSampleIni(const fs::path& file, const std::string& templateFile = "") {
    std::ofstream ini(file);
    ini << "[rpttemp]\n"
        << "path=" << (templateFile.empty() ? (kSample / "bills.xml").string() : templateFile)
        << "\ntempfile=" << (kSample / "data/bills.xml").string()
        << "\ntempfile2=" << (kSample / "data/company.csv").string()
        << "\ntempfile1=" << (kSample / "data/invoices.xml").string() << "\nCodePage=950\n";
}

// repex-host copied into the folder, so its rpttemp.ini is the folder's.
fs::path InstallHost(const fs::path& folder) {
    fs::copy_file(REPEX_HOST_PROGRAM, folder / "repex-host");
    return folder / "repex-host";
}

struct HostRun {
    ToolResult Result;
    std::map<std::string, std::string> Records;
};

// Runs a window program (by default the folder's repex-host) with the
// driver playing `scenario`.
HostRun RunDriven(const XServer& x, const fs::path& folder, const std::string& scenario,
                  const std::string& extraEnv = "", std::string program = "") {
    const fs::path out = folder / "driver.txt";
    if (program.empty())
        program = ShellQuote((folder / "repex-host").string()) + " " + REPEX_HOST_LIBRARY;
    const std::string command =
        WindowEnvironment(x, folder) + extraEnv + " GTK_MODULES=" + REPEX_WINDOW_DRIVER +
        " REPEX_DRIVER_SCENARIO=" + scenario + " REPEX_DRIVER_OUT=" + ShellQuote(out.string()) +
        " REPEX_DRIVER_DIR=" + ShellQuote(folder.string()) + " timeout -k 5 600 " + program;
    HostRun run;
    run.Result = RunTool(command);
    run.Records = ReadRecords(out);
    return run;
}

void KeepArtefact(const fs::path& file, const std::string& name) {
    std::error_code ec;
    fs::create_directories(REPEX_ARTEFACTS, ec);
    fs::copy_file(file, fs::path(REPEX_ARTEFACTS) / name, fs::copy_options::overwrite_existing, ec);
}

// The first text of the sample's first page, as the engine places it.
TppDrawText FirstTextOfFirstPage() {
    TempDir folder;
    const fs::path ini = folder / "rpttemp.ini";
    WriteSampleIni(ini);
    RptTempConfig config = ReadRptTempConfig(ini.string());
    auto pipelines = LoadDataSources(DataSourcesOf(config));
    ReportTemplate report = LoadReportTemplate(config.TemplateFile);
    ReportGenerator generator(report, *pipelines);
    TppDrawText first;
    bool found = false;
    generator.Generate([&](TppPage& page) {
        if (found || !page.Final) return;
        for (int i = 0; i < page.DrawCommandCount() && !found; ++i)
            if (auto* t = dynamic_cast<TppDrawText*>(&page.DrawCommand(i)); t && !t->Text.empty()) {
                first = *t;
                found = true;
            }
    });
    return first;
}

bool Dark(TColor c) {
    return RedOf(c) + GreenOf(c) + BlueOf(c) < 3 * 110;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display_.Display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    }
    XServer display_{"1280x900x24"};
    TempDir folder_;
};

TEST_F(WindowTest, DrivenThroughItsWidgets) {
    const fs::path dir = folder_.Path();
    WriteSampleIni(dir / "rpttemp.ini");
    InstallHost(dir);
    // A fixed clock, so the exports can be compared with the command's.
    const std::string epoch = "SOURCE_DATE_EPOCH=1766534400";
    HostRun run = RunDriven(display_, dir, "window", epoch + " ");
    auto& r = run.Records;
    std::string all;
    for (const auto& [k, v] : r)
        all += k + "=" + v + "\n";
    ASSERT_EQ(r.count("timeout"), 0u) << "the driver waited in vain at: " << r["timeout"] << "\n"
                                      << run.Result.Output << all;
    ASSERT_EQ(r["done"], "1") << run.Result.Output;
    // ShowForm2 returned 0 after the ordinary close.
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Output;
    EXPECT_NE(run.Result.Output.find("ShowForm2 returned 0"), std::string::npos);

    EXPECT_EQ(r["title"], "表報預覽");
    EXPECT_EQ(r["tooltip.SpeedButton2"], "放大");
    EXPECT_EQ(r["tooltip.SpeedButton11"], "離開");
    EXPECT_EQ(r["tooltip.bsSkinMenuSpeedButton1"], "另存檔案");
    EXPECT_EQ(r["first.page"], "1");
    EXPECT_EQ(r["first.box"], "1");
    EXPECT_EQ(r["first.zoombox"], " %"); // no setting chosen yet

    // Zoom: the setting buttons show their percentage, zoom in and out do not.
    const int whole = std::stoi(r["wholepage.zoom"]);
    EXPECT_LT(whole, 100); // a 1280 x 900 screen cannot show A4 at 100 per cent
    EXPECT_EQ(r["wholepage.box"], std::to_string(whole) + " %");
    EXPECT_EQ(r["wholepage_zoomin.zoom"], std::to_string(whole + 1));
    EXPECT_EQ(r["wholepage_zoomin.box"], std::to_string(whole) + " %");
    EXPECT_EQ(r["actual.zoom"], "100");
    EXPECT_EQ(r["actual.box"], "100 %");
    EXPECT_EQ(r["actual_zoomin.zoom"], "101");
    EXPECT_EQ(r["actual_zoomin.box"], "100 %");
    EXPECT_EQ(r["from101_out8.zoom"], "21");
    EXPECT_EQ(r["from21_out.zoom"], "11");
    EXPECT_EQ(r["from11_out.zoom"], "11");
    EXPECT_EQ(r["at80.zoom"], "80");
    EXPECT_EQ(r["from100_out7.zoom"], "30");
    EXPECT_EQ(r["from30_out.zoom"], "20");
    EXPECT_EQ(r["from20_out.zoom"], "20");
    const int width = std::stoi(r["pagewidth.zoom"]);
    EXPECT_GT(width, whole);
    EXPECT_EQ(r["pagewidth.box"], std::to_string(width) + " %");

    // Paging by the buttons and by Enter in the page box.
    EXPECT_EQ(r["next.page"], "2");
    EXPECT_EQ(r["next.box"], "2");
    EXPECT_EQ(r["last.page"], "64");
    EXPECT_EQ(r["last.box"], "64");
    EXPECT_EQ(r["prior.page"], "63");
    EXPECT_EQ(r["first.page"], "1");
    EXPECT_EQ(r["priorfirst.page"], "1");
    EXPECT_EQ(r["typed3.page"], "1"); // typing alone does nothing
    EXPECT_EQ(r["typed3.box"], "3");
    EXPECT_EQ(r["enter3.page"], "3");
    EXPECT_EQ(r["enter999.page"], "64");
    EXPECT_EQ(r["emptybox.error"], "'' is not a valid integer value");
    EXPECT_EQ(r["emptybox.page"], "64"); // the viewer stays on its page

    // The export menu: the save dialog on the entry's filter; cancelling
    // changes nothing; "report.pdf" is not given a second extension.
    EXPECT_EQ(r["cancelled.filter"], "PDF");
    EXPECT_EQ(r["cancelled.status"], "");
    EXPECT_EQ(r["pdf.filter"], "PDF");
    EXPECT_EQ(r["xls.filter"], "EXCEL");
    EXPECT_EQ(r["pdf.status"], "Wrote " + (dir / "bills.pdf").string() + ".");
    EXPECT_EQ(r["xls.status"], "Wrote " + (dir / "bills.xls").string() + ".");
    EXPECT_TRUE(fs::exists(dir / "report.pdf"));
    EXPECT_FALSE(fs::exists(dir / "report.pdf.pdf"));
    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool("qpdf --check " + ShellQuote((dir / "bills.pdf").string())).Status, 0);
        EXPECT_EQ(RunTool("qpdf --check " + ShellQuote((dir / "report.pdf").string())).Status, 0);
    }
    if (HaveTool("ssconvert")) {
        const fs::path csv = dir / "bills.csv";
        ToolResult c = RunTool("ssconvert " + ShellQuote((dir / "bills.xls").string()) + " " +
                               ShellQuote(csv.string()));
        EXPECT_EQ(c.Status, 0) << c.Output;
        EXPECT_NE(ReadWholeFile(csv.string()).find("B2026000001"), std::string::npos);
    }
    // The devices ran with the window's stored export settings: the files are
    // the bytes repex export writes with its window preset (its default).
    for (const char* format : {"pdf", "xls"}) {
        const fs::path mine = dir / (std::string("cli.") + format);
        ToolResult c = RunTool(epoch + " " + REPEX_CLI_PROGRAM + " export --ini " +
                               ShellQuote((dir / "rpttemp.ini").string()) + " --format " + format +
                               " -o " + ShellQuote(mine.string()));
        ASSERT_EQ(c.Status, 0) << c.Output;
        EXPECT_EQ(ReadWholeFile(mine.string()),
                  ReadWholeFile((dir / (std::string("bills.") + format)).string()))
            << format << " differs from repex export --preset window";
    }
    // Stopped from the cancel dialog: no file under the name.
    EXPECT_EQ(r["stopped.status"],
              "Stopped: nothing was written to " + (dir / "stopped.pdf").string() + ".");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind("stopped", 0), 0u)
            << "left behind: " << entry.path();
    // A close request during the export left the window open; the export ended.
    EXPECT_EQ(r["close.during_job"], "open");
    EXPECT_EQ(r["closing.status"], "Wrote " + (dir / "closing.pdf").string() + ".");
    EXPECT_TRUE(fs::exists(dir / "closing.pdf"));

    // The screenshots: the first page drawn, with dark pixels where its first
    // text is.
    for (const char* shot : {"first-page.png", "whole-page.png", "page-width.png", "window.png",
                             "window-whole-page.png", "preview-80.png"})
        KeepArtefact(dir / shot, shot);
    auto picture = TPicture::Load((dir / "first-page.png").string());
    const Bitmap& b = picture->Pixels();
    int left = b.Width(), top = b.Height();
    long dark = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor c = b.Pixel(x, y);
            if (c == RGB(255, 255, 255)) left = std::min(left, x), top = std::min(top, y);
            if (Dark(c)) ++dark;
        }
    ASSERT_LT(left, b.Width()) << "no page in the first screenshot";
    const int ppi = std::max(1, int(std::nearbyint(96 * std::stoi(r["first.zoom"]) / 100.0)));
    const TppDrawText text = FirstTextOfFirstPage();
    const int x0 = left + MicronsToPixelsH(text.Left, ppi),
              y0 = top + MicronsToPixelsV(text.Top, ppi);
    const int x1 = x0 + MicronsToPixelsH(text.Width, ppi),
              y1 = y0 + MicronsToPixelsV(text.Height, ppi);
    int darkInText = 0;
    for (int y = y0; y <= y1 && y < b.Height(); ++y)
        for (int x = x0; x <= x1 && x < b.Width(); ++x)
            if (Dark(b.Pixel(x, y))) ++darkInText;
    EXPECT_GT(darkInText, 3) << "no text drawn where \"" << text.Text << "\" is";
}

// repex preview shows the same window for files named on its command line,
// without an rpttemp.ini anywhere.
TEST_F(WindowTest, RepexPreviewShowsTheSameWindow) {
    const fs::path dir = folder_.Path();
    const std::string program = std::string(REPEX_CLI_PROGRAM) + " preview --template " +
                                ShellQuote((kSample / "bills.xml").string()) + " --data " +
                                ShellQuote((kSample / "data/bills.xml").string()) + " --detail " +
                                ShellQuote((kSample / "data/invoices.xml").string());
    HostRun run = RunDriven(display_, dir, "show", "", program);
    auto& r = run.Records;
    ASSERT_EQ(r.count("timeout"), 0u) << r["timeout"] << "\n" << run.Result.Output;
    EXPECT_EQ(r["title"], "表報預覽");
    EXPECT_EQ(r["page"], "1");
    EXPECT_EQ(r["done"], "1");
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Output;
}

// The sections of a REPEX_JOB_TRACE file, by who loaded the job.
std::map<std::string, std::string> TracedJobs(const fs::path& file) {
    std::map<std::string, std::string> jobs;
    std::string text;
    try {
        text = ReadWholeFile(file.string());
    } catch (const std::exception&) {
        return jobs;
    }
    std::string who;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("== ", 0) == 0)
            who = line.substr(3);
        else
            jobs[who] += line + "\n";
        at = end + 1;
    }
    return jobs;
}

// repex preview and repex design take the inputs repex export takes and load
// them through the same job loader: the command, the window and the designer
// load the same job (the description of each, from REPEX_JOB_TRACE), and the
// window's PDF export is the command's, byte for byte. The jobs: the
// statement sample (a semicolon CSV with decimal commas and day-first dates)
// and a master/detail CSV pair linked by a key of its own; the pair from
// SQLite by a detail query per master record, and from a template naming
// its data.
TEST_F(WindowTest, PreviewAndDesignLoadTheJobsExportLoads) {
    const fs::path dir = folder_.Path();
    const fs::path statement = fs::path(REPEX_SOURCE_DIR) / "samples/statement";
    std::ofstream(dir / "suppliers.csv") << "SUPPLIER;NAME\nA1;Alpha Supplies\nB2;Beta Parts\n";
    std::ofstream(dir / "lines.csv")
        << "SUPPLIER;ITEM!;AMOUNT:r8\nB2;N0002;1.020,50\nA1;N0001;10,25\nA1;N0003;7\n";
    std::ofstream(dir / "linked.xml")
        << "<report documentName=\"Linked\">\n<detail height=\"6\">\n"
           "<dbText field=\"NAME\" width=\"60\" height=\"5\"/>\n"
           "<subReport pipeline=\"DBPipeline3\" left=\"10\" top=\"6\" width=\"100\" "
           "height=\"5\"><detail height=\"5\"><dbText field=\"ITEM\" width=\"30\" height=\"5\"/>"
           "<dbText field=\"AMOUNT\" left=\"40\" width=\"30\" height=\"5\" "
           "displayFormat=\"#,0.00\"/></detail></subReport>\n</detail>\n</report>\n";
    // The same suppliers and lines in an SQLite database, and a template
    // naming that database itself.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "shop.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE suppliers (SUPPLIER TEXT, NAME TEXT);"
                           "INSERT INTO suppliers VALUES ('A1', 'Alpha Supplies'), "
                           "('B2', 'Beta Parts');"
                           "CREATE TABLE lines (SUPPLIER TEXT, ITEM TEXT, AMOUNT REAL);"
                           "INSERT INTO lines VALUES ('B2', 'N0002', 1020.5), ('A1', 'N0001', "
                           "10.25), ('A1', 'N0003', 7);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        std::string linked = ReadWholeFile((dir / "linked.xml").string());
        linked.insert(linked.find('>') + 1,
                      "\n<dataSource name=\"s\" connection=\"sqlite:shop.db\"><query>SELECT * "
                      "FROM suppliers ORDER BY SUPPLIER</query></dataSource>\n<dataSource "
                      "name=\"l\" connection=\"sqlite:shop.db\"><query>SELECT ITEM, AMOUNT FROM "
                      "lines WHERE SUPPLIER = :SUPPLIER ORDER BY ITEM</query></dataSource>\n"
                      "<pipeline name=\"DBPipeline1\" dataSource=\"s\"/>\n<pipeline "
                      "name=\"DBPipeline3\" dataSource=\"l\"/>");
        std::ofstream(dir / "shop.xml") << linked;
    }
    const std::string shop = ShellQuote("sqlite:" + (dir / "shop.db").string());
    struct Case {
        const char* Name;
        std::string Inputs;
        std::string Expected; // a text the report prints
    };
    const std::vector<Case> cases = {
        {"SQLite, a detail query per master record",
         "--template " + ShellQuote((dir / "linked.xml").string()) + " --data " + shop +
             " --query 'SELECT * FROM suppliers' --detail " + shop +
             " --detail-query 'SELECT * FROM lines WHERE SUPPLIER = :SUPPLIER ORDER BY ITEM'",
         "N0003"},
        {"a template naming its data", "--template " + ShellQuote((dir / "shop.xml").string()),
         "N0003"},
        {"statement",
         "--template " + ShellQuote((statement / "statement.xml").string()) + " --data " +
             ShellQuote((statement / "statement.csv").string()) +
             " --decimal-comma --date-order dmy",
         "Nordlicht GmbH"},
        {"master/detail with a key",
         "--template " + ShellQuote((dir / "linked.xml").string()) + " --data " +
             ShellQuote((dir / "suppliers.csv").string()) + " --detail " +
             ShellQuote((dir / "lines.csv").string()) +
             " --key SUPPLIER --csv-delimiter semicolon --decimal-comma --codepage 950",
         "N0003"},
    };
    const std::string epoch = "SOURCE_DATE_EPOCH=1766534400";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path trace = dir / "trace.txt", mine = dir / "cli.pdf",
                       window = dir / "window.pdf";
        for (const fs::path& f : {trace, mine, window})
            fs::remove(f);
        const std::string env = epoch + " REPEX_JOB_TRACE=" + ShellQuote(trace.string()) + " ";
        ToolResult e = RunTool(env + REPEX_CLI_PROGRAM + " export " + c.Inputs +
                               " --format pdf -q -o " + ShellQuote(mine.string()));
        ASSERT_EQ(e.Status, 0) << e.Output;
        const std::string cli = std::string(REPEX_CLI_PROGRAM);
        fs::remove(dir / "driver.txt");
        HostRun preview = RunDriven(display_, dir, "exportpdf", env, cli + " preview " + c.Inputs);
        ASSERT_EQ(preview.Records.count("timeout"), 0u) << preview.Records["timeout"] << "\n"
                                                        << preview.Result.Output;
        EXPECT_EQ(preview.Records["pdf.status"], "Wrote " + window.string() + ".");
        EXPECT_EQ(preview.Result.Status, 0) << preview.Result.Output;
        fs::remove(dir / "driver.txt");
        HostRun design = RunDriven(display_, dir, "close", env, cli + " design " + c.Inputs);
        EXPECT_EQ(design.Records["title"], "ReportBuilder") << design.Result.Output;
        EXPECT_EQ(design.Result.Status, 0) << design.Result.Output;

        std::map<std::string, std::string> jobs = TracedJobs(trace);
        ASSERT_EQ(jobs.count("command"), 1u) << jobs.size();
        EXPECT_NE(jobs["command"].find(c.Expected), std::string::npos) << jobs["command"];
        EXPECT_EQ(jobs["window"], jobs["command"]);
        EXPECT_EQ(jobs["designer"], jobs["command"]);
        ASSERT_TRUE(fs::exists(window)) << preview.Result.Output;
        EXPECT_EQ(ReadWholeFile(window.string()), ReadWholeFile(mine.string()))
            << "the window's PDF differs from repex export's";
    }
    KeepArtefact(dir / "trace.txt", "job-trace-linked.txt");
}

// Waits for a file CUPS writes after the window has handed the job over
// (its filters run then), for as long as a loaded machine may need.
bool ArrivesWithin2Minutes(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(file);
}

// Printing shows the print dialog until an export has switched it off, and
// then goes straight to the queue the report's printer setup names: a CUPS
// server of the test's own holds a queue described as that printer
// ("lq680", "Epson LQ-680C") beside the default queue ("repex-test"). The
// description matches in any letter case; a printer no queue is goes to the
// default queue, and the status line says which queue took the job and why.
TEST_F(WindowTest, PrintsToTheQueueThePrinterSetupNames) {
    const fs::path dir = folder_.Path();
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    InstallHost(dir);
    CupsServer cups(dir / "cups");
    if (!cups.Started())
        // GTK's print-to-file printer was tried as the stand-in: its print
        // operation does not return under Xvfb without a session bus.
        GTEST_SKIP() << "CUPS cannot start here (cupsd needs root); printing is not tested";
    ASSERT_TRUE(cups.AddQueue("lq680", "Epson LQ-680C"));
    for (const char* file : {"logo.png", "note.rtf"})
        fs::copy_file(kSample / file, dir / file);
    const std::string bills = ReadWholeFile((kSample / "bills.xml").string());
    struct Case {
        const char* Name;
        std::string PrinterName; // the template's; empty: the report's own "Epson LQ-680C"
        std::string Queue;
        std::string Status;
    };
    const std::vector<Case> cases = {
        {"the printer setup's name", "", "lq680",
         "Printed on lq680, the queue whose description is Epson LQ-680C."},
        {"in another letter case", "EPSON lq-680c", "lq680",
         "Printed on lq680, the queue whose description is EPSON lq-680c."},
        {"no queue of that name", "Nowhere LX-1", "repex-test",
         "Printed on repex-test, the default queue: no queue is named or described Nowhere "
         "LX-1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = bills;
        if (!c.PrinterName.empty())
            text.replace(text.find("<page "), 6, "<page printerName=\"" + c.PrinterName + "\" ");
        std::ofstream(dir / "bills.xml") << text;
        WriteSampleIni(dir / "rpttemp.ini", (dir / "bills.xml").string());
        for (const fs::path& f : {cups.Printed(), cups.PrintedOn("lq680"), dir / "driver.txt"})
            fs::remove(f);
        HostRun run = RunDriven(display_, dir, "print", "CUPS_SERVER=" + ShellQuote(cups.Socket()));
        auto& r = run.Records;
        ASSERT_EQ(r.count("timeout"), 0u) << r["timeout"] << "\n" << run.Result.Output;
        // The print dialog while the report's ShowPrintDialog is on, before
        // any export; cancelled, nothing is printed, and the status says so.
        EXPECT_EQ(r["dialog.shown"], "1");
        EXPECT_EQ(r["dialog.status"], "Nothing was printed: the print dialog was cancelled.");
        EXPECT_EQ(r["txt.message"], (dir / "bills.txt").string()); // the file name first
        EXPECT_EQ(r["print.status"], c.Status);
        const fs::path printed = c.Queue == "lq680" ? cups.PrintedOn("lq680") : cups.Printed();
        ASSERT_TRUE(ArrivesWithin2Minutes(printed)) << run.Result.Output;
        EXPECT_FALSE(fs::exists(c.Queue == "lq680" ? cups.Printed() : cups.PrintedOn("lq680")));
        if (HaveTool("pdftotext")) {
            ToolResult t = RunTool("pdftotext " + ShellQuote(printed.string()) + " -");
            EXPECT_EQ(t.Status, 0);
            EXPECT_NE(t.Output.find("B2026000001"), std::string::npos);
        }
        KeepArtefact(dir / "print-dialog.png", "print-dialog.png");
    }
}

// Bad input: each gives a message box naming the file and what is wrong
// (or, for an empty "path", the window's own message), and the window still
// opens, answers its buttons and menu, and closes with ShowForm2's 0.
TEST_F(WindowTest, BadInputIsReportedAndTheWindowStaysUsable) {
    const fs::path dir = folder_.Path();
    const fs::path broken = dir / "broken.xml", missing = dir / "missing-bills.xml";
    std::ofstream(broken) << "<report><band";
    struct Case {
        const char* Name;
        std::string Ini;
        std::string Key;      // the record holding the message
        std::string Expected; // a part of the message
    };
    const std::string data = "\ntempfile=" + (kSample / "data/bills.xml").string() +
                             "\ntempfile1=" + (kSample / "data/invoices.xml").string();
    const std::vector<Case> cases = {
        {"template that does not load", "path=" + broken.string() + data, "error.message",
         broken.string() + ":1: malformed XML"},
        {"data file that does not exist",
         "path=" + (kSample / "bills.xml").string() + "\ntempfile=" + missing.string(),
         "error.message", missing.string() + ": the data file does not exist"},
        {"empty path", "path=" + data, "error.plain", "Report File not setting, yet"},
    };
    InstallHost(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(dir / "rpttemp.ini") << "[rpttemp]\n" << c.Ini << "\n";
        fs::remove(dir / "driver.txt");
        HostRun run = RunDriven(display_, dir, "error");
        auto& r = run.Records;
        ASSERT_EQ(r.count("timeout"), 0u) << r["timeout"] << "\n" << run.Result.Output;
        EXPECT_NE(r[c.Key].find(c.Expected), std::string::npos) << r[c.Key];
        EXPECT_EQ(r["error.title"], "表報預覽");
        EXPECT_EQ(r["error.menu.filter"], "PDF"); // the export menu still opens its dialog
        EXPECT_EQ(r["done"], "1");
        EXPECT_EQ(run.Result.Status, 0) << run.Result.Output;
        EXPECT_NE(run.Result.Output.find("ShowForm2 returned 0"), std::string::npos);
    }
}

// A file that cannot be created fails the HTML export (where the HTML entry
// once kept quiet) with a message naming it: a folder has the name of the
// first picture the page file would have beside it. Nothing is left under
// the chosen name, and the next export works.
TEST_F(WindowTest, FailedExportIsReportedAndTheNextOneWorks) {
    const fs::path dir = folder_.Path();
    WriteSampleIni(dir / "rpttemp.ini");
    InstallHost(dir);
    const fs::path blocked = dir / "taken0000.JPG";
    fs::create_directory(blocked);
    HostRun run = RunDriven(display_, dir, "exportfail");
    auto& r = run.Records;
    ASSERT_EQ(r.count("timeout"), 0u) << r["timeout"] << "\n" << run.Result.Output;
    const std::string taken = (dir / "taken.html").string();
    EXPECT_EQ(r["html.filter"], "HTML");
    EXPECT_NE(r["html.error"].find("taken0000.JPG"), std::string::npos) << r["html.error"];
    EXPECT_EQ(r["html.error.detail"], "Nothing was written to " + taken + ".");
    EXPECT_EQ(r["html.status"], "Nothing was written to " + taken + ".");
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("taken", 0) == 0) {
            EXPECT_EQ(entry.path(), blocked) << "left behind: " << entry.path();
        }
    EXPECT_TRUE(fs::is_empty(blocked));
    EXPECT_EQ(r["after.status"], "Wrote " + (dir / "after.pdf").string() + ".");
    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool("qpdf --check " + ShellQuote((dir / "after.pdf").string())).Status, 0);
    }
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Output;
}

} // namespace
} // namespace repex::test
