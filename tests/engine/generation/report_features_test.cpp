// What report authors write beyond bands and fields: sorted pipelines and
// the warning for groups on unsorted data, computed texts, visibility,
// conditional styles and format colours, group page numbering with
// reprinted headers, nested data sets as sub-reports, locale separators,
// and the errors each gives with the template's line. Text is measured at
// a fixed pitch (2 mm a character, 5 mm a line).
#include <gtest/gtest.h>

#include "device/print_job.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/generation_fixture.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// 100 x 100 mm pages with 10 mm margins and a 10 mm footer: the body runs
// from 10 to 80 mm, room for fourteen 5 mm bands.
std::string Report(const std::string& bands, const std::string& attrs = "") {
    return "<report documentName=\"T\" " + attrs +
           ">\n"
           "<page width=\"100\" height=\"100\" marginLeft=\"10\" marginRight=\"10\" "
           "marginTop=\"10\" marginBottom=\"10\"/>\n" +
           bands +
           "<pageFooter height=\"10\"><systemVariable variable=\"pageNoDesc\" "
           "text=\"p{page}/{count}\" "
           "width=\"60\" height=\"5\"/></pageFooter>\n"
           "</report>\n";
}

// 2026-03-10 00:00 as days since 1899-12-30.
constexpr DateTimeValue kPrintTime{46091LL * 86400000};

// today() in an expression reads this fixed time, so day counts such as 37 or -2 do not depend on
// the day the test runs.
struct Fixture : test::GenerationFixture {
    Fixture() { printTime = kPrintTime; }
};

// The rows are out of order in each column and the regions alternate, so neither a sort nor a
// group can pass by luck. Charlie, the third record, carries the edge cases: a balance of zero and
// no due date. Only alpha begins with a small letter.
const char* kBills = "ID,REGION,NAME,BALANCE:r8,DUE:date\n"
                     "4,North,Delta,-20.5,2026-03-01\n"
                     "1,South,alpha,100,2026-02-01\n"
                     "3,North,Charlie,0,\n"
                     "2,South,Bravo,7.25,2026-03-12\n";

TEST(ReportFeatures, SortedPipelinesOrderByTypeAndDirection) {
    // In "REGION, ID desc" the direction belongs to ID alone: North still comes before South, and
    // within North 4 stands before 3. Balances are compared as numbers, so -20.5 comes after 0 in
    // descending order.
    struct Case {
        const char* Sort;
        const char* Expected;
    } cases[] = {
        {"NAME", "Bravo Charlie Delta alpha "}, // Unicode order: capitals first
        {"BALANCE desc", "alpha Bravo Charlie Delta "},
        {"REGION, ID desc", "Delta Charlie Bravo alpha "},
        {"DUE", "Charlie alpha Delta Bravo "}, // NULL first, then by date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sort);
        Fixture f;
        f.Load(Report("<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/>"
                      "</detail>",
                      std::string("sort=\"") + c.Sort + "\""),
               kBills);
        f.Run();
        std::string got;
        // Drops the page footer, which begins with p; none of the names does.
        for (const std::string& t : f.Texts())
            if (t[0] != 'p') got += t + " ";
        EXPECT_EQ(got, c.Expected);
    }
}

TEST(ReportFeatures, AGroupOnUnsortedDataWarnsOnceAndNamesTheFix) {
    Fixture f;
    f.Load(Report("<group field=\"REGION\"><groupHeader height=\"5\"><dbText field=\"REGION\" "
                  "width=\"40\" height=\"5\"/></groupHeader></group>"
                  "<detail height=\"5\"/>"),
           kBills);
    f.Run();
    // North appears at records 1 and 3, South at 2 and 4. Both regions return, but only the first
    // return, North at record 3, is reported.
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("t.xml:3: the group on REGION meets \"North\" again at record 3"),
              std::string::npos)
        << f.warnings[0];
    EXPECT_NE(f.warnings[0].find("sort=\"REGION\""), std::string::npos);
    // A fresh fixture keeps the first run's warning out of this check. Sorted by REGION, the two
    // North records stand together and no group value returns.
    Fixture sorted;
    sorted.Load(Report("<group field=\"REGION\"><groupHeader height=\"5\"/></group>"
                       "<detail height=\"5\"/>",
                       "sort=\"REGION\""),
                kBills);
    sorted.Run();
    EXPECT_TRUE(sorted.warnings.empty());
}

