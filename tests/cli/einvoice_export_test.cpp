// The invoice sample as e-invoices: one PDF/A-3b per invoice at each
// Factur-X profile, its embedded XML checked against the profile's schema
// and the compiled EN 16931 rules (Saxon HE), its printed totals against
// the XML's; the XML alone with --format cii; and data that breaks a rule,
// or a mapping that names a missing field, refused before anything is
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/whole_file.h"
#include "support/build_paths.h"
#include "support/external_tool.h"
#include "support/pdfa_check.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace test = repex::test;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;

const fs::path kSample = fs::path(REPEX_SOURCE_DIR) / "samples/invoice";

// The Factur-X schemas and rules: REPEX_FACTURX_DIR, else shared/facturx
// beside the source tree (or beside the folder of work trees it sits in).
fs::path FacturXDir() {
    // An empty variable counts as unset. A value that is set is returned as it stands, with no
    // look at whether the folder exists; the places beside the source tree are not tried then.
    if (const char* dir = std::getenv("REPEX_FACTURX_DIR"); dir && *dir) return dir;
    for (const char* up : {"../shared/facturx", "../../shared/facturx"}) {
        fs::path p = fs::path(REPEX_SOURCE_DIR) / up;
        // The first of the two that is a folder wins. canonical() throws on a missing path, so the
        // check has to come before it.
        if (fs::is_directory(p)) return fs::canonical(p);
    }
    // The empty path means that no rules were found. The caller then drops the schema and rule
    // checks and still runs the rest.
    return {};
}

const char* kSaxon = "/usr/share/java/Saxon-HE.jar";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// be expanded in the test body itself to end the test. The caller's semicolon closes the
// statement.
#define REQUIRE_REPEX()                                                                            \
    if (!fs::exists(test::RepexProgram())) GTEST_SKIP() << "the repex command is not built"

// A copy of the sample in `dir`, its template's profile replaced and the
// edits applied: {file, from, to} each replaces one text.
struct Edit {
    // File is the path as CopySample lists it, such as "data/lines.csv". From is plain text, not a
    // pattern, and only its first occurrence is replaced.
    std::string File, From, To;
};
// Has to stay void, since ASSERT_NE returns from the function without a value. An Edit whose File
// is none of the four names below is passed over without a word.
void CopySample(const fs::path& dir, const std::string& profile, const std::vector<Edit>& edits) {
    fs::create_directories(dir / "data");
    for (const char* f :
         {"invoice.xml", "data/invoices.csv", "data/lines.csv", "data/seller.csv"}) {
        std::string text = repex::ReadWholeFile((kSample / f).string());
        // The profile goes in before the edits, so an edit of invoice.xml sees the new profile. A
        // template without this attribute would pass through unchanged, as regex_replace reports
        // no miss.
        if (std::string(f) == "invoice.xml")
            text = std::regex_replace(text, std::regex("profile=\"EN16931\""),
                                      "profile=\"" + profile + "\"");
        for (const Edit& e : edits)
            if (e.File == f) {
                size_t at = text.find(e.From);
                // An edit that no longer fits the sample fails here. Without this the sample would
                // be exported unbroken, and the test would blame the command for not refusing it.
                ASSERT_NE(at, std::string::npos) << e.From;
                text.replace(at, e.From.size(), e.To);
            }
        // The unnamed stream is closed at the end of the statement, so the bytes are on disk
        // before the command reads them.
        std::ofstream(dir / f, std::ios::binary) << text;
    }
}

test::ToolResult Repex(const fs::path& sample, const std::string& args) {
    // The fixed SOURCE_DATE_EPOCH gives each run the same clock, so that two exports of the same
    // data can be compared byte for byte. args is added unquoted; callers quote the paths in it
    // themselves.
    return RunTool("SOURCE_DATE_EPOCH=1800000000 " + ShellQuote(test::RepexProgram()) +
                   " export -q --template " + ShellQuote(sample / "invoice.xml") + " --data " +
                   ShellQuote(sample / "data/invoices.csv") + " --detail " +
                   ShellQuote(sample / "data/lines.csv") + " --aux " +
                   ShellQuote(sample / "data/seller.csv") + " --key INVOICE_NO " + args);
}

