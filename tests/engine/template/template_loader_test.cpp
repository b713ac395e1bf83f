// Template loading: what a template holds, and the errors for malformed
// ones, each naming the file, the line and the problem.
#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "engine/template/report_template.h"
#include "platform/errors.h"

namespace repex {
namespace {

// Parses one template that uses many element kinds at once and spot-checks the result. The text
// goes straight to ParseReportTemplate with t.xml as its name. Attributes that no EXPECT mentions,
// such as cornerX or penColor's neighbour weight, are only shown to be accepted by the loader.
TEST(TemplateLoader, ReadsPageSetupBandsAndComponents) {
    ReportTemplate t = ParseReportTemplate(R"(<?xml version="1.0" encoding="UTF-8"?>
<report documentName="Bills" passSetting="onePass" pipeline="DBPipeline1">
  <page paperName="Letter" width="215.9" height="279.4" marginLeft="10" marginRight="12.5" marginTop="8" marginBottom="9"/>
  <group field="PROVIDER_ID" keepTogether="true" startOnNewPage="true">
    <groupHeader height="8"><dbText field="PROVIDER_NAME" left="1.5" top="0.25" width="60" height="5"
      font="Arial" fontSize="12" fontStyle="bold italic" fontColor="#102030" charset="chineseBig5"
      alignment="right" autoSize="true"/></groupHeader>
  </group>
  <detail height="6" keepTogether="true">
    <memo width="50" height="5" stretch="true" leading="0.5">two
lines</memo>
    <line width="100" height="1" position="bottom" weight="1.5" style="double" penColor="navy"/>
    <shape shape="roundRect" width="10" height="10" cornerX="2" cornerY="2" brushColor="cream" brushStyle="clear"/>
    <barCode data="B0001" type="code128" width="40" height="10" humanReadable="false"/>
    <checkBox checked="true" width="5" height="5"/>
    <subReport pipeline="DBPipeline3" top="6" width="100" height="5">
      <detail height="5"><dbText field="INVOICE_ID" width="20" height="5"/></detail>
    </subReport>
  </detail>
  <summary height="5"><dbCalc field="INVOICE_MONEY" pipeline="DBPipeline3" function="average" displayFormat="#,0.00"/></summary>
</report>)",
                                           "t.xml");
    EXPECT_EQ(t.DocumentName, "Bills");
    EXPECT_EQ(t.Passes, PassSetting::OnePass);
    EXPECT_EQ(t.PageDef.PaperName, "Letter");
    // Lengths are written in millimetres and held as whole thousandths of a millimetre, so 215.9
    // is 215900 and the 12.5 margin is 12500.
    EXPECT_EQ(t.PageDef.mmWidth, 215900);
    EXPECT_EQ(t.PageDef.mmMarginRight, 12500);
    // An ASSERT, because the lines below index Groups[0]; a failed ASSERT leaves the test before
    // that read happens.
    ASSERT_EQ(t.Main.Groups.size(), 1u);
    EXPECT_TRUE(t.Main.Groups[0].KeepTogether);
    const ComponentTemplate& name = t.Main.Groups[0].Header.Components[0];
    EXPECT_EQ(name.Left, 1500);
    EXPECT_EQ(name.Top, 250);
    // The attribute lists style words with a space between them, and each word becomes a flag in
    // one set.
    EXPECT_EQ(name.Style.Font.Style, fsBold | fsItalic);
    // The six hex digits are read as red, green, blue. RGB packs red into the lowest byte, so a
    // comparison with the plain number 0x102030 would fail.
    EXPECT_EQ(name.Style.Font.Color, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(name.Style.Font.Charset, CHINESEBIG5_CHARSET);
    EXPECT_EQ(name.Style.Alignment, TTextAlignment::taRightJustified);
    const auto& detail = t.Main.Detail.Components;
    // Components keep document order: memo, line, shape, barCode, checkBox, subReport are indexes
    // 0 to 5 below. The dbText inside the sub-report is not counted here, since it belongs to the
    // sub-report's own detail band.
    ASSERT_EQ(detail.size(), 6u);
    // A memo's text is the content of its element rather than an attribute, and the line break
    // inside it is kept.
    EXPECT_EQ(detail[0].Text, "two\nlines");
    // Leading is scaled like the other lengths: 0.5 becomes 500.
    EXPECT_EQ(detail[0].Style.Leading, 500);
    // The XML has no attribute for word wrap on this memo, so the value comes from the loader and
    // not from the file.
    EXPECT_TRUE(detail[0].Style.WordWrap);
    EXPECT_EQ(detail[1].LineStyle, TppLineStyle::lsDouble);
    EXPECT_EQ(detail[1].Pen.Color, clNavy);
    EXPECT_EQ(detail[2].Brush.Style, TBrushStyle::bsClear);
    EXPECT_EQ(detail[3].BarCodeType, TBarCodeType::bcCode128);
    EXPECT_TRUE(detail[4].Checked);
    // SubReport may be empty, as it is for other components, so it is asserted before the next
    // line follows it.
    ASSERT_TRUE(detail[5].SubReport);
    EXPECT_EQ(detail[5].SubReport->Pipeline, "DBPipeline3");
    EXPECT_EQ(t.Main.Summary.Components[0].Function, CalcFunction::Average);
}

// A report with a Factur-X mapping of the given terms (on line 2).
std::string FacturX(const std::string& terms, const std::string& profile = "MINIMUM") {
    return "<report><detail height=\"5\"/>\n<facturX profile=\"" + profile + "\">" + terms +
           "</facturX></report>";
}
// The terms that the Factur-X cases share, so that the one term a case appends is the only thing
// wrong. The case for a missing term leaves this out and gives BT-1 alone, and the message then
// names BT-2.
const std::string kRequiredTerms =
    "<term id=\"BT-1\" value=\"NO\"/><term id=\"BT-2\" value=\"D\"/>"
    "<term id=\"BT-5\" value=\"'EUR'\"/><term id=\"BT-27\" value=\"S\"/>"
    "<term id=\"BT-44\" value=\"B\"/>";

// Runs a table of broken templates through the parser. Each must throw InputError with a message
// that contains the expected words. To add a case, break one thing only, or the parser may report
// another problem first.
TEST(TemplateLoader, BadTemplatesNameFileLineAndProblem) {
    // One broken template and the words its error must hold.
    struct Case {
        const char* Name;
        // Line breaks are placed so that the faulty element starts on a known line: a label after
        // a single \n must be reported at t.xml:2.
        std::string Xml;
        // A part of the message, not all of it. Some cases leave out the file and line and give
        // just the words that matter.
        std::string Expected;
    } cases[] = {
        {"malformed XML", "<report>\n<detail height=\"5\">\n</report>", "t.xml:3: malformed XML"},
        {"wrong root", "<layout/>", "t.xml:1: the root element must be <report>"},
        {"unknown element", "<report>\n<detail height=\"5\">\n<labl text=\"x\"/></detail></report>",
         "t.xml:3: <labl>: unknown component"},
        {"unknown attribute",
         "<report>\n<detail height=\"5\">\n<label txt=\"x\"/></detail></report>",
         "t.xml:3: <label>: unknown attribute txt"},
        {"unknown band", "<report>\n<footer height=\"5\"/></report>",
         "t.xml:2: <footer>: unknown element in <report>"},
        {"bad number", "<report>\n<detail height=\"five\"/></report>",
         "t.xml:2: <detail>: height \"five\" is not a number"},
        {"negative size", "<report><detail height=\"5\">\n<label width=\"-3\"/></detail></report>",
         "t.xml:2: <label>: width -3 is out of range"},
        {"bad choice",
         "<report><detail height=\"5\">\n<label alignment=\"middle\"/></detail></report>",
         "alignment \"middle\" is not one of: left, right, center, justify"},
        {"bad colour", "<report><detail height=\"5\">\n<label color=\"#12345\"/></detail></report>",
         "t.xml:2: <label>: color \"#12345\" is not a colour"},
        {"missing field", "<report><detail height=\"5\">\n<dbText/></detail></report>",
         "t.xml:2: <dbText>: the attribute field is required"},
        {"sub-report outside detail",
         "<report><summary height=\"5\">\n<subReport pipeline=\"P\"><detail "
         "height=\"1\"/></subReport></summary></report>",
         "t.xml:2: <subReport>: a sub-report belongs in a detail band"},
        {"page header in sub-report",
         "<report><detail height=\"5\"><subReport pipeline=\"P\">\n<pageHeader "
         "height=\"1\"/></subReport></detail></report>",
         "t.xml:2: <pageHeader>: unknown element in <subReport>"},
        {"margins too wide",
         "<report>\n<page width=\"10\" marginLeft=\"6\" marginRight=\"6\"/><detail "
         "height=\"1\"/></report>",
         "t.xml:2: <page>: the margins leave no room"},
        {"missing picture",
         "<report><detail height=\"5\">\n<image file=\"nope.png\"/></detail></report>",
         "t.xml:2: <image>: the picture cannot be loaded"},
        {"no bands", "<report/>",
         "t.xml:1: <report>: the report has no title, detail or summary band"},
        {"huge code page number",
         "<?xml version=\"1.0\" encoding=\"ibm66666666666666666666\"?><report/>",
         "t.xml:1: the encoding \"ibm66666666666666666666\" is not supported"},
        {"unknown code page", "<?xml version=\"1.0\" encoding=\"cp4242\"?><report/>",
         "t.xml:1: the encoding \"cp4242\" cannot be read"},
        {"bad rich text",
         "<report><detail height=\"5\">\n<richText>plain</richText></detail></report>",
         "does not begin with {\\rtf"},
        {"attachment without a file", "<report><detail height=\"5\"/>\n<attachment/></report>",
         "t.xml:2: <attachment>: the attribute file is required"},
        {"attachment relationship",
         "<report><detail height=\"5\"/>\n<attachment file=\"a.pdf\" "
         "relationship=\"Appendix\"/></report>",
         "relationship \"Appendix\" is not one of: Source, Data"},
        {"data source without a query",
         "<report><detail height=\"5\"/>\n<dataSource name=\"b\" connection=\"sqlite:b.db\"/>"
         "</report>",
         "t.xml:2: <dataSource>: the data source has no <query>"},
        {"data source with a password",
         "<report><detail height=\"5\"/>\n<dataSource name=\"b\" "
         "connection=\"postgresql://report:secret@db/sales\"><query>SELECT 1</query>"
         "</dataSource></report>",
         "t.xml:2: <dataSource>: the connection holds a password"},
        {"data source that is a file",
         "<report><detail height=\"5\"/>\n<dataSource name=\"b\" connection=\"bills.csv\">"
         "<query>SELECT 1</query></dataSource></report>",
         "t.xml:2: <dataSource>: connection \"bills.csv\" is not a database"},
        {"pipeline naming no data source",
         "<report><detail height=\"5\"/>\n<pipeline name=\"DBPipeline1\" dataSource=\"b\"/>"
         "</report>",
         "t.xml:2: <pipeline>: no <dataSource> is named \"b\""},
        {"pipeline repex does not have",
         "<report><detail height=\"5\"/>\n<pipeline name=\"Orders\" dataSource=\"b\"/>"
         "</report>",
         "t.xml:2: <pipeline>: name \"Orders\" is not one of: DBPipeline1, DBPipeline2"},
        {"unknown business term", FacturX(kRequiredTerms + "<term id=\"BT-999\" value=\"X\"/>"),
         "t.xml:2: <term>: id \"BT-999\" is no business term"},
        {"line term on the invoice", FacturX(kRequiredTerms + "<term id=\"BT-129\" value=\"Q\"/>"),
         "BT-129 (invoiced quantity) is a term of an invoice line"},
        {"term mapped twice", FacturX(kRequiredTerms + "<term id=\"BT-1\" value=\"X\"/>"),
         "BT-1 is mapped twice"},
        {"required term missing", FacturX("<term id=\"BT-1\" value=\"NO\"/>"),
         "t.xml:2: <facturX>: the mapping gives no BT-2 (invoice issue date)"},
        {"malformed value", FacturX(kRequiredTerms + "<term id=\"BT-10\" value=\"(R\"/>"),
         "value \"(R\""},
        {"lines for BASIC", FacturX(kRequiredTerms + "<term id=\"BT-72\" value=\"D\"/>", "BASIC"),
         "a BASIC e-invoice has lines"},
    };

    for (const Case& c : cases) {
        // All cases fail on the same source lines, so the trace is what tells which one it was.
        SCOPED_TRACE(c.Name);
        try {
            // The result is dropped, since a return at all is the failure. The second argument is
            // the name that the messages must begin with.
            ParseReportTemplate(c.Xml, "t.xml");
            // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL
            // would return. An exception of another type is not caught here and ends the whole
            // test.
            ADD_FAILURE() << "no error";
        } catch (const InputError& e) {
            // Searches anywhere in the message, because Expected may start in the middle of it.
            // The full message is printed when the words are not found.
            EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
        }
    }
}

// Loads by path instead of from text, so the error has to come from opening the file.
TEST(TemplateLoader, MissingFileIsAnErrorNamingIt) {
    try {
        LoadReportTemplate("/nonexistent/bills.rtm.xml");
        // Reached only when the load did not throw. FAIL returns from the test and throws nothing
        // itself, so the handler below does not see it.
        FAIL();
    } catch (const InputError& e) {
        // The path is compared whole and must come back just as it was passed in.
        EXPECT_EQ(e.File(), "/nonexistent/bills.rtm.xml");
    }
}

} // namespace
} // namespace repex
