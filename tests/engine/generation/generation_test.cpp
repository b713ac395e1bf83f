// Report generation on small fixtures: page counts and two passes, the
// master/detail order, group totals, "page X of Y", memos flowing across a
// page break, keep-together, the data type of printed fields, and masters
// printed without a detail file. Text is measured at a fixed pitch (2 mm a
// character, 5 mm a line) so every position is known.
#include <gtest/gtest.h>

#include "device/print_job.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/generation/rich_text_metrics.h"
#include "engine/generation_fixture.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// 100 x 100 mm pages with 10 mm margins, a 10 mm header and footer: the
// body runs from 20 to 80 mm, room for twelve 5 mm bands.
std::string Report(const std::string& bands, const std::string& attrs = "",
                   const std::string& footer = "") {
    return "<report documentName=\"T\" " + attrs +
           ">\n"
           "<page width=\"100\" height=\"100\" marginLeft=\"10\" marginRight=\"10\" "
           "marginTop=\"10\" marginBottom=\"10\"/>\n"
           "<pageHeader height=\"10\"><label text=\"HEAD\" width=\"50\" "
           "height=\"5\"/></pageHeader>\n" +
           bands +
           "<pageFooter height=\"10\"><systemVariable variable=\"pageNoDesc\" width=\"60\" "
           "height=\"5\"/>" +
           footer +
           "</pageFooter>\n"
           "</report>\n";
}

struct Fixture : test::GenerationFixture {
    Fixture() { key = "PROVIDER_ID"; }
    // The texts but the page header's and footer's.
    std::vector<std::string> BodyTexts() const {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the text, so it serves as a prefix
        // test. A body text equal to HEAD or starting with "Page " would be dropped too, so
        // fixture data must not use such values.
        for (const std::string& t : Texts())
            if (t != "HEAD" && t.rfind("Page ", 0) != 0) out.push_back(t);
        return out;
    }
};

// Masters(2) gives the column line, then P1,Name 1,1.5 and P2,Name 2,1.5. With one 5 mm detail
// band a record, n alone decides the page count: twelve records fill a page and the thirteenth
// starts the next one.
std::string Masters(int n) {
    std::string s = "PROVIDER_ID:string(10),NAME,AMT:r8\n";
    for (int i = 1; i <= n; ++i)
        s += "P" + std::to_string(i) + ",Name " + std::to_string(i) + ",1.5\n";
    return s;
}

// Thirty bands need three pages, and two passes hand each page to the device twice, which gives
// the six recorded pages. The first three come from the counting pass and the last three from the
// pass that prints.
TEST(Generation, TwoPassesCountPagesAndFlagTheLast) {
    Fixture f;
    f.Load(
        Report(
            "<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/></detail>\n"),
        Masters(30));
    f.Run();
    // First pass: message pages that do not know the count yet.
    ASSERT_EQ(f.device.pages.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(f.device.pages[i].Message);
        EXPECT_EQ(f.device.pages[i].PageCount, 0);
    }
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 3u); // 12 + 12 + 6 bands
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].PageNo, i + 1);
        EXPECT_EQ(pages[i].PageCount, 3);
        EXPECT_EQ(pages[i].LastPage, i == 2);
        // The bar closes the number: without it, "of 3" would also match "of 30".
        EXPECT_NE(pages[i].AllText().find("Page " + std::to_string(i + 1) + " of 3|"),
                  std::string::npos);
    }
    EXPECT_EQ(pages[0].Texts.size(), 14u); // header, 12 names, footer
    // Worksheets tell the page header and footer by their commands.
    EXPECT_EQ(pages[0].Texts.front().PageBand, TppPageBand::Header);
    EXPECT_EQ(pages[0].Texts[1].PageBand, TppPageBand::Body);
    EXPECT_EQ(pages[0].Texts.back().PageBand, TppPageBand::Footer);
    EXPECT_EQ(pages[2].Texts.size(), 8u);
    // The footer stands at the page's bottom: 100 - 10 - 10 mm.
    EXPECT_EQ(pages[2].Texts.back().Top, 80000);
}