// The first element's text of `name` in the XML.
std::string ElementText(const std::string& xml, const std::string& name) {
    std::smatch m;
    // The closing tag has to carry the same name, so a longer name that only begins with this one
    // does not match. The text may hold no "<", which passes over elements with children. The name
    // goes into the pattern as it is and must hold no special characters.
    if (!std::regex_search(xml, m, std::regex("<" + name + "[^>]*>([^<]*)</" + name + ">")))
        return {};
    return m[1];
}

// "1274.12" as the German display format prints it: "1.274,12".
std::string GermanAmount(const std::string& amount) {
    // Expects digits, a point and the decimals, without a sign. With no point, find() gives npos
    // and both parts would be the whole text.
    std::string whole = amount.substr(0, amount.find('.')),
                cents = amount.substr(amount.find('.') + 1);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A point goes in wherever a multiple of three digits is left. For "1274" that is at i =
        // 1, where 4 - 1 = 3 remain, giving "1.274". The test for i > 0 keeps "274" from becoming
        // ".274".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    return grouped + "," + cents;
}

// Folder and Schema are null together. Level is the wording looked for in the PDF's metadata and
// can differ from Name, the wording in the template: "EN 16931" against "EN16931".
struct Profile {
    const char* Name;
    const char* Folder; // under the Factur-X folder; nullptr: no schema there
    const char* Schema;
    const char* Level;
    const char* Guideline;
};
const Profile kProfiles[] = {
    {"MINIMUM", nullptr, nullptr, "MINIMUM", "urn:factur-x.eu:1p0:minimum"},
    {"BASIC", "facturx-basic", "Factur-X_BASIC.xsd", "BASIC",
     "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic"},
    {"EN16931", "facturx-en16931", "Factur-X_EN16931.xsd", "EN 16931", "urn:cen.eu:en16931:2017"},
};

