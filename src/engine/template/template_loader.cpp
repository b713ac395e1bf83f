// The template file: an XML document with <report> at its root (see
// docs/template-format.md). Every element and attribute is checked; what the
// loader does not know is an error with the file and line.
#include <cstring>
#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

#include "engine/data/source_text.h"
#include "engine/expression/expression.h"
#include "engine/generation/display_format.h"
#include "engine/template/report_template.h"
#include "engine/template/template_element.h"
#include "engine/template/template_vocabulary.h"
#include "engine/template/template_writer.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

constexpr int kMaxSubReportDepth = 8;

class TemplateParser {
public:
    TemplateParser(std::string text, std::string file)
        : text_(std::move(text)), file_(std::move(file)), lines_(text_) {}

    ReportTemplate Parse() {
        pugi::xml_document doc;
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
        ReportTemplate t = DefaultReportTemplate();
        t.File = file_;
        TemplateElement e = Element(root);
        t.DocumentName = e.String("documentName", t.DocumentName);
        t.Passes = e.Choice("passSetting", t.Passes, PassSettingNames());
        t.Main.Pipeline = e.String("pipeline", "DBPipeline1");
        t.Main.Line = e.Line();
        t.Main.Sort = ReadSort(e);
        t.Locale = e.String("locale", "");
        if (!t.Locale.empty() && !LocaleSeparators(t.Locale))
            e.Fail("locale \"" + t.Locale + "\" is not known (the locales are " + KnownLocales() +
                   ")");
        e.Finish();
        t.ReportSource = Capture(root);
        t.DocumentComments = std::move(t.ReportSource.Comments);
        t.ReportSource.Comments.clear();
        bool pageSeen = false;
        for (pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "page") == 0) {
                if (pageSeen) Element(child).Fail("the page setup is given twice");
                pageSeen = true;
                ReadPage(child, t);
            } else if (std::strcmp(child.name(), "attachment") == 0) {
                ReadAttachment(child, t);
            } else if (std::strcmp(child.name(), "facturX") == 0) {
                if (t.FacturX.Present) Element(child).Fail("the Factur-X mapping is given twice");
                ReadFacturX(child, t);
            } else {
                ReadSectionChild(child, t.Main, true, 0);
            }
        }
        if (!t.Main.Detail.Present && !t.Main.Title.Present && !t.Main.Summary.Present)
            TemplateElement::Fail(file_, e.Line(),
                                  "<report>: the report has no title, detail or summary band");
        return t;
    }