// Thirteen records put one band on a second page. The total is still unknown when page 2 prints,
// so its description shows a question mark, but the page can already be flagged as the last.
TEST(Generation, OnePassLeavesTheCountOpen) {
    Fixture f;
    f.Load(
        Report("<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/></detail>\n",
               "passSetting=\"onePass\""),
        Masters(13));
    f.Run();
    ASSERT_EQ(f.device.pages.size(), 2u);
    EXPECT_FALSE(f.device.pages[0].Message);
    EXPECT_NE(f.device.pages[1].AllText().find("Page 2 of ?"), std::string::npos);
    EXPECT_TRUE(f.device.pages[1].LastPage);
}

// P1's two invoices are neither adjacent nor in ascending order, and P9 matches no master. The
// tests can thus tell linking by key from mere file order, and show that a detail without a master
// prints nowhere.
const char* kDetailCsv = "PROVIDER_ID:string(10),INVOICE_ID:string(10)!,MONEY:r8/Money\n"
                         "P1,I3,30\nP2,I2,20\nP1,I1,10\nP9,I9,90\n";

// The sub-report has bands of its own, 5 mm below the master's name. Its dbCalc names no reset,
// yet it sums one master's records only: 20.00 for P2, then 30 + 10 = 40.00 for P1.
const char* kMasterDetailBands =
    "<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/>\n"
    "  <subReport pipeline=\"DBPipeline3\" left=\"5\" top=\"5\" width=\"80\" height=\"5\">\n"
    "    <detail height=\"5\"><dbText field=\"INVOICE_ID\" width=\"20\" height=\"5\"/></detail>\n"
    "    <summary height=\"5\"><dbCalc field=\"MONEY\" function=\"sum\" width=\"20\" height=\"5\" "
    "displayFormat=\"0.00\"/></summary>\n"
    "  </subReport>\n"
    "</detail>\n";

// Masters keep the order of their file, P2 before P1, and details keep theirs within each master,
// I3 before I1. P3 has no details and prints its name alone, without even the sub-report's
// summary, so no total follows "Third".
TEST(Generation, DetailsFollowTheirMasterAndMastersWithoutDetailsPrint) {
    Fixture f;
    f.Load(Report(kMasterDetailBands), "PROVIDER_ID,NAME\nP2,Second\nP1,First\nP3,Third\n",
           kDetailCsv);
    f.Run();
    std::vector<std::string> expected = {"Second", "I2", "20.00", "First",
                                         "I3",     "I1", "40.00", "Third"};
    EXPECT_EQ(f.BodyTexts(), expected);
    // The sub-report prints at its offset, below the master's line.
    auto page = f.device.FinalPages()[0];
    // Index 0 is the page header and index 1 is "Second", so index 2 is I2. Its left edge is the
    // 10 mm margin plus the sub-report's 5 mm; its top is the body's 20 mm plus 5 mm.
    EXPECT_EQ(page.Texts[2].Left, 10000 + 5000);
    EXPECT_EQ(page.Texts[2].Top, 25000);
}

TEST(Generation, MastersPrintWithoutADetailFile) {
    Fixture f;
    f.Load(Report(kMasterDetailBands), "PROVIDER_ID,NAME\nP2,Second\nP1,First\n");
    f.Run();
    EXPECT_EQ(f.BodyTexts(), (std::vector<std::string>{"Second", "First"}));
}

TEST(Generation, TheKeyOfTheConfigurationLinksTheDetails) {
    Fixture f;
    // Neither file has a PROVIDER_ID column, so the link must come from this key. The detail rows
    // alternate between B and A, and b1 and b2 still have to come together under Beta.
    f.key = "SUP";
    f.Load(
        Report("<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/>\n"
               "<subReport pipeline=\"DBPipeline3\" top=\"5\" width=\"80\" height=\"5\"><detail "
               "height=\"5\">"
               "<dbText field=\"INV\" width=\"20\" height=\"5\"/></detail></subReport></detail>\n"),
        "SUP,NAME\nA,Alpha\nB,Beta\n", "SUP,INV\nB,b1\nA,a1\nB,b2\n");
    f.Run();
    EXPECT_EQ(f.BodyTexts(), (std::vector<std::string>{"Alpha", "a1", "Beta", "b1", "b2"}));
}

