// The template file: an XML document with <report> at its root (see
// docs/template-format.md). Every element and attribute is checked; what the
// loader does not know is an error with the file and line.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

#include "engine/data/display_format.h"
#include "engine/data/source_text.h"
#include "engine/template/input_root.h"
#include "engine/template/report_template.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_element.h"
#include "engine/template/template_expressions.h"
#include "engine/template/template_vocabulary.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/settings.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

// The report's own bands are at depth 0 and ReadSubReport refuses at depth 8, so eight levels of
// sub-reports pass and a ninth fails. This also bounds the recursion through bands and components.
constexpr int kMaxSubReportDepth = 8;

// Holds the text, its line index and the file name for one parse. Each reading method wraps its
// node in a TemplateElement, asks for the attributes it knows, and has Finish refuse the rest.
// Fail does not return, so an error anywhere ends the parse and no half-read template comes out.
class TemplateParser {
public:
    TemplateParser(std::string text, std::string file)
        : text_(std::move(text)), file_(std::move(file)), lines_(text_) {}

    // Reads the root's attributes first, then its children in whatever order they come, and last
    // the rules that need the whole report. The document lives only during this call, so what is
    // kept from it is copied into the template.
    ReportTemplate Parse() {
        pugi::xml_document doc;
        // parse_ws_pcdata_single keeps blank text only where it is an element's sole child, so a
        // label of spaces keeps its text while the indentation between elements makes no nodes.
        // parse_comments is needed for Capture, which saves the comments for the writer. The
        // encoding is fixed because FileText has already converted the text to UTF-8.
        pugi::xml_parse_result ok = doc.load_buffer(
            text_.data(), text_.size(),
            pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments,
            pugi::encoding_utf8);
        if (!ok)
            TemplateElement::Fail(file_, LineOfOffset(text_, ok.offset),
                                  std::string("malformed XML: ") + ok.description());
        pugi::xml_node root = doc.document_element();
        if (!root || std::strcmp(root.name(), "report") != 0)
            TemplateElement::Fail(file_, root ? Element(root).Line() : 1,
                                  "the root element must be <report>");
        // Starting from the defaults lets most reads below pass the present value as the fallback,
        // so an attribute left out changes nothing.
        ReportTemplate t = DefaultReportTemplate();
        t.File = file_;
        TemplateElement e = Element(root);
        t.DocumentName = e.String("documentName", t.DocumentName);
        t.Passes = e.Choice("passSetting", t.Passes, PassSettingNames());
        t.Main.Pipeline = e.String("pipeline", "DBPipeline1");
        t.Main.Line = e.Line();
        t.Main.Sort = ReadSort(e);
        t.Locale = e.String("locale", "");
        // An empty locale means none was chosen and passes unchecked.
        if (!t.Locale.empty() && !LocaleSeparators(t.Locale))
            e.Fail("locale \"" + t.Locale + "\" is not known (the locales are " + KnownLocales() +
                   ")");
        t.Language = e.String("language", "");
        if (!t.Language.empty() && !IsLanguageTag(t.Language))
            e.Fail("language \"" + t.Language +
                   "\" is no language tag (a language code with an optional region, such as "
                   "de or de-DE)");
        // Must come after the last read of a root attribute: one that has not been asked for by
        // now is reported as unknown. A new attribute therefore has to be read above this line.
        e.Finish();
        t.ReportSource = Capture(root);
        // Comments ahead of <report> belong to the document, and the writer puts them out before
        // the root element. The clear is needed because a moved-from vector may hold anything.
        t.DocumentComments = std::move(t.ReportSource.Comments);
        t.ReportSource.Comments.clear();
        // The template already has a default page, so the page's values cannot tell whether a
        // <page> was read.
        bool pageSeen = false;
        for (pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "page") == 0) {
                if (pageSeen) Element(child).Fail("the page setup is given twice");
                pageSeen = true;
                ReadPage(child, t);
            } else if (std::strcmp(child.name(), "attachment") == 0) {
                ReadAttachment(child, t);
            } else if (std::strcmp(child.name(), "dataSource") == 0) {
                ReadDataSource(child, t);
            } else if (std::strcmp(child.name(), "pipeline") == 0) {
                ReadPipeline(child, t);
            } else if (std::strcmp(child.name(), "facturX") == 0) {
                if (t.FacturX.Present) Element(child).Fail("the Factur-X mapping is given twice");
                ReadFacturX(child, t);
            } else {
                // What is left must be a band or a group of the main section; ReadSectionChild
                // refuses other names.
                ReadSectionChild(child, t.Main, true, 0);
            }
        }
        // Checked after the loop, so a <pipeline> may stand before the <dataSource> it names. The
        // error gives the pipeline's line, kept in p.Line.
        for (const TemplatePipeline& p : t.Pipelines)
            if (std::none_of(t.DataSources.begin(), t.DataSources.end(),
                             [&](const TemplateDataSource& d) { return d.Name == p.DataSource; }))
                TemplateElement::Fail(
                    file_, p.Line, "<pipeline>: no <dataSource> is named \"" + p.DataSource + "\"");
        // Page headers, page footers and groups do not count: a report made of these alone is
        // refused.
        if (!t.Main.Detail.Present && !t.Main.Title.Present && !t.Main.Summary.Present)
            TemplateElement::Fail(file_, e.Line(),
                                  "<report>: the report has no title, detail or summary band");
        return t;
    }