// The band's visibleWhen drops Charlie, whose balance is 0. For the others the days run from DUE
// to the fixed 2026-03-10: 37 from 1 February for alpha, 9 from 1 March for Delta, and -2 for
// Bravo, whose date lies ahead. Only alpha's 100 exceeds 50 and gets the exclamation mark.
TEST(ReportFeatures, ExpressionsComputeHideAndStyle) {
    Fixture f;
    f.Load(Report("<detail height=\"5\" visibleWhen=\"BALANCE &lt;&gt; 0\">"
                  "<dbText field=\"NAME\" width=\"20\" height=\"5\" styleWhen=\"BALANCE &lt; 0\" "
                  "styleFontColor=\"red\" styleFontStyle=\"bold\" styleColor=\"yellow\"/>"
                  "<dbText expression=\"if(isNull(DUE), 'no date', "
                  "str(daysBetween(DUE, today())) &amp; ' days')\" left=\"20\" width=\"30\" "
                  "height=\"5\"/>"
                  "<dbText field=\"BALANCE\" left=\"50\" width=\"20\" height=\"5\" "
                  "displayFormat=\"#,0.00;[Red]-#,0.00\"/>"
                  "<label text=\"!\" left=\"70\" width=\"5\" height=\"5\" "
                  "visibleWhen=\"pageNo = 1 and BALANCE &gt; 50\"/>"
                  "</detail>",
                  "sort=\"ID\""),
           kBills);
    f.Run();
    std::vector<std::string> expected = {"alpha", "37 days", "100.00", "!",      "Bravo", "-2 days",
                                         "7.25",  "Delta",   "9 days", "-20.50", "p1/1"};
    EXPECT_EQ(f.Texts(), expected); // Charlie's zero line is hidden
    const test::RecordedText* delta = f.Find("Delta");
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->FontColor, clRed);
    EXPECT_EQ(delta->FontStyle, fsBold);
    EXPECT_EQ(delta->Color, clYellow);
    // A style colour also has to switch the text from transparent to opaque, or the yellow
    // background would not be painted.
    EXPECT_FALSE(delta->Transparent);
    EXPECT_EQ(f.Find("alpha")->FontColor, clBlack);
    EXPECT_EQ(f.Find("-20.50")->FontColor, clRed); // the format's [Red] section
    EXPECT_EQ(f.Find("100.00")->FontColor, clBlack);
    // Joining the number with ' days' makes the result a text, whatever the type of the day count
    // itself.
    EXPECT_EQ(f.Find("37 days")->DataType, TppDataType::dtString);
}

TEST(ReportFeatures, ExpressionsReadCalculationsAndOtherPipelines) {
    Fixture f;
    f.Load(Report("<detail height=\"5\"><dbCalc name=\"Running\" field=\"BALANCE\" width=\"20\" "
                  "height=\"5\"/>"
                  "<dbText expression=\"Running * 2 + pageNo + DBPipeline1.BALANCE\" left=\"30\" "
                  "width=\"20\" height=\"5\"/></detail>",
                  "sort=\"ID\""),
           kBills);
    f.Run();
    // Running already includes the record it stands beside when the expression reads it: 100 * 2 +
    // 1 + 100 = 301, then 107.25 * 2 + 1 + 7.25 = 222.75. Charlie's 0 leaves the sum at 107.25,
    // and Delta's -20.5 lowers it to 86.75, giving 173.5 + 1 - 20.5 = 154.
    std::vector<std::string> expected = {"100",   "301",   "107.25", "222.75", "107.25",
                                         "215.5", "86.75", "154",    "p1/1"};
    EXPECT_EQ(f.Texts(), expected);
}

