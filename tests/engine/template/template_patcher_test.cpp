// Saving edits the loaded file in place: a change shows in a diff as the
// lines it touched and no others, whatever the author's layout, and the file
// loads back to the template that was saved. What cannot be edited in place
// is written whole, and the save says so.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/template/report_template.h"
#include "engine/template/template_writer.h"
#include "platform/codepage.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/repository_templates.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// Splits at \n only, so a \r stays on the end of its line and a change of line ending counts as a
// change of the line. A final newline makes no extra empty line: "a\nb\n" and "a\nb" both give two
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a that b replaced, and those it put in their place: what is
// left when the lines both begin and end with are taken away.
struct Hunk {
    size_t Removed = 0, Added = 0;
};
// Counts equal lines from the top, then from the bottom, and returns what remains of each side.
// For A B C against A X B C the head is 1 and the tail is 2, which gives 0 removed and 1 added.
Hunk Difference(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = Lines(a), y = Lines(b);
    size_t head = 0;
    while (head < x.size() && head < y.size() && x[head] == y[head])
        ++head;
    size_t tail = 0;
    // The tail may not run into lines the head has already taken. With x x against x x x the head
    // is 2 and the tail must stay 0, giving {0, 1}; without this limit the tail would be 2 and the
    // unsigned subtraction below would wrap.
    while (tail < x.size() - head && tail < y.size() - head &&
           x[x.size() - 1 - tail] == y[y.size() - 1 - tail])
        ++tail;
    return {x.size() - head - tail, y.size() - head - tail};
}

// The first component of a band that holds one, sub-reports' bands
// included, and the band.
BandTemplate* FirstFilledBand(ReportSection& s) {
    // The pointers lead into the caller's section, so an edit through the returned band changes
    // the template itself. Only this section's own bands are searched; a sub-report counts as a
    // component of the band it stands in.
    std::vector<BandTemplate*> bands{&s.Title, &s.PageHeader};
    for (GroupTemplate& g : s.Groups) {
        bands.push_back(&g.Header);
        bands.push_back(&g.Footer);
    }
    // These come after the groups, so a filled group header is chosen before a filled detail band.
    for (BandTemplate* b : {&s.Detail, &s.PageFooter, &s.Summary})
        bands.push_back(b);
    for (BandTemplate* b : bands)
        if (!b->Components.empty()) return b;
    // Null when each band is empty. The callers then skip the file.
    return nullptr;
}

// Every component of the section and of its sub-reports.
void AllComponents(ReportSection& s, std::vector<ComponentTemplate*>& out) {
    // Appends to out and does not clear it, which lets the recursion share one list. The pointers
    // go into the Components vectors, so they hold only while no component is added or removed.
    std::vector<BandTemplate*> bands{&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary};
    for (GroupTemplate& g : s.Groups) {
        bands.push_back(&g.Header);
        bands.push_back(&g.Footer);
    }
    for (BandTemplate* b : bands)
        for (ComponentTemplate& c : b->Components) {
            out.push_back(&c);
            // The sub-report component itself is already in the list, followed here by what its
            // bands hold, to any depth.
            if (c.SubReport) AllComponents(*c.SubReport, out);
        }
}

// Moves each component in turn, saves to a second file and compares that with the source file. A
// save that reformats even one other line shows up as a larger hunk.
TEST(TemplatePatcher, MovingAnyComponentBy1MmChangesOneLine) {
    test::TempDir dir;
    int moved = 0;
    for (const std::string& file : test::RepositoryTemplates(dir)) {
        // Read once for each file, which works because the saves below go to saved.xml and leave
        // the source as it was.
        const std::string before = ReadWholeFile(file);
        ReportTemplate t = LoadReportTemplate(file);
        std::vector<ComponentTemplate*> all;
        AllComponents(t.Main, all);
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(file + ": component " + all[i]->Name);
            // Left is in thousandths of a millimetre, so 1000 is 1 mm.
            all[i]->Left += 1000;
            const std::string saved = (dir / "saved.xml").string();
            // Whole would mean the file was rewritten instead of edited in place.
            EXPECT_FALSE(SaveReportTemplate(t, saved).Whole);
            const Hunk d = Difference(before, ReadWholeFile(saved));
            EXPECT_EQ(d.Removed, 1u);
            EXPECT_EQ(d.Added, 1u);
            // Put back before the next round. Otherwise the second component's save would also
            // carry the first one's move, and the hunk would span both.
            all[i]->Left -= 1000;
            ++moved;
        }
    }
    // The loops would pass without checking anything if no templates were found, so the number of
    // moves is checked too.
    EXPECT_GT(moved, 200);
}

