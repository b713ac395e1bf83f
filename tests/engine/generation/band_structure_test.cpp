// Which labels head a section's table and which column each detail text
// reads in: the group header's labels before the page header's, the
// page header's before the title's, and the detail's own texts when no band
// heads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/generation/band_structure.h"
#include "engine/template/report_template.h"

namespace repex {
namespace {

const char* kDetail = "<detail height=\"5\"><dbText field=\"A\" width=\"30\" height=\"5\"/>"
                      "<dbText field=\"B\" left=\"40\" width=\"30\" height=\"5\"/>"
                      "<dbText field=\"C\" left=\"80\" width=\"30\" height=\"5\"/></detail>";
const char* kHeadings = "<label text=\"A\" top=\"5\" width=\"30\" height=\"5\"/>"
                        "<label text=\"B\" left=\"40\" top=\"5\" width=\"30\" height=\"5\"/>"
                        "<label text=\"C\" left=\"80\" top=\"5\" width=\"30\" height=\"5\"/>";

TEST(BandStructure, TheBandThatHeadsATable) {
    struct Case {
        const char* Name;
        std::string Bands;
        const char* Heading; // "group", "page", "title", "" (no header), "none" (no table)
        size_t Columns;
    } cases[] = {
        {"group header first",
         std::string("<pageHeader height=\"10\">") + kHeadings +
             "</pageHeader><group field=\"A\"><groupHeader height=\"10\">" + kHeadings +
             "</groupHeader></group>" + kDetail,
         "group", 3},
        {"page header",
         std::string("<pageHeader height=\"10\">") + kHeadings + "</pageHeader>" + kDetail, "page",
         3},
        {"title", std::string("<title height=\"10\">") + kHeadings + "</title>" + kDetail, "title",
         3},
        // A single label, or labels over no detail text, head nothing: the
        // detail's texts set the columns out.
        {"one label",
         std::string("<pageHeader height=\"10\"><label text=\"A\" width=\"30\" height=\"5\"/>"
                     "</pageHeader>") +
             kDetail,
         "", 3},
        {"labels off to the side",
         std::string("<pageHeader height=\"10\"><label text=\"X\" left=\"150\" width=\"10\" "
                     "height=\"5\"/><label text=\"Y\" left=\"165\" width=\"10\" height=\"5\"/>"
                     "</pageHeader>") +
             kDetail,
         "", 3},
        {"one text",
         "<detail height=\"5\"><dbText field=\"A\" width=\"30\" height=\"5\"/></detail>", "none",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReportTemplate t = ParseReportTemplate("<report>" + c.Bands + "</report>", "t.xml");
        const ReportSection& s = t.Main;
        TableColumns columns = SectionColumns(s, s.PageHeader.Present ? &s.PageHeader : nullptr);
        EXPECT_EQ(columns.Spans.size(), c.Columns);
        const std::string heading = c.Heading;
        const BandTemplate* expected = heading == "group"   ? &s.Groups[0].Header
                                       : heading == "page"  ? &s.PageHeader
                                       : heading == "title" ? &s.Title
                                                            : nullptr;
        EXPECT_EQ(columns.HeadingBand, expected);
        EXPECT_EQ(columns.Headings.size(), expected ? c.Columns : 0u);
    }
}

TEST(BandStructure, EachBoxFallsInTheColumnItOverlapsMostElseTheNearest) {
    TableColumns columns;
    columns.Spans = {{0, 30000}, {40000, 70000}, {80000, 110000}};
    struct Case {
        int Left, Width, Column;
    } cases[] = {{0, 30000, 0},     {28000, 20000, 1}, // more of it in the second
                 {72000, 4000, 1},  {76000, 3000, 2},  // between two: the nearer
                 {150000, 5000, 2}, {-9000, 5000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Left);
        EXPECT_EQ(columns.ColumnOf(c.Left, c.Width), c.Column);
    }
}

} // namespace
} // namespace repex
