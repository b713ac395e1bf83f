// The template writer: a template loaded and saved unchanged is the same
// XML document, every attribute the format holds survives a change made in
// the model, and a save that cannot complete leaves the old file whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <pugixml.hpp>

#include "engine/engine_test_support.h"
#include "engine/template/report_template.h"
#include "support/repository_templates.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_writer.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

// Element names, attributes (as a set), text, comments and the order of
// children; whitespace between elements does not count.
std::string TreeDifference(pugi::xml_node a, pugi::xml_node b, const std::string& where) {
    // A name or type mismatch ends the comparison at once, since the contents of two different
    // elements have nothing in common to report. An empty return means no difference, here and in
    // the recursion below.
    if (std::string(a.name()) != b.name() || a.type() != b.type())
        return where + ": <" + a.name() + "> against <" + b.name() + ">";
    // These nodes carry their content in the value and have no attributes or children, so the
    // comparison is finished here.
    if (a.type() == pugi::node_comment || a.type() == pugi::node_pcdata ||
        a.type() == pugi::node_cdata) {
        if (std::string(a.value()) != b.value())
            return where + ": text \"" + a.value() + "\" against \"" + b.value() + "\"";
        return {};
    }
    // The maps make attribute order irrelevant, which the tests rely on: an attribute the writer
    // appends at the end of an element still matches one spelled earlier.
    std::map<std::string, std::string> attrsA, attrsB;
    for (auto x : a.attributes())
        attrsA[x.name()] = x.value();
    for (auto x : b.attributes())
        attrsB[x.name()] = x.value();
    const std::string here = where + "/" + a.name();
    if (attrsA != attrsB) {
        std::string d = here + ": attributes differ:";
        // The count check comes first so that the subscript never inserts a missing key into the
        // other map, which would spoil the second loop's listing.
        for (auto& [k, v] : attrsA)
            if (!attrsB.count(k) || attrsB[k] != v) d += " " + k + "=\"" + v + "\"";
        d += " against";
        for (auto& [k, v] : attrsB)
            if (!attrsA.count(k) || attrsA[k] != v) d += " " + k + "=\"" + v + "\"";
        return d;
    }
    auto children = [](pugi::xml_node n) {
        std::vector<pugi::xml_node> v;
        for (auto c : n.children())
            if (c.type() != pugi::node_declaration) v.push_back(c);
        return v;
    };
    auto ca = children(a), cb = children(b);
    // The shared leading children are compared before the counts, so a child inserted early is
    // reported at its own index, with the path down to it, rather than as a bare difference in
    // number.
    for (size_t i = 0; i < std::min(ca.size(), cb.size()); ++i)
        if (std::string d = TreeDifference(ca[i], cb[i], here + "[" + std::to_string(i) + "]");
            !d.empty())
            return d;
    if (ca.size() != cb.size())
        return here + ": " + std::to_string(ca.size()) + " children against " +
               std::to_string(cb.size());
    return {};
}

// Comments are off in pugixml's defaults and are switched on so that a lost comment shows.
// Whitespace-only text is kept just where it is an element's sole child, so indentation drops out
// while a text value of blanks still counts. Both documents must outlive the call below, because
// nodes are handles into them.
std::string XmlDifference(const std::string& a, const std::string& b) {
    pugi::xml_document da, db;
    const unsigned flags =
        pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single;
    if (!da.load_string(a.c_str(), flags)) return "the first document does not parse";
    if (!db.load_string(b.c_str(), flags)) return "the second document does not parse";
    return TreeDifference(da, db, "");
}

