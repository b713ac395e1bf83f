// The repex command as a user runs it: exit status 0 / 1 / 2, messages of
// the form "repex: FILE:LINE: problem", the device list, and exports to the
// text device (skipped when that device is not in the build).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

fs::path RepexBinary() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/repex";
}

using repex::ReadWholeFile;
using Result = test::ToolResult; // stdout and stderr together in Output

Result RunRepex(const std::string& args, const std::string& env = "") {
    return test::RunTool(env + " " + RepexBinary().string() + " " + args);
}

class RepexCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(RepexBinary())) GTEST_SKIP() << "the repex command is not built";
        Write("master.csv", "PROVIDER_ID,PROVIDER_NAME\nP1,Alpha Supplies\nP2,Beta Parts\n");
        Write("detail.csv", "PROVIDER_ID,INVOICE_ID!,INVOICE_MONEY:r8\nP2,N0002,20\nP1,N0001,10\n");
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
        Write("rpttemp.ini",
              "[rpttemp]\npath=t.xml\ntempfile=master.csv\ntempfile1=detail.csv\nKey=\n");
    }
    std::string Write(const std::string& name, const std::string& text) {
        return dir_.Write(name, text);
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    bool HasDevice(const std::string& name) {
        return RunRepex("devices --names").Output.find(name + "\n") != std::string::npos;
    }
    test::TempDir dir_;
};

TEST_F(RepexCommand, UsageErrorsExitWithTwo) {
    struct Case {
        std::string Args;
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
        {"preview", "give --ini FILE, or --template FILE with --data FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        if (c.Args.find("--format pdf") != std::string::npos && !HasDevice("PDFFile")) continue;
        Result r = RunRepex(c.Args);
        EXPECT_EQ(r.Status, 2) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find("secret"), std::string::npos);
    }
}

TEST_F(RepexCommand, FailedJobsExitWithOneAndNameTheFile) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    Write("bad.xml",
          "<report>\n<detail height=\"5\">\n<dbText field=\"NOPE\"/></detail></report>\n");
    Write("badrow.csv", "PROVIDER_ID,INVOICE_ID!\nP1,\n");
    struct Case {
        std::string Args;
        std::string Expected;
    } cases[] = {
        {"export --ini " + Path("none.ini") + " --format txt -o " + Path("o"),
         "repex: " + Path("none.ini") + ": the configuration file does not exist"},
        {"export --template " + Path("bad.xml") + " --data " + Path("master.csv") +
             " --format txt -o " + Path("o"),
         "repex: " + Path("bad.xml") +
             ":3: component \"dbText1\": the pipeline DBPipeline1 has no field \"NOPE\""},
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
    EXPECT_FALSE(fs::exists(Path("o.txt")));
}

TEST_F(RepexCommand, DevicesListsTheRegisteredDevices) {
    Result r = RunRepex("devices");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Output.find("DEVICE"), std::string::npos);
    Result names = RunRepex("devices --names");
    std::istringstream lines(names.Output);
    for (std::string name; std::getline(lines, name);)
        EXPECT_NE(r.Output.find(name), std::string::npos);
}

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
    EXPECT_LT(alpha, n1);
    EXPECT_LT(n1, beta);
    EXPECT_LT(beta, n2);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
}

// The printer file's OEM code page: the INI's "OemCodePage", over it
// --oem-codepage, else the page Windows pairs with the ANSI one.
TEST_F(RepexCommand, OemCodePageFromTheIniOrTheCommandLine) {
    if (!HasDevice("PrinterFile")) GTEST_SKIP() << "no printer-file device in this build";
    Write("master.csv", "PROVIDER_ID,PROVIDER_NAME\nP1,\xC6\n"); // Ж in 1251
    struct Case {
        const char* Ini;
        const char* Args;
        char Byte; // Ж in the OEM page
    };
    const Case cases[] = {
        {"CodePage=1251\n", "", '\x86'},                  // 866
        {"CodePage=1251\nOemCodePage=855\n", "", '\xEA'}, // 855
        {"CodePage=1251\nOemCodePage=855\n", "--oem-codepage 866", '\x86'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Ini) + c.Args);
        Write("rpttemp.ini", std::string("[rpttemp]\npath=t.xml\ntempfile=master.csv\n") + c.Ini);
        Result r = RunRepex("export -q --ini " + Path("rpttemp.ini") + " --format prn " + c.Args +
                            " -o " + Path("o.prn"));
        ASSERT_EQ(r.Status, 0) << r.Output;
        std::string prn = ReadWholeFile(Path("o.prn"));
        EXPECT_NE(prn.find(c.Byte + std::string("\r\n")), std::string::npos) << prn;
    }
}

TEST_F(RepexCommand, MastersPrintWithoutADetailFile) {
    if (!HasDevice("ReportTextFile")) GTEST_SKIP() << "no text device in this build";
    Result r = RunRepex("export --template " + Path("t.xml") + " --data " + Path("master.csv") +
                        " --format txt -q -o " + Path("m.txt"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, "");
    std::string text = ReadWholeFile(Path("m.txt"));
    EXPECT_NE(text.find("Alpha Supplies"), std::string::npos);
    EXPECT_NE(text.find("Beta Parts"), std::string::npos);
    EXPECT_EQ(text.find("N0001"), std::string::npos);
}

TEST_F(RepexCommand, PasswordsComeFromAFileOrTheEnvironment) {
    if (!HasDevice("PDFFile")) GTEST_SKIP() << "no PDF device in this build";
    Write("pw.txt", "owner-secret\n");
    Result r = RunRepex("export --ini " + Path("rpttemp.ini") +
                            " --format pdf -q --option-file pdf.OwnerPassword=" + Path("pw.txt") +
                            " --option-env pdf.UserPassword=REPEX_TEST_PW -o " + Path("s.pdf"),
                        "REPEX_TEST_PW=user-secret");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_TRUE(fs::exists(Path("s.pdf")));
    Result missing =
        RunRepex("export --ini " + Path("rpttemp.ini") +
                 " --format pdf --option-env pdf.UserPassword=REPEX_UNSET_PW -o " + Path("t.pdf"));
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Output.find("REPEX_UNSET_PW"), std::string::npos);
}

} // namespace