// The footers work on one group at a time: A gives 1000 + 250.5 = 1250.5 over 2 records, B gives 3
// over 1 and C gives 7 over 3. The calculations in the summary name no group and run over all six
// records: 1260.5 in total, 1000 as the maximum and 1260.5 / 6 = 210.083 as the average.
TEST(Generation, GroupTotalsResetPerGroupAndSumTheReport) {
    Fixture f;
    f.Load(
        Report("<group field=\"PROVIDER_ID\">\n"
               "  <groupHeader height=\"5\"><dbText field=\"PROVIDER_ID\" width=\"20\" "
               "height=\"5\"/></groupHeader>\n"
               "  <groupFooter height=\"5\"><dbCalc field=\"AMT\" function=\"sum\" reset=\"group\" "
               "group=\"PROVIDER_ID\" "
               "width=\"20\" height=\"5\" displayFormat=\"#,0.00\"/>"
               "<dbCalc function=\"count\" reset=\"group\" group=\"PROVIDER_ID\" left=\"30\" "
               "width=\"10\" height=\"5\"/></groupFooter>\n"
               "</group>\n"
               "<detail height=\"5\"><dbText field=\"AMT\" width=\"20\" height=\"5\"/></detail>\n"
               "<summary height=\"5\"><dbCalc field=\"AMT\" function=\"sum\" width=\"20\" "
               "height=\"5\" displayFormat=\"#,0.00\"/>"
               "<dbCalc field=\"AMT\" function=\"maximum\" left=\"30\" width=\"20\" height=\"5\"/>"
               "<dbCalc field=\"AMT\" function=\"average\" left=\"60\" width=\"20\" height=\"5\" "
               "displayFormat=\"0.000\"/></summary>\n"),
        "PROVIDER_ID,AMT:r8\nA,1000\nA,250.5\nB,3\nC,1\nC,2\nC,4\n");
    f.Run();
    std::vector<std::string> expected = {"A", "1000", "250.5", "1,250.50", "2",    "B",
                                         "3", "3.00", "1",     "C",        "1",    "2",
                                         "4", "7.00", "3",     "1,260.50", "1000", "210.083"};
    EXPECT_EQ(f.BodyTexts(), expected);
}

TEST(Generation, PageTotalsResetOnEveryPage) {
    Fixture f;
    f.Load(
        Report("<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/></detail>\n",
               "",
               "<dbCalc function=\"count\" reset=\"page\" left=\"60\" width=\"10\" height=\"5\"/>"),
        Masters(14));
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Texts.back().Text, "12");
    EXPECT_EQ(pages[1].Texts.back().Text, "2");
}

// The thirteenth record does not fit on page 1, and its count belongs to the page it finally
// prints on. Counted too early, it would raise page 1's footer to 13 and keep page 2 from starting
// at 1.
TEST(Generation, PageTotalsInTheDetailBandIncludeTheirOwnRecord) {
    Fixture f;
    f.Load(Report("<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/>"
                  "<dbCalc function=\"count\" reset=\"page\" left=\"50\" width=\"10\" "
                  "height=\"5\"/></detail>\n",
                  "",
                  "<dbCalc function=\"count\" reset=\"page\" left=\"60\" width=\"10\" "
                  "height=\"5\"/>"),
           Masters(14));
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 2u);
    // The running count beside each record, then the footer's total: the
    // record that moved to page 2 counts there, not in page 1's footer.
    auto counts = [](const test::RecordedPage& page) {
        // Picks the counters by their left edge: 50 mm plus the 10 mm margin gives 60000 for the
        // one in the detail band, and 60 mm plus the margin gives 70000 for the footer's. The
        // names and the page description start at 10000 and fall out.
        std::vector<std::string> out;
        for (const auto& t : page.Texts)
            if (t.Left == 60000 || t.Left == 70000) out.push_back(t.Text);
        return out;
    };
    std::vector<std::string> first;
    for (int i = 1; i <= 12; ++i)
        first.push_back(std::to_string(i));
    first.push_back("12");
    EXPECT_EQ(counts(pages[0]), first);
    EXPECT_EQ(counts(pages[1]), (std::vector<std::string>{"1", "2", "2"}));
}

