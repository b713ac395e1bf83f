// Control characters in data (a NUL and a BEL in a CSV field) are left out
// the same way by every writer, and the job says so once: the XHTML pages
// stay well-formed for xmllint, no worksheet cell ends at the NUL, and the
// text after it prints everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

using test::ShellQuote;

// The loop gives a format its own folder under the temporary directory and looks at the files the
// export left there. The checks after the loop reuse the xhtml, xlsx and pdf folders, so they
// depend on the loop having run first.
TEST(ControlCharacters, EveryWriterLeavesThemOutAndTheJobSaysSo) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    using namespace std::string_literals;
    // The s suffix builds the string from the literal's full length; as a plain C string it would
    // end at the NUL. Record 1 holds x, NUL, yTAIL and record 2 holds b, BEL, el, which gives the
    // count of 2 in the warning.
    dir.Write("items.csv", "ID,NAME\n1,x\0yTAIL\n2,b\ael\n"s);
    dir.Write("t.xml", R"(<report passSetting="onePass">
  <page paperName="A4" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="6">
    <dbText field="ID" width="20" height="5"/>
    <dbText name="Name" field="NAME" left="30" width="60" height="5"/>
  </detail>
</report>
)");
    for (const char* format :
         {"pdf", "rtf", "html", "xhtml", "xls", "xlsx", "wk1", "wq1", "prn", "txt", "tif"}) {
        SCOPED_TRACE(format);
        // A folder per format lets the iterator below find whatever files a writer makes, whatever
        // they are called.
        const fs::path out = dir / format;
        fs::create_directories(out);
        test::ToolResult r = test::RunTool(
            test::RepexProgram().string() + " export -q --template " + ShellQuote(dir / "t.xml") +
            " --data " + ShellQuote(dir / "items.csv") + " --format " + format + " -o " +
            ShellQuote(out / (std::string("out.") + format)));
        ASSERT_EQ(r.Status, 0) << r.Output;
        // The expected text stops before the total number of records, so only the position of the
        // first character is pinned.
        EXPECT_NE(r.Output.find("repex: warning: 2 control characters (below U+0020, other than "
                                "tab, CR and LF) left out of the report's text, the first in "
                                "component \"Name\" (record 1 of "),
                  std::string::npos)
            << r.Output;
        // The second search starts one past the first match, so it finds only a repeated warning.
        EXPECT_EQ(r.Output.find("warning", r.Output.find("warning") + 1), std::string::npos)
            << r.Output;
        for (const auto& file : fs::directory_iterator(out)) {
            const std::string bytes = repex::ReadWholeFile(file.path().string());
            const std::string name = file.path().filename().string();
            const std::string ext = file.path().extension().string();
            SCOPED_TRACE(name);
            // Only text formats are searched for the raw bytes, since a binary worksheet has NUL
            // bytes of its own. The comparison is case-sensitive, hence .HTM.
            if (ext == ".rtf" || ext == ".html" || ext == ".HTM" || ext == ".txt") {
                EXPECT_EQ(bytes.find('\0'), std::string::npos);
                EXPECT_EQ(bytes.find('\a'), std::string::npos);
            }
            // PDF and XLSX text is looked for after the loop, through tools that unpack it.
            if (ext == ".pdf" || ext == ".xlsx" || ext == ".tif" || ext == ".prn") continue;
            // Text kept in the file's own bytes: the worksheets' labels too.
            EXPECT_NE(bytes.find("xyTAIL"), std::string::npos);
            EXPECT_NE(bytes.find("bel"), std::string::npos);
        }
    }
    // --strict makes the warning a failure, and nothing is written.
    test::ToolResult strict =
        test::RunTool(test::RepexProgram().string() + " export -q --strict --template " +
                      ShellQuote(dir / "t.xml") + " --data " + ShellQuote(dir / "items.csv") +
                      " --format txt -o " + ShellQuote(dir / "strict.txt"));
    EXPECT_EQ(strict.Status, 1) << strict.Output;
    EXPECT_FALSE(fs::exists(dir / "strict.txt"));
    if (test::HaveTool("xmllint")) {
        // The wildcard stands outside the quotes so that the shell expands it.
        test::ToolResult x = test::RunTool("xmllint --noout " + ShellQuote(dir / "xhtml") + "/*");
        EXPECT_EQ(x.Status, 0) << x.Output;
    }
    if (test::HaveTool("unzip")) {
        // With -p the members' contents go to standard output, where the compressed text can be
        // searched.
        test::ToolResult x = test::RunTool("unzip -p " + ShellQuote(dir / "xlsx/out.xlsx"));
        EXPECT_NE(x.Output.find("xyTAIL"), std::string::npos);
    }
    if (test::HaveTool("pdftotext")) {
        test::ToolResult x = test::RunTool("pdftotext " + ShellQuote(dir / "pdf/out.pdf") + " -");
        EXPECT_NE(x.Output.find("xyTAIL"), std::string::npos) << x.Output;
    }
}

} // namespace
