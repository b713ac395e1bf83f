// The repex command as a user runs it: exit status 0 / 1 / 2, messages of
// the form "repex: FILE:LINE: problem", the device list, and exports to the
// text device (skipped when that device is not in the build).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

using repex::ReadWholeFile;
using Result = test::ToolResult; // stdout and stderr together in Output

// The pieces are joined into one shell command line, env first. So env can hold variable
// assignments ("REPEX_TEST_PW=user-secret") or a wrapper command ("timeout 20"), and args can end
// in a redirection such as "< file". Nothing is quoted here: a caller whose path may hold spaces
// or shell characters has to quote it itself.
Result RunRepex(const std::string& args, const std::string& env = "") {
    return test::RunTool(env + " " + test::RepexProgram().string() + " " + args);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// freshly written inputs. A test may therefore overwrite master.csv or rpttemp.ini without
// disturbing the others.
class RepexCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body too, so no
        // test runs against a missing program.
        if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
        Write("master.csv", "PROVIDER_ID,PROVIDER_NAME\nP1,Alpha Supplies\nP2,Beta Parts\n");
        // The invoices stand in the opposite order to the suppliers in master.csv (P2 first), so a
        // report that merely copied the file order would show. The "!" marks INVOICE_ID as
        // required: the badrow.csv case relies on the same mark to be refused.
        Write("detail.csv", "PROVIDER_ID,INVOICE_ID!,INVOICE_MONEY:r8\nP2,N0002,20\nP1,N0001,10\n");
        // One detail band a supplier, with the supplier's invoices in a subreport under the name.
        // Tests look for both layers in the output, PROVIDER_NAME from the master file and
        // INVOICE_ID from the detail file, and for the page number in the footer.
        Write(
            "t.xml",
            "<report documentName=\"Bills\">\n<detail height=\"6\">\n"
            "<dbText field=\"PROVIDER_NAME\" width=\"60\" height=\"5\"/>\n"
            "<subReport pipeline=\"DBPipeline3\" left=\"10\" top=\"6\" width=\"100\" height=\"5\">"
            "<detail height=\"5\"><dbText field=\"INVOICE_ID\" width=\"30\" "
            "height=\"5\"/></detail></subReport>\n"
            "</detail>\n<pageFooter height=\"8\"><systemVariable variable=\"pageNoDesc\" "
            "width=\"60\" height=\"5\"/></pageFooter>\n"
            "</report>\n");
        // Ties the three files above together under their bare names, so a single --ini stands for
        // the template, the master and the detail data. The report name "Bills", which the
        // progress messages repeat, comes from documentName in the template.
        Write("rpttemp.ini",
              "[rpttemp]\npath=t.xml\ntempfile=master.csv\ntempfile1=detail.csv\nKey=\n");
    }
    // Writing a name a second time replaces the file. Tests use that to swap the data or the
    // configuration under the standard names.
    std::string Write(const std::string& name, const std::string& text) {
        return dir_.Write(name, text);
    }
    // Only builds the name and does not look at the disk, so it serves for outputs yet to be
    // written and for inputs that are missing on purpose.
    std::string Path(const std::string& name) const { return dir_ / name; }
    // Asks the program itself rather than the build settings, at the cost of one run a call. The
    // newline added to the name keeps it from matching the beginning of a longer device name.
    bool HasDevice(const std::string& name) {
        return RunRepex("devices --names").Output.find(name + "\n") != std::string::npos;
    }
    test::TempDir dir_;
};