TEST(ReportFeatures, ExpressionFaultsNameTheLineAndPosition) {
    // Positions count from 1 in the expression after XML decoding, so an escaped less-than sign is
    // one character and stands at position 5 after 'a' and a blank. An expression that breaks off
    // is reported one past its end: position 11 for the ten characters of "BALANCE * ".
    struct Case {
        const char* Component;
        const char* Expected;
    } cases[] = {
        // What the template alone shows is refused as it loads...
        {"<dbText expression=\"BALANCE * \" width=\"9\" height=\"5\"/>",
         "t.xml:5: <dbText>: expression \"BALANCE * \": at position 11: the expression ends"},
        {"<dbText expression=\"rnd(BALANCE)\" width=\"9\" height=\"5\"/>",
         "t.xml:5: <dbText>: expression \"rnd(BALANCE)\": at position 1: unknown function "
         "\"rnd\""},
        {"<label text=\"x\" visibleWhen=\"'a' &lt; 1\" width=\"9\" height=\"5\"/>",
         "t.xml:5: <label>: visibleWhen \"'a' < 1\": at position 5: \"compare\" cannot take a "
         "text and a number"},
        // ...what needs the data's types when it meets the data...
        {"<dbText expression=\"NAME + 1\" width=\"9\" height=\"5\"/>",
         "t.xml:5: component \"dbText1\": expression \"NAME + 1\": at position 6: \"+\" cannot "
         "take a text and a number"},
        {"<label text=\"x\" visibleWhen=\"SALDO &gt; 0\" width=\"9\" height=\"5\"/>",
         "at position 1: unknown name \"SALDO\""},
        {"<label text=\"x\" visibleWhen=\"BALANCE\" width=\"9\" height=\"5\"/>",
         "visibleWhen \"BALANCE\" is a number, not a condition"},
        // ...and a fault of one record's values at that record.
        {"<dbText expression=\"100 / BALANCE\" width=\"9\" height=\"5\"/>",
         "t.xml:5: component \"dbText1\": expression \"100 / BALANCE\" (record 3 of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Component);
        Fixture f;
        std::string error = f.Error(
            Report(std::string("\n<detail height=\"5\">\n") + c.Component + "</detail>"), kBills);
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
    Fixture f;
    // The last case above pins the place of the fault; this check pins its reason.
    EXPECT_NE(f.Error(Report("<detail height=\"5\"><dbText expression=\"100 / BALANCE\" "
                             "width=\"9\" height=\"5\"/></detail>"),
                      kBills)
                  .find("division by zero"),
              std::string::npos);
}

TEST(ReportFeatures, GroupsCountTheirOwnPagesAndReprintTheirHeader) {
    // South has 20 lines: three pages; North 2: one page.
    std::string data = "REGION,LINE:i4\n";
    for (int i = 1; i <= 20; ++i)
        data += "South," + std::to_string(i) + "\n";
    data += "North,1\nNorth,2\n";
    Fixture f;
    f.Load(Report("<group field=\"REGION\" resetPageNo=\"true\" reprintHeader=\"true\">"
                  "<groupHeader height=\"5\"><dbText field=\"REGION\" width=\"40\" "
                  "height=\"5\"/></groupHeader></group>"
                  "<detail height=\"5\"><dbText field=\"LINE\" width=\"10\" height=\"5\"/>"
                  "</detail>"),
           data);
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 3u);
    std::vector<std::string> firsts, footers;
    // With no page header, the front text is the group's header, original or reprinted, and the
    // back text is the page footer.
    for (const auto& p : pages) {
        firsts.push_back(p.Texts.front().Text);
        footers.push_back(p.Texts.back().Text);
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"South", "South", "North"}));
    EXPECT_EQ(footers, (std::vector<std::string>{"p1/2", "p2/2", "p1/1"}));
    EXPECT_EQ(pages[1].Texts[1].Text, "14"); // 13 lines below the header on page 1
    EXPECT_EQ(pages[2].PageNo, 3);           // devices still see absolute numbers
    EXPECT_EQ(pages[2].PageCount, 3);
}