// Applies four kinds of edit to the first filled band of each template, and checks both the size
// of the change and that the saved file loads back to the same template.
TEST(TemplatePatcher, EachEditOfEveryRepositoryTemplateChangesOnlyItsLines) {
    test::TempDir dir;
    struct Case {
        const char* Edit;
        // The band passed in has at least one component, so an edit may use Components[0] without
        // a check.
        std::function<void(BandTemplate&)> Apply;
        Hunk Expected; // Removed 0 for a deletion: its element's own lines, checked apart
    } cases[] = {
        {"move by 1 mm", [](BandTemplate& b) { b.Components[0].Left += 1000; }, {1, 1}},
        {"font size", [](BandTemplate& b) { b.Components[0].Style.Font.Size = 17; }, {1, 1}},
        {"add a field",
         [](BandTemplate& b) {
             ComponentTemplate c = NewComponent(ComponentKind::DBText);
             c.Name = "Added";
             c.Field = "AMOUNT";
             c.Left = 3000;
             c.Width = 20000;
             c.Height = 4000;
             // Goes in after the first component. With just one component, begin() + 1 is end(),
             // which is still a valid place to insert.
             b.Components.insert(b.Components.begin() + 1, c);
         },
         {0, 1}},
        {"delete", [](BandTemplate& b) { b.Components.erase(b.Components.begin()); }, {0, 0}},
    };
    // Counts templates, not edits: it goes up in the move case alone, which runs once for each
    // file that has a filled band.
    int checked = 0;
    for (const std::string& file : test::RepositoryTemplates(dir)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.Edit);
            // Loaded afresh for each edit, so that the edits do not pile up in one template.
            ReportTemplate t = LoadReportTemplate(file);
            BandTemplate* band = FirstFilledBand(t.Main);
            if (!band) continue;
            // The font edit is for components with a font.
            if (std::string(c.Edit) == "font size" && !band->Components[0].PrintsText()) continue;
            // A copy and not a reference, because the edit may change or erase the component. The
            // check on the moved Left needs the old value.
            const ComponentTemplate first = band->Components[0];
            c.Apply(*band);
            const std::string saved = (dir / "saved.xml").string();
            const TemplateSaveResult r = SaveReportTemplate(t, saved);
            EXPECT_FALSE(r.Whole) << r.Why;
            const std::string before = ReadWholeFile(file), after = ReadWholeFile(saved);
            const Hunk d = Difference(before, after);
            // An expected {0, 0} marks the deletion, whose line count depends on how the
            // template's author laid the element out.
            if (c.Expected.Removed || c.Expected.Added) {
                EXPECT_EQ(d.Removed, c.Expected.Removed) << after;
                EXPECT_EQ(d.Added, c.Expected.Added) << after;
            } else { // the deleted element's lines, and nothing added
                EXPECT_EQ(d.Added, 0u) << after;
                EXPECT_GE(d.Removed, 1u);
                // The lines removed may be at most one more than the newlines lost. An element
                // over three lines takes three newlines with it, so up to four lines may go; a
                // larger hunk means other lines changed.
                EXPECT_LE(d.Removed, 1u + std::count(before.begin(), before.end(), '\n') -
                                         std::count(after.begin(), after.end(), '\n'));
            }
            // It loads to the template that was saved.
            ReportTemplate again = LoadReportTemplate(saved);
            // Compares the two templates in one common form, so the layout of the file does not
            // matter here. Both calls get the same path, which keeps it from making a difference.
            EXPECT_EQ(CanonicalTemplateXml(again, saved), CanonicalTemplateXml(t, saved));
            if (std::string(c.Edit) == "move by 1 mm") {
                // Checks the number itself as well, without relying on CanonicalTemplateXml to
                // show it.
                EXPECT_EQ(FirstFilledBand(again.Main)->Components[0].Left, first.Left + 1000);
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 10); // samples and documentation were all found
}

