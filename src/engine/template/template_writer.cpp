#include "engine/template/template_writer.h"

#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "device/output_file.h"
#include "engine/template/template_attributes.h"
#include "engine/template/template_vocabulary.h"
#include "platform/errors.h"

namespace repex {

namespace {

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
        if (c.Kind == ComponentKind::Chart)
            for (const ChartSeriesTemplate& series : c.Chart.Series) {
                pugi::xml_node s = node.append_child("series");
                if (!series.Name.empty()) s.append_attribute("name") = series.Name.c_str();
                s.append_attribute("value") = series.Value.c_str();
                if (series.Color) s.append_attribute("color") = ColorName(*series.Color).c_str();
            }
    }

    const ReportTemplate& t_;
    std::string target_;
};

} // namespace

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

} // namespace repex