TEST(Generation, StretchedMemoFlowsAcrossThePageBreak) {
    std::string lines;
    for (int i = 1; i <= 20; ++i)
        lines += "line" + std::to_string(i) + (i < 20 ? "\n" : "");
    Fixture f;
    f.Load(Report("<title height=\"10\"><label text=\"TITLE\" width=\"40\" height=\"5\"/></title>\n"
                  "<detail height=\"10\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/>"
                  "<memo top=\"5\" width=\"80\" height=\"5\" stretch=\"true\">" +
                  lines +
                  "</memo>"
                  "<label text=\"BELOW\" top=\"5\" left=\"0\" width=\"10\" height=\"5\" "
                  "visible=\"false\"/>"
                  "<label text=\"AFTER\" top=\"10\" width=\"20\" height=\"5\"/></detail>\n"),
           Masters(1));
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 2u);
    // Page 1: title (10 mm), the name (5 mm), then 9 memo lines to 80 mm.
    const test::RecordedText* memo1 = nullptr;
    for (const auto& t : pages[0].Texts)
        if (t.IsMemo) memo1 = &t;
    ASSERT_NE(memo1, nullptr);
    // The title takes 20 to 30 mm and the name 30 to 35 mm. From there to 80 mm remain 45 mm,
    // which is nine lines of 5 mm with nothing to spare.
    EXPECT_EQ(memo1->Top, 35000);
    ASSERT_EQ(memo1->Lines.size(), 9u);
    EXPECT_EQ(memo1->Lines.front(), "line1");
    EXPECT_EQ(memo1->Height, 45000);
    // Page 2: the other 11 lines at the body's top, then the label shifted below them.
    const test::RecordedText* memo2 = nullptr;
    const test::RecordedText* after = nullptr;
    for (const auto& t : pages[1].Texts) {
        if (t.IsMemo) memo2 = &t;
        if (t.Text == "AFTER") after = &t;
    }
    ASSERT_NE(memo2, nullptr);
    EXPECT_EQ(memo2->Top, 20000);
    ASSERT_EQ(memo2->Lines.size(), 11u);
    EXPECT_EQ(memo2->Lines.front(), "line10");
    ASSERT_NE(after, nullptr);
    // The eleven lines take 55 mm from the body's top, which puts AFTER at 75 mm. In the design it
    // starts at 10 mm, just where the unstretched memo ends, so it moves with the memo's bottom
    // edge onto the second page.
    EXPECT_EQ(after->Top, 20000 + 55000);
    EXPECT_EQ(pages[0].AllText().find("AFTER"), std::string::npos);
}

// A word-wrapped text that is no memo keeps its own text in the draw
// command; its lines travel in WrappedText. Joined with CR LF, a number
// became the worksheet label "1234 5678 9012 3" and a wrapped link was cut.
TEST(Generation, WordWrappedTextKeepsItsTextWhole) {
    Fixture f;
    f.Load(Report("<detail height=\"20\"><label text=\"1234567890123\" width=\"8\" height=\"5\" "
                  "wordWrap=\"true\"/>"
                  "<label text=\"see http://example.com/a/b\" left=\"40\" width=\"20\" "
                  "height=\"5\" wordWrap=\"true\"/></detail>\n"),
           Masters(1));
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_EQ(pages.size(), 1u);
    const test::RecordedText *number = nullptr, *link = nullptr;
    for (const auto& t : pages[0].Texts) {
        // Matching by prefix still finds a text into which line breaks were put. The equality
        // checks below then fail and show the altered text, where a search for the whole text
        // would only report a missing pointer.
        if (t.Text.rfind("1234", 0) == 0) number = &t;
        if (t.Text.rfind("see", 0) == 0) link = &t;
    }
    ASSERT_TRUE(number && link) << pages[0].AllText();
    EXPECT_EQ(number->Text, "1234567890123");
    EXPECT_GT(number->Lines.size(), 1u); // 2 mm characters in an 8 mm box
    EXPECT_FALSE(number->IsMemo);
    EXPECT_EQ(link->Text, "see http://example.com/a/b");
    EXPECT_GT(link->Lines.size(), 1u);
}

