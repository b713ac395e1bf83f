// A text longer than a worksheet cell holds is cut to the format's limit
// with one warning naming the first cell, its component and the limit;
// --strict makes it a failure that leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;

using test::ShellQuote;

TEST(CutCells, TheFirstCutCellIsNamedOnceAndStrictFails) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    // Record 1 overflows a 255-byte label, record 2 an XLSX cell too; the
    // texts fall in column C of the grid (the IDs in A).
    dir.Write("items.csv",
              "ID,TEXT\n1," + std::string(300, 'a') + "\n2," + std::string(40000, 'b') + "\n");
    dir.Write("t.xml", R"(<report passSetting="onePass">
  <page paperName="A4" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="6">
    <dbText field="ID" width="20" height="5"/>
    <dbText name="Text" field="TEXT" left="30" width="60" height="5"/>
  </detail>
</report>
)");
    struct Case {
        const char* Format;
        std::string Expected;
    } cases[] = {
        {"xls", "out.xls: cell C1 (component \"Text\"): the text is longer than the 255 "
                "characters (and 255 bytes) an Excel 4 (BIFF4) label holds and is cut there"},
        {"wk1", "out.wk1: cell C1 (component \"Text\"): the text is longer than the 255 "
                "characters (and 255 bytes) a label of a Lotus 1-2-3 release 2 (WK1) worksheet "
                "holds"},
        {"wq1", "out.wq1: cell C1 (component \"Text\"): the text is longer than the 255 "
                "characters (and 255 bytes) a label of a Quattro Pro (WQ1) worksheet holds"},
        {"xlsx", "out.xlsx: sheet \"Report\", cell C2 (component \"Text\"): the text is longer "
                 "than the 32,767 characters an XLSX cell holds and is cut there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        const fs::path out = dir / (std::string("out.") + c.Format);
        const std::string command = test::RepexProgram().string() + " export -q --template " +
                                    ShellQuote(dir / "t.xml") + " --data " +
                                    ShellQuote(dir / "items.csv") + " --format " + c.Format +
                                    " -o " + ShellQuote(out);
        test::ToolResult r = test::RunTool(command);
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find("warning", r.Output.find("warning") + 1), std::string::npos)
            << r.Output; // one warning for the job
        fs::remove(out);
        test::ToolResult strict = test::RunTool(command + " --strict");
        EXPECT_EQ(strict.Status, 1) << strict.Output;
        EXPECT_NE(strict.Output.find(c.Expected), std::string::npos) << strict.Output;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
