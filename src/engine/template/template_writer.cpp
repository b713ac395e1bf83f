#include "engine/template/template_writer.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "device/output_file.h"
#include "engine/template/template_vocabulary.h"
#include "platform/errors.h"

namespace repex {

namespace {

namespace fs = std::filesystem;

const char* Bool(bool b) {
    return b ? "true" : "false";
}

std::string FloatText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A file named by the template, relative to the folder the template is
// written to where that is possible.
std::string FileAttribute(const std::string& file, const std::string& targetPath) {
    std::error_code ec;
    fs::path abs = fs::absolute(file, ec).lexically_normal();
    fs::path dir = fs::absolute(fs::path(targetPath).parent_path(), ec).lexically_normal();
    fs::path rel = abs.lexically_relative(dir);
    return rel.empty() ? abs.string() : rel.generic_string();
}

class Attributes {
public:
    void Add(const char* name, std::string value) { list_.emplace_back(name, std::move(value)); }
    void Mm(const char* name, int microns) { Add(name, MillimetreText(microns)); }
    void Flag(const char* name, bool b) { Add(name, Bool(b)); }
    void Color(const char* name, TColor c) { Add(name, ColorName(c)); }
    template <class E> void Choice(const char* name, NameTable<E> table, E v) {
        Add(name, NameOf(table, v));
    }
    TemplateAttributes Take() { return std::move(list_); }

private:
    TemplateAttributes list_;
};

void FontAttributes(Attributes& a, const TFont& f) {
    a.Add("font", f.Name);
    a.Add("fontSize", std::to_string(f.Size));
    a.Add("fontStyle", FontStyleName(f.Style));
    a.Color("fontColor", f.Color);
    a.Choice("charset", CharsetNames(), f.Charset);
}

void TextStyleAttributes(Attributes& a, const ComponentTemplate& c) {
    FontAttributes(a, c.Style.Font);
    a.Color("color", c.Style.Color);
    a.Flag("transparent", c.Style.Transparent);
    a.Choice("alignment", AlignmentNames(), c.Style.Alignment);
    a.Flag("autoSize", c.Style.AutoSize);
    a.Flag("wordWrap", c.Style.WordWrap);
    a.Flag("stretch", c.Stretch);
    a.Mm("leading", c.Style.Leading);
    a.Add("displayFormat", c.DisplayFormat);
    a.Add("styleWhen", c.StyleWhen.When);
    a.Add("styleFontColor", c.StyleWhen.FontColor ? ColorName(*c.StyleWhen.FontColor) : "");
    a.Add("styleColor", c.StyleWhen.Color ? ColorName(*c.StyleWhen.Color) : "");
    a.Add("styleFontStyle", c.StyleWhen.FontStyle ? FontStyleName(*c.StyleWhen.FontStyle) : "");
    a.Add("dataType", c.DataType ? NameOf(DataTypeNames(), *c.DataType) : "");
}

void DataField(Attributes& a, const ComponentTemplate& c) {
    a.Add("pipeline", c.Pipeline);
    a.Add("field", c.Field);
}

void PenAttributes(Attributes& a, const ComponentTemplate& c) {
    a.Color("penColor", c.Pen.Color);
    a.Add("penWidth", std::to_string(c.Pen.Width));
    a.Choice("penStyle", PenStyleNames(), c.Pen.Style);
}

void PictureAttributes(Attributes& a, const ComponentTemplate& c) {
    a.Flag("stretch", c.StretchImage);
    a.Flag("maintainAspectRatio", c.MaintainAspectRatio);
    a.Flag("center", c.Center);
    a.Flag("transparent", c.TransparentImage);
}

void BarCodeAttributes(Attributes& a, const ComponentTemplate& c) {
    a.Choice("type", BarCodeTypeNames(), c.BarCodeType);
    a.Choice("orientation", BarCodeOrientationNames(), c.Orientation);
    a.Color("barColor", c.BarColor);
    a.Color("color", c.Style.Color);
    a.Flag("humanReadable", c.PrintHumanReadable);
    a.Flag("checkDigit", c.CalcCheckDigit);
    a.Mm("moduleWidth", c.ModuleWidth);
    a.Add("wideBarRatio", NumberText(c.WideBarRatio));
    a.Flag("autoSize", c.Style.AutoSize);
    FontAttributes(a, c.Style.Font);
}

TemplateAttributes ReportAttributes(const ReportTemplate& t) {
    Attributes a;
    a.Add("documentName", t.DocumentName);
    a.Choice("passSetting", PassSettingNames(), t.Passes);
    a.Add("pipeline", t.Main.Pipeline);
    a.Add("sort", SortKeysText(t.Main.Sort));
    a.Add("locale", t.Locale);
    return a.Take();
}

TemplateAttributes PageAttributes(const ReportTemplate& t) {
    Attributes a;
    const TppPageDef& p = t.PageDef;
    a.Add("paperName", p.PaperName);
    a.Mm("width", p.mmWidth);
    a.Mm("height", p.mmHeight);
    a.Choice("orientation", OrientationNames(), t.Orientation);
    a.Mm("marginLeft", p.mmMarginLeft);
    a.Mm("marginRight", p.mmMarginRight);
    a.Mm("marginTop", p.mmMarginTop);
    a.Mm("marginBottom", p.mmMarginBottom);
    a.Add("printerName", t.PrinterName);
    a.Add("documentName", t.DocumentName);
    return a.Take();
}

TemplateAttributes BandAttributes(const BandTemplate& b) {
    Attributes a;
    a.Mm("height", b.Height);
    a.Flag("keepTogether", b.KeepTogether);
    a.Add("visibleWhen", b.VisibleWhen);
    return a.Take();
}

TemplateAttributes GroupAttributes(const GroupTemplate& g) {
    Attributes a;
    a.Add("field", g.Field);
    a.Add("pipeline", g.Pipeline);
    a.Flag("startOnNewPage", g.StartOnNewPage);
    a.Flag("keepTogether", g.KeepTogether);
    a.Flag("resetPageNo", g.ResetPageNumbers);
    a.Flag("reprintHeader", g.ReprintHeader);
    return a.Take();
}

std::string Lookup(const std::map<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// Writes one element's attributes and text by the rule in the file's
// header: given attributes keep their own text while their value is
// unchanged; the others appear when they differ from the value as loaded
// (for a new element: from the default). contentKey names the attribute
// that the element's text stands for ("text" of labels and memos);
// newAsContent writes it as text when the file did not give it.
struct ElementForm {
    const char* ContentKey = nullptr;
    bool NewAsContent = false;
    bool NewAsCData = false;
};

void WriteElement(pugi::xml_node node, const TemplateAttributes& now, const TemplateSource& src,
                  const TemplateAttributes& defaults, ElementForm form = {}) {
    const std::map<std::string, std::string> before =
        src.Known ? src.Loaded
                  : std::map<std::string, std::string>(defaults.begin(), defaults.end());
    const std::map<std::string, std::string> value(now.begin(), now.end());
    std::string content;
    bool cdata = src.Known ? src.ContentIsCData : form.NewAsCData;
    std::set<std::string> done;
    for (const auto& [given, text] : src.Given) {
        const std::string k = given == "#content" && form.ContentKey ? form.ContentKey : given;
        if (!value.count(k)) continue; // no longer part of the element
        done.insert(k);
        std::string v = Lookup(value, k) == Lookup(before, k) ? text : Lookup(value, k);
        if (given == "#content")
            content = v;
        else
            node.append_attribute(given.c_str()) = v.c_str();
    }
    for (const auto& [k, v] : now) {
        if (done.count(k) || v == Lookup(before, k)) continue;
        if (k == "#content" || (form.ContentKey && k == form.ContentKey && form.NewAsContent))
            content = v;
        else
            node.append_attribute(k.c_str()) = v.c_str();
    }
    if (!content.empty())
        node.append_child(cdata ? pugi::node_cdata : pugi::node_pcdata).set_value(content.c_str());
}

class TemplateWriter {
public:
    TemplateWriter(const ReportTemplate& t, std::string target)
        : t_(t), target_(std::move(target)) {}

    std::string Write() {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        Comments(doc, t_.DocumentComments);
        pugi::xml_node report = doc.append_child("report");
        const ReportTemplate fresh = DefaultReportTemplate();
        WriteElement(report, ReportAttributes(t_), t_.ReportSource, ReportAttributes(fresh));
        // The page's documentName defaults to the report's, so a report
        // that names itself needs no <page> for it.
        ReportTemplate pageFresh = DefaultReportTemplate();
        pageFresh.DocumentName = t_.DocumentName;
        const TemplateAttributes page = PageAttributes(t_),
                                 pageDefaults = PageAttributes(pageFresh);
        if (t_.PageSource.Known || page != pageDefaults) {
            Comments(report, t_.PageSource.Comments);
            WriteElement(report.append_child("page"), page, t_.PageSource, pageDefaults);
        }
        // The attachments and the e-invoice mapping as the file wrote them.
        for (const std::string& xml : t_.DocumentElements) {
            pugi::xml_document element;
            if (element.load_buffer(xml.data(), xml.size(),
                                    pugi::parse_default | pugi::parse_comments,
                                    pugi::encoding_utf8))
                report.append_copy(element.document_element());
        }
        Section(report, t_.Main, true);
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
        return out.str();
    }

private:
    static void Comments(pugi::xml_node parent, const std::vector<std::string>& comments) {
        for (const std::string& c : comments)
            parent.append_child(pugi::node_comment).set_value(c.c_str());
    }

    void Section(pugi::xml_node parent, const ReportSection& s, bool main) {
        Band(parent, "title", s.Title);
        if (main) Band(parent, "pageHeader", s.PageHeader);
        for (const GroupTemplate& g : s.Groups) {
            Comments(parent, g.Source.Comments);
            pugi::xml_node node = parent.append_child("group");
            WriteElement(node, GroupAttributes(g), g.Source, GroupAttributes(GroupTemplate()));
            Band(node, "groupHeader", g.Header);
            Band(node, "groupFooter", g.Footer);
        }
        Band(parent, "detail", s.Detail);
        if (main) Band(parent, "pageFooter", s.PageFooter);
        Band(parent, "summary", s.Summary);
    }

    void Band(pugi::xml_node parent, const char* name, const BandTemplate& b) {
        if (!b.Present) return;
        Comments(parent, b.Source.Comments);
        pugi::xml_node node = parent.append_child(name);
        WriteElement(node, BandAttributes(b), b.Source, BandAttributes(BandTemplate()));
        for (const ComponentTemplate& c : b.Components)
            Component(node, c);
    }

    void Component(pugi::xml_node parent, const ComponentTemplate& c) {
        Comments(parent, c.Source.Comments);
        pugi::xml_node node = parent.append_child(ComponentElementName(c.Kind));
        const bool memo = c.Kind == ComponentKind::Memo;
        const bool label = c.Kind == ComponentKind::Label;
        ElementForm form;
        form.ContentKey = label || memo ? "text" : nullptr;
        form.NewAsContent = memo; // keeps its line breaks
        form.NewAsCData = c.Kind == ComponentKind::RichText;
        WriteElement(node, ComponentAttributes(c, target_), c.Source,
                     ComponentAttributes(NewComponent(c.Kind), target_), form);
        if (c.Kind == ComponentKind::SubReport && c.SubReport) Section(node, *c.SubReport, false);
    }

    const ReportTemplate& t_;
    std::string target_;
};

void RecordSection(ReportSection& s, const std::string& file);

void Record(TemplateSource& src, const TemplateAttributes& now) {
    if (!src.Known) return;
    src.Loaded = std::map<std::string, std::string>(now.begin(), now.end());
}

void RecordBand(BandTemplate& b, const std::string& file) {
    Record(b.Source, BandAttributes(b));
    for (ComponentTemplate& c : b.Components) {
        Record(c.Source, ComponentAttributes(c, file));
        if (c.SubReport) RecordSection(*c.SubReport, file);
    }
}

void RecordSection(ReportSection& s, const std::string& file) {
    for (BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        RecordBand(*b, file);
    for (GroupTemplate& g : s.Groups) {
        Record(g.Source, GroupAttributes(g));
        RecordBand(g.Header, file);
        RecordBand(g.Footer, file);
    }
}

} // namespace

TemplateAttributes ComponentAttributes(const ComponentTemplate& c, const std::string& target) {
    Attributes a;
    a.Add("name", c.Name);
    a.Mm("left", c.Left);
    a.Mm("top", c.Top);
    a.Mm("width", c.Width);
    a.Mm("height", c.Height);
    a.Flag("visible", c.Visible);
    a.Add("visibleWhen", c.VisibleWhen);
    switch (c.Kind) {
    case ComponentKind::Label:
    case ComponentKind::Memo:
        TextStyleAttributes(a, c);
        a.Add("text", c.Text);
        break;
    case ComponentKind::DBText:
    case ComponentKind::DBMemo:
        DataField(a, c);
        a.Add("expression", c.Expression);
        TextStyleAttributes(a, c);
        break;
    case ComponentKind::RichText:
    case ComponentKind::DBRichText:
        if (c.Kind == ComponentKind::DBRichText)
            DataField(a, c);
        else if (!c.SourceFile.empty())
            a.Add("file", FileAttribute(c.SourceFile, target));
        else
            a.Add("#content", c.Text);
        a.Flag("stretch", c.Stretch);
        a.Color("color", c.Style.Color);
        a.Flag("transparent", c.Style.Transparent);
        break;
    case ComponentKind::Image:
    case ComponentKind::DBImage:
        if (c.Kind == ComponentKind::DBImage)
            DataField(a, c);
        else
            a.Add("file", c.SourceFile.empty() ? "" : FileAttribute(c.SourceFile, target));
        PictureAttributes(a, c);
        break;
    case ComponentKind::Line:
        PenAttributes(a, c);
        a.Add("weight", FloatText(c.Weight));
        a.Choice("position", LinePositionNames(), c.LinePosition);
        a.Choice("style", LineStyleNames(), c.LineStyle);
        break;
    case ComponentKind::Shape:
        PenAttributes(a, c);
        a.Color("brushColor", c.Brush.Color);
        a.Choice("brushStyle", BrushStyleNames(), c.Brush.Style);
        a.Choice("shape", ShapeNames(), c.Shape);
        a.Mm("cornerX", c.XCornerRound);
        a.Mm("cornerY", c.YCornerRound);
        break;
    case ComponentKind::BarCode:
    case ComponentKind::DBBarCode:
        if (c.Kind == ComponentKind::DBBarCode)
            DataField(a, c);
        else
            a.Add("data", c.Text);
        BarCodeAttributes(a, c);
        break;
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        if (c.Kind == ComponentKind::DBCheckBox)
            DataField(a, c);
        else
            a.Flag("checked", c.Checked);
        FontAttributes(a, c.Style.Font);
        a.Choice("alignment", CheckBoxAlignmentNames(), c.Style.Alignment);
        break;
    case ComponentKind::SystemVariable:
        a.Choice("variable", SystemVariableNames(), c.Variable);
        TextStyleAttributes(a, c);
        a.Add("text", c.Text);
        break;
    case ComponentKind::DBCalc:
        a.Choice("function", CalcFunctionNames(), c.Function);
        DataField(a, c);
        a.Choice("reset", CalcResetNames(), c.Reset);
        a.Add("group", c.ResetGroup);
        TextStyleAttributes(a, c);
        break;
    case ComponentKind::SubReport:
        a.Add("pipeline", c.SubReport ? c.SubReport->Pipeline : "");
        a.Add("sort", c.SubReport ? SortKeysText(c.SubReport->Sort) : "");
        break;
    }
    return a.Take();
}

std::string TemplateXml(const ReportTemplate& t, const std::string& targetPath) {
    return TemplateWriter(t, targetPath).Write();
}

void SaveReportTemplate(const ReportTemplate& t, const std::string& path) {
    const std::string xml = TemplateXml(t, path);
    try {
        WriteWholeFile(path, xml);
    } catch (const OutputFileError& e) {
        throw Error(path + ": the template cannot be saved (" + e.Reason() +
                    "); the file there is as it was");
    }
}

void RecordLoadedForms(ReportTemplate& t) {
    Record(t.ReportSource, ReportAttributes(t));
    Record(t.PageSource, PageAttributes(t));
    RecordSection(t.Main, t.File);
}

} // namespace repex