// Covers both ways a template gets written: the save of an untouched model, which must give back
// the file's bytes, and the full XML built from the model, which need only be the same document.
TEST(TemplateWriter, RoundTripKeepsEveryTemplateOfTheRepository) {
    test::TempDir dir;
    // The templates are looked up in the temporary folder under flattened names: the bills sample
    // appears as samples-bills-bills.xml.
    const std::vector<std::string> files = test::RepositoryTemplates(dir);
    // The sample and the format's complete example are among them.
    for (const char* name : {"samples-bills-bills.xml", "docs-template-format-1.xml"})
        EXPECT_NE(std::find(files.begin(), files.end(), (dir / name).string()), files.end())
            << name;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Loaded and saved unchanged, as the designer's Save writes it: the
        // same bytes.
        const std::string saved = (dir / "saved.xml").string();
        // Whole is false when nothing was changed: the save did not have to write the document
        // anew, which is what lets the bytes stay equal.
        EXPECT_FALSE(SaveReportTemplate(LoadReportTemplate(file), saved).Whole);
        EXPECT_EQ(ReadWholeFile(saved), ReadWholeFile(file));
        // Written whole, it is the same document, and what was written loads
        // to the same model.
        const std::string xml = TemplateXml(LoadReportTemplate(file), saved);
        EXPECT_EQ(XmlDifference(ReadWholeFile(file), xml), "");
        // Writing must reach a fixed point: the XML parsed and written again is the identical
        // string, compared here as text and not as a tree.
        EXPECT_EQ(TemplateXml(ParseReportTemplate(xml, saved), saved), xml);
    }
}