// A small file in each of the layouts authors write, each edit, and the
// file as it must come out.
TEST(TemplatePatcher, KeepsTheAuthorsLayout) {
    // Before and After are complete files, compared character for character, so they must spell
    // out each space, quote and line ending.
    struct Case {
        const char* Name;
        const char* Before;
        // Takes the whole template, not one band, since some cases add bands or change the page.
        std::function<void(ReportTemplate&)> Edit;
        const char* After;
    } cases[] = {
        {"single quotes, entities, comments, CRLF, tabs",
         "<?xml version='1.0'?>\r\n<!-- bills -->\r\n<report documentName='A &amp; B'>\r\n"
         "\t<detail height='5'>\r\n\r\n\t\t<!-- the name -->\r\n"
         "\t\t<label left='1.0'  top='0' text='R&#233;sum&#xE9;'/>\r\n\t</detail>\r\n</report>\r\n",
         [](ReportTemplate& t) {
             // Left goes from '1.0' to '2' inside the same single quotes, and the two spaces after
             // it stay. The font size was not in the file, so it is added as a last attribute, in
             // the file's own quotes.
             t.Main.Detail.Components[0].Left = 2000;
             t.Main.Detail.Components[0].Style.Font.Size = 12;
         },
         "<?xml version='1.0'?>\r\n<!-- bills -->\r\n<report documentName='A &amp; B'>\r\n"
         "\t<detail height='5'>\r\n\r\n\t\t<!-- the name -->\r\n"
         "\t\t<label left='2'  top='0' text='R&#233;sum&#xE9;' fontSize='12'/>\r\n\t</detail>\r\n"
         "</report>\r\n"},
        {"a value with quotes and a line break",
         "<report>\n  <detail>\n    <label text=\"a\"/>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) { t.Main.Detail.Components[0].Text = "say \"hi\" & <go>\nnow"; },
         "<report>\n  <detail>\n    <label text=\"say &quot;hi&quot; &amp; &lt;go&gt;&#10;now\"/>\n"
         "  </detail>\n</report>\n"},
        {"a new component in an empty band, indented one step in",
         "<report>\n    <title height=\"5\"/>\n    <detail height=\"5\">\n    "
         "</detail>\n</report>\n",
         [](ReportTemplate& t) {
             // The title is a self-closed element that has to be opened, while the detail already
             // has an end tag. The file indents by four spaces, so the new labels stand at eight.
             for (BandTemplate* b : {&t.Main.Title, &t.Main.Detail}) {
                 ComponentTemplate c = NewComponent(ComponentKind::Label);
                 c.Name = "L";
                 c.Text = "x";
                 b->Components.push_back(c);
             }
         },
         "<report>\n    <title height=\"5\">\n        <label name=\"L\" text=\"x\"/>\n    "
         "</title>\n"
         "    <detail height=\"5\">\n        <label name=\"L\" text=\"x\"/>\n    </detail>\n"
         "</report>\n"},
        {"brought to the front: the one element moves",
         "<report>\n  <detail>\n    <label name=\"A\"/>\n    <label name=\"B\"/>\n"
         "    <label name=\"C\"/>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) {
             // Rotates A B C to B C A. The saver has to see that one element moved to the end, not
             // that three changed.
             auto& v = t.Main.Detail.Components;
             std::rotate(v.begin(), v.begin() + 1, v.end());
         },
         "<report>\n  <detail>\n    <label name=\"B\"/>\n"
         "    <label name=\"C\"/>\n    <label name=\"A\"/>\n  </detail>\n</report>\n"},
        {"moved into another band with its own text",
         "<report>\n  <title>\n    <label   name=\"A\" left=\"1.50\"/>\n  </title>\n"
         "  <detail>\n    <shape name=\"S\"/>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) {
             // Copied before the title is cleared, since clearing destroys the original. The
             // expected file keeps the odd spacing and left="1.50", so the element's text must
             // travel with the copy instead of being written anew.
             t.Main.Detail.Components.push_back(t.Main.Title.Components[0]);
             t.Main.Title.Components.clear();
             t.Main.Detail.Components.back().Top = 1000;
         },
         "<report>\n  <title>\n  </title>\n"
         "  <detail>\n    <shape name=\"S\"/>\n    <label   name=\"A\" left=\"1.50\" "
         "top=\"1\"/>\n  </detail>\n</report>\n"},
        {"a memo's text and a band added in its place",
         "<report>\n  <detail height=\"5\">\n    <memo name=\"M\">one\ntwo</memo>\n  </detail>\n"
         "</report>\n",
         [](ReportTemplate& t) {
             // In element content the line break stays a real one and & is escaped. In the
             // attribute case above, the break has to become &#10;, as a parser would turn a plain
             // one into a space.
             t.Main.Detail.Components[0].Text = "one\nthree & four";
             // A band is written once Present is set. The summary is added first and the title
             // second, yet the title must come out before the detail and the summary after it. The
             // title has no height set and comes out as a bare element.
             t.Main.Summary.Present = true;
             t.Main.Summary.Kind = BandKind::Summary;
             t.Main.Summary.Height = 10000;
             t.Main.Title.Present = true;
             t.Main.Title.Kind = BandKind::Title;
         },
         "<report>\n  <title/>\n  <detail height=\"5\">\n    <memo name=\"M\">one\nthree &amp; "
         "four</memo>\n  </detail>\n  <summary height=\"10\"/>\n</report>\n"},
        {"markup the scan steps over: a document type, instructions, comments, CDATA",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE report [ <!ENTITY x \"a>b\"> ]>\n"
         "<?repex keep?>\n<report>\n  <!-- <label name=\"Z\"/> -->\n  <detail>\n"
         "    <richText name=\"R\" left=\"1\"><![CDATA[{\\rtf1 <b> ]]></richText>\n"
         "  </detail>\n</report>\n",
         [](ReportTemplate& t) { t.Main.Detail.Components[0].Left = 2000; },
         "<?xml version=\"1.0\"?>\n<!DOCTYPE report [ <!ENTITY x \"a>b\"> ]>\n"
         "<?repex keep?>\n<report>\n  <!-- <label name=\"Z\"/> -->\n  <detail>\n"
         "    <richText name=\"R\" left=\"2\"><![CDATA[{\\rtf1 <b> ]]></richText>\n"
         "  </detail>\n</report>\n"},
        {"a chart's series: a changed one in its place, a new one after the last",
         "<report>\n  <detail>\n    <chart name='C' groupBy='K'>\n"
         "      <series name='A'   value='X'/>\n      <series value='Y &amp; 1'/>\n"
         "    </chart>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) {
             // A reference, so the change and the addition both act on the chart inside the
             // template.
             auto& series = t.Main.Detail.Components[0].Chart.Series;
             // The second series had no name. The new attribute goes in front of value, whose
             // escaped text stays as it was.
             series[1].Name = "B";
             // The fields are name, value, colour and a final 0, which leaves no attribute in the
             // file. RGB(0x33, 0x66, 0x99) is written as '#336699'.
             series.push_back({"N", "Z * 2", RGB(0x33, 0x66, 0x99), 0});
         },
         "<report>\n  <detail>\n    <chart name='C' groupBy='K'>\n"
         "      <series name='A'   value='X'/>\n      <series name='B' value='Y &amp; 1'/>\n"
         "      <series name='N' value='Z * 2' color='#336699'/>\n"
         "    </chart>\n  </detail>\n</report>\n"},
        {"a chart's series taken out with its line",
         "<report>\n  <detail>\n    <chart name=\"C\" groupBy=\"K\">\n"
         "      <series value=\"X\"/>\n      <series value=\"Y\" color=\"navy\"/>\n"
         "    </chart>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) { t.Main.Detail.Components[0].Chart.Series.pop_back(); },
         "<report>\n  <detail>\n    <chart name=\"C\" groupBy=\"K\">\n"
         "      <series value=\"X\"/>\n"
         "    </chart>\n  </detail>\n</report>\n"},
        {"what the designer does not edit stays: data sources, attachments",
         "<report>\n  <dataSource name=\"o\" connection=\"sqlite:o.db\">\n"
         "    <query>SELECT ID FROM o</query>\n  </dataSource>\n"
         "  <pipeline name=\"DBPipeline1\" dataSource=\"o\"/>\n"
         "  <attachment file=\"o.db\"/>\n"
         "  <detail>\n    <label name=\"A\"/>\n  </detail>\n</report>\n",
         [](ReportTemplate& t) {
             // The emptied detail keeps its two tags on their own lines and does not shrink to a
             // self-closed element.
             t.Main.Detail.Components.clear();
             // The file has no page element, so one must be made, and it goes before the data
             // source.
             t.PageDef.mmMarginLeft = 10000;
         },
         "<report>\n  <page marginLeft=\"10\"/>\n  <dataSource name=\"o\" "
         "connection=\"sqlite:o.db\">\n"
         "    <query>SELECT ID FROM o</query>\n  </dataSource>\n"
         "  <pipeline name=\"DBPipeline1\" dataSource=\"o\"/>\n"
         "  <attachment file=\"o.db\"/>\n"
         "  <detail>\n  </detail>\n</report>\n"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Loaded from and saved to the same path, so the save must replace the file it was read
        // from.
        const std::string file = dir.Write("t.xml", c.Before);
        ReportTemplate t = LoadReportTemplate(file);
        c.Edit(t);
        const TemplateSaveResult r = SaveReportTemplate(t, file);
        EXPECT_FALSE(r.Whole) << r.Why;
        EXPECT_EQ(ReadWholeFile(file), c.After);
        // Also compares the reloaded file with the edited template in memory, which would catch an
        // expected text that is well laid out but wrong in content.
        EXPECT_EQ(CanonicalTemplateXml(LoadReportTemplate(file), file),
                  CanonicalTemplateXml(t, file));
    }
}

