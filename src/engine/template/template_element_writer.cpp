/*
 * Turns a template held in memory back into XML, one element at a time. The functions that return
 * ElementValues pair an element's present attributes with those of a fresh one; ElementChanges
 * sets that pair against what the file gave and decides a fate for each attribute; Element carries
 * the fates out on a pugixml node. Document leads from the report through page, groups and bands
 * down to components, and a sub-report leads back into Section. Nodes are appended as they are
 * visited, so the order of calls is the order of the output.
 */
#include "engine/template/template_element_writer.h"

#include <map>
#include <set>

#include "engine/template/template_vocabulary.h"

namespace repex {

namespace {

// A missing key gives an empty text, so an absent attribute and an empty one compare as equal in
// ElementChanges.
std::string Lookup(const std::map<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

// Given is a list in the file's order, not a map, hence the walk.
bool Gives(const TemplateSource& src, const std::string& name) {
    for (const auto& [given, text] : src.Given)
        if (given == name) return true;
    return false;
}

ElementValues Plain(TemplateAttributes now, TemplateAttributes defaults) {
    ElementValues v;
    v.Now = std::move(now);
    v.Defaults = std::move(defaults);
    return v;
}

} // namespace

ElementValues ComponentValues(const ComponentTemplate& c, const std::string& targetPath,
                              int index) {
    ElementValues v;
    // A calculation in third place gets "dbCalc3"; with index 0 the place is not known and
    // ImplicitName stays empty.
    if (c.Kind == ComponentKind::DBCalc && index > 0)
        v.ImplicitName = std::string(ComponentElementName(c.Kind)) + std::to_string(index);
    // Calculations are left out because expressions use their names. For the rest, a rename makes
    // c.Name differ from the loaded name and ends the implicit state.
    v.NameIsImplicit = c.Kind != ComponentKind::DBCalc && c.Source.Known &&
                       !Gives(c.Source, "name") && c.Name == Lookup(c.Source.Loaded, "name");
    v.Now = ComponentAttributes(c, targetPath);
    v.Defaults = ComponentAttributes(NewComponent(c.Kind), targetPath);
    const bool memo = c.Kind == ComponentKind::Memo;
    // Groups as (label or memo) ? "text" : nullptr.
    v.Form.ContentKey = c.Kind == ComponentKind::Label || memo ? "text" : nullptr;
    v.Form.NewAsContent = memo; // keeps its line breaks
    v.Form.NewAsCData = c.Kind == ComponentKind::RichText;
    return v;
}

ElementValues BandValues(const BandTemplate& b) {
    return Plain(BandAttributes(b), BandAttributes(BandTemplate()));
}

ElementValues GroupValues(const GroupTemplate& g) {
    return Plain(GroupAttributes(g), GroupAttributes(GroupTemplate()));
}

ElementValues ReportValues(const ReportTemplate& t) {
    return Plain(ReportAttributes(t), ReportAttributes(DefaultReportTemplate()));
}

ElementValues PageValues(const ReportTemplate& t) {
    ReportTemplate fresh = DefaultReportTemplate();
    // Without this a report with its own documentName would differ from the default page, and
    // PageNeedsElement would ask for a <page> that says nothing new.
    fresh.DocumentName = t.DocumentName;
    return Plain(PageAttributes(t), PageAttributes(fresh));
}

bool PageNeedsElement(const ReportTemplate& t) {
    const ElementValues v = PageValues(t);
    // A <page> the file had is kept even when its values are the defaults.
    return t.PageSource.Known || v.Now != v.Defaults;
}

std::vector<AttributeChange> ElementChanges(const ElementValues& values,
                                            const TemplateSource& src) {
    const ElementForm& form = values.Form;
    std::map<std::string, std::string> before =
        src.Known
            ? src.Loaded
            : std::map<std::string, std::string>(values.Defaults.begin(), values.Defaults.end());
    // A calculation loaded as dbCalc3 and moved to second place has "dbCalc2" here, so its name
    // differs below and name="dbCalc3" is added; left in third place, it gets no name attribute.
    if (!values.ImplicitName.empty() && !Gives(src, "name")) before["name"] = values.ImplicitName;
    const std::map<std::string, std::string> value(values.Now.begin(), values.Now.end());
    std::vector<AttributeChange> out;
    std::set<std::string> done;
    for (const auto& [given, text] : src.Given) {
        const bool content = given == "#content";
        // Text given as content is looked up under "text" for a label or memo, while the change
        // keeps the name "#content" that the file used.
        const std::string k = content && form.ContentKey ? form.ContentKey : given;
        AttributeChange change{given, content, AttributeFate::Keep, text};
        if (!value.count(k)) {
            change.Fate = AttributeFate::Drop; // no longer part of the element
        } else {
            done.insert(k);
            // Compares the value now with the value as loaded, not with the file's text, so a
            // spelling that is not the canonical one survives while the value stands.
            if (Lookup(value, k) != Lookup(before, k)) {
                change.Fate = AttributeFate::Replace;
                change.Text = Lookup(value, k);
            }
        }
        out.push_back(std::move(change));
    }
    for (const auto& [k, v] : values.Now) {
        if (done.count(k) || v == Lookup(before, k)) continue;
        // New text of a memo becomes content; new text of a label has NewAsContent false and
        // becomes the attribute "text".
        const bool content =
            k == "#content" || (form.ContentKey && k == form.ContentKey && form.NewAsContent);
        out.push_back({k, content, AttributeFate::Add, v});
    }
    return out;
}

const char* BandElementName(BandKind kind) {
    switch (kind) {
    case BandKind::Title:
        return "title";
    case BandKind::PageHeader:
        return "pageHeader";
    case BandKind::GroupHeader:
        return "groupHeader";
    case BandKind::Detail:
        return "detail";
    case BandKind::GroupFooter:
        return "groupFooter";
    case BandKind::PageFooter:
        return "pageFooter";
    case BandKind::Summary:
        return "summary";
    }
    return "detail";
}

void TemplateXmlBuilder::Element(pugi::xml_node node, const ElementValues& values,
                                 const TemplateSource& src) {
    // Stands in for the file's source when sources are ignored, so the defaults are the base of
    // comparison. It must live as long as the reference below.
    const TemplateSource none;
    const TemplateSource& from = ignoreSources_ ? none : src;
    ElementValues canonical;
    // Works on a copy without the name, since a name that came from the component's place would
    // make otherwise equal templates differ in text.
    if (ignoreSources_ && values.NameIsImplicit) {
        canonical = values;
        std::erase_if(canonical.Now, [](const auto& a) { return a.first == "name"; });
    }
    const ElementValues& v = ignoreSources_ && values.NameIsImplicit ? canonical : values;
    std::string content;
    bool cdata = from.Known ? from.ContentIsCData : v.Form.NewAsCData;
    for (const AttributeChange& a : ElementChanges(v, from)) {
        // Keep, Replace and Add need no telling apart here: Text already holds what is to be
        // written.
        if (a.Fate == AttributeFate::Drop) continue;
        if (a.Content)
            content = a.Text;
        else
            node.append_attribute(a.Name.c_str()) = a.Text.c_str();
    }
    if (!content.empty())
        node.append_child(cdata ? pugi::node_cdata : pugi::node_pcdata).set_value(content.c_str());
}

void TemplateXmlBuilder::Comments(pugi::xml_node parent, const std::vector<std::string>& comments) {
    if (ignoreSources_) return;
    for (const std::string& c : comments)
        parent.append_child(pugi::node_comment).set_value(c.c_str());
}

void TemplateXmlBuilder::Document(pugi::xml_document& doc) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    Comments(doc, t_.DocumentComments);
    pugi::xml_node report = doc.append_child("report");
    Element(report, ReportValues(t_), t_.ReportSource);
    if (PageNeedsElement(t_)) Page(report);
    // The attachments and the e-invoice mapping as the file wrote them.
    for (const std::string& xml : t_.DocumentElements) {
        pugi::xml_document element;
        // append_copy copies the whole subtree, so the small document may end with each turn of
        // the loop.
        if (element.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_comments,
                                pugi::encoding_utf8))
            report.append_copy(element.document_element());
    }
    Section(report, t_.Main, true);
}