// Uses a parser other than the one that wrote and loads the templates, so a leniency of pugixml
// cannot hide malformed output.
TEST(TemplateWriter, SavedTemplateIsWellFormedForXmllint) {
    if (!test::HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    test::TempDir dir;
    const std::string sample = std::string(REPEX_SOURCE_DIR) + "/samples/bills/bills.xml";
    const std::string saved = (dir / "bills.xml");
    SaveReportTemplate(LoadReportTemplate(sample), saved);
    test::ToolResult r = test::RunTool("xmllint --noout " + test::ShellQuote(saved));
    EXPECT_EQ(r.Status, 0) << r.Output;
}

// Edits a few values and adds one component, then compares the whole document, so that an
// attribute lost or added anywhere else fails too. The spellings 10.000 and 1.50 must survive as
// they are, because their values were not touched.
TEST(TemplateWriter, ChangedValuesAreWrittenAndTheRestKept) {
    test::TempDir dir;
    const std::string file = dir.Write("t.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- kept -->
<report documentName="R">
  <page marginLeft="10.000"/>
  <detail height="5">
    <label text="Hello" left="1.50" width="20" height="4" fontColor="clNavy" fontStyle="bold,italic"/>
    <memo left="0" width="20" height="4">two
lines</memo>
  </detail>
</report>
)");
    ReportTemplate t = LoadReportTemplate(file);
    // This reference points into the Components vector. All edits through it come before the
    // push_back below, which may move the elements and leave it dangling.
    ComponentTemplate& label = t.Main.Detail.Components[0];
    // The model counts in thousandths of the file's unit: 2500 is written as 2.5 and the height of
    // 7250 as 7.25.
    label.Top = 2500;
    label.Style.Font.Size = 14;
    // Replaces the named colour clNavy by a value written in hexadecimal, red first: 1, 2, 3 gives
    // #010203. The fontStyle beside it must stay.
    label.Style.Font.Color = RGB(1, 2, 3);
    t.Main.Detail.Height = 7250;
    // A component with no element in the loaded file gets a new one after its siblings. Its top is
    // left at the default, so no top attribute is expected.
    ComponentTemplate fresh = NewComponent(ComponentKind::DBText);
    fresh.Name = "Amount";
    fresh.Field = "TOTAL";
    fresh.Left = 30000;
    fresh.Width = 20000;
    fresh.Height = 4000;
    fresh.Style.Alignment = TTextAlignment::taRightJustified;
    t.Main.Detail.Components.push_back(fresh);
    const std::string xml = TemplateXml(t, file);
    EXPECT_EQ(XmlDifference(xml, R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- kept -->
<report documentName="R">
  <page marginLeft="10.000"/>
  <detail height="7.25">
    <label text="Hello" left="1.50" width="20" height="4" fontColor="#010203" fontStyle="bold,italic" top="2.5" fontSize="14"/>
    <memo left="0" width="20" height="4">two
lines</memo>
    <dbText name="Amount" left="30" width="20" height="4" field="TOTAL" alignment="right"/>
  </detail>
</report>
)"),
              "");
}

// The picture's file name is relative to the template, so a save to another folder has to rewrite
// it: logo.png seen from a becomes ../a/logo.png seen from b.
TEST(TemplateWriter, FilesAreNamedFromTheFolderTheTemplateIsSavedTo) {
    test::TempDir dir;
    fs::create_directories((dir / "a"));
    fs::create_directories((dir / "b"));
    fs::copy_file(std::string(REPEX_SOURCE_DIR) + "/samples/bills/logo.png", (dir / "a/logo.png"));
    const std::string file = dir.Write(
        "a/t.xml",
        R"(<report><title height="20"><image file="logo.png" width="10" height="10"/></title></report>)");
    ReportTemplate t = LoadReportTemplate(file);
    const std::string moved = (dir / "b/t.xml");
    SaveReportTemplate(t, moved);
    ReportTemplate again = LoadReportTemplate(moved);
    // Loading from the new folder proves that the rewritten name leads to the picture; the text
    // search after it pins the exact relative form.
    EXPECT_TRUE(again.Main.Title.Components[0].Picture);
    EXPECT_NE(ReadWholeFile(moved).find("file=\"../a/logo.png\""), std::string::npos);
}

TEST(TemplateWriter, NewComponentsAreWhatAnEmptyElementLoads) {
    // Elements with only what each kind requires load to NewComponent's
    // values, so a new component writes no attribute it does not need.
    struct Case {
        // Required holds the attributes added beside the name for this kind, empty where the name
        // is enough.
        ComponentKind Kind;
        const char* Required;
    } cases[] = {
        {ComponentKind::Label, ""},
        {ComponentKind::DBText, R"(field="F")"},
        {ComponentKind::Memo, ""},
        {ComponentKind::DBMemo, R"(field="F")"},
        {ComponentKind::Line, ""},
        {ComponentKind::Shape, ""},
        {ComponentKind::BarCode, R"(data="1")"},
        {ComponentKind::CheckBox, ""},
        {ComponentKind::DBCheckBox, R"(field="F")"},
        {ComponentKind::SystemVariable, ""},
        {ComponentKind::DBCalc, R"(field="F")"},
        {ComponentKind::DBImage, R"(field="F")"},
        {ComponentKind::DBRichText, R"(field="F")"},
    };
    for (const Case& c : cases) {
        const std::string name = ComponentElementName(c.Kind);
        SCOPED_TRACE(name);
        ReportTemplate t = ParseReportTemplate("<report><detail><" + name + " name=\"x\" " +
                                                   c.Required + "/></detail></report>",
                                               "t.xml");
        // Name, Field and Text are carried over because the element was given them; whatever else
        // differs is a default on which the loader and NewComponent disagree. Comparing the
        // attributes rather than the structures checks exactly what a save would write.
        ComponentTemplate fresh = NewComponent(c.Kind);
        fresh.Name = "x";
        fresh.Field = t.Main.Detail.Components[0].Field;
        fresh.Text = t.Main.Detail.Components[0].Text;
        EXPECT_EQ(ComponentAttributes(t.Main.Detail.Components[0], "t.xml"),
                  ComponentAttributes(fresh, "t.xml"));
    }
}

// The height is changed first, so that the save has new content to store and cannot pass by
// leaving an equal file in place.
TEST(TemplateWriter, AFailedSaveKeepsTheOldFile) {
    test::TempDir dir;
    const std::string file = dir.Write("t.xml", "<report><detail height=\"5\"/></report>");
    ReportTemplate t = LoadReportTemplate(file);
    t.Main.Detail.Height = 9000;
    // The new file cannot be stored: a file-size limit below its size (with
    // the signal it raises ignored, the write fails; a read-only folder
    // would not stop root), and a folder that is not there.
    for (const std::string& target : {file, (dir / "missing/t.xml").string()}) {
        SCOPED_TRACE(target);
        // The limit of 16 bytes is below the size of even this one-line template of 37 bytes. It
        // is declared inside the loop so that it is lifted after each target.
        test::FileSizeLimit limit(16);
        try {
            SaveReportTemplate(t, target);
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            // The message must name the file the caller asked for, not some temporary one.
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    // The listing also shows that the missing folder was not created along the way.
    for (const auto& entry : fs::directory_iterator(dir.Path())) // no temporary file left
        EXPECT_EQ(entry.path().filename(), "t.xml");
    EXPECT_EQ(ReadWholeFile(file), "<report><detail height=\"5\"/></report>");
}

} // namespace
} // namespace repex