private:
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
        if (!e.Has(name)) return text;
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            e.Fail(std::string(name) + " is empty");
        struct AnyName : ExprNames {
            std::optional<ExprSymbol> Resolve(std::string_view) override { return ExprSymbol{}; }
        } anyName;
        try {
            Expression::Compile(text, anyName);
        } catch (const ExpressionError& fault) {
            e.Fail(std::string(name) + " \"" + text + "\": " + fault.what());
        }
        return text;
    }

    TemplateElement Element(pugi::xml_node node) const {
        return TemplateElement(node, file_, lines_.LineOf(node.offset_debug()));
    }

    // The element as the file wrote it, for the template writer.
    static TemplateSource Capture(pugi::xml_node node) {
        TemplateSource src;
        src.Known = true;
        for (pugi::xml_attribute a : node.attributes())
            src.Given.emplace_back(a.name(), a.value());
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
        for (pugi::xml_node p = node.previous_sibling(); p && p.type() != pugi::node_element;
             p = p.previous_sibling())
            if (p.type() == pugi::node_comment) comments.insert(comments.begin(), p.value());
        src.Comments = std::move(comments);
        return src;
    }

    static std::string ElementXml(pugi::xml_node node) {
        std::ostringstream out;
        node.print(out, "  ", pugi::format_raw);
        return out.str();
    }

    void ReadAttachment(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        TemplateAttachment a;
        a.Line = e.Line();
        a.File = e.RequiredString("file");
        if (a.File.empty()) e.Fail("file is empty");
        a.Relationship = e.Choice<std::string>("relationship", "Unspecified",
                                               {{"Source", "Source"},
                                                {"Data", "Data"},
                                                {"Alternative", "Alternative"},
                                                {"Supplement", "Supplement"},
                                                {"Unspecified", "Unspecified"}});
        a.Description = e.String("description", "");
        e.Finish();
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element)
                Element(child).Fail("an <attachment> holds no elements");
        t.Attachments.push_back(std::move(a));
        t.DocumentElements.push_back(ElementXml(node));
    }

    // One <term id="BT-n" value="EXPRESSION"/> of the mapping or its lines.
    FacturXTerm ReadTerm(pugi::xml_node node, bool line) {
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
        if (info->Line != line)
            e.Fail(std::string(info->Id) + " (" + info->Name + ") is a term of " +
                   (info->Line ? "an invoice line: it belongs in <lines>"
                               : "the invoice: it belongs in <facturX>, not <lines>"));
        term.Id = info->Id;
        term.Value = ReadExpression(e, "value");
        if (!e.Has("value")) e.Fail("value is missing (the field or expression of " + id + ")");
        e.Finish();
        return term;
    }

    void ReadFacturX(pugi::xml_node node, ReportTemplate& t) {
        TemplateElement e = Element(node);
        FacturXMapping& m = t.FacturX;
        m.Present = true;
        m.Line = e.Line();
        m.Profile = e.Choice("profile", FacturXProfile::EN16931,
                             {{"MINIMUM", FacturXProfile::Minimum},
                              {"BASIC", FacturXProfile::Basic},
                              {"EN16931", FacturXProfile::EN16931},
                              {"EN 16931", FacturXProfile::EN16931}});
        e.Finish();
        auto repeated = [&](const std::vector<FacturXTerm>& terms, pugi::xml_node child) {
            for (size_t i = 0; i + 1 < terms.size(); ++i)
                if (terms[i].Id == terms.back().Id)
                    Element(child).Fail(terms.back().Id + " is mapped twice");
        };
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "lines") == 0) {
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
        for (const char* required : {"BT-1", "BT-2", "BT-5", "BT-27", "BT-44"})
            if (!m.Term(required))
                e.Fail(std::string("the mapping gives no ") + required + " (" +
                       FindFacturXTerm(required)->Name + "), which every e-invoice holds");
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
        t.DocumentName = e.String("documentName", t.DocumentName);
        e.Finish();
        // The paper is given upright; landscape turns it.
        if (t.Orientation == TppPrinterOrientation::poLandscape && p.mmWidth < p.mmHeight)
            std::swap(p.mmWidth, p.mmHeight);
        if (p.mmWidth <= 0 || p.mmHeight <= 0) e.Fail("the paper has no size");
        if (p.mmMarginLeft + p.mmMarginRight >= p.mmWidth ||
            p.mmMarginTop + p.mmMarginBottom >= p.mmHeight)
            e.Fail("the margins leave no room on the paper");
    }

    void ReadSectionChild(pugi::xml_node child, ReportSection& s, bool main, int depth) {
        std::string_view name = child.name();
        auto band = [&](BandTemplate& b, BandKind kind) {
            if (b.Present) Element(child).Fail("the band is given twice");
            b = ReadBand(child, kind, s, depth);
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
            s.Groups.push_back(ReadGroup(child, s, depth));
        else
            Element(child).Fail(std::string("unknown element in ") +
                                (main ? "<report>" : "<subReport>"));
    }

    GroupTemplate ReadGroup(pugi::xml_node node, ReportSection& s, int depth) {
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
            BandTemplate* b = name == "groupHeader"   ? &g.Header
                              : name == "groupFooter" ? &g.Footer
                                                      : nullptr;
            if (!b) Element(child).Fail("unknown element in <group> (groupHeader or groupFooter)");
            if (b->Present) Element(child).Fail("the band is given twice");
            *b = ReadBand(child,
                          name == "groupHeader" ? BandKind::GroupHeader : BandKind::GroupFooter, s,
                          depth);
        }
        return g;
    }

    BandTemplate ReadBand(pugi::xml_node node, BandKind kind, ReportSection& s, int depth) {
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
        int index = 0;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata &&
                std::string_view(child.value()).find_first_not_of(" \t\r\n") !=
                    std::string_view::npos)
                e.Fail("text outside a component");
            if (child.type() != pugi::node_element) continue;
            ComponentTemplate c = ReadComponent(child, kind, s, depth, ++index);
            if (c.Kind == ComponentKind::SubReport && kind != BandKind::Detail)
                Element(child).Fail("a sub-report belongs in a detail band");
            b.Components.push_back(std::move(c));
        }
        return b;
    }

    static bool Kind(std::string_view name, ComponentKind& kind) {
        for (const auto& [n, k] : ComponentElementNames())
            if (name == n) {
                kind = k;
                return true;
            }
        return false;
    }

    void ReadFont(TemplateElement& e, TFont& f) {
        f.Name = e.String("font", f.Name);
        f.Size = e.Integer("fontSize", f.Size, 1, kMaxFontSize);
        std::string unknown;
        std::optional<TFontStyles> style = ParseFontStyle(e.String("fontStyle", ""), &unknown);
        if (!style)
            e.Fail("fontStyle " + QuotedExcerpt(unknown) +
                   " is not bold, italic, underline or strikeOut");
        f.Style = *style;
        f.Color = e.Color("fontColor", f.Color);
        f.Charset = e.Choice("charset", f.Charset, CharsetNames());
    }

    void ReadTextStyle(TemplateElement& e, ComponentTemplate& c, bool memo) {
        ReadFont(e, c.Style.Font);
        c.Style.Color = e.Color("color", c.Style.Color);
        c.Style.Transparent = e.Boolean("transparent", !e.Has("color"));
        c.Style.Alignment = e.Choice("alignment", c.Style.Alignment, AlignmentNames());
        c.Style.AutoSize = e.Boolean("autoSize", false);
        c.Style.WordWrap = e.Boolean("wordWrap", memo);
        c.Style.Leading = e.Millimetres("leading", 0);
        c.Stretch = e.Boolean("stretch", false);
        c.DisplayFormat = e.String("displayFormat", "");
        if (auto problem = DisplayFormatProblem(c.DisplayFormat)) e.Fail(*problem);
        ConditionalStyle& when = c.StyleWhen;
        when.When = ReadExpression(e, "styleWhen");
        if (e.Has("styleFontColor")) when.FontColor = e.Color("styleFontColor", clBlack);
        if (e.Has("styleColor")) when.Color = e.Color("styleColor", clWhite);
        if (e.Has("styleFontStyle")) {
            std::string unknown;
            when.FontStyle = ParseFontStyle(e.String("styleFontStyle"), &unknown);
            if (!when.FontStyle)
                e.Fail("styleFontStyle \"" + unknown +
                       "\" is not bold, italic, underline or strikeOut");
        }
        if (when.When.empty() && (when.FontColor || when.Color || when.FontStyle))
            e.Fail("styleFontColor, styleColor and styleFontStyle need the condition styleWhen");
        if (!when.When.empty() && !when.FontColor && !when.Color && !when.FontStyle)
            e.Fail("styleWhen needs a style to give: styleFontColor, styleColor or styleFontStyle");
        if (e.Has("dataType"))
            c.DataType = e.Choice("dataType", TppDataType::dtString, DataTypeNames());
    }

    std::string Content(TemplateElement& e, bool allowAttribute) {
        std::string body = e.Node().text().get();
        for (pugi::xml_node child : e.Node().children())
            if (child.type() == pugi::node_element)
                Element(child).Fail("a component holds no elements");
        if (allowAttribute && e.Has("text")) {
            if (!body.empty()) e.Fail("the text is given both as an attribute and as content");
            return e.String("text");
        }
        return body;
    }

    void ReadDataField(TemplateElement& e, ComponentTemplate& c, bool required = true) {
        c.Pipeline = e.String("pipeline", "");
        c.Field = required ? e.RequiredString("field") : e.String("field", "");
    }

    std::string RelativeFile(const std::string& name) const {
        std::filesystem::path p(name);
        if (p.is_absolute()) return name;
        return (std::filesystem::path(file_).parent_path() / p).lexically_normal().string();
    }

    ComponentTemplate ReadComponent(pugi::xml_node node, BandKind band, ReportSection& s, int depth,
                                    int index) {
        TemplateElement e = Element(node);
        ComponentTemplate c;
        if (!Kind(node.name(), c.Kind))
            e.Fail("unknown component (see the template format for the list)");
        c.Line = e.Line();
        c.Source = Capture(node);
        c.Name = e.String("name", std::string(node.name()) + std::to_string(index));
        c.Left = e.Millimetres("left", 0, true);
        c.Top = e.Millimetres("top", 0, true);
        c.Width = e.Millimetres("width", 0);
        c.Height = e.Millimetres("height", 0);
        c.Visible = e.Boolean("visible", true);
        c.VisibleWhen = ReadExpression(e, "visibleWhen");
        switch (c.Kind) {
        case ComponentKind::Label:
            ReadTextStyle(e, c, false);
            c.Text = Content(e, true);
            break;
        case ComponentKind::Memo:
            ReadTextStyle(e, c, true);
            c.Text = Content(e, true);
            break;
        case ComponentKind::DBText:
        case ComponentKind::DBMemo:
            ReadTextStyle(e, c, c.Kind == ComponentKind::DBMemo);
            c.Expression = ReadExpression(e, "expression");
            if (!c.Expression.empty() && e.Has("field"))
                e.Fail("give field or expression, not both");
            ReadDataField(e, c, c.Expression.empty());
            Content(e, false);
            break;
        case ComponentKind::RichText:
            c.Stretch = e.Boolean("stretch", false);
            c.Style.Color = e.Color("color", clWhite);
            c.Style.Transparent = e.Boolean("transparent", !e.Has("color"));
            if (e.Has("file")) {
                c.SourceFile = RelativeFile(e.String("file"));
                c.Text = ReadWholeFile(c.SourceFile, "the rich-text file");
                if (!Content(e, false).empty())
                    e.Fail("the rich text is given both as a file and as content");
            } else {
                c.Text = Content(e, false);
            }
            if (c.Text.rfind("{\\rtf", 0) != 0) e.Fail("the rich text does not begin with {\\rtf");
            break;
        case ComponentKind::DBRichText:
            c.Stretch = e.Boolean("stretch", false);
            c.Style.Color = e.Color("color", clWhite);
            c.Style.Transparent = e.Boolean("transparent", !e.Has("color"));
            ReadDataField(e, c);
            Content(e, false);
            break;
        case ComponentKind::Image:
        case ComponentKind::DBImage:
            if (c.Kind == ComponentKind::Image) {
                std::string file = RelativeFile(e.RequiredString("file"));
                c.SourceFile = file;
                try {
                    c.Picture = TPicture::Load(file);
                } catch (const Error& err) {
                    e.Fail(std::string("the picture cannot be loaded: ") + err.what());
                }
            } else {
                ReadDataField(e, c);
            }
            c.StretchImage = e.Boolean("stretch", false);
            c.MaintainAspectRatio = e.Boolean("maintainAspectRatio", true);
            c.Center = e.Boolean("center", false);
            c.TransparentImage = e.Boolean("transparent", false);
            Content(e, false);
            break;
        case ComponentKind::Line:
            ReadPen(e, c);
            c.Weight = static_cast<float>(e.Number("weight", 0.75, 0, 100));
            c.LinePosition = e.Choice("position", TppLinePosition::lpTop, LinePositionNames());
            c.LineStyle = e.Choice("style", TppLineStyle::lsSingle, LineStyleNames());
            Content(e, false);
            break;
        case ComponentKind::Shape:
            ReadPen(e, c);
            c.Brush.Color = e.Color("brushColor", clWhite);
            c.Brush.Style = e.Choice("brushStyle", TBrushStyle::bsSolid, BrushStyleNames());
            c.Shape = e.Choice("shape", TShapeType::stRectangle, ShapeNames());
            c.XCornerRound = e.Millimetres("cornerX", 0);
            c.YCornerRound = e.Millimetres("cornerY", 0);
            Content(e, false);
            break;
        case ComponentKind::BarCode:
        case ComponentKind::DBBarCode:
            if (c.Kind == ComponentKind::BarCode)
                c.Text = e.RequiredString("data");
            else
                ReadDataField(e, c);
            ReadBarCode(e, c);
            Content(e, false);
            break;
        case ComponentKind::CheckBox:
        case ComponentKind::DBCheckBox:
            if (c.Kind == ComponentKind::CheckBox)
                c.Checked = e.Boolean("checked", false);
            else
                ReadDataField(e, c);
            c.Style.Font.Name = "Wingdings";
            c.Style.Font.Size = 12;
            ReadFont(e, c.Style.Font);
            c.Style.Alignment =
                e.Choice("alignment", TTextAlignment::taCentered, CheckBoxAlignmentNames());
            Content(e, false);
            break;
        case ComponentKind::SystemVariable:
            c.Variable = e.Choice("variable", SystemVariableKind::PageNo, SystemVariableNames());
            ReadTextStyle(e, c, false);
            c.Text = e.String("text", "Page {page} of {count}");
            Content(e, false);
            break;
        case ComponentKind::DBCalc:
            c.Function = e.Choice("function", CalcFunction::Sum, CalcFunctionNames());
            ReadDataField(e, c, c.Function != CalcFunction::Count);
            c.Reset = e.Choice("reset", CalcReset::Report, CalcResetNames());
            c.ResetGroup = e.String("group", "");
            if (c.Reset == CalcReset::Group && c.ResetGroup.empty())
                e.Fail("reset=\"group\" needs the group's field in group");
            if (c.Reset != CalcReset::Group && !c.ResetGroup.empty())
                e.Fail("group is only for reset=\"group\"");
            ReadTextStyle(e, c, false);
            Content(e, false);
            break;
        case ComponentKind::SubReport:
            ReadSubReport(e, c, depth);
            break;
        }
        (void)band;
        (void)s;
        e.Finish();
        return c;
    }

    void ReadPen(TemplateElement& e, ComponentTemplate& c) {
        c.Pen.Color = e.Color("penColor", clBlack);
        c.Pen.Width = e.Integer("penWidth", 1, 0, 100);
        c.Pen.Style = e.Choice("penStyle", TPenStyle::psSolid, PenStyleNames());
    }

    void ReadBarCode(TemplateElement& e, ComponentTemplate& c) {
        c.BarCodeType = e.Choice("type", TBarCodeType::bcCode39, BarCodeTypeNames());
        c.Orientation =
            e.Choice("orientation", TBarCodeOrientation::orLeftToRight, BarCodeOrientationNames());
        c.BarColor = e.Color("barColor", clBlack);
        c.Style.Color = e.Color("color", clWhite);
        c.PrintHumanReadable = e.Boolean("humanReadable", true);
        c.CalcCheckDigit = e.Boolean("checkDigit", true);
        c.ModuleWidth = e.Millimetres("moduleWidth", 254);
        if (c.ModuleWidth <= 0) e.Fail("moduleWidth must be above 0");
        c.WideBarRatio = e.Number("wideBarRatio", 2.5, 2.0, 3.0);
        c.Style.AutoSize = e.Boolean("autoSize", false);
        ReadFont(e, c.Style.Font);
    }

    void ReadSubReport(TemplateElement& e, ComponentTemplate& c, int depth) {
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
    std::string file_;
    LineIndex lines_; // after text_, which it indexes
};

} // namespace