TEST(Generation, StretchedRichTextFlowsAcrossThePageBreakByCharacters) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    // The blank after \par ends the RTF control word and is not printed. Without it, the letters
    // of the next "Paragraph" would be read as part of the control word's name.
    for (int i = 1; i <= 40; ++i)
        rtf += "Paragraph " + std::to_string(i) + " of the note.\\par ";
    rtf += "}";
    Fixture f;
    f.Load(
        Report(
            "<detail height=\"10\"><richText width=\"80\" height=\"5\" stretch=\"true\"><![CDATA[" +
            rtf + "]]></richText></detail>\n"),
        Masters(1));
    f.Run();
    auto pages = f.device.FinalPages();
    ASSERT_GE(pages.size(), 2u);
    ASSERT_EQ(pages[0].RichTexts.size(), 1u);
    EXPECT_EQ(pages[0].RichTexts[0].Start, 0);
    EXPECT_EQ(pages[0].RichTexts[0].Top, 20000);
    EXPECT_LE(pages[0].RichTexts[0].Top + pages[0].RichTexts[0].Height, 80000);
    int end = pages[0].RichTexts[0].End; // the last character shown, included
    EXPECT_GT(end, 0);
    // Each later piece starts after the one before ended, at the body's top.
    for (size_t p = 1; p < pages.size(); ++p) {
        ASSERT_EQ(pages[p].RichTexts.size(), 1u);
        EXPECT_EQ(pages[p].RichTexts[0].Start, end + 1);
        EXPECT_EQ(pages[p].RichTexts[0].Top, 20000);
        end = pages[p].RichTexts[0].End;
    }
    // End counts from zero and includes the last character, so End + 1 is the number of characters
    // printed so far. It must equal the length of the whole note, loaded separately here, so a
    // lost tail would show up.
    EXPECT_EQ(end + 1, LoadRichTextMetrics(rtf, "note")->CharCount());
}

TEST(Generation, WordWrapBreaksAtBlanksToTheWidth) {
    Fixture f;
    // 20 mm wide: ten characters a line.
    f.Load(Report("<detail height=\"5\"><memo width=\"20\" height=\"5\" stretch=\"true\" "
                  "text=\"aaaa bbbb cccc dddddddddddddd\"/></detail>\n"),
           Masters(1));
    f.Run();
    auto page = f.device.FinalPages()[0];
    ASSERT_GE(page.Texts.size(), 2u);
    // "aaaa bbbb" has nine characters and fits; adding cccc would need 14. The 14 d's fit on no
    // line, so they start a line of their own and are cut after ten. Four lines of 5 mm stretch
    // the memo from 5 to 20 mm.
    EXPECT_EQ(page.Texts[1].Lines,
              (std::vector<std::string>{"aaaa bbbb", "cccc", "dddddddddd", "dddd"}));
    EXPECT_EQ(page.Texts[1].Height, 20000);
}

TEST(Generation, KeepTogetherMovesAGroupThatDoesNotFit) {
    // Two groups of 5 + 8 x 5 + 5 = 50 mm each; after the first only 10 mm remain.
    std::string master = "PROVIDER_ID,NAME\n";
    for (int i = 0; i < 16; ++i)
        master += std::string(i < 8 ? "A" : "B") + ",n" + std::to_string(i) + "\n";
    // Prints the same data with the setting on or off and returns the page and top edge of group
    // B's header. Only that header prints exactly "B", as the records are named n0 to n15 and the
    // footer prints END.
    auto groupTop = [&](bool keep) {
        Fixture f;
        f.Load(Report(std::string("<group field=\"PROVIDER_ID\" keepTogether=\"") +
                      (keep ? "true" : "false") +
                      "\">"
                      "<groupHeader height=\"5\"><dbText field=\"PROVIDER_ID\" width=\"20\" "
                      "height=\"5\"/></groupHeader>"
                      "<groupFooter height=\"5\"><label text=\"END\" width=\"20\" "
                      "height=\"5\"/></groupFooter></group>\n"
                      "<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" "
                      "height=\"5\"/></detail>\n"),
               master);
        f.Run();
        for (const auto& p : f.device.FinalPages())
            for (const auto& t : p.Texts)
                if (t.Text == "B") return std::make_pair(p.PageNo, t.Top);
        // Returned if B was not printed at all; it equals neither expectation. Both returns must
        // deduce the same type, so the page number and the top have to stay plain int.
        return std::make_pair(0, 0);
    };
    // Group A ends at 20 + 50 = 70 mm. Without the setting, B's header starts in the last 10 mm of
    // page 1; with it, B's 50 mm do not fit there and the whole group starts at the top of page 2.
    EXPECT_EQ(groupTop(false), std::make_pair(1, 70000));
    EXPECT_EQ(groupTop(true), std::make_pair(2, 20000));
}

TEST(Generation, StartOnNewPageBreaksBeforeEachLaterGroup) {
    Fixture f;
    f.Load(
        Report(
            "<group field=\"PROVIDER_ID\" startOnNewPage=\"true\"><groupHeader height=\"5\">"
            "<dbText field=\"PROVIDER_ID\" width=\"20\" height=\"5\"/></groupHeader></group>\n"
            "<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/></detail>\n"),
        "PROVIDER_ID,NAME\nA,1\nA,2\nB,3\nC,4\n");
    f.Run();
    // Three groups give three pages. A break before the first group as well would make it four.
    EXPECT_EQ(f.device.FinalPages().size(), 3u);
}

