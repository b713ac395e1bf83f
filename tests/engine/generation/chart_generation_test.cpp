// Charts as the engine makes them: the records a chart shows where it
// stands (a group footer's group, the summary's report, totals per value),
// the errors of bad templates and data with the template's line, and a
// layout whose texts never overlap and stay inside the chart. Text is
// measured at a fixed pitch (2 mm a character, 5 mm a line).
#include <gtest/gtest.h>

#include "engine/generation_fixture.h"
#include "engine/template/template_writer.h"

namespace repex {
namespace {

// Small reports are put together as XML strings around one or more charts, loaded into a fixture
// with CSV data and run, and the chart drawings on the finished pages are then checked for their
// data, texts and paths. A fixture has to be loaded before it runs, and its pages are read only
// after that. The error cases ask the fixture for the message instead, and the last case writes a
// loaded template out and parses it again without running it.
std::string Report(const std::string& bands) {
    return "<report documentName=\"T\" sort=\"REGION, MONTH\">\n"
           "<page width=\"210\" height=\"297\" marginLeft=\"10\" marginRight=\"10\" "
           "marginTop=\"10\" marginBottom=\"10\"/>\n" +
           bands + "</report>\n";
}

// Every chart is 180 by 80, which the layout test relies on for its limits of 180000 and 80000.
// The width and height are added here, so attrs must not set them as well.
std::string Chart(const std::string& attrs, const std::string& series = "<series name=\"Sales\" "
                                                                        "value=\"AMOUNT\"/>") {
    return "<chart " + attrs + " width=\"180\" height=\"80\">" + series + "</chart>";
}

// North has two records and South three, one of them without an amount, so that counts, sums and
// averages all come out different. NOTE is there as a text column for the cases that need a value
// of the wrong type.
const char* kSales = "REGION,MONTH:i4,AMOUNT:r8,NOTE\n"
                     "North,1,100,a\n"
                     "North,2,150,b\n"
                     "South,1,80,c\n"
                     "South,2,,d\n"
                     "South,3,40,e\n";

using Fixture = test::GenerationFixture;

// Collects the charts in page order, and in the order they stand on each page. The pointers do not
// own the data, so they are to be read while the fixture is alive.
std::vector<const ChartData*> Charts(const Fixture& f) {
    std::vector<const ChartData*> out;
    for (const auto& p : f.device.FinalPages())
        for (const auto& c : p.Charts)
            out.push_back(&c->Data);
    return out;
}

TEST(Charts, AGroupFooterChartsItsGroupAndTheSummaryTheReport) {
    Fixture f;
    f.Load(Report("<group field=\"REGION\"><groupFooter height=\"85\">" +
                  Chart("category=\"MONTH\"") +
                  "</groupFooter></group><detail height=\"5\"/>"
                  "<summary height=\"85\">" +
                  Chart("kind=\"pie\" groupBy=\"REGION\"") + "</summary>"),
           kSales);
    f.Run();
    std::vector<const ChartData*> charts = Charts(f);
    // Two charts in the template make three on the pages: the footer's chart prints once for North
    // and once for South, then the summary's follows. The count is asserted because the lines
    // below index up to 2.
    ASSERT_EQ(charts.size(), 3u);
    EXPECT_EQ(charts[0]->Categories, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(charts[0]->Series[0].Values, (std::vector<std::optional<double>>{100, 150}));
    // The NULL of South's second month is a point without a value.
    EXPECT_EQ(charts[1]->Categories, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(charts[1]->Series[0].Values,
              (std::vector<std::optional<double>>{80, std::nullopt, 40}));
    // One slice per region, its sum.
    EXPECT_EQ(charts[2]->Categories, (std::vector<std::string>{"North", "South"}));
    // North is 100 + 150 = 250. South is 80 + 40 = 120, its empty amount adding nothing.
    EXPECT_EQ(charts[2]->Series[0].Values, (std::vector<std::optional<double>>{250, 120}));
}

TEST(Charts, TotalsPerValueTakeTheGivenFunction) {
    struct Case {
        const char* Total;
        std::vector<std::optional<double>> Values;
    } cases[] = {
        {"sum", {250, 120}},    {"count", {2, 3}}, // records, the NULL's too
        {"average", {125, 60}}, {"minimum", {100, 40}}, {"maximum", {150, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Total);
        Fixture f;
        f.Load(Report("<detail height=\"5\"/><summary height=\"85\">" +
                      Chart("groupBy=\"REGION\" total=\"" + std::string(c.Total) + "\"") +
                      "</summary>"),
               kSales);
        f.Run();
        ASSERT_EQ(Charts(f).size(), 1u);
        // South's empty amount counts as a record but not as a number: the average is (80 + 40) /
        // 2 = 60, not 120 / 3 = 40, and the minimum is 40, not 0.
        EXPECT_EQ(Charts(f)[0]->Series[0].Values, c.Values);
    }
}

TEST(Charts, BadTemplatesAndDataAreErrorsWithTheLine) {
    struct Case {
        const char* Chart;
        const char* Data;
        const char* Error;
    } cases[] = {
        {"<chart width=\"50\" height=\"50\"/>", nullptr,
         "t.xml:5: <chart>: a chart needs a <series"},
        {"<chart kind=\"pie\" width=\"50\" height=\"50\"><series value=\"AMOUNT\"/>"
         "<series value=\"AMOUNT\"/></chart>",
         nullptr, "a pie shows one series, and this chart has 2"},
        {"<chart kind=\"radar\" width=\"50\" height=\"50\"><series value=\"AMOUNT\"/></chart>",
         nullptr, "kind \"radar\" is not one of: bar, line"},
        {"<chart width=\"50\" height=\"50\"><series/></chart>", nullptr,
         "t.xml:5: <series>: the attribute value is required"},
        {"<chart width=\"50\" height=\"50\"><bar/></chart>", nullptr,
         "unknown element in <chart> (series)"},
        {"<chart min=\"10\" max=\"5\" width=\"50\" height=\"50\"><series "
         "value=\"AMOUNT\"/></chart>",
         nullptr, "min must be below max"},
        {"<chart kind=\"scatter\" width=\"50\" height=\"50\"><series value=\"AMOUNT\"/></chart>",
         nullptr, "a scatter chart needs category"},
        {"<chart width=\"50\" height=\"50\"><series value=\"AMOUNT +\"/></chart>", nullptr,
         "t.xml:5: <series>: value \"AMOUNT +\""},
        {"<chart width=\"50\" height=\"50\" displayFormat=\"0.0E+00\"><series value=\"AMOUNT\"/>"
         "</chart>",
         nullptr, "scientific"},
        {"<chart width=\"50\" height=\"50\"><series value=\"PRICE\"/></chart>", kSales,
         "t.xml:5: component \"chart1\": series value \"PRICE\": at position 1: unknown name"},
        {"<chart width=\"50\" height=\"50\"><series value=\"NOTE\"/></chart>", kSales,
         "series value \"NOTE\" is a text, not a number"},
        {"<chart kind=\"scatter\" category=\"REGION\" width=\"50\" height=\"50\">"
         "<series value=\"AMOUNT\"/></chart>",
         kSales, "category \"REGION\" is a text, and a scatter's x must be a number"},
        {"<chart kind=\"pie\" groupBy=\"REGION\" width=\"50\" height=\"50\">"
         "<series value=\"AMOUNT - 200\"/></chart>",
         kSales, "a pie shows no negative values, and \"North\" is -150"},
    };
    // In the last row the totals are taken after the subtraction: North is (100 - 200) + (150 -
    // 200) = -150, which is the figure the message has to name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chart);
        Fixture f;
        std::string error = f.Error(Report("<detail height=\"5\"/>\n<summary height=\"60\">\n" +
                                           std::string(c.Chart) + "\n</summary>\n"),
                                    c.Data ? c.Data : kSales);
        // Each row gives only a part of the message, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
}

TEST(Charts, AnEmptyDataSetIsAnEmptyChartThatSaysSo) {
    for (const char* kind : {"bar", "line", "pie", "scatter"}) {
        SCOPED_TRACE(kind);
        Fixture f;
        // The CSV is its header line alone: the columns and their types are known, so the chart's
        // expressions can still be resolved, but there is no record to plot.
        f.Load(Report("<detail height=\"5\"/><summary height=\"85\">" +
                      Chart(std::string("kind=\"") + kind + "\" category=\"MONTH\"") +
                      "</summary>"),
               "REGION,MONTH:i4,AMOUNT:r8\n");
        f.Run();
        ASSERT_EQ(f.device.FinalPages().at(0).Charts.size(), 1u);
        const ChartDrawing& d = *f.device.FinalPages()[0].Charts[0];
        bool said = false;
        for (const ChartText& t : d.Texts)
            said = said || t.Text == "No data";
        EXPECT_TRUE(said);
    }
}

// Every kind, with long category names, a title, axis titles, data labels
// and each legend position: no text overlaps another, each lies inside the
// chart, and every point lies inside it.
TEST(Charts, TextsNeverOverlapAndStayInTheChart) {
    // Thirty records share seven names of 15 characters. At 2 mm a character a name takes 30 mm,
    // so seven side by side would need 210 mm, more than the chart's 180: the layout cannot just
    // print them all in one row. MONTH is different in each record, which gives the scatter chart
    // thirty separate points.
    std::string data = "REGION,MONTH:i4,AMOUNT:r8\n";
    for (int i = 0; i < 30; ++i)
        data += "Region number " + std::to_string(i % 7) + "," + std::to_string(i) + "," +
                std::to_string(100 + (i * 37) % 90) + "\n";
    // Six kinds, five legend places and two sets of extra attributes make 60 charts. The
    // horizontal and stacked attributes are given to every kind, pies included.
    for (const char* kind : {"bar", "line", "area", "pie", "doughnut", "scatter"})
        for (const char* legend : {"right", "bottom", "top", "left", "none"})
            for (const char* extra : {"", "horizontal=\"true\" stacked=\"true\""}) {
                SCOPED_TRACE(std::string(kind) + " " + legend + " " + extra);
                // A scatter chart needs a numeric category, so it plots the records by MONTH; the
                // other kinds show one total per region.
                const bool perRecord = std::string(kind) == "scatter";
                Fixture f;
                // Pie and doughnut get a single series, as a pie with two is an error; the other
                // kinds get a second one at half the amount, which adds to the labels and legend
                // entries that must find room.
                f.Load(
                    Report("<detail height=\"5\"/><summary height=\"85\">" +
                           Chart(std::string("kind=\"") + kind + "\" legend=\"" + legend + "\" " +
                                     extra +
                                     (perRecord ? " category=\"MONTH\"" : " groupBy=\"REGION\"") +
                                     " title=\"Sales by region\" valueTitle=\"EUR\" "
                                     "categoryTitle=\"Region\" dataLabels=\"true\"",
                                 "<series name=\"Sales\" value=\"AMOUNT\"/>" +
                                     std::string(kind == std::string("pie") ||
                                                         kind == std::string("doughnut")
                                                     ? ""
                                                     : "<series name=\"Half\" "
                                                       "value=\"AMOUNT / 2\"/>")) +
                           "</summary>"),
                    data);
                f.Run();
                const ChartDrawing& d = *f.device.FinalPages().at(0).Charts.at(0);
                const std::vector<ChartText>& t = d.Texts;
                for (size_t i = 0; i < t.size(); ++i) {
                    SCOPED_TRACE(t[i].Text);
                    EXPECT_GE(t[i].Left, 0);
                    EXPECT_GE(t[i].Top, 0);
                    // The limits are the chart's 180 by 80 mm in thousandths of a millimetre, the
                    // unit of the drawing's coordinates.
                    EXPECT_LE(t[i].Left + t[i].Width, 180000);
                    EXPECT_LE(t[i].Top + t[i].Height, 80000);
                    // The text's own extent at the fixed pitch, where the
                    // box aligns it.
                    auto extent = [](const ChartText& x) {
                        int w = 0;
                        // Counts characters, not bytes: UTF-8 continuation bytes, whose top bits
                        // are 10, add nothing. An "ä" is two bytes long but adds 2000 once.
                        for (unsigned char c : x.Text)
                            w += (c & 0xC0) != 0x80 ? 2000 : 0;
                        // For a box at 0 that is 30000 wide and a text of five characters, w is
                        // 10000: the text spans 20000 to 30000 when right-justified, 10000 to
                        // 20000 when centred, and 0 to 10000 otherwise.
                        int left =
                            x.Alignment == TTextAlignment::taRightJustified ? x.Left + x.Width - w
                            : x.Alignment == TTextAlignment::taCentered ? x.Left + (x.Width - w) / 2
                                                                        : x.Left;
                        return std::pair{left, left + w};
                    };
                    // Comparing only with the texts before this one takes each pair once and never
                    // a text with itself.
                    for (size_t j = 0; j < i; ++j) {
                        auto [a0, a1] = extent(t[i]);
                        auto [b0, b1] = extent(t[j]);
                        // The comparisons are strict, so texts that merely touch do not count as
                        // overlapping. Across, the text's own extent is used, as wide boxes may
                        // share space that their texts leave free; down, the full height of the
                        // boxes is used.
                        bool across = a0 < b1 && b0 < a1;
                        bool down =
                            t[i].Top < t[j].Top + t[j].Height && t[j].Top < t[i].Top + t[i].Height;
                        EXPECT_FALSE(across && down) << "over \"" << t[j].Text << "\"";
                    }
                }
                for (const ChartPath& p : d.Paths)
                    for (const ChartPoint& q : p.Points) {
                        EXPECT_GE(q.X, 0);
                        EXPECT_GE(q.Y, 0);
                        EXPECT_LE(q.X, 180000);
                        EXPECT_LE(q.Y, 80000);
                    }
            }
}

TEST(Charts, ASavedChartLoadsAsItWasWritten) {
    Fixture f;
    f.Load(Report("<detail height=\"5\"/><summary height=\"85\">" +
                  Chart("kind=\"line\" groupBy=\"REGION\" total=\"average\" min=\"0\" "
                        "legend=\"bottom\" title=\"Sales\"",
                        "<series name=\"Sales\" value=\"AMOUNT\" color=\"navy\"/>"
                        "<series value=\"AMOUNT * 2\"/>") +
                  "</summary>"),
           kSales);
    // The same path is given for writing and for parsing, so whatever is resolved against the
    // template's folder is resolved alike both times.
    const std::string xml = TemplateXml(f.report, f.dir / "saved.xml");
    ReportTemplate again = ParseReportTemplate(xml, f.dir / "saved.xml");
    const ComponentTemplate& a = f.report.Main.Summary.Components.at(0);
    const ComponentTemplate& b = again.Main.Summary.Components.at(0);
    EXPECT_EQ(b.Chart.Kind, ChartKind::Line);
    EXPECT_EQ(b.Chart.GroupBy, "REGION");
    EXPECT_EQ(b.Chart.Total, CalcFunction::Average);
    EXPECT_EQ(b.Chart.Min, 0.0);
    // The template sets min but no max. The absent end must come back absent, not as some number,
    // or the loaded chart would have a fixed end that the first one lacked.
    EXPECT_FALSE(b.Chart.Max);
    EXPECT_EQ(b.Chart.Legend, ChartLegend::Bottom);
    ASSERT_EQ(b.Chart.Series.size(), 2u);
    EXPECT_EQ(b.Chart.Series[0].Name, a.Chart.Series[0].Name);
    // Compared with the first template's value rather than a literal, so the test does not depend
    // on how a named colour is stored.
    EXPECT_EQ(b.Chart.Series[0].Color, a.Chart.Series[0].Color);
    EXPECT_EQ(b.Chart.Series[1].Value, "AMOUNT * 2");
}

} // namespace
} // namespace repex