// Each profile gets one export that writes three PDFs. Each PDF is then checked by itself, and the
// three XML files taken out of them go through the rules together at the end.
TEST(EInvoiceExport, EveryInvoiceOfTheSamplePassesTheSchemaTheRulesAndTheClauses) {
    REQUIRE_REPEX();
    REQUIRE_PIKEPDF();
    for (const char* tool : {"qpdf", "pdftotext", "xmllint"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    const fs::path rules = FacturXDir();
    // Missing rules do not skip the test. They only leave out the xmllint and Saxon steps, and the
    // line on stderr says so, as the test still reports a pass.
    const bool haveRules = !rules.empty() && HaveTool("java") && fs::exists(kSaxon);
    if (!haveRules)
        std::fprintf(stderr, "EInvoiceExport: %s: the schemas and rules are not checked\n",
                     rules.empty() ? "no shared/facturx folder (REPEX_FACTURX_DIR names one)"
                                   : "Java or Saxon HE (libsaxonhe-java) is not installed");
    test::TempDir dir;
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(p.Name);
        // A folder for each profile keeps the xml and svrl folders below to that profile's three
        // files, which the count of reports relies on.
        const fs::path sample = dir / p.Name;
        CopySample(sample, p.Name, {});
        // The quoting also keeps the shell's hands off {INVOICE_NO}, which the command itself
        // fills in for each invoice.
        test::ToolResult r = Repex(sample, "--format pdf --pdfa 3b --split-by INVOICE_NO -o " +
                                               ShellQuote(sample / "out/{INVOICE_NO}.pdf"));
        ASSERT_EQ(r.Status, 0) << r.Output;
        int invoices = 0;
        for (const char* number : {"RE-2027-0001", "RE-2027-0002", "RE-2027-0003"}) {
            SCOPED_TRACE(number);
            ++invoices;
            const fs::path pdf = sample / "out" / (std::string(number) + ".pdf");
            fs::create_directories(sample / "xml");
            const fs::path xml = sample / "xml" / (std::string(number) + ".xml");
            test::ToolResult clauses = test::PDFAClauses(pdf, 3);
            EXPECT_EQ(clauses.Status, 0) << clauses.Output;
            // The XML goes to a file and not only into a string, because xmllint and Saxon read it
            // from there later.
            test::ToolResult extracted = RunTool("qpdf --show-attachment=factur-x.xml " +
                                                 ShellQuote(pdf) + " > " + ShellQuote(xml));
            ASSERT_EQ(extracted.Status, 0) << extracted.Output;
            const std::string x = repex::ReadWholeFile(xml.string());
            // Leans on the guideline identifier being the first ram:ID in the XML. The invoice
            // number comes later, so it is looked for by a plain search instead.
            EXPECT_EQ(ElementText(x, "ram:ID"), p.Guideline);
            EXPECT_NE(x.find(number), std::string::npos);
            // The metadata names the profile and the file.
            const std::string file = repex::ReadWholeFile(pdf.string());
            // The search runs over the raw bytes of the PDF, so it also requires that the metadata
            // is stored uncompressed.
            EXPECT_NE(file.find(std::string("<fx:ConformanceLevel>") + p.Level +
                                "</fx:ConformanceLevel>"),
                      std::string::npos);
            // One side has to be a std::string, or the comparison would be of two pointers.
            // MINIMUM must be attached as "Data", the two fuller profiles as "Alternative".
            EXPECT_NE(
                file.find("/AFRelationship /" +
                          std::string(p.Name == std::string("MINIMUM") ? "Data" : "Alternative")),
                std::string::npos);

            // The printed totals are the XML's.
            const std::string text = RunTool("pdftotext -layout " + ShellQuote(pdf) + " -").Output;
            for (const char* total :
                 {"ram:GrandTotalAmount", "ram:DuePayableAmount", "ram:TaxBasisTotalAmount"}) {
                const std::string amount = ElementText(x, total);
                // GermanAmount turns an empty amount into a lone ",", which nearly any page
                // contains, so the check below would pass without having compared a total.
                ASSERT_FALSE(amount.empty()) << total;
                // The XML's "1274.12" has to be on the page as "1.274,12". The search does not tie
                // the amount to a place or a label.
                EXPECT_NE(text.find(GermanAmount(amount)), std::string::npos)
                    << total << " " << amount << "\n"
                    << text;
            }

            if (!haveRules || !p.Folder) continue; // MINIMUM: no schema in the shared folder
            const fs::path folder = rules / p.Folder;
            test::ToolResult xsd = RunTool("xmllint --noout --schema " +
                                           ShellQuote(folder / p.Schema) + " " + ShellQuote(xml));
            EXPECT_EQ(xsd.Status, 0) << xsd.Output;
        }
        EXPECT_EQ(invoices, 3);
        if (!haveRules || !p.Folder) continue;
        // The rules over the three files in one run of Saxon: an SVRL
        // report each, where a failed-assert is a broken rule.
        std::string xsl;
        // Takes the folder to hold one stylesheet; of several, the last one the iterator gives
        // would be used. The order of a directory iterator is not fixed.
        for (const auto& e : fs::directory_iterator(rules / p.Folder))
            if (e.path().extension() == ".xsl") xsl = e.path();
        fs::create_directories(sample / "svrl");
        // Given a folder as its source, Saxon transforms each file in it and writes the results
        // into the output folder.
        test::ToolResult saxon =
            RunTool("java -cp " + std::string(kSaxon) +
                    " net.sf.saxon.Transform -s:" + ShellQuote(sample / "xml") +
                    " -xsl:" + ShellQuote(xsl) + " -o:" + ShellQuote(sample / "svrl"));
        ASSERT_EQ(saxon.Status, 0) << saxon.Output;
        int reports = 0;
        for (const auto& e : fs::directory_iterator(sample / "svrl")) {
            ++reports;
            const std::string report = repex::ReadWholeFile(e.path().string());
            // Shows first that this is a report at all. An empty or foreign file has no
            // failed-assert either and would pass the next check.
            EXPECT_NE(report.find("schematron-output"), std::string::npos) << e.path();
            EXPECT_EQ(report.find("failed-assert"), std::string::npos) << e.path() << report;
        }
        // The loop checks nothing when the folder is empty, so the count is what proves that all
        // three invoices were judged.
        EXPECT_EQ(reports, 3);
    }
}

TEST(EInvoiceExport, TheXmlAloneIsTheEmbeddedOne) {
    REQUIRE_REPEX();
    test::TempDir dir;
    const fs::path sample = dir / "s";
    CopySample(sample, "EN16931", {});
    test::ToolResult r = Repex(sample, "--format cii --split-by INVOICE_NO -o " +
                                           ShellQuote(sample / "{INVOICE_NO}.xml"));
    ASSERT_EQ(r.Status, 0) << r.Output;
    // This invoice is the one with VAT category AE, so its XML has to carry the exemption code as
    // well.
    const std::string xml = repex::ReadWholeFile((sample / "RE-2027-0002.xml").string());
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_NE(xml.find("<ram:CategoryCode>AE</ram:CategoryCode>"), std::string::npos);
    EXPECT_NE(xml.find("<ram:ExemptionReasonCode>VATEX-EU-AE</ram:ExemptionReasonCode>"),
              std::string::npos);
    // Without qpdf only this comparison is left out; the refusal below is still tested.
    if (HaveTool("qpdf")) {
        r = Repex(sample, "--format pdf --pdfa 3b --split-by INVOICE_NO -o " +
                              ShellQuote(sample / "{INVOICE_NO}.pdf"));
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(RunTool("qpdf --show-attachment=factur-x.xml " +
                              ShellQuote(sample / "RE-2027-0002.pdf"),
                          false)
                      .Output,
                  xml);
    }
    // All invoices at once are no e-invoice.
    r = Repex(sample, "--format cii -o " + ShellQuote(sample / "all.xml"));
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Output.find("holds several invoices"), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(sample / "all.xml"));
}