TEST(TemplatePatcher, KeepsTheFilesEncodingOrSaysWhyItIsWrittenWhole) {
    test::TempDir dir;
    // A Windows-1252 file stays one, byte for byte outside the change.
    const std::string ansi = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<report>\n"
                             "  <detail>\n    <label text=\"Gr\xFC\xDF"
                             "e\" left=\"1\"/>\n"
                             "  </detail>\n</report>\n";
    // The literal above is split after \xDF because a hex escape takes in all the hex digits that
    // follow, and the e of the word is one.
    const std::string file = dir.Write("ansi.xml", ansi);
    ReportTemplate t = LoadReportTemplate(file);
    // The single bytes FC and DF must be read as ü and ß by way of the encoding the file declares.
    EXPECT_EQ(t.Main.Detail.Components[0].Text, "Gr\u00fc\u00dfe");
    t.Main.Detail.Components[0].Left = 3000;
    EXPECT_FALSE(SaveReportTemplate(t, file).Whole);
    std::string expected = ansi;
    // 8 is the length of left="1", quotes included. The expected file differs from the old one in
    // this single digit.
    expected.replace(expected.find("left=\"1\""), 8, "left=\"3\"");
    EXPECT_EQ(ReadWholeFile(file), expected);

    // What the file's encoding cannot hold, and a file in UTF-16: written
    // whole in UTF-8, saying why; it loads to the template saved.
    t = LoadReportTemplate(file);
    // Two Chinese characters, for which windows-1252 has no code.
    t.Main.Detail.Components[0].Text = "\u5831\u8868";
    TemplateSaveResult r = SaveReportTemplate(t, file);
    EXPECT_TRUE(r.Whole);
    EXPECT_NE(r.Why.find("windows-1252 cannot hold"), std::string::npos) << r.Why;
    EXPECT_EQ(LoadReportTemplate(file).Main.Detail.Components[0].Text, "\u5831\u8868");

    // FF FE is the byte order mark of little-endian UTF-16, and this file has no XML declaration
    // to name its encoding.
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("<report><detail height=\"5\"/></report>")) {
        utf16 += ch;
        // Plain ASCII becomes UTF-16 by adding a zero byte after each character. It must be the
        // character '\0', since appending the string "\0" would add nothing.
        utf16 += '\0';
    }
    const std::string wide = dir.Write("wide.xml", utf16);
    t = LoadReportTemplate(wide);
    t.Main.Detail.Height = 6000;
    r = SaveReportTemplate(t, wide);
    EXPECT_TRUE(r.Whole);
    EXPECT_NE(r.Why.find("UTF-16"), std::string::npos) << r.Why;
    EXPECT_EQ(LoadReportTemplate(wide).Main.Detail.Height, 6000);

    // A template made in memory has nothing to keep.
    ReportTemplate fresh = DefaultReportTemplate();
    fresh.Main.Detail.Present = true;
    r = SaveReportTemplate(fresh, (dir / "new.xml").string());
    EXPECT_TRUE(r.Whole);
}