TEST(ReportFeatures, WholeRunNumbersStandBesideAGroupsOwn) {
    // As above: South over two pages, North on one; the run has three.
    std::string data = "REGION,LINE:i4\n";
    for (int i = 1; i <= 20; ++i)
        data += "South," + std::to_string(i) + "\n";
    data += "North,1\nNorth,2\n";
    // A single pass cannot know the totals while it prints. In an expression the counts then come
    // out as empty text, in a description as a question mark; the page numbers themselves are the
    // same either way.
    for (const char* passes : {"twoPass", "onePass"}) {
        SCOPED_TRACE(passes);
        Fixture f;
        f.Load(Report("<group field=\"REGION\" resetPageNo=\"true\" reprintHeader=\"true\">"
                      "<groupHeader height=\"5\">"
                      "<dbText expression=\"REGION &amp; ' ' &amp; pageNo &amp; '/' &amp; "
                      "pageCount &amp; ' of the run ' &amp; reportPageNo &amp; '/' &amp; "
                      "reportPageCount\" width=\"60\" height=\"5\"/>"
                      "<systemVariable variable=\"reportPageNo\" left=\"60\" width=\"5\" "
                      "height=\"5\"/>"
                      "<systemVariable variable=\"pageNoDesc\" text=\"{reportPage}|{reportCount}\" "
                      "left=\"65\" width=\"10\" height=\"5\"/>"
                      "</groupHeader></group>"
                      "<detail height=\"5\"><dbText field=\"LINE\" width=\"10\" "
                      "height=\"5\"/></detail>",
                      std::string("passSetting=\"") + passes + "\""),
               data);
        f.Run();
        auto pages = f.device.FinalPages();
        ASSERT_EQ(pages.size(), 3u);
        std::vector<std::string> headers;
        // The first three texts of each page are the group header's three components. The header
        // is worked out again for each page it is reprinted on, so page 2 shows 2/2 and not a copy
        // of page 1's values.
        for (const auto& p : pages)
            headers.push_back(p.Texts[0].Text + " " + p.Texts[1].Text + " " + p.Texts[2].Text);
        const bool two = std::string(passes) == "twoPass";
        const std::vector<std::string> twoPasses = {"South 1/2 of the run 1/3 1 1|3",
                                                    "South 2/2 of the run 2/3 2 2|3",
                                                    "North 1/1 of the run 3/3 3 3|3"};
        const std::vector<std::string> onePass = {"South 1/ of the run 1/ 1 1|?",
                                                  "South 2/ of the run 2/ 2 2|?",
                                                  "North 1/ of the run 3/ 3 3|?"};
        EXPECT_EQ(headers, two ? twoPasses : onePass);
    }
}

TEST(ReportFeatures, NestedDataSetsFeedSubReports) {
    // A has two payments, B has no PAYMENTS element at all and C has one. A's payments come out as
    // 50 and 5 under the sub-report's own sort, followed by their sum of 55. B prints its ID
    // alone, without a summary line.
    const char* packet =
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"PAYMENTS\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"PAID\" fieldtype=\"r8\"/></FIELDS><PARAMS/></FIELD>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW ID=\"A\"><PAYMENTS><ROWPAYMENTS PAID=\"5\"/><ROWPAYMENTS PAID=\"50\"/>"
        "</PAYMENTS></ROW>"
        "<ROW ID=\"B\"/>"
        "<ROW ID=\"C\"><PAYMENTS><ROWPAYMENTS PAID=\"7\"/></PAYMENTS></ROW>"
        "</ROWDATA></DATAPACKET>";
    Fixture f;
    f.Load(Report("<detail height=\"10\"><dbText field=\"ID\" width=\"10\" height=\"5\"/>"
                  "<subReport pipeline=\"DBPipeline1.PAYMENTS\" sort=\"PAID desc\" top=\"5\" "
                  "width=\"80\" height=\"5\">"
                  "<detail height=\"5\"><dbText field=\"PAID\" left=\"10\" width=\"10\" "
                  "height=\"5\"/></detail>"
                  "<summary height=\"5\"><dbCalc field=\"PAID\" left=\"10\" width=\"10\" "
                  "height=\"5\"/></summary></subReport></detail>"),
           packet);
    f.Run();
    std::vector<std::string> expected = {"A", "50", "5", "55", "B", "C", "7", "7", "p1/1"};
    EXPECT_EQ(f.Texts(), expected);
    Fixture bad;
    // ID exists but is a plain string, so it holds no records for a sub-report to print; the
    // message names the field's actual type.
    EXPECT_NE(bad.Error(Report("<detail height=\"10\"><subReport pipeline=\"DBPipeline1.ID\" "
                               "width=\"80\" height=\"5\"><detail height=\"5\"/></subReport>"
                               "</detail>"),
                        packet)
                  .find("the field \"ID\" of DBPipeline1 is no nested data set (string)"),
              std::string::npos);
}