TEST(EInvoiceExport, DataThatBreaksARuleIsRefusedNamingTheRuleTheRecordAndTheField) {
    REQUIRE_REPEX();
    // Each text in Said has to be in the output. In the first case the line claims 224.19 where
    // 249.00 less 24.90 is 224.10, and the message has to give both figures.
    const struct Case {
        const char* Name;
        Edit Fault;
        std::vector<std::string> Said;
        const char* Faulty; // the invoice whose file is not written
    } cases[] = {
        {"a line that does not add up",
         {"data/lines.csv", "249.00,24.90,S,19,224.10", "249.00,24.90,S,19,224.19"},
         {"BT-131 calculation", "invoice RE-2027-0001 (record 1), line 3", "BT-131 from NET",
          "224.19", "224.10"},
         "RE-2027-0001"},
        {"a missing buyer tax identifier",
         {"data/invoices.csv", "FR,FR32123456789,", "FR,,"},
         {"BR-AE-02", "invoice RE-2027-0002 (record ", "BT-48 from BUYER_VAT"},
         "RE-2027-0002"},
        {"an unknown VAT category",
         {"data/lines.csv", "Werkstatthandbuch (Buch),Manuel d'atelier (livre),3,C62,24.50,0,S,7",
          "Werkstatthandbuch (Buch),Manuel d'atelier (livre),3,C62,24.50,0,R,7"},
         {"BR-CL-18", "invoice RE-2027-0001 (record 1), line 2", "\"R\"", "BT-151 from VAT_CAT"},
         "RE-2027-0001"},
        {"a wrong currency code",
         {"invoice.xml", "<term id=\"BT-5\" value=\"'EUR'\"/>",
          "<term id=\"BT-5\" value=\"'EURO'\"/>"},
         {"BR-CL-04", "invoice RE-2027-0001 (record 1)", "\"EURO\"", "BT-5 from 'EURO'"},
         "RE-2027-0001"},
        {"a field the data lacks",
         {"invoice.xml", "<term id=\"BT-44\" value=\"BUYER_NAME\"/>",
          "<term id=\"BT-44\" value=\"BUYER_NAM\"/>"},
         {"invoice.xml:", "BT-44 value", "BUYER_NAM"},
         "RE-2027-0003"},
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, case1, case2 and so on, so that a fault does not carry over
        // into the next one.
        const fs::path sample = dir / ("case" + std::to_string(++n));
        CopySample(sample, "EN16931", {c.Fault});
        test::ToolResult r = Repex(sample, "--format pdf --pdfa 3b --split-by INVOICE_NO -o " +
                                               ShellQuote(sample / "out/{INVOICE_NO}.pdf"));
        EXPECT_NE(r.Status, 0);
        for (const std::string& said : c.Said)
            EXPECT_NE(r.Output.find(said), std::string::npos) << said << "\n" << r.Output;
        // The invoice at fault is not written (a burst writes the others).
        EXPECT_FALSE(fs::exists(sample / "out" / (std::string(c.Faulty) + ".pdf")));
    }
}

} // namespace
