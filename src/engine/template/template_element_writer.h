// How one element of a template is written: which of its attributes keep
// the file's own text, which change, which are added or dropped, and the
// XML of elements made in the designer. The whole-file writer and the
// in-place patcher decide by the same rule, so both save the same values.
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/template/report_template.h"
#include "engine/template/template_attributes.h"

namespace repex {

// contentKey names the attribute that the element's text stands for
// ("text" of labels and memos); newAsContent writes it as text when the
// file did not give it; newAsCData writes a new element's text as CDATA.
struct ElementForm {
    const char* ContentKey = nullptr;
    bool NewAsContent = false;
    bool NewAsCData = false;
};

// An element's attributes now and as a new element of its kind has them.
struct ElementValues {
    TemplateAttributes Now, Defaults;
    ElementForm Form;
    // A calculation the file does not name is named by its place in its band
    // ("dbCalc3"), and expressions use that name: where the loader would
    // name it otherwise now, its name is written.
    std::string ImplicitName;
    // Another component named by its place, and not renamed since: its name
    // is no part of what it prints.
    bool NameIsImplicit = false;
};
// index: the component's place in its band, from 1 (0: not known).
ElementValues ComponentValues(const ComponentTemplate& c, const std::string& targetPath,
                              int index = 0);
ElementValues BandValues(const BandTemplate& b);
ElementValues GroupValues(const GroupTemplate& g);
ElementValues ReportValues(const ReportTemplate& t);
// The page's documentName defaults to the report's.
ElementValues PageValues(const ReportTemplate& t);
// A report needs no <page> while its page is the default one.
bool PageNeedsElement(const ReportTemplate& t);

enum class AttributeFate : uint8_t { Keep, Replace, Drop, Add };
struct AttributeChange {
    std::string Name;     // as the file has it ("#content": the element's text)
    bool Content = false; // written as the element's text
    AttributeFate Fate = AttributeFate::Keep;
    std::string Text; // the file's own text (Keep) or the new canonical one
};

// The rule: an attribute the file gave keeps its own text while its value is
// unchanged, takes the canonical text when it changed, and goes when the
// element no longer has it; any other attribute is added when it differs
// from the value as loaded (for a new element: from the default). The given
// ones come first, in the file's order.
std::vector<AttributeChange> ElementChanges(const ElementValues& values, const TemplateSource& src);

// Builds template elements as pugixml nodes by ElementChanges. With
// ignoreSources every element is written as new and without comments: the
// template's values alone, in canonical form, so two templates that load to
// the same report give the same text.
class TemplateXmlBuilder {
public:
    TemplateXmlBuilder(const ReportTemplate& t, std::string targetPath, bool ignoreSources = false)
        : t_(t), target_(std::move(targetPath)), ignoreSources_(ignoreSources) {}

    void Document(pugi::xml_document& doc);
    void Page(pugi::xml_node parent);
    void Section(pugi::xml_node parent, const ReportSection& s, bool main);
    void Group(pugi::xml_node parent, const GroupTemplate& g);
    void Band(pugi::xml_node parent, const char* name, const BandTemplate& b);
    // index: its place in its band, from 1.
    void Component(pugi::xml_node parent, const ComponentTemplate& c, int index);

private:
    void Element(pugi::xml_node node, const ElementValues& values, const TemplateSource& src);
    void Comments(pugi::xml_node parent, const std::vector<std::string>& comments);

    const ReportTemplate& t_;
    std::string target_;
    bool ignoreSources_;
};

// The element name of a band kind ("groupFooter").
const char* BandElementName(BandKind kind);

} // namespace repex