// No x.ini is written here, and a missing configuration file is a failed job with status 1 in the
// next test. Status 2 in these cases therefore also shows that the command line is judged before
// the file is opened.
TEST_F(RepexCommand, UsageErrorsExitWithTwo) {
    struct Case {
        std::string Args;
        // A part of the output, not the whole of it, so wording around the tested phrase may
        // change freely.
        std::string Expected;
    } cases[] = {
        {"", "repex: A subcommand is required"},
        {"export --format txt", "--output is required"},
        {"export --ini x.ini --template t.xml --format txt -o o", "leave out --template"},
        {"export --data m.csv --format txt -o o",
         "give --ini FILE, or --template FILE with --data FILE"},
        {"export --ini x.ini --format docx -o o", "unknown format \"docx\""},
        {"export --ini x.ini --device NoSuchDevice -o o",
         "no device \"NoSuchDevice\" is registered"},
        {"export --ini x.ini --format txt --device ReportTextFile -o o", "not both"},
        {"export --ini x.ini --format pdf --pages 3-1 -o o", "runs backwards"},
        {"export --ini x.ini --format pdf --option pdf.UserPassword=secret -o o",
         "holds a password"},
        {"export --ini x.ini --format pdf --option pdf.NoSuchOption=1 -o o", "NoSuchOption"},
        {"export --ini x.ini --format pdf --preset mine -o o", "--preset"},
        {"export --ini x.ini --format txt --csv-delimiter semi -o o",
         "\"semi\" is not comma, semicolon, tab or one character"},
        {"export --ini x.ini --format txt --date-order dym -o o", "--date-order"},
        {"export --ini x.ini --format txt --locale xx_XX -o o",
         "the locale \"xx_XX\" is not known"},
        {"preview", "give --ini FILE, or --template FILE with --data FILE"},
        {"frobnicate",
         "repex: unknown command \"frobnicate\" (the commands are export, devices, preview, "
         "design, help)"},
        {"help frobnicate", "unknown command \"frobnicate\""},
        {"export --ini x.ini --format txt --max-input-size lots -o o", "--max-input-size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        // Without the PDF device a pdf case would stop at the format and not reach the option it
        // is about, so only that case is passed over. The text test comes first, which saves the
        // extra program run that HasDevice makes for the other cases.
        if (c.Args.find("--format pdf") != std::string::npos && !HasDevice("PDFFile")) continue;
        Result r = RunRepex(c.Args);
        EXPECT_EQ(r.Status, 2) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
        // A refusal must not repeat the password given on the command line. Only the
        // pdf.UserPassword case carries the word, but the check costs nothing in the others.
        EXPECT_EQ(r.Output.find("secret"), std::string::npos);
    }
}

// These command lines are well formed; what fails is a file or its content, which gives status 1
// instead of 2. The expected texts pin the "FILE:LINE:" prefix, so the line breaks in the inputs
// below matter.
TEST_F(RepexCommand, FailedJobsExitWithOneAndNameTheFile) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // The component with the unknown field stands on the third line, after <report> and <detail>,
    // which is where ":3:" in the expected message comes from. Joining the lines would change the
    // number.
    Write("bad.xml",
          "<report>\n<detail height=\"5\">\n<dbText field=\"NOPE\"/></detail></report>\n");
    Write("badrow.csv", "PROVIDER_ID,INVOICE_ID!\nP1,\n");
    // The example of docs/template-format.md, as the program prints it.
    Write("doc.xml", "<report>\n<detail height=\"5\">\n<dbText field=\"PROVIDER_NAME\" "
                     "aligment=\"right\" width=\"20\" height=\"5\"/>\n</detail>\n</report>\n");
    struct Case {
        std::string Args;
        // Compared as a part of the output. The case for the misspelled attribute ends in a
        // newline on purpose: the message has to stop after the attribute's name.
        std::string Expected;
    } cases[] = {
        {"export --ini " + Path("none.ini") + " --format txt -o " + Path("o"),
         "repex: " + Path("none.ini") + ": the configuration file does not exist"},
        {"export --template " + Path("bad.xml") + " --data " + Path("master.csv") +
             " --format txt -o " + Path("o"),
         "repex: " + Path("bad.xml") +
             ":3: component \"dbText1\": the pipeline DBPipeline1 has no field \"NOPE\""},
        {"export --template " + Path("doc.xml") + " --data " + Path("master.csv") +
             " --format txt -o " + Path("o"),
         "repex: " + Path("doc.xml") + ":3: <dbText>: unknown attribute aligment\n"},
        {"export --template " + Path("t.xml") + " --data " + Path("nothere.csv") +
             " --format txt -o " + Path("o"),
         "repex: " + Path("nothere.csv") + ": the data file does not exist"},
        {"export --template " + Path("t.xml") + " --data " + Path("master.csv") + " --detail " +
             Path("badrow.csv") + " --format txt -o " + Path("o"),
         "repex: " + Path("badrow.csv") + ":2: the required field \"INVOICE_ID\" has no value"},
        {"export --ini " + Path("rpttemp.ini") + " --format txt -o " + Path("no/such/dir/o"),
         "Unable to open file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        Result r = RunRepex(c.Args);
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    }
    // With --format txt the output name "o" becomes "o.txt", as "bills" becomes "bills.txt" in the
    // export test. Checked once after the loop, this covers the cases that share that name: a
    // failed job leaves no report behind.
    EXPECT_FALSE(fs::exists(Path("o.txt")));
}

// What every command-line tool answers: the version, the help of the whole
// program (examples and exit codes) and of one command.
TEST_F(RepexCommand, VersionAndHelp) {
    // REPEX_VERSION is a macro holding a string literal, so the compiler joins it with its
    // neighbours: with a version of "1.2" the text would be "repex 1.2" and a line end. The
    // program and the tests have to be built with the same value.
    struct Case {
        std::string Args, Expected;
    } cases[] = {
        {"--version", "repex " REPEX_VERSION "\n"},
        {"-V", "repex " REPEX_VERSION "\n"},
        {"-v", "repex " REPEX_VERSION "\n"},
        {"export --help", "(default: the one the output's extension names"},
        {"--help", "Exit status:\n  0  the command did its work"},
        {"help", "Examples:\n  repex export --ini rpttemp.ini"},
        {"help export", "--max-input-size"},
        {"export --help", "--option-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        Result r = RunRepex(c.Args);
        // Help that was asked for is a success. Running the program with no arguments at all is a
        // usage error with status 2, the first case of UsageErrorsExitWithTwo.
        EXPECT_EQ(r.Status, 0) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    }
}

// What a new user tries: a format taken from the output's name, arguments
// no option takes named in the order typed, a key field that is not there
// pointing at --key, a manifest in a missing folder with the reason, and
// the preview without a display saying so once.
TEST_F(RepexCommand, AnswersANewUserAsTheyExpect) {
    // The first case writes a PDF and the others name text files, so both devices are needed for
    // the table as a whole.
    if (!HasDevice("PDFFile") || !HasDevice("ReportTextFile"))
        GTEST_SKIP() << "no PDF or text device in this build";
    // The column is called ID here while detail.csv has PROVIDER_ID, so the two files cannot be
    // linked by the key the program looks for when --key is left out.
    Write("other-key.csv", "ID,PROVIDER_NAME\nP1,Alpha Supplies\n");
    const std::string inputs = "--template " + Path("t.xml") + " --data " + Path("master.csv") +
                               " --detail " + Path("detail.csv");
    struct Case {
        std::string Args;
        // The status differs by case: 2 where the command line itself is at fault, 1 where it is
        // sound but the data or the manifest's folder is not.
        int Status;
        std::string Expected;
    } cases[] = {
        {"export -q " + inputs + " -o " + Path("by-name.PDF"), 0, ""},
        {"export " + inputs + " -o " + Path("x.foo"), 2,
         "name the format with --format FORMAT (or the device with --device NAME): the output's "
         "extension names no format"},
        {"export " + inputs + " -o " + Path("x.txt") + " first second third", 2,
         "arguments that no option takes: \"first\" \"second\" \"third\""},
        {"export --template " + Path("t.xml") + " --data " + Path("other-key.csv") + " --detail " +
             Path("detail.csv") + " -o " + Path("k.txt"),
         1,
         "the master data has no key field \"PROVIDER_ID\" (--key FIELD names the field linking "
         "the master and the detail data)"},
        {"export " + inputs + " --split-by PROVIDER_ID -o " + Path("{PROVIDER_ID}.txt") +
             " --manifest " + Path("no/such/m.jsonl"),
         1, "Unable to open file: " + Path("no/such/m.jsonl") + ". (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        Result r = RunRepex(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    }
    // The case gave no --format and an upper-case extension. The signature at the start of the
    // file proves that a PDF was really written, and not just a file of that name.
    EXPECT_EQ(ReadWholeFile(Path("by-name.PDF")).substr(0, 5), "%PDF-");
    // Screen 999 of display 0 should not exist, and the Wayland variable is emptied, so no window
    // can open even when the tests run on a desktop. Both are set for this one run only.
    Result preview = RunRepex("preview " + inputs, "DISPLAY=:0.999 WAYLAND_DISPLAY=");
    // A build without the preview gives another message, and the display checks do not apply to
    // it. This leaves the whole test, so checks that do not concern the preview belong above it.
    if (preview.Output.find("not available in this build") != std::string::npos) return;
    EXPECT_EQ(preview.Status, 2) << preview.Output;
    // The second search starts one character after the first hit, so it finds only a repetition.
    // If the phrase is missing, first is npos and first + 1 wraps round to 0: the second search
    // then covers the whole output and finds nothing either.
    const size_t first = preview.Output.find("needs a display");
    EXPECT_NE(first, std::string::npos) << preview.Output;
    EXPECT_EQ(preview.Output.find("needs a display", first + 1), std::string::npos)
        << preview.Output;
}

// An installed program runs from any prefix: its run path finds the
// installed library, and the manual page and completions come along.
TEST_F(RepexCommand, InstalledProgramRunsFromItsPrefix) {
    REQUIRE_TOOL("cmake");
    // The first parent_path drops the program's file name and the other two drop two folders, so
    // BUILD/a/b/repex gives BUILD. Moving the program to another depth in the build tree means
    // changing the number of steps.
    const fs::path build = test::RepexProgram().parent_path().parent_path().parent_path();
    const std::string prefix = Path("prefix");
    Result install = test::RunTool("cmake --install " + test::ShellQuote(build.string()) +
                                   " --prefix " + test::ShellQuote(prefix));
    // Everything after this looks at the installed files, so a failed install ends the test here
    // with cmake's own output.
    ASSERT_EQ(install.Status, 0) << install.Output;
    // Not the build tree's library: the installed one, by the run path.
    Result version = test::RunTool("env -u LD_LIBRARY_PATH " + prefix + "/bin/repex --version");
    EXPECT_EQ(version.Status, 0) << version.Output;
    // The whole output is compared, and it holds standard error as well, so a warning from the
    // loader would also fail here.
    EXPECT_EQ(version.Output, "repex " REPEX_VERSION "\n");
    // ldd prints the path by which the loader found the library. The "/bin/../lib" left in it
    // shows a run path counted from the program's own folder, which is what lets the prefix be
    // moved.
    Result ldd = test::RunTool("ldd " + prefix + "/bin/repex");
    EXPECT_NE(ldd.Output.find("librepex.so.0 => " + prefix + "/bin/../lib/librepex.so.0"),
              std::string::npos)
        << ldd.Output;
    for (const char* file : {"share/man/man1/repex.1", "share/bash-completion/completions/repex",
                             "share/zsh/site-functions/_repex"})
        EXPECT_TRUE(fs::exists(fs::path(prefix) / file)) << file;
}

// The printer file straight to a printer port; the messages name the port.
// (A path that is no device is written as a plain file, as a port is opened.)
TEST_F(RepexCommand, PrinterFileGoesToThePort) {
    if (!HasDevice("PrinterFile")) GTEST_SKIP() << "no printer-file device in this build";
    // An ordinary path in the test's folder stands in for the port, so the bytes sent can be read
    // back afterwards.
    const std::string port = Path("lp0");
    Result r = RunRepex("export --ini " + Path("rpttemp.ini") + " --port " + port);
    // The checks below read what was sent, so there is no point in going on after a failure.
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("repex: sent 1 page to the printer port " + port), std::string::npos)
        << r.Output;
    // rfind with position 0 can match only at the very start, which makes it a "starts with" test
    // that does not search the rest of the file.
    EXPECT_EQ(ReadWholeFile(port).rfind("\x1b@", 0), 0u); // ESC @ resets the printer first
    EXPECT_NE(r.Output.find("for report Bills on the printer port " + port), std::string::npos)
        << r.Output;
    // Each of these is added to the same "export --ini" command. The last adds nothing: with
    // neither a port nor an output named, the program asks for --output.
    struct Case {
        std::string Args, Expected;
    } cases[] = {
        {" --port " + port + " -o " + Path("x"), "give --output or --port, not both"},
        {" --port " + port + " --format pdf", "--port is for the printer file"},
        {"", "--output is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        Result e = RunRepex("export --ini " + Path("rpttemp.ini") + c.Args);
        EXPECT_EQ(e.Status, 2) << e.Output;
        EXPECT_NE(e.Output.find(c.Expected), std::string::npos) << e.Output;
    }
}

// A page too large for a picture ends the job naming the page, not with
// "internal error: std::bad_alloc".
TEST_F(RepexCommand, APageTooLargeForAPictureIsNamed) {
    if (!HasDevice("GraphicFile")) GTEST_SKIP() << "no graphic device in this build";
    // The page size is in millimetres: 5000 / 25.4 * 96 is 18897.6, which gives the 18898 pixels a
    // side in the expected message. That is about 357 million pixels for one page. Another size
    // here needs the numbers in the message worked out again.
    Write("huge.xml", "<report><page width=\"5000\" height=\"5000\"/><detail height=\"5\">"
                      "<dbText field=\"PROVIDER_NAME\" width=\"20\" height=\"5\"/></detail>"
                      "</report>\n");
    Result r = RunRepex("export --template " + Path("huge.xml") + " --data " + Path("master.csv") +
                        " --format bmp -q -o " + Path("huge"));
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(r.Output.find("page 1 would be a picture of 18898 x 18898 pixels at 96 pixels per "
                            "inch, more than a page picture can hold"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(r.Output.find("internal error"), std::string::npos);
}

// Off a terminal (a batch log) the progress line comes at most once a
// second, and the last page's line at the end.
TEST_F(RepexCommand, ProgressOffATerminalIsThrottled) {
    // Output is captured and so is not a terminal, which is the condition for the throttling under
    // test.
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // 400 suppliers make a report of many pages that is still quick to print, so most pages should
    // pass between two progress lines.
    std::string master = "PROVIDER_ID,PROVIDER_NAME\n";
    for (int i = 0; i < 400; ++i)
        master += "P" + std::to_string(i) + ",Supplier " + std::to_string(i) + "\n";
    Write("many.csv", master);
    Result r = RunRepex("export --template " + Path("t.xml") + " --data " + Path("many.csv") +
                        " --format txt -o " + Path("many"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    // The last progress line tells how long the report is, so the test needs no page count of its
    // own that would change with the layout.
    const size_t last = r.Output.rfind("Printing page ");
    ASSERT_NE(last, std::string::npos) << r.Output;
    const std::string lastLine = r.Output.substr(last, r.Output.find('\n', last) - last);
    // "Printing page " is 14 characters long, so the number starts at 14 and ends at the next
    // space: in "Printing page 9 of 9" that space is at 15, which leaves "9".
    const std::string pages = lastLine.substr(14, lastLine.find(' ', 14) - 14);
    // The same number on both sides of "of" shows that the final page was reported, even if it
    // came within a second of the line before.
    EXPECT_NE(lastLine.find("Printing page " + pages + " of " + pages), std::string::npos)
        << r.Output;
    size_t lines = 0;
    // Counts the progress lines; each search starts one character after the last hit, so that hit
    // is not found again.
    for (size_t at = r.Output.find("Printing page "); at != std::string::npos;
         at = r.Output.find("Printing page ", at + 1))
        ++lines;
    // Guards the comparison that follows: in a report of a page or two, fewer lines than pages
    // would say little about throttling.
    EXPECT_GT(std::stoi(pages), 5) << r.Output;
    // One line a page would make the two numbers equal. Asking only for fewer lines, and not for a
    // number a second, keeps the test free of clock readings.
    EXPECT_LT(lines, static_cast<size_t>(std::stoi(pages))) << r.Output;
}

TEST_F(RepexCommand, DevicesListsTheRegisteredDevices) {
    Result r = RunRepex("devices");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Output.find("DEVICE"), std::string::npos);
    Result names = RunRepex("devices --names");
    std::istringstream lines(names.Output);
    // The table is laid out for people and --names for scripts, one name a line. Looking up each
    // of these names in the table keeps the two from drifting apart, without fixing the table's
    // columns.
    for (std::string name; std::getline(lines, name);)
        EXPECT_NE(r.Output.find(name), std::string::npos);
}

// The help names what this build has.
TEST_F(RepexCommand, HelpListsWhatTheBuildHas) {
    Result help = RunRepex("--help");
    EXPECT_EQ(help.Status, 0);
    for (const char* command : {"export", "devices", "preview", "design"})
        EXPECT_NE(help.Output.find(command), std::string::npos) << command;
    // The stream keeps its own copy of the text, so it does not matter that the result of this run
    // is gone at the end of the statement.
    std::istringstream formats(RunRepex("devices --formats").Output);
    std::string list, name;
    std::vector<std::string> names;
    while (std::getline(formats, name))
        names.push_back(name);
    // Builds the list as the help words it: nothing before the first name, " or " before the last
    // and ", " between the others. Names a, b and c give "a, b or c", two give "a or b", and one
    // stands alone.
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    // With no names the text looked for below would shrink to the bare option label, and the check
    // would say nothing about the formats.
    ASSERT_FALSE(names.empty());
    // The spaces are the help's column layout and part of the comparison, so a change to the width
    // of the option column shows up here too. The list comes from the program, so the check holds
    // for whichever devices are built in.
    EXPECT_NE(RunRepex("export --help").Output.find("--format TEXT               " + list),
              std::string::npos)
        << list;
}

// The complete path through the command: configuration file, template, master and detail data, and
// a text file that is read back.
TEST_F(RepexCommand, ExportsFromTheIniToTheTextDevice) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    Result r =
        RunRepex("export --ini " + Path("rpttemp.ini") + " --format txt -o " + Path("bills"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    // Not a terminal: one progress line a page, then where the file went.
    EXPECT_NE(r.Output.find("Printing page 1 of 1 for report Bills on the " + Path("bills.txt")),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("repex: wrote " + Path("bills.txt")), std::string::npos);
    std::string text = ReadWholeFile(Path("bills.txt"));
    size_t alpha = text.find("Alpha Supplies"), n1 = text.find("N0001"),
           beta = text.find("Beta Parts"), n2 = text.find("N0002");
    ASSERT_NE(alpha, std::string::npos) << text;
    // The order must be Alpha, N0001, Beta, N0002. As detail.csv lists the invoice of P2 first,
    // N0001 can stand between the two names only if invoices are placed by their PROVIDER_ID.
    EXPECT_LT(alpha, n1);
    EXPECT_LT(n1, beta);
    EXPECT_LT(beta, n2);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
}

// The printer file's OEM code page: the INI's "OemCodePage", over it
// --oem-codepage, else the page Windows pairs with the ANSI one.
TEST_F(RepexCommand, OemCodePageFromTheIniOrTheCommandLine) {
    if (!HasDevice("PrinterFile")) GTEST_SKIP() << "no printer-file device in this build";
    // Replaces the standard master file with a single supplier whose name is one byte outside
    // ASCII, so that the byte printed tells which OEM page was used.
    Write("master.csv", "PROVIDER_ID,PROVIDER_NAME\nP1,\xC6\n"); // Ж in 1251
    struct Case {
        // Lines added to the end of the configuration file, so they fall within its [rpttemp]
        // section.
        const char* Ini;
        const char* Args;
        char Byte; // Ж in the OEM page
    };
    // The rows go up in precedence: no OEM page given, one in the INI, and one on the command line
    // over the same INI. The third differs from the second only by the option, so its other byte
    // can come from nothing else.
    const Case cases[] = {
        {"CodePage=1251\n", "", '\x86'},                  // 866
        {"CodePage=1251\nOemCodePage=855\n", "", '\xEA'}, // 855
        {"CodePage=1251\nOemCodePage=855\n", "--oem-codepage 866", '\x86'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Ini) + c.Args);
        // Written anew for each case, so the settings of one do not carry over to the next.
        Write("rpttemp.ini", std::string("[rpttemp]\npath=t.xml\ntempfile=master.csv\n") + c.Ini);
        Result r = RunRepex("export -q --ini " + Path("rpttemp.ini") + " --format prn " + c.Args +
                            " -o " + Path("o.prn"));
        ASSERT_EQ(r.Status, 0) << r.Output;
        std::string prn = ReadWholeFile(Path("o.prn"));
        // The right-hand side has to be a std::string: adding a char to a plain literal would move
        // the pointer instead of joining text. With the line end included, the byte counts only as
        // the end of a printed line, not as part of a printer command elsewhere.
        EXPECT_NE(prn.find(c.Byte + std::string("\r\n")), std::string::npos) << prn;
    }
}

// The template still has its invoice subreport, but no file is given for it. The suppliers must
// print all the same, without invoices.
TEST_F(RepexCommand, MastersPrintWithoutADetailFile) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    Result r = RunRepex("export --template " + Path("t.xml") + " --data " + Path("master.csv") +
                        " --format txt -q -o " + Path("m.txt"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    // Output holds standard error too, so -q leaves out the progress lines and the closing line,
    // and there is no warning about the absent detail file either.
    EXPECT_EQ(r.Output, "");
    std::string text = ReadWholeFile(Path("m.txt"));
    EXPECT_NE(text.find("Alpha Supplies"), std::string::npos);
    EXPECT_NE(text.find("Beta Parts"), std::string::npos);
    EXPECT_EQ(text.find("N0001"), std::string::npos);
}

// A semicolon file piped in: "--data -" reads standard input, the sniffed
// delimiter is said on standard error, and only one file can come from it.
TEST_F(RepexCommand, DataFromStandardInputInItsDialect) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // The quoted name holds a semicolon itself, so both finding the delimiter and splitting the
    // fields must respect quotes. Split at each semicolon, the row would have three fields instead
    // of two.
    Write("master-semi.csv", "PROVIDER_ID;PROVIDER_NAME\nP1;\"Alpha; Supplies\"\nP2;Beta Parts\n");
    // Ends in "--data - " with a space, so that each run below can add further options and the
    // redirection.
    const std::string exportTo =
        "export --template " + Path("t.xml") + " --format txt -o " + Path("m.txt") + " --data - ";
    Result r = RunRepex(exportTo + "< " + test::ShellQuote(Path("master-semi.csv")));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("repex: standard input: fields separated by semicolon"),
              std::string::npos)
        << r.Output;
    std::string text = ReadWholeFile(Path("m.txt"));
    EXPECT_NE(text.find("Alpha; Supplies"), std::string::npos);
    EXPECT_NE(text.find("Beta Parts"), std::string::npos);
    // Named, the delimiter is not reported.
    r = RunRepex(exportTo + "--csv-delimiter semicolon < " +
                 test::ShellQuote(Path("master-semi.csv")));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output.find("fields separated"), std::string::npos) << r.Output;
    // Two inputs both ask for the one stream, which is an error in the command line and so gives
    // status 2.
    r = RunRepex(exportTo + "--detail - < " + test::ShellQuote(Path("master-semi.csv")));
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Output.find("only one input can be read from standard input"), std::string::npos)
        << r.Output;
}

TEST_F(RepexCommand, PasswordsComeFromAFileOrTheEnvironment) {
    if (!HasDevice("PDFFile")) GTEST_SKIP() << "no PDF device in this build";
    Write("pw.txt", "owner-secret\n");
    // The options carry only a file name and a variable name, so neither password appears among
    // the program's arguments. One run covers both ways, the owner's password from the file and
    // the user's from the environment.
    Result r = RunRepex("export --ini " + Path("rpttemp.ini") +
                            " --format pdf -q --option-file pdf.OwnerPassword=" + Path("pw.txt") +
                            " --option-env pdf.UserPassword=REPEX_TEST_PW -o " + Path("s.pdf"),
                        "REPEX_TEST_PW=user-secret");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(fs::exists(Path("s.pdf")));
    // The variable is not set for this run. The job must stop and name it, not go on to write a
    // PDF without the password that was asked for.
    Result missing =
        RunRepex("export --ini " + Path("rpttemp.ini") +
                 " --format pdf --option-env pdf.UserPassword=REPEX_UNSET_PW -o " + Path("t.pdf"));
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Output.find("REPEX_UNSET_PW"), std::string::npos);
}

// Inputs that are not regular files end at once with their name (a FIFO
// would block for ever, a device never end); every input has a size limit.
TEST_F(RepexCommand, InputsThatAreNotRegularFilesAreRefused) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    std::string fifo = Path("pipe.xml");
    // Nobody opens the other end, so a plain open for reading would wait for a writer that does
    // not come. The mode lets the user who runs the test read it, so a lack of permission is not
    // the reason for the refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(Path("folder.csv"));
    // The last case sets a limit of 20 bytes, and the header line of master.csv alone takes 26
    // with its line end. The template is longer than 20 bytes as well, but the message is expected
    // to name the data file.
    struct Case {
        std::string Args;
        std::string Expected;
    } cases[] = {
        {"--template " + fifo + " --data " + Path("master.csv"),
         fifo + ": the template file is not a regular file"},
        {"--template " + Path("t.xml") + " --data " + Path("folder.csv"),
         Path("folder.csv") + ": the data file is a folder, not a file"},
        {"--max-input-size 20 --template " + Path("t.xml") + " --data " + Path("master.csv"),
         Path("master.csv") +
             ": the data file is larger than 20 bytes (the input size limit: --max-input-size)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        // Here the environment argument carries a command: timeout ends the program after 20
        // seconds and itself returns 124. A program stuck on the FIFO then fails the status check
        // and does not hang the test run.
        Result r = RunRepex("export " + c.Args + " --format txt -q -o " + Path("o"), "timeout 20");
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
    }
}

TEST_F(RepexCommand, StandardInputServesOneInput) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    struct Case {
        // Stdin is the file sent to standard input; Args puts "-" in its place, once for the data
        // and once for the template.
        std::string Args, Stdin;
    } cases[] = {
        {"--template " + Path("t.xml") + " --data -", Path("master.csv")},
        {"--template - --data " + Path("master.csv"), Path("t.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        // Both cases write the same output. Without this the second could pass on the file left by
        // the first.
        fs::remove(Path("in.txt"));
        Result r = RunRepex("export " + c.Args + " --format txt -q -o " + Path("in.txt") + " < " +
                            c.Stdin);
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_NE(ReadWholeFile(Path("in.txt")).find("Beta Parts"), std::string::npos);
    }
    // Nothing is redirected here, so the refusal has to come from the options alone and not from
    // reading the stream.
    Result both = RunRepex("export --template - --data - --format txt -o " + Path("o"));
    EXPECT_EQ(both.Status, 2);
    EXPECT_NE(both.Output.find("only one input can be read from standard input"), std::string::npos)
        << both.Output;
}

// A message quotes a short excerpt of a file it did not expect, with
// control characters escaped: never the line, never a terminal escape.
TEST_F(RepexCommand, MessagesQuoteAShortEscapedExcerpt) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // The line has a long run of X in the middle and a terminal sequence (ESC ]0; up to BEL, which
    // sets a window title) further on. An excerpt may show the beginning, but the run tells when
    // too much was quoted, and the escape tells when it was quoted raw.
    const std::string line =
        "root:$6$Zq0SecretSaltAndHashOfTheRootAccountXXXXXXXXXXXXXXXXXXXXXXXXXX\x1b]0;owned\x07:"
        "19000:0:99999:7:::";
    Write("shadow", line + "\n");
    Write("escape.xml",
          "<report>\n<detail height=\"5\"><label text=\"x\" fontColor=\"\x1b[31mred\"/>"
          "</detail></report>\n");
    // A 200 KB expression, a picture path of 1 MB and input with escapes,
    // newlines and a NUL in a field name, a path and an expression.
    Write("long-expression.xml", "<report>\n<detail height=\"5\"><dbText expression=\"1 + " +
                                     std::string(200000, 'A') +
                                     " +\" width=\"9\" height=\"5\"/></detail></report>\n");
    std::string deep;
    // Two characters 500,000 times make the path one million characters long, far past the size
    // allowed for a message below.
    for (int i = 0; i < 500000; ++i)
        deep += "d/";
    Write("long-path.xml", "<report>\n<detail height=\"5\"><image file=\"" + deep +
                               "x.bmp\" width=\"9\" height=\"5\"/></detail></report>\n");
    // &#10; gives a real newline in the attribute's value. A line break typed directly into the
    // attribute would be turned into a space by an XML parser and would not test the escaping.
    Write("escaped-path.xml", "<report>\n<detail height=\"5\"><image file=\"a\x1b[2J&#10;b\" "
                              "width=\"9\" height=\"5\"/></detail></report>\n");
    Write("escaped-field.xml", "<report>\n<detail height=\"5\"><dbText field=\"N\x1b[2J&#10;A\" "
                               "width=\"9\" height=\"5\"/></detail></report>\n");
    Write("escaped-expression.xml", "<report>\n<detail height=\"5\"><dbText expression=\"N + "
                                    "\x1b[2J&#10;x(\" width=\"9\" height=\"5\"/></detail>"
                                    "</report>\n");
    // The first case pairs a good template with data that is no data file; the others pair a
    // faulty template with good data. Every one must fail as a job, with status 1.
    struct Case {
        std::string Template, Data;
    } cases[] = {{Path("t.xml"), Path("shadow")},
                 {Path("escape.xml"), Path("master.csv")},
                 {Path("long-expression.xml"), Path("master.csv")},
                 {Path("long-path.xml"), Path("master.csv")},
                 {Path("escaped-path.xml"), Path("master.csv")},
                 {Path("escaped-field.xml"), Path("master.csv")},
                 {Path("escaped-expression.xml"), Path("master.csv")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Data);
        Result r = RunRepex("export --template " + c.Template + " --data " + c.Data +
                            " --format txt -o " + Path("o"));
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_EQ(r.Output.find('\x1b'), std::string::npos) << r.Output;
        // Sixteen X in a row are fewer than the input line holds, so this fails even when only
        // part of the run is quoted.
        EXPECT_EQ(r.Output.find("XXXXXXXXXXXXXXXX"), std::string::npos) << r.Output;
        // The bound takes in the file name, the line number and the excerpt, and is far below the
        // 200,000 and 1,000,000 characters of the long inputs.
        EXPECT_LT(r.Output.size(), 400u) << r.Output;
        // One line: the input's newlines are escaped.
        EXPECT_EQ(r.Output.find('\n'), r.Output.size() - 1) << r.Output;
    }
}

// A bitmap whose 52-byte header names an alpha mask that lies past the
// file's end is refused with the reason, from a template's picture and from
// a picture field of a CSV file or a data packet alike (under the
// sanitizers: no over-read).
TEST_F(RepexCommand, ACutBitmapHeaderIsAClearError) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // The lengths are given because the literals hold NUL bytes: built from the pointer alone, the
    // string would end at the first of them. A change to the bytes needs the count changed with
    // it.
    std::string bmp = std::string("BM\x44\0\0\0\0\0\0\0\x42\0\0\0\x34\0\0\0", 18) +
                      std::string("\x01\0\0\0\x01\0\0\0\x01\0\x20\0\x06\0\0\0", 16);
    // The two pieces make 18 + 16 = 34 bytes; resize adds 34 more of the filler byte to reach 68.
    bmp.resize(68, '\x40');
    Write("cut.bmp", bmp);
    Write("picture.xml", "<report>\n<detail height=\"5\"><image file=\"cut.bmp\" width=\"9\" "
                         "height=\"5\"/></detail></report>\n");
    Write("field.xml", "<report>\n<detail height=\"5\"><dbImage field=\"LOGO\" width=\"9\" "
                       "height=\"5\"/></detail></report>\n");
    // A picture field holds base64 (68 bytes: 22 groups and two padded bytes).
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Takes three bytes at a time into the top, middle and low byte of a 24-bit number. For 68
    // bytes the last round starts at 66 and has only two, so the low byte stays zero.
    for (size_t i = 0; i < bmp.size(); i += 3) {
        // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
        // otherwise widen to a negative number and set the upper bits.
        uint32_t v = uint32_t(uint8_t(bmp[i])) << 16;
        if (i + 1 < bmp.size()) v |= uint32_t(uint8_t(bmp[i + 1])) << 8;
        if (i + 2 < bmp.size()) v |= uint8_t(bmp[i + 2]);
        // n bytes need n + 1 digits: 3 give 4, 2 give 3 and 1 gives 2. The rest of the group is
        // filled with "=", so the last two bytes here become three digits and one "=".
        const size_t digits = std::min<size_t>(bmp.size() - i, 3) + 1;
        // Digits are read from the top, six bits each, with shifts of 18, 12, 6 and 0. In all 23
        // groups make 92 characters.
        for (size_t k = 0; k < 4; ++k)
            base64 += k < digits ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    // Base64 has no comma and no quote in its alphabet, so the value can go into the CSV row, and
    // into the XML attribute below, without quoting.
    Write("logos.csv", "NAME,LOGO:bin.hex/Graphics\nA," + base64 + "\n");
    Write("logos.xml", "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"
                       "<METADATA><FIELDS><FIELD attrname=\"NAME\" fieldtype=\"string\" "
                       "WIDTH=\"10\"/><FIELD attrname=\"LOGO\" fieldtype=\"bin.hex\" "
                       "SUBTYPE=\"Graphics\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW "
                       "NAME=\"A\" LOGO=\"" +
                           base64 + "\"/></ROWDATA></DATAPACKET>\n");
    // With picture.xml the data only supplies a row for the detail band to print; the broken
    // picture is the template's own file. The other two take the same bytes from the LOGO field,
    // once from CSV and once from a data packet.
    struct Case {
        const char *Template, *Data;
    } cases[] = {
        {"picture.xml", "logos.csv"}, {"field.xml", "logos.csv"}, {"field.xml", "logos.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Template) + " " + c.Data);
        Result r = RunRepex("export --template " + Path(c.Template) + " --data " + Path(c.Data) +
                            " --format txt -o " + Path("o"));
        EXPECT_EQ(r.Status, 1) << r.Output;
        EXPECT_NE(r.Output.find("Cannot decode picture"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("truncated data"), std::string::npos) << r.Output;
    }
}

// A code page the system cannot convert is named with where it was given.
TEST_F(RepexCommand, AnUnsupportedCodePageNamesItsSource) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    // Given on the command line, the number is a usage error and the message points at the option.
    // The same number in the INI below is a fault in a file, so the status is 1 and the message
    // names that file.
    Result flag = RunRepex("export --ini " + Path("rpttemp.ini") +
                           " --codepage 12345 --format txt -o " + Path("o"));
    EXPECT_EQ(flag.Status, 2);
    EXPECT_NE(flag.Output.find("the code page 12345 (--codepage) is not supported"),
              std::string::npos)
        << flag.Output;
    Write("cp.ini", "[rpttemp]\npath=t.xml\ntempfile=master.csv\nCodePage=12345\n");
    Result ini = RunRepex("export --ini " + Path("cp.ini") + " --format txt -o " + Path("o"));
    EXPECT_EQ(ini.Status, 1);
    EXPECT_NE(ini.Output.find("the code page 12345 (CodePage in " + Path("cp.ini") + ")"),
              std::string::npos)
        << ini.Output;
}

// The password is the file's first line without its line end; an empty one,
// from a file, the environment or a folder, would write an open PDF.
TEST_F(RepexCommand, PasswordFilesGiveTheirFirstLineAndNeverAnEmptyPassword) {
    if (!HasDevice("PDFFile")) GTEST_SKIP() << "no PDF device in this build";
    REQUIRE_TOOL("qpdf");
    // The first line ends in CR LF and a second line follows. If either the CR or the second line
    // became part of the password, qpdf could not open the file with "user-secret".
    Write("pw.txt", "user-secret\r\nsecond line\n");
    Result r = RunRepex("export --ini " + Path("rpttemp.ini") +
                        " --format pdf -q --option-file pdf.UserPassword=" + Path("pw.txt") +
                        " -o " + Path("s.pdf"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(test::RunTool("qpdf --password=user-secret --check " + Path("s.pdf")).Status, 0);
    // The counterpart of the check above: without a password the file must not open, which proves
    // that it is encrypted at all.
    EXPECT_NE(test::RunTool("qpdf --check " + Path("s.pdf")).Status, 0);
    // The file is not empty but its first line is, and that line is what counts as the password.
    Write("empty.txt", "\n");
    fs::create_directory(Path("pwdir"));
    // All the cases aim at the same output, e.pdf, so a single check in the loop can tell whether
    // one of them wrote it.
    const std::string base =
        "export --ini " + Path("rpttemp.ini") + " --format pdf -o " + Path("e");
    struct Case {
        // "REPEX_EMPTY_PW=" sets the variable to an empty value. That differs from a variable that
        // is not set, which PasswordsComeFromAFileOrTheEnvironment covers.
        std::string Args, Env, Expected;
    } cases[] = {
        {" --option-file pdf.UserPassword=" + Path("empty.txt"), "",
         "pdf.UserPassword from the first line of " + Path("empty.txt") + " is empty"},
        {" --option-env pdf.OwnerPassword=REPEX_EMPTY_PW", "REPEX_EMPTY_PW=",
         "pdf.OwnerPassword from the environment variable REPEX_EMPTY_PW is empty"},
        {" --option-file pdf.UserPassword=" + Path("pwdir"), "",
         Path("pwdir") + ": the option file is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        Result e = RunRepex(base + c.Args, c.Env);
        EXPECT_EQ(e.Status, 2) << e.Output;
        EXPECT_NE(e.Output.find(c.Expected), std::string::npos) << e.Output;
        EXPECT_FALSE(fs::exists(Path("e.pdf")));
    }
}

TEST_F(RepexCommand, NumericOptionsAreRangeChecked) {
    if (!HasDevice("PDFFile")) GTEST_SKIP() << "no PDF device in this build";
    // The range is 1 to 1200: 0 is just below it, 100000 well above, -5 checks the sign, and
    // 2147483647 is the largest signed 32-bit number, which must be refused before anything is
    // calculated from it.
    for (const char* value : {"0", "100000", "2147483647", "-5"}) {
        SCOPED_TRACE(value);
        Result r =
            RunRepex("export --ini " + Path("rpttemp.ini") +
                     " --format pdf --option pdf.PixelsPerInch=" + value + " -o " + Path("o"));
        EXPECT_EQ(r.Status, 2) << r.Output;
        EXPECT_NE(r.Output.find("(expected a whole number from 1 to 1200)"), std::string::npos)
            << r.Output;
    }
}

TEST_F(RepexCommand, StrictFailsOnAWarningAndTheClosingLineCountsPagesWritten) {
    if (!HasDevice("LotusFile")) GTEST_SKIP() << "no Lotus device in this build";
    // More suppliers than a WK1 worksheet has rows (8,192).
    std::string rows = "PROVIDER_ID,PROVIDER_NAME\n";
    // 8300 suppliers are 108 more than the 8,192 rows a worksheet has, so row 8193 is the first to
    // be left out, the number the warning must give.
    for (int i = 0; i < 8300; ++i)
        rows += "P" + std::to_string(i) + ",Supplier " + std::to_string(i) + "\n";
    Write("many.csv", rows);
    const std::string base =
        "export --template " + Path("t.xml") + " --data " + Path("many.csv") + " --format wk1 ";
    // The same export runs twice, first without --strict: the lost rows are then only a warning,
    // the status is 0 and the file is written.
    Result warned = RunRepex(base + "-o " + Path("many"));
    ASSERT_EQ(warned.Status, 0) << warned.Output;
    EXPECT_NE(warned.Output.find("repex: warning: " + Path("many.wk1") +
                                 ": row 8193 and the rows after it are left out"),
              std::string::npos)
        << warned.Output;
    Result strict = RunRepex(base + "--strict -o " + Path("strict"));
    EXPECT_EQ(strict.Status, 1) << strict.Output;
    EXPECT_NE(strict.Output.find("--strict"), std::string::npos) << strict.Output;
    // With --strict the warning turns into a failed job, and the incomplete worksheet must not be
    // left behind for someone to use.
    EXPECT_FALSE(fs::exists(Path("strict.wk1")));
    // The pages the file holds, not the report's.
    Result some = RunRepex(base + "--pages 2-3 -o " + Path("some"));
    EXPECT_EQ(some.Status, 0) << some.Output;
    EXPECT_NE(some.Output.find("repex: wrote " + Path("some.wk1") + " (2 pages, LotusFile)"),
              std::string::npos)
        << some.Output;
}

// Writers that put each page in a file of its own name those files, not the
// output name they never wrote.
TEST_F(RepexCommand, TheClosingLineNamesThePageFilesWritten) {
    std::string rows = "PROVIDER_ID,PROVIDER_NAME\n";
    // Enough suppliers for the three pages that the cases ask for with --pages 1-3; with fewer
    // pages the expected counts and file names would not be met.
    for (int i = 0; i < 120; ++i)
        rows += "P" + std::to_string(i) + ",Supplier " + std::to_string(i) + "\n";
    Write("three.csv", rows);
    const std::string base =
        "export --template " + Path("t.xml") + " --data " + Path("three.csv") + " ";
    // The preview window's settings: XHTML one file a page as RPT0001.HTM
    // ..., HTML in one file unless told otherwise, named after the output.
    const struct {
        // Also decides whether the case runs: one whose device is not in the build is passed over,
        // and the others still count.
        const char* device;
        const char* args;
        // A full string, as it holds paths in the test's folder, which are known only at run time.
        std::string expected;
    } cases[] = {
        {"GraphicFile", "--pages 1-3 --format bmp -o out/x",
         "repex: wrote 3 page files, " + Path("out/x0001.bmp") + " to " + Path("out/x0003.bmp") +
             " (3 pages, GraphicFile)"},
        {"XHTMLFile", "--pages 1-3 --format xhtml -o out/r",
         "repex: wrote 3 page files, " + Path("out/RPT0001.HTM") + " to " +
             Path("out/RPT0003.HTM") + " (3 pages, XHTMLFile)"},
        {"HTMLFile", "--pages 2 --format html --option html.SingleFileOutput=false -o out/one",
         "repex: wrote " + Path("out/one0001.html") + " (1 page, HTMLFile)"},
        {"HTMLFile", "--pages 1-3 --format html -o out/single",
         "repex: wrote " + Path("out/single.html") + " (3 pages, HTMLFile)"},
    };
    fs::create_directories(Path("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        if (!HasDevice(c.device)) continue;
        std::string args = c.args;
        // The table writes outputs as "out/...", and here the first such place, four characters
        // long, is pointed into the test's folder: "-o out/x" becomes "-o DIR/out/x". Each case's
        // args must contain "out/", since replace throws when find returns npos.
        args.replace(args.find("out/"), 4, Path("out") + "/");
        Result r = RunRepex(base + args);
        ASSERT_EQ(r.Status, 0) << r.Output;
        // The newline makes the closing line end right after the expected text, so nothing may
        // follow the device's name.
        EXPECT_NE(r.Output.find(c.expected + "\n"), std::string::npos) << r.Output;
    }
    EXPECT_TRUE(fs::exists(Path("out/x0003.bmp")));
    EXPECT_FALSE(fs::exists(Path("out/x.bmp")));
}

} // namespace