bool ComponentTemplate::IsDataAware() const {
    switch (Kind) {
    case ComponentKind::DBText:
    case ComponentKind::DBMemo:
    case ComponentKind::DBRichText:
    case ComponentKind::DBImage:
    case ComponentKind::DBBarCode:
    case ComponentKind::DBCheckBox:
        return true;
    case ComponentKind::DBCalc:
        return !Field.empty();
    default:
        return false;
    }
}

ReportTemplate DefaultReportTemplate() {
    ReportTemplate t;
    t.Main.Pipeline = "DBPipeline1";
    return t;
}

ComponentTemplate NewComponent(ComponentKind kind) {
    ComponentTemplate c;
    c.Kind = kind;
    switch (kind) {
    case ComponentKind::Memo:
    case ComponentKind::DBMemo:
        c.Style.WordWrap = true;
        break;
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        c.Style.Font.Name = "Wingdings";
        c.Style.Font.Size = 12;
        c.Style.Alignment = TTextAlignment::taCentered;
        break;
    case ComponentKind::SystemVariable:
        c.Text = "Page {page} of {count}";
        break;
    default:
        break;
    }
    return c;
}

std::optional<std::vector<SortKey>> ParseSortKeys(std::string_view text, std::string* problem) {
    std::vector<SortKey> keys;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string_view part =
            text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
        pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        std::vector<std::string_view> words;
        for (size_t i = 0; i < part.size();) {
            size_t b = part.find_first_not_of(" \t", i);
            if (b == std::string_view::npos) break;
            size_t e = part.find_first_of(" \t", b);
            words.push_back(part.substr(b, e == std::string_view::npos ? part.npos : e - b));
            i = e == std::string_view::npos ? part.size() : e;
        }
        if (words.empty()) {
            if (text.find_first_not_of(" \t") == std::string_view::npos) return keys;
            *problem = "a field name is missing in \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        SortKey key;
        key.Field = std::string(words[0]);
        if (words.size() == 2 &&
            (EqualsIgnoringCase(words[1], "desc") || EqualsIgnoringCase(words[1], "descending")))
            key.Descending = true;
        else if (words.size() == 2 &&
                 (EqualsIgnoringCase(words[1], "asc") || EqualsIgnoringCase(words[1], "ascending")))
            key.Descending = false;
        else if (words.size() != 1) {
            *problem = "\"" + std::string(part) +
                       "\" is not a field followed by asc or desc (fields are separated by commas)";
            return std::nullopt;
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string SortKeysText(const std::vector<SortKey>& keys) {
    std::string s;
    for (const SortKey& k : keys)
        s += (s.empty() ? "" : ", ") + k.Field + (k.Descending ? " desc" : "");
    return s;
}

const char* ComponentElementName(ComponentKind kind) {
    for (const auto& [n, k] : ComponentElementNames())
        if (k == kind) return n;
    return "";
}

ReportTemplate ParseReportTemplate(std::string_view bytes, const std::string& path) {
    ReportTemplate t = TemplateParser(XmlSourceToUtf8(bytes, path), path).Parse();
    RecordLoadedForms(t);
    return t;
}

ReportTemplate LoadReportTemplate(const std::string& path) {
    // "-": the template comes from standard input; what it names is found
    // from the working folder.
    return ParseReportTemplate(ReadWholeFile(path, "the template file"), InputName(path));
}

} // namespace repex