TEST(ReportFeatures, TheLocaleGivesTheSeparators) {
    // A copy, taken before the first run, of the process-wide settings that a locale changes. Each
    // run must leave the separators as they were, even the failed one at the end, or later tests
    // would format numbers with foreign separators.
    PlatformSettings saved = Settings();
    // The French literal is split because a hex escape in C++ takes all the hex digits that follow
    // it: unsplit, the 234 would join the last escape. That case also writes the locale with a
    // hyphen and a codeset suffix, which must be accepted.
    struct Case {
        const char* Attr;
        const char* Option;
        const char* Expected;
    } cases[] = {
        {"locale=\"de_DE\"", "", "-1.234,50"},
        {"locale=\"de_DE\"", "en_US", "-1,234.50"}, // --locale wins
        {"", "fr-FR.UTF-8",
         "-1\xE2\x80\xAF"
         "234,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        Fixture f;
        f.locale = c.Option;
        f.Load(Report("<detail height=\"5\"><dbText field=\"V\" width=\"40\" height=\"5\" "
                      "displayFormat=\"#,##0.00\"/></detail>",
                      c.Attr),
               "V:r8\n-1234.5\n");
        f.Run();
        EXPECT_EQ(f.Texts().front(), c.Expected);
        // The next job of the process starts from the host's separators.
        EXPECT_EQ(Settings().DecimalSeparator, saved.DecimalSeparator);
        EXPECT_EQ(Settings().ThousandSeparator, saved.ThousandSeparator);
    }
    Fixture f;
    f.locale = "xx_YY";
    EXPECT_NE(f.Error(Report("<detail height=\"5\"/>"), "V\n1\n")
                  .find("the locale \"xx_YY\" is not known (the locales are C, en_US"),
              std::string::npos);
    EXPECT_EQ(Settings().DecimalSeparator, saved.DecimalSeparator);
}

TEST(ReportFeatures, TemplateAttributesAreChecked) {
    // The templates are parsed without data, so these faults must be found from the text alone;
    // whether a field such as A exists plays no part.
    struct Case {
        const char* Xml;
        const char* Expected;
    } cases[] = {
        {"<report sort=\"A desc asc\"><detail/></report>",
         "sort: \"A desc asc\" is not a field followed by asc or desc"},
        {"<report sort=\"A,,B\"><detail/></report>", "sort: a field name is missing"},
        {"<report locale=\"klingon\"><detail/></report>", "locale \"klingon\" is not known"},
        {"<report><detail><label styleFontColor=\"red\"/></detail></report>",
         "need the condition styleWhen"},
        {"<report><detail><label styleWhen=\"1 = 1\"/></detail></report>",
         "styleWhen needs a style to give"},
        {"<report><detail><label displayFormat=\"0.00;[Purple]-0.00\"/></detail></report>",
         "[Purple] is no colour"},
        {"<report><detail><label displayFormat=\"'abc\"/></detail></report>", "unclosed '"},
        {"<report><detail><label displayFormat=\"0.0E+00\"/></detail></report>",
         "scientific notation (E+ at position 4) is not supported"},
        {"<report><detail><dbText field=\"A\" expression=\"1\"/></detail></report>",
         "give field or expression, not both"},
        {"<report><detail visibleWhen=\" \"/></report>", "visibleWhen is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Xml);
        try {
            ParseReportTemplate(c.Xml, "t.xml");
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
            EXPECT_EQ(e.Line(), 1);
        }
    }
}

} // namespace
} // namespace repex