private:
    // An element without sort passes an empty text to ParseSortKeys. The problem text is used only
    // when no keys come back.
    static std::vector<SortKey> ReadSort(TemplateElement& e) {
        std::string problem;
        auto keys = ParseSortKeys(e.String("sort", ""), &problem);
        if (!keys) e.Fail("sort: " + problem);
        return *keys;
    }

    // An expression attribute, checked as far as it can be without the
    // data: its grammar, its functions and the types of its literals (the
    // names it uses are typed when the template meets its data).
    static std::string ReadExpression(TemplateElement& e, const char* name) {
        std::string text = e.String(name, "");
        // A missing attribute is fine and gives an empty text, but one that is present and blank,
        // such as visibleWhen="", goes on to the check and fails as empty. Callers can thus take
        // an empty result to mean that the attribute was not given.
        if (!e.Has(name)) return text;
        if (auto fault = TemplateExpressionFault(text))
            e.Fail(TemplateExpressionMessage(name, text, *fault));
        return text;
    }

    // The element keeps a reference to file_, not a copy, so it must not outlive this parser. The
    // line is worked out from the node's offset in the parsed buffer, which is why text_ must stay
    // unchanged.
    TemplateElement Element(pugi::xml_node node) const {
        return TemplateElement(node, file_, lines_.LineOf(node.offset_debug()));
    }

    // The element as the file wrote it, for the template writer.
    static TemplateSource Capture(pugi::xml_node node) {
        // Collects the attributes, the content and the comments in the file's own order and
        // spelling. Loaded, the other half of what ElementChanges compares, is not filled here.
        TemplateSource src;
        src.Known = true;
        src.Offset = static_cast<size_t>(node.offset_debug()) - 1; // the name follows '<'
        for (pugi::xml_attribute a : node.attributes())
            src.Given.emplace_back(a.name(), a.value());
        // The first text or CDATA child that is not blank gives one "#content" entry, after the
        // attributes; the break keeps it to one. Blank text is not recorded as content.
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                if (std::string_view(child.value()).find_first_not_of(" \t\r\n") ==
                    std::string_view::npos)
                    continue;
                src.Given.emplace_back("#content", node.text().get());
                src.ContentIsCData = child.type() == pugi::node_cdata;
                break;
            }
        std::vector<std::string> comments;
        // Walks back to the nearest element before this one, so a comment belongs to the element
        // that follows it. Walking backwards meets the last comment first, hence the insertion at
        // the front to restore the file's order.
        for (pugi::xml_node p = node.previous_sibling(); p && p.type() != pugi::node_element;
             p = p.previous_sibling())
            if (p.type() == pugi::node_comment) comments.insert(comments.begin(), p.value());
        src.Comments = std::move(comments);
        return src;
    }

    // Raw format adds no indentation or line breaks of its own. TemplateXmlBuilder::Document
    // parses this string again when the template is written.
    static std::string ElementXml(pugi::xml_node node) {
        std::ostringstream out;
        node.print(out, "  ", pugi::format_raw);
        return out.str();
    }

    // Text and comments inside the node pass; a child element fails with that child's line, not
    // the parent's.
    void HoldsNoElements(pugi::xml_node node, const std::string& what) const {
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element)
                Element(child).Fail(what + " holds no elements");
    }

    void ReadAttachment(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        TemplateAttachment a;
        a.Line = e.Line();
        a.File = e.RequiredString("file");
        if (a.File.empty()) e.Fail("file is empty");
        // The name is resolved against the template's folder first, so the check is made on the
        // place it leads to and not on the name as written.
        if (!InsideInputRoot(ResolveRelativeTo(file_, a.File)))
            e.Fail(OutsideInputRoot("the attachment", a.File));
        // Matching ignores case but the second of each pair is returned, so "source" is stored as
        // "Source".
        a.Relationship = e.Choice<std::string>("relationship", "Unspecified",
                                               {{"Source", "Source"},
                                                {"Data", "Data"},
                                                {"Alternative", "Alternative"},
                                                {"Supplement", "Supplement"},
                                                {"Unspecified", "Unspecified"}});
        a.Description = e.String("description", "");
        e.Finish();
        HoldsNoElements(node, "an <attachment>");
        t.Attachments.push_back(std::move(a));
        // Attachments, data sources, pipelines and the Factur-X mapping all go into this one list
        // in the order they are read. The writer puts them back in that order, after the page and
        // before the bands.
        t.DocumentElements.push_back(ElementXml(node));
    }

    // <dataSource name="bills" connection="sqlite:orders.db"> with its
    // <query> and <parameter name="FROM" value="2026/03/01"/> defaults. A
    // password is never written here: the connection is refused before
    // anything connects, as on the command line.
    void ReadDataSource(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        TemplateDataSource d;
        d.Line = e.Line();
        d.Name = e.RequiredString("name");
        d.Connection = e.RequiredString("connection");
        e.Finish();
        if (d.Name.empty()) e.Fail("name is empty");
        // The list holds only the sources read before this one, as d is added at the very end; the
        // second of two equal names is therefore the one reported.
        for (const TemplateDataSource& other : t.DataSources)
            if (other.Name == d.Name) e.Fail("a data source \"" + d.Name + "\" is named twice");
        if (!IsSqlConnection(d.Connection))
            e.Fail("connection \"" + d.Connection +
                   "\" is not a database (sqlite:FILE, postgresql://..., postgres:...)");
        // The message does not quote the connection, so the password is not repeated in it.
        if (ConnectionHoldsPassword(d.Connection))
            e.Fail("the connection holds a password; keep it in ~/.pgpass, the service file, "
                   "PGPASSWORD or a file named by --db-password-file");
        // Applies only while an input root is set; otherwise a PostgreSQL connection goes on to
        // its query.
        if (IsPostgresConnection(d.Connection) && !InputRoot().empty())
            e.Fail("a template read under an input root names no database server (the data "
                   "comes from files inside " +
                   InputRoot() + ")");
        bool queried = false;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            TemplateElement c = Element(child);
            if (std::strcmp(child.name(), "query") == 0) {
                if (queried) c.Fail("the query is given twice");
                queried = true;
                // No attribute of <query> has been read, so Finish refuses whatever attribute it
                // carries.
                c.Finish();
                d.Query = child.text().get();
                if (d.Query.find_first_not_of(" \t\r\n") == std::string::npos)
                    c.Fail("the query is empty");
            } else if (std::strcmp(child.name(), "parameter") == 0) {
                std::string name = c.RequiredString("name");
                std::string value = c.RequiredString("value");
                c.Finish();
                // Parameters are kept as a list of pairs in the file's order, which would accept a
                // name twice, hence the lookup before adding.
                if (FindParameter(d.Parameters, name))
                    c.Fail("the parameter " + name + " is given twice");
                d.Parameters.emplace_back(std::move(name), std::move(value));
            } else {
                c.Fail("unknown element in <dataSource> (query or parameter)");
            }
        }
        if (!queried) e.Fail("the data source has no <query>");
        t.DataSources.push_back(std::move(d));
        t.DocumentElements.push_back(ElementXml(node));
    }

    // <pipeline name="DBPipeline1" dataSource="bills"/>: the report's
    // pipelines are the host's three.
    void ReadPipeline(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        TemplatePipeline p;
        p.Line = e.Line();
        // The empty fallback is none of the three names, so an empty result can only mean that the
        // attribute is missing. A wrong name has already failed inside Choice.
        p.Name = e.Choice<std::string>("name", "",
                                       {{"DBPipeline1", "DBPipeline1"},
                                        {"DBPipeline2", "DBPipeline2"},
                                        {"DBPipeline3", "DBPipeline3"}});
        if (p.Name.empty()) e.Fail("the attribute name is required");
        p.DataSource = e.RequiredString("dataSource");
        e.Finish();
        HoldsNoElements(node, "a <pipeline>");
        // A pipeline takes its data from one source, but several pipelines may name the same
        // source. Whether that source exists is checked at the end of Parse.
        for (const TemplatePipeline& other : t.Pipelines)
            if (other.Name == p.Name) e.Fail("the pipeline " + p.Name + " is given its data twice");
        t.Pipelines.push_back(std::move(p));
        t.DocumentElements.push_back(ElementXml(node));
    }

    // One <term id="BT-n" value="EXPRESSION"/> of the mapping or its lines.
    FacturXTerm ReadTerm(pugi::xml_node node, bool line) {
        // Serves both levels of the mapping: line is true for a term inside <lines> and false for
        // one directly in <facturX>. Besides choosing the wording of errors, it must agree with
        // the level the term table gives for the id.
        TemplateElement e = Element(node);
        if (std::strcmp(node.name(), "term") != 0)
            e.Fail(std::string("unknown element in <") + (line ? "lines" : "facturX") + "> (term" +
                   (line ? "" : " or lines") + ")");
        FacturXTerm term;
        term.Line = e.Line();
        std::string id = e.RequiredString("id");
        const FacturXTermInfo* info = FindFacturXTerm(id);
        if (!info)
            e.Fail("id \"" + id +
                   "\" is no business term the mapping knows (see docs/einvoice.md)");
        // A known id at the wrong level gets its own message: a line term such as BT-129 directly
        // in <facturX> is sent to <lines>, and an invoice term such as BT-1 in <lines> is sent up.
        if (info->Line != line)
            e.Fail(std::string(info->Id) + " (" + info->Name + ") is a term of " +
                   (info->Line ? "an invoice line: it belongs in <lines>"
                               : "the invoice: it belongs in <facturX>, not <lines>"));
        term.Id = info->Id;
        term.Value = ReadExpression(e, "value");
        // A blank value has already failed in ReadExpression, so what is caught here is the
        // missing attribute.
        if (!e.Has("value")) e.Fail("value is missing (the field or expression of " + id + ")");
        e.Finish();
        return term;
    }

    void ReadFacturX(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        FacturXMapping& m = t.FacturX;
        m.Present = true;
        m.Line = e.Line();
        // Both spellings, with and without the space, give the same profile, which is also the one
        // taken when the attribute is missing.
        m.Profile = e.Choice("profile", FacturXProfile::EN16931,
                             {{"MINIMUM", FacturXProfile::Minimum},
                              {"BASIC", FacturXProfile::Basic},
                              {"EN16931", FacturXProfile::EN16931},
                              {"EN 16931", FacturXProfile::EN16931}});
        e.Finish();
        // Called after each addition, it compares the newest term with those before it. With BT-1,
        // BT-2, BT-1 the third matches the first, and the error gives the line of the third. The
        // bound i + 1 < size keeps the newest from matching itself.
        auto repeated = [&](const std::vector<FacturXTerm>& terms, pugi::xml_node child) {
            for (size_t i = 0; i + 1 < terms.size(); ++i)
                if (terms[i].Id == terms.back().Id)
                    Element(child).Fail(terms.back().Id + " is mapped twice");
        };
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "lines") == 0) {
                // LinesLine doubles as the mark that <lines> was seen: a line number is at least
                // 1, so zero means not yet. The check for lines further down relies on the same
                // thing.
                if (m.LinesLine) Element(child).Fail("the invoice lines are given twice");
                TemplateElement l = Element(child);
                m.LinesLine = l.Line();
                m.LinePipeline = l.RequiredString("pipeline");
                l.Finish();
                for (pugi::xml_node term : child.children()) {
                    if (term.type() != pugi::node_element) continue;
                    m.LineTerms.push_back(ReadTerm(term, true));
                    repeated(m.LineTerms, term);
                }
                continue;
            }
            m.Terms.push_back(ReadTerm(child, false));
            repeated(m.Terms, child);
        }
        // An id added to this list must be one FindFacturXTerm knows, since the message takes the
        // term's name from its result. These five are asked of every profile, MINIMUM included.
        for (const char* required : {"BT-1", "BT-2", "BT-5", "BT-27", "BT-44"})
            if (!m.Term(required))
                e.Fail(std::string("the mapping gives no ") + required + " (" +
                       FindFacturXTerm(required)->Name + "), which every e-invoice holds");
        // MINIMUM is done at this point; the other profiles need lines, a delivery date and four
        // terms for each line.
        if (m.Profile != FacturXProfile::Minimum) {
            if (!m.LinesLine)
                e.Fail("a " + std::string(FacturXLevelName(m.Profile)) +
                       " e-invoice has lines: map them in <lines pipeline=...>");
            // Factur-X's BR-FX-EN-04: an invoice says when it delivered.
            if (!m.Term("BT-72"))
                e.Fail("the mapping gives no BT-72 (actual delivery date), which a " +
                       std::string(FacturXLevelName(m.Profile)) +
                       " e-invoice holds (Factur-X rule BR-FX-EN-04)");
            for (const char* required : {"BT-129", "BT-146", "BT-151", "BT-153"})
                if (!m.LineTerm(required))
                    e.Fail(std::string("the lines give no ") + required + " (" +
                           FindFacturXTerm(required)->Name + ")");
        }
        t.DocumentElements.push_back(ElementXml(node));
    }

    // Reads onto the defaults already in t. The source is captured before the attributes are read
    // and the paper is turned, so it keeps the file's own width and height.
    void ReadPage(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        t.PageSource = Capture(node);
        TppPageDef& p = t.PageDef;
        p.PaperName = e.String("paperName", p.PaperName);
        p.mmWidth = e.Millimetres("width", p.mmWidth);
        p.mmHeight = e.Millimetres("height", p.mmHeight);
        t.Orientation = e.Choice("orientation", t.Orientation, OrientationNames());
        p.mmMarginLeft = e.Millimetres("marginLeft", p.mmMarginLeft);
        p.mmMarginRight = e.Millimetres("marginRight", p.mmMarginRight);
        p.mmMarginTop = e.Millimetres("marginTop", p.mmMarginTop);
        p.mmMarginBottom = e.Millimetres("marginBottom", p.mmMarginBottom);
        t.PrinterName = e.String("printerName", t.PrinterName);
        // The fallback is the name read from <report>, so a documentName on the page wins over the
        // report's and a page without one leaves it alone.
        t.DocumentName = e.String("documentName", t.DocumentName);
        e.Finish();
        // The paper is given upright; landscape turns it.
        if (t.Orientation == TppPrinterOrientation::poLandscape && p.mmWidth < p.mmHeight)
            std::swap(p.mmWidth, p.mmHeight);
        // Runs after the paper is turned, so the margins are measured against the final sheet.
        // Paper of 210 by 297 mm in landscape is 297 wide here, and side margins of 110 each fit
        // (220 < 297), though they would fail upright.
        if (p.mmWidth <= 0 || p.mmHeight <= 0) e.Fail("the paper has no size");
        // Margins that add up to exactly the paper's size are refused too, as they leave nothing
        // to print on.
        if (p.mmMarginLeft + p.mmMarginRight >= p.mmWidth ||
            p.mmMarginTop + p.mmMarginBottom >= p.mmHeight)
            e.Fail("the margins leave no room on the paper");
    }

    // Shared by the report and its sub-reports. With main false the names pageHeader and
    // pageFooter match no branch and end as unknown elements. depth is handed on unchanged; only
    // ReadSubReport raises it.
    void ReadSectionChild(pugi::xml_node child, ReportSection& s, bool main, int depth) {
        std::string_view name = child.name();
        // Present is set by ReadBand, so a band that already has it was read from an earlier
        // element of the same section. Testing before the assignment keeps the first band from
        // being overwritten.
        auto band = [&](BandTemplate& b, BandKind kind) {
            if (b.Present) Element(child).Fail("the band is given twice");
            b = ReadBand(child, kind, depth);
        };
        if (name == "title")
            band(s.Title, BandKind::Title);
        else if (name == "pageHeader" && main)
            band(s.PageHeader, BandKind::PageHeader);
        else if (name == "detail")
            band(s.Detail, BandKind::Detail);
        else if (name == "pageFooter" && main)
            band(s.PageFooter, BandKind::PageFooter);
        else if (name == "summary")
            band(s.Summary, BandKind::Summary);
        else if (name == "group")
            s.Groups.push_back(ReadGroup(child, depth));
        else
            Element(child).Fail(std::string("unknown element in ") +
                                (main ? "<report>" : "<subReport>"));
    }

    GroupTemplate ReadGroup(pugi::xml_node node, int depth) {
        TemplateElement e = Element(node);
        GroupTemplate g;
        g.Line = e.Line();
        g.Source = Capture(node);
        g.Field = e.RequiredString("field");
        g.Pipeline = e.String("pipeline", "");
        g.StartOnNewPage = e.Boolean("startOnNewPage", false);
        g.KeepTogether = e.Boolean("keepTogether", false);
        g.ResetPageNumbers = e.Boolean("resetPageNo", false);
        g.ReprintHeader = e.Boolean("reprintHeader", false);
        e.Finish();
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view name = child.name();
            // Points at the band to fill inside g, or is null for a name that is neither. Both
            // bands may be missing, since nothing after the loop asks for them.
            BandTemplate* b = name == "groupHeader"   ? &g.Header
                              : name == "groupFooter" ? &g.Footer
                                                      : nullptr;
            if (!b) Element(child).Fail("unknown element in <group> (groupHeader or groupFooter)");
            if (b->Present) Element(child).Fail("the band is given twice");
            *b = ReadBand(child,
                          name == "groupHeader" ? BandKind::GroupHeader : BandKind::GroupFooter,
                          depth);
        }
        return g;
    }

    BandTemplate ReadBand(pugi::xml_node node, BandKind kind, int depth) {
        TemplateElement e = Element(node);
        BandTemplate b;
        b.Kind = kind;
        b.Present = true;
        b.Line = e.Line();
        b.Source = Capture(node);
        b.Height = e.Millimetres("height", 0);
        b.KeepTogether = e.Boolean("keepTogether", false);
        b.VisibleWhen = ReadExpression(e, "visibleWhen");
        e.Finish();
        // Counts component elements of whatever kind, from 1, and skips comments. The number goes
        // into default names, so the writer's Band has to count the same way.
        int index = 0;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata &&
                std::string_view(child.value()).find_first_not_of(" \t\r\n") !=
                    std::string_view::npos)
                e.Fail("text outside a component");
            if (child.type() != pugi::node_element) continue;
            ComponentTemplate c = ReadComponent(child, depth, ++index);
            // kind is the band's own, so group headers and footers refuse a sub-report as well.
            // The sub-report has been read in full by now, and an error inside it is reported
            // first.
            if (c.Kind == ComponentKind::SubReport && kind != BandKind::Detail)
                Element(child).Fail("a sub-report belongs in a detail band");
            b.Components.push_back(std::move(c));
        }
        return b;
    }

    // On an unknown name it returns false and leaves kind as it was; ReadComponent starts with an
    // unset kind and must not use it then. Names are compared exactly, including case.
    static bool Kind(std::string_view name, ComponentKind& kind) {
        for (const auto& [n, k] : ComponentElementNames())
            if (name == n) {
                kind = k;
                return true;
            }
        return false;
    }

    // Gives the element's text and refuses child elements on the way. The caller says whether a
    // "text" attribute may stand in for the content; if not, the attribute is left unread here.
    std::string Content(TemplateElement& e, bool allowAttribute) {
        std::string body = e.Node().text().get();
        for (pugi::xml_node child : e.Node().children())
            if (child.type() == pugi::node_element)
                Element(child).Fail("a component holds no elements");
        // Has is true for text="" too, so an empty attribute beside content is still a conflict.
        // Reading it through String marks it as known for Finish.
        if (allowAttribute && e.Has("text")) {
            if (!body.empty()) e.Fail("the text is given both as an attribute and as content");
            return e.String("text");
        }
        return body;
    }

    // A file the template names, relative to the template's folder, and
    // inside the input root when one is set.
    std::string NamedFile(TemplateElement& e, const ComponentTemplate& c, const std::string& name,
                          const std::string& what) const {
        // Returns the resolved path, so the callers open the same path that was checked against
        // the input root.
        std::string path = ResolveRelativeTo(file_, name);
        if (!InsideInputRoot(path))
            e.Fail("component " + QuotedExcerpt(c.Name) + ": " + OutsideInputRoot(what, name));
        return path;
    }

    // A component: the attributes of its kind in the table of component
    // attributes, then what the table leaves to the loader (expressions,
    // files, content, sub-reports), then the rules between attributes.
    ComponentTemplate ReadComponent(pugi::xml_node node, int depth, int index) {
        // The order of the steps matters: the name first, because later errors quote it; then the
        // attribute table, whose values the expression and content steps look at; then the rules
        // between attributes; and Finish last, once each step has read what it knows.
        TemplateElement e = Element(node);
        ComponentKind kind;
        if (!Kind(node.name(), kind))
            e.Fail("unknown component (see the template format for the list)");
        ComponentTemplate c = NewComponent(kind);
        c.Line = e.Line();
        c.Source = Capture(node);
        // A label in second place without a name becomes "label2", whatever stands in first place.
        c.Name = e.String("name", std::string(node.name()) + std::to_string(index));
        // An entry without a Read function is one the table leaves to the methods below. Kinds.Has
        // keeps an attribute of another kind unread, so that Finish can refuse it.
        for (const ComponentAttribute& a : ComponentAttributeTable())
            if (a.Read && a.Kinds.Has(kind)) a.Read(e, c);
        ReadExpressions(e, c);
        ReadContent(e, c, depth);
        CheckDataField(e, c);
        e.Finish();
        return c;
    }

    void ReadExpressions(TemplateElement& e, ComponentTemplate& c) {
        c.VisibleWhen = ReadExpression(e, "visibleWhen");
        // Only these two kinds read "expression" here.
        if (c.Kind == ComponentKind::DBText || c.Kind == ComponentKind::DBMemo) {
            c.Expression = ReadExpression(e, "expression");
            // The expression is not empty and fieldGiven is passed as true, so
            // FieldAndExpressionProblem is sure to return a message and the dereference holds.
            if (!c.Expression.empty() && e.Has("field"))
                e.Fail(*FieldAndExpressionProblem(c, true));
        }
        // The rest concerns printed text: the display format and the conditional style. A
        // component that prints none leaves here with styleWhen unread.
        if (!c.PrintsText()) return;
        if (auto problem = DisplayFormatProblem(c.DisplayFormat)) e.Fail(*problem);
        ConditionalStyle& when = c.StyleWhen;
        when.When = ReadExpression(e, "styleWhen");
        // Needs the condition just read as well as the colours and font style, which this method
        // does not read and which must already be in c.
        if (auto problem = ConditionalStyleProblem(when)) e.Fail(*problem);
    }

    // The element's text, the files it names and a sub-report's bands.
    void ReadContent(TemplateElement& e, ComponentTemplate& c, int depth) {
        // Cases that return have dealt with the element's children themselves. Those that break go
        // on to the Content call at the end.
        switch (c.Kind) {
        case ComponentKind::Label:
        case ComponentKind::Memo:
            c.Text = Content(e, true);
            return;
        case ComponentKind::SystemVariable:
            c.Text = e.String("text", c.Text);
            break;
        case ComponentKind::RichText:
            ReadRichTextSource(e, c);
            return;
        case ComponentKind::Image:
            ReadPictureFile(e, c);
            break;
        case ComponentKind::SubReport:
            ReadSubReport(e, c, depth);
            return;
        case ComponentKind::Chart:
            ReadChart(e, c);
            return;
        default:
            break;
        }
        // Called for its refusal of child elements; the text it returns is not used.
        Content(e, false);
    }

    void ReadRichTextSource(TemplateElement& e, ComponentTemplate& c) {
        // The text comes either from the named file or from the element, and the check below
        // applies to both.
        if (e.Has("file")) {
            c.SourceFile = NamedFile(e, c, e.String("file"), "the rich-text file");
            c.Text = ReadWholeFile(c.SourceFile, "the rich-text file", 0, InputScope::InputRoot);
            // Beside a file, content must be empty; child elements are refused by the same call.
            if (!Content(e, false).empty())
                e.Fail("the rich text is given both as a file and as content");
        } else {
            c.Text = Content(e, false);
        }
        // rfind with position 0 tests the prefix only, without searching further. Empty text fails
        // too, which covers an element with neither file nor content, and so does text with a
        // space before the brace.
        if (c.Text.rfind("{\\rtf", 0) != 0) e.Fail("the rich text does not begin with {\\rtf");
    }

    void ReadPictureFile(TemplateElement& e, ComponentTemplate& c) {
        c.SourceFile = NamedFile(e, c, e.RequiredString("file"), "the picture file");
        try {
            // Load reports a problem by throwing Error, which knows nothing of the template.
            // Catching it here adds the template's file and line to the message.
            c.Picture = TPicture::Load(c.SourceFile);
        } catch (const Error& err) {
            e.Fail(std::string("the picture cannot be loaded: ") + err.what());
        }
    }

    // What a component needs besides its attributes' own ranges: a data
    // component its field (a count and an expression need none), a bar code
    // its data, a calculation reset by group the group's field.
    static void CheckDataField(TemplateElement& e, ComponentTemplate& c) {
        // A calculation needs a field unless it counts. Another data component needs one unless it
        // has an expression: a DB text with an expression passes, one with neither does not.
        const bool needsField = c.Kind == ComponentKind::DBCalc
                                    ? c.Function != CalcFunction::Count
                                    : c.IsDataAware() && c.Expression.empty();
        // RequiredString is called for the error it raises on a missing attribute, so the wording
        // is the same as elsewhere; its result is not needed.
        if (needsField && c.Field.empty()) e.RequiredString("field");
        if (c.Kind == ComponentKind::BarCode && c.Text.empty()) e.RequiredString("data");
        if (c.Kind != ComponentKind::DBCalc) return;
        // The two settings go together both ways: reset="group" without a group fails, and so does
        // a group with another kind of reset.
        if (c.Reset == CalcReset::Group && c.ResetGroup.empty())
            e.Fail("reset=\"group\" needs the group's field in group");
        if (c.Reset != CalcReset::Group && !c.ResetGroup.empty())
            e.Fail("group is only for reset=\"group\"");
    }

    // A chart's expressions and its <series> children, and the rules
    // between its attributes.
    void ReadChart(TemplateElement& e, ComponentTemplate& c) {
        ChartTemplate& chart = c.Chart;
        chart.Category = ReadExpression(e, "category");
        chart.GroupBy = ReadExpression(e, "groupBy");
        // Pointers let one loop check both formats without copying them.
        for (const std::string* format : {&c.DisplayFormat, &chart.CategoryFormat})
            if (auto problem = DisplayFormatProblem(*format)) e.Fail(*problem);
        for (pugi::xml_node child : e.Node().children()) {
            if (child.type() == pugi::node_pcdata &&
                std::string_view(child.value()).find_first_not_of(" \t\r\n") !=
                    std::string_view::npos)
                e.Fail("text outside a <series>");
            if (child.type() != pugi::node_element) continue;
            TemplateElement s = Element(child);
            if (s.Name() != "series") s.Fail("unknown element in <chart> (series)");
            ChartSeriesTemplate series;
            series.Line = s.Line();
            series.Name = s.String("name", "");
            series.Value = ReadExpression(s, "value");
            // An attribute given but blank has already failed in ReadExpression, so an empty value
            // means a missing one and RequiredString raises the error for it.
            if (series.Value.empty()) s.RequiredString("value");
            // Without the attribute the colour stays unset, which the writer recognises and leaves
            // out. The fallback is not used, since the attribute is known to be there.
            if (s.Has("color")) series.Color = s.Color("color", clBlack);
            s.Finish();
            chart.Series.push_back(std::move(series));
        }
        // Must wait until the last series is in, as the whole chart is judged at once.
        if (std::string problem = ChartProblem(chart); !problem.empty()) e.Fail(problem);
    }

    // Reads the children as a section of their own, through the same ReadSectionChild as the
    // report, which can lead back here for a sub-report inside a sub-report. Unlike the report, a
    // sub-report has no default pipeline and must have a detail band.
    void ReadSubReport(TemplateElement& e, ComponentTemplate& c, int depth) {
        // depth is that of the section around this component; the children below get depth + 1.
        if (depth >= kMaxSubReportDepth) e.Fail("sub-reports are nested too deeply");
        auto section = std::make_shared<ReportSection>();
        section->Line = e.Line();
        section->Pipeline = e.RequiredString("pipeline");
        section->Sort = ReadSort(e);
        for (pugi::xml_node child : e.Node().children()) {
            if (child.type() == pugi::node_element)
                ReadSectionChild(child, *section, false, depth + 1);
        }
        if (!section->Detail.Present) e.Fail("the sub-report has no detail band");
        c.SubReport = std::move(section);
    }

    std::string text_;
    // Each TemplateElement refers to this string, and names of files are resolved against it.
    std::string file_;
    LineIndex lines_; // after text_, which it indexes
};

} // namespace