// Makes several edits with awkward characters to each template and has xmllint parse the saved
// file, so that the check does not rest on the loader alone.
TEST(TemplatePatcher, SavedSampleIsWellFormedForXmllint) {
    // Without the tool the test is reported as skipped, not as failed.
    if (!test::HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    test::TempDir dir;
    for (const std::string& file : test::RepositoryTemplates(dir)) {
        SCOPED_TRACE(file);
        ReportTemplate t = LoadReportTemplate(file);
        BandTemplate* band = FirstFilledBand(t.Main);
        if (!band) continue;
        ComponentTemplate c = NewComponent(ComponentKind::Memo);
        c.Name = "Note";
        // Holds a character that must be escaped, a line break and something that looks like a
        // tag.
        c.Text = "a & b\n<c>";
        band->Components.push_back(c);
        // The band was not empty before the memo was added at its end, so index 0 is a component
        // from the file. One save thus carries a move and an addition.
        band->Components[0].Top += 1000;
        // A chart's series renamed and one added (the sales sample's charts).
        std::vector<BandTemplate*> bands{&t.Main.Title, &t.Main.Detail, &t.Main.Summary};
        for (GroupTemplate& g : t.Main.Groups)
            bands.insert(bands.end(), {&g.Header, &g.Footer});
        // Charts are sought in the title, detail, summary and group bands of the main section, not
        // in page headers, page footers or sub-reports.
        for (BandTemplate* b : bands)
            for (ComponentTemplate& k : b->Components)
                if (k.Kind == ComponentKind::Chart && k.Chart.Kind == ChartKind::Bar) {
                    // A series name is an attribute, so the double quotes have to be escaped here
                    // along with & and <. This line needs a bar chart to have at least one series.
                    k.Chart.Series[0].Name = "a & \"b\" <c>";
                    k.Chart.Series.push_back({"d", "1", clNavy, 0});
                }
        const std::string saved = (dir / "saved.xml").string();
        // Several edits at once must still be made in place.
        EXPECT_FALSE(SaveReportTemplate(t, saved).Whole);
        // With --noout xmllint prints errors but not the document, and its exit status is 0 when
        // the file parses. The path is quoted because it passes through a shell.
        test::ToolResult r = test::RunTool("xmllint --noout " + test::ShellQuote(saved));
        EXPECT_EQ(r.Status, 0) << r.Output;
    }
}

} // namespace
} // namespace repex