TEST(Generation, PrintedFieldsCarryTheirDataType) {
    Fixture f;
    f.Load(Report("<detail height=\"5\">"
                  "<dbText field=\"S\" width=\"10\" height=\"5\"/><dbText field=\"I\" left=\"10\" "
                  "width=\"10\" height=\"5\"/>"
                  "<dbText field=\"R\" left=\"20\" width=\"10\" height=\"5\"/><dbText field=\"M\" "
                  "left=\"30\" width=\"10\" height=\"5\"/>"
                  "<dbText field=\"D\" left=\"40\" width=\"10\" height=\"5\"/><dbText field=\"B\" "
                  "left=\"50\" width=\"10\" height=\"5\"/>"
                  "<dbText field=\"W\" left=\"60\" width=\"10\" height=\"5\"/><label text=\"L\" "
                  "left=\"70\" width=\"5\" height=\"5\"/>"
                  "<systemVariable variable=\"pageNo\" left=\"75\" width=\"5\" height=\"5\"/>"
                  "<dbText field=\"I\" left=\"80\" width=\"5\" height=\"5\" dataType=\"string\"/>"
                  "</detail>\n"),
           "S,I:i4,R:r8,M:r8/Money,D:date,B:boolean,W:i2\nabc,12,1.5,2.5,2026-01-02,true,7\n");
    f.Run();
    auto page = f.device.FinalPages()[0];
    // Ten components print, with the page header in front and the page footer behind. That is why
    // the loop below reads index i + 1.
    ASSERT_EQ(page.Texts.size(), 12u);
    struct Case {
        const char* Text;
        TppDataType Type;
    } expected[] = {{"abc", TppDataType::dtString},      {"12", TppDataType::dtLongint},
                    {"1.5", TppDataType::dtDouble},      {"2.50", TppDataType::dtCurrency},
                    {"2026/01/02", TppDataType::dtDate}, {"True", TppDataType::dtBoolean},
                    {"7", TppDataType::dtInteger},       {"L", TppDataType::dtString},
                    {"1", TppDataType::dtInteger},       {"12", TppDataType::dtString}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].Text);
        EXPECT_EQ(page.Texts[i + 1].Text, expected[i].Text);
        EXPECT_EQ(page.Texts[i + 1].DataType, expected[i].Type);
    }
}

TEST(Generation, PageSetupAndDefaultsReachThePages) {
    ReportTemplate defaults = DefaultReportTemplate();
    EXPECT_EQ(defaults.PageDef.mmWidth, 210079);
    EXPECT_EQ(defaults.PageDef.mmHeight, 297127);
    EXPECT_EQ(defaults.PageDef.mmMarginLeft, 6350);
    EXPECT_EQ(defaults.PageDef.mmMarginBottom, 6350);
    EXPECT_EQ(defaults.DocumentName, "Report");
    EXPECT_EQ(defaults.Passes, PassSetting::TwoPass);
    Fixture f;
    // This template sets only the orientation and the printer; the page size and the document name
    // must come from the defaults. Landscape swaps the default width and height, as the two checks
    // on `seen` show.
    f.Load("<report><page orientation=\"landscape\" printerName=\"Epson LQ-680C\"/><detail "
           "height=\"5\"/></report>",
           Masters(1));
    test::ProbeDevice probe;
    TppPageDef seen;
    TppPagePrinterSetup setup;
    std::string name;
    GeneratorOptions o;
    o.Measurer = &f.measurer;
    ReportGenerator g(f.report, *f.pipelines, o);
    g.Generate([&](TppPage& p) {
        seen = p.PageDef;
        setup = p.PrinterSetup;
        name = p.DocumentName;
    });
    EXPECT_EQ(seen.mmWidth, 297127);
    EXPECT_EQ(seen.mmHeight, 210079);
    EXPECT_EQ(setup.Orientation, TppPrinterOrientation::poLandscape);
    EXPECT_EQ(setup.PrinterName, "Epson LQ-680C");
    EXPECT_EQ(name, "Report");
}