namespace {

// The file's text and how its bytes are written, for a save that edits it
// in place.
std::shared_ptr<TemplateFileText> FileText(std::string_view bytes, const std::string& path) {
    // Keeps the converted text together with what a save needs to write it back in the old
    // encoding: the byte order mark in Prefix, the code page and the encoding's name.
    auto file = std::make_shared<TemplateFileText>();
    file->Text = XmlSourceToUtf8(bytes, path);
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, 3) == kBom) {
        file->Prefix = kBom;
        bytes.remove_prefix(3);
    }
    // Bytes that equal the converted text, apart from the mark, were UTF-8 already, so the code
    // page and encoding keep their initial values.
    if (bytes == file->Text) return file;
    const std::string declared = DeclaredXmlEncoding(bytes);
    const bool utf16 = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    // A file that declares no encoding is taken to be in the code page of the settings. With 1252
    // set there, CodePage becomes 1252 and Encoding reads "code page 1252".
    const int codePage = declared.empty() ? Settings().AnsiCodePage : CodePageOfEncoding(declared);
    // -1 marks UTF-16 and encodings without a usable code page number.
    file->CodePage = utf16 || codePage <= 0 ? -1 : codePage;
    file->Encoding = utf16              ? std::string("UTF-16")
                     : declared.empty() ? "code page " + std::to_string(codePage)
                                        : declared;
    return file;
}

} // namespace

// The parser gets its own copy of the converted text, while the template keeps the original
// through SourceText. Both hold the same bytes, so the offsets taken by Capture also fit
// SourceText.
ReportTemplate ParseReportTemplate(std::string_view bytes, const std::string& path) {
    std::shared_ptr<TemplateFileText> file = FileText(bytes, path);
    ReportTemplate t = TemplateParser(file->Text, path).Parse();
    t.SourceText = std::move(file);
    // Comes last, when the template is complete, since ElementChanges later measures edits against
    // the loaded values.
    RecordLoadedAttributes(t);
    return t;
}

// The name passed on serves twice: error messages quote it, and files the template names are
// resolved against it.
ReportTemplate LoadReportTemplate(const std::string& path, InputScope scope) {
    // "-": the template comes from standard input; what it names is found
    // from the working folder.
    return ParseReportTemplate(ReadWholeFile(path, "the template file", 0, scope), InputName(path));
}

} // namespace repex