void TemplateXmlBuilder::Page(pugi::xml_node parent) {
    Comments(parent, t_.PageSource.Comments);
    Element(parent.append_child("page"), PageValues(t_), t_.PageSource);
}

// Writes the bands in a fixed order, whatever order the file had. Page headers and footers go out
// for the main section alone, as the loader refuses them in a <subReport>.
void TemplateXmlBuilder::Section(pugi::xml_node parent, const ReportSection& s, bool main) {
    Band(parent, "title", s.Title);
    if (main) Band(parent, "pageHeader", s.PageHeader);
    for (const GroupTemplate& g : s.Groups)
        Group(parent, g);
    Band(parent, "detail", s.Detail);
    if (main) Band(parent, "pageFooter", s.PageFooter);
    Band(parent, "summary", s.Summary);
}

void TemplateXmlBuilder::Group(pugi::xml_node parent, const GroupTemplate& g) {
    Comments(parent, g.Source.Comments);
    pugi::xml_node node = parent.append_child("group");
    Element(node, GroupValues(g), g.Source);
    Band(node, "groupHeader", g.Header);
    Band(node, "groupFooter", g.Footer);
}

void TemplateXmlBuilder::Band(pugi::xml_node parent, const char* name, const BandTemplate& b) {
    if (!b.Present) return;
    Comments(parent, b.Source.Comments);
    pugi::xml_node node = parent.append_child(name);
    Element(node, BandValues(b), b.Source);
    // Must count as ReadBand in the loader does, from 1 over the band's components, or implicit
    // names would come out wrong.
    int index = 0;
    for (const ComponentTemplate& c : b.Components)
        Component(node, c, ++index);
}

void TemplateXmlBuilder::Component(pugi::xml_node parent, const ComponentTemplate& c, int index) {
    Comments(parent, c.Source.Comments);
    pugi::xml_node node = parent.append_child(ComponentElementName(c.Kind));
    Element(node, ComponentValues(c, target_, index), c.Source);
    if (c.Kind == ComponentKind::SubReport && c.SubReport) Section(node, *c.SubReport, false);
    // Series bypass ElementChanges and are written anew each time; an unset name or colour is left
    // out, which the loader reads back as unset.
    if (c.Kind == ComponentKind::Chart)
        for (const ChartSeriesTemplate& series : c.Chart.Series) {
            pugi::xml_node s = node.append_child("series");
            if (!series.Name.empty()) s.append_attribute("name") = series.Name.c_str();
            s.append_attribute("value") = series.Value.c_str();
            if (series.Color) s.append_attribute("color") = ColorName(*series.Color).c_str();
        }
}

} // namespace repex