TEST(Generation, ComponentsNamingUnknownFieldsOrTypesFail) {
    // Expected is only a piece of the message. The dbBarCode case carries a record number, since
    // its value comes from the data, while the literal bar code data is reported by component
    // alone.
    struct Case {
        const char* Name;
        std::string Band;
        std::string Expected;
    } cases[] = {
        {"unknown field", "<detail height=\"5\">\n<dbText field=\"NOPE\"/></detail>",
         "t.xml:5: component \"dbText1\": the pipeline DBPipeline1 has no field \"NOPE\""},
        {"unknown pipeline",
         "<detail height=\"5\">\n<dbText pipeline=\"DBPipeline7\" field=\"NAME\"/></detail>",
         "t.xml:5: there is no pipeline \"DBPipeline7\""},
        {"sum of text", "<summary height=\"5\">\n<dbCalc field=\"NAME\"/></summary>",
         "component \"dbCalc1\": the field \"NAME\" (string) is not a number"},
        {"picture of text", "<detail height=\"5\">\n<dbImage field=\"NAME\"/></detail>",
         "holds no picture"},
        {"group on unknown field", "<group field=\"X\"/>\n<detail height=\"5\"/>",
         "<group>: the pipeline DBPipeline1 has no field \"X\""},
        {"bar code data the symbology refuses",
         "<detail height=\"5\">\n<barCode type=\"ean13\" data=\"12AB\"/></detail>",
         "t.xml:5: component \"barCode1\": "},
        {"bar code field the symbology refuses",
         "<detail height=\"5\">\n<dbBarCode type=\"ean13\" field=\"NAME\"/></detail>",
         "t.xml:5: component \"dbBarCode1\" (record 1 of "},
        {"reset on no group",
         "<summary height=\"5\">\n<dbCalc field=\"AMT\" reset=\"group\" group=\"AMT\"/></summary>",
         "there is no group on \"AMT\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        // Load stands outside the try block, so a fault raised there would escape and fail the
        // test: these errors must come from Run. An exception of another type than InputError
        // escapes likewise.
        f.Load(Report(c.Band), Masters(2));
        try {
            f.Run();
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
}

// The host's declared fields come with the data's own, so a report of other
// data given by an INI names its own fields.
TEST(Generation, DeclaredPipelineFieldsComeWithTheDataFilesOwn) {
    test::TempDir dir;
    DataSourceFiles files;
    files.Master = dir.Write("m.csv", "PROVIDER_ID,PROVIDER_NAME,EXTRA\nP1,x,y\n");
    files.DeclaredFields = true;
    auto pipelines = LoadDataSources(files);
    EXPECT_TRUE(pipelines->Find("DBPipeline1")->OffersField("PROVIDER_NAME"));
    EXPECT_TRUE(pipelines->Find("DBPipeline1")->OffersField("EXTRA"));
    EXPECT_FALSE(pipelines->Find("DBPipeline1")->OffersField("NOWHERE"));
    // A declared field the data lacks is an error naming the data file.
    ReportTemplate t = ParseReportTemplate(
        "<report><detail height=\"5\"><dbText field=\"T_PAY\"/></detail></report>", "t.xml");
    // The constructor alone must throw, before any page is generated. Parsing succeeds, as the
    // template cannot tell which fields the data has. The missing column is a matter of m.csv, so
    // the error carries that file's path and not t.xml.
    try {
        ReportGenerator g(t, *pipelines);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.File(), files.Master);
        EXPECT_NE(std::string(e.what()).find("\"T_PAY\""), std::string::npos);
    }
    EXPECT_FALSE(pipelines->Find("DBPipeline2")->Active());
}

TEST(Generation, PagesAreFreedAsTheyGo) {
    // The device sees one page at a time; none is kept by the generator.
    Fixture f;
    f.Load(
        Report(
            "<detail height=\"5\"><dbText field=\"NAME\" width=\"40\" height=\"5\"/></detail>\n"),
        Masters(100));
    GeneratorOptions o;
    o.Measurer = &f.measurer;
    ReportGenerator g(f.report, *f.pipelines, o);
    // The addresses serve for counting only and must not be dereferenced after Generate, because
    // the pages behind them are gone. Different pages may even share an address.
    std::vector<const TppPage*> seen;
    g.Generate([&](TppPage& p) { seen.push_back(&p); });
    // 100 records at twelve a page fill eight pages and leave four records for a ninth. PageCount
    // gives the pages of one pass, while the callback saw both passes, 2 x 9 = 18.
    EXPECT_EQ(g.PageCount(), 9);
    EXPECT_EQ(seen.size(), 18u);
}

} // namespace
} // namespace repex
