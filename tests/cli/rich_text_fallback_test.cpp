// Rich text that names a font or colour number its tables lack (\f5, \cf9)
// prints in the document's default font and colour in every format, with
// one warning naming the component, whether the text is the template's or
// a field's.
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

// The font table defines only \f0, and the colour table holds an empty entry 0 and red as entry 1,
// so \f5 and \cf9 point past both while \f0 and \cf1 resolve. The text must stay free of double
// quotes, because it is also pasted into a quoted CSV field.
const char* kRtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;})"
                   R"(\f5\cf9 Undefined font\par\f0\cf1 Known font}\n)";

TEST(RichTextFallback, EveryWriterTakesTheDefaultsAndTheJobSaysSoOnce) {
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built";
    test::TempDir dir;
    dir.Write("note.rtf", kRtf);
    dir.Write("items.csv", std::string("ID,NOTE\n1,\"") + kRtf + "\"\n");
    // Expected for the field stops at "(record 1 of ", so what follows in that message is not
    // compared.
    struct Source {
        const char* Name;
        std::string Component;
        std::string Expected;
    } sources[] = {
        {"the template's", R"(<richText name="Note" file="note.rtf" width="150" height="20"/>)",
         "t.xml:4: the rich text of component \"Note\" names font 5 and colour 9, which its "
         "font table and colour table lack: the document's default font and colour stand in"},
        {"a field's", R"(<dbRichText name="Note" field="NOTE" width="150" height="20"/>)",
         "the rich text of component \"Note\" (record 1 of "},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.Name);
        // The template is rewritten for each source. Component lands on its fourth line, after
        // report, page and detail, which is the 4 in "t.xml:4:"; a line added above it would break
        // that match.
        dir.Write("t.xml", R"(<report passSetting="onePass">
  <page paperName="A4" marginLeft="10" marginRight="10" marginTop="10" marginBottom="10"/>
  <detail height="22">
    )" + source.Component + R"(
  </detail>
</report>
)");
        for (const char* format :
             {"pdf", "rtf", "html", "xhtml", "xls", "xlsx", "wk1", "wq1", "txt", "bmp"}) {
            SCOPED_TRACE(format);
            // The first letter of Name keeps the two sources apart, giving "tpdf" and "apdf", so a
            // further source needs a different initial.
            const fs::path out = dir / (std::string(source.Name).substr(0, 1) + format);
            fs::create_directories(out);
            test::ToolResult r = test::RunTool(
                test::RepexProgram().string() + " export -q --template " +
                ShellQuote(dir / "t.xml") + " --data " + ShellQuote(dir / "items.csv") +
                " --format " + format + " -o " + ShellQuote(out / (std::string("out.") + format)));
            ASSERT_EQ(r.Status, 0) << r.Output;
            // This check is what requires a warning: with no "repex:" in the output, the next one
            // passes too, since npos + 1 wraps to 0 and the search fails again.
            EXPECT_NE(r.Output.find(source.Expected), std::string::npos) << r.Output;
            // One warning, and no other (a worksheet's cut, say).
            EXPECT_EQ(r.Output.find("repex:", r.Output.find("repex:") + 1), std::string::npos)
                << r.Output;
        }
        if (test::HaveTool("xmllint")) {
            // The glob stays outside the quotes so that the shell expands it to each file in the
            // directory.
            test::ToolResult x = test::RunTool(
                "xmllint --noout " +
                ShellQuote(dir / (std::string(source.Name).substr(0, 1) + "xhtml")) + "/*");
            EXPECT_EQ(x.Status, 0) << x.Output;
        }
        const std::string html = repex::ReadWholeFile(
            (dir / (std::string(source.Name).substr(0, 1) + "html") / "out.html").string());
        EXPECT_NE(html.find("Undefined font"), std::string::npos) << html;
        EXPECT_NE(html.find("Known font"), std::string::npos);
    }
}

} // namespace
