// The attributes of a template's elements in one place. Components have
// one table: each attribute's name in the file, the form of its value, the
// components that have it, how the designer's property panel edits it, its
// canonical text and how an element's value is read into the model. The
// template loader reads a component by it, the template writer writes one
// by it and the property panel shows its editors by it, so the three name
// the same attributes for the same components. The report, page, band and
// group elements have a few fixed attributes each, listed beside it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/template/report_template.h"

namespace repex {

class TemplateElement;

// Attributes as (name, canonical text) in the writer's order; "#content"
// stands for the element's text.
using TemplateAttributes = std::vector<std::pair<std::string, std::string>>;

// The component kinds an attribute belongs to, as a set.
class ComponentKinds {
public:
    constexpr ComponentKinds(std::initializer_list<ComponentKind> kinds) {
        for (ComponentKind k : kinds)
            bits_ |= Bit(k);
    }
    static constexpr ComponentKinds All() { return ComponentKinds(~uint32_t(0)); }
    constexpr bool Has(ComponentKind kind) const { return bits_ & Bit(kind); }
    constexpr ComponentKinds operator|(ComponentKinds other) const {
        return ComponentKinds(bits_ | other.bits_);
    }

private:
    constexpr explicit ComponentKinds(uint32_t bits) : bits_(bits) {}
    static constexpr uint32_t Bit(ComponentKind k) { return uint32_t(1) << unsigned(k); }
    uint32_t bits_ = 0;
};

// How the file writes a value (docs/template-format.md).
enum class AttributeForm : uint8_t {
    Text,
    Millimetres,
    Boolean,
    Colour,
    WholeNumber,
    Number,
    Name,       // one of a list of names
    FontStyle,  // "bold italic"
    Expression, // checked when loaded
    File,       // a path from the template's folder
    Content     // the element's text
};

// The property panel's editors, by the name the panel gives each.
namespace editor {
inline constexpr const char* kNone = "";
inline constexpr const char* kName = "Name";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kTop = "Top";
inline constexpr const char* kWidth = "Width";
inline constexpr const char* kHeight = "Height";
inline constexpr const char* kVisible = "Visible";
inline constexpr const char* kText = "Text";
inline constexpr const char* kPipeline = "Pipeline";
inline constexpr const char* kField = "Field";
inline constexpr const char* kFont = "Font";
inline constexpr const char* kFontColor = "FontColor";
inline constexpr const char* kColor = "Color";
inline constexpr const char* kTransparent = "Transparent";
inline constexpr const char* kAlignment = "Alignment";
inline constexpr const char* kAutoSize = "AutoSize";
inline constexpr const char* kWordWrap = "WordWrap";
inline constexpr const char* kStretch = "Stretch";
inline constexpr const char* kChecked = "Checked";
inline constexpr const char* kDisplayFormat = "DisplayFormat";
inline constexpr const char* kBarCodeType = "BarCodeType";
inline constexpr const char* kPicture = "Picture";
inline constexpr const char* kFunction = "Function";
inline constexpr const char* kReset = "Reset";
inline constexpr const char* kResetGroup = "ResetGroup";
inline constexpr const char* kVariable = "Variable";
inline constexpr const char* kShape = "Shape";
inline constexpr const char* kExpression = "Expression";
inline constexpr const char* kVisibleWhen = "VisibleWhen";
inline constexpr const char* kStyleWhen = "StyleWhen";
inline constexpr const char* kStyleFontColor = "StyleFontColor";
inline constexpr const char* kStyleColor = "StyleColor";
inline constexpr const char* kStyleFontStyle = "StyleFontStyle";
inline constexpr const char* kChartKind = "ChartKind";
inline constexpr const char* kHorizontal = "Horizontal";
inline constexpr const char* kStacked = "Stacked";
inline constexpr const char* kMarkers = "Markers";
inline constexpr const char* kDataLabels = "DataLabels";
inline constexpr const char* kGridlines = "Gridlines";
inline constexpr const char* kLegend = "Legend";
inline constexpr const char* kChartTitle = "ChartTitle";
inline constexpr const char* kCategoryTitle = "CategoryTitle";
inline constexpr const char* kValueTitle = "ValueTitle";
inline constexpr const char* kMin = "Min";
inline constexpr const char* kMax = "Max";
inline constexpr const char* kCategory = "Category";
inline constexpr const char* kGroupBy = "GroupBy";
// A chart's <series> are elements, not attributes: the panel edits the
// series chosen in kSeries.
inline constexpr const char* kSeries = "Series";
inline constexpr const char* kSeriesName = "SeriesName";
inline constexpr const char* kSeriesValue = "SeriesValue";
inline constexpr const char* kSeriesColor = "SeriesColor";
inline constexpr const char* kAddSeries = "AddSeries";
inline constexpr const char* kRemoveSeries = "RemoveSeries";
} // namespace editor

struct ComponentAttribute {
    const char* Name; // in the file ("fontColor"); "#content" for the element's text
    AttributeForm Form;
    ComponentKinds Kinds;
    const char* Editor; // the property panel's editor of it (editor::kNone: not edited there)
    // The value in canonical form; file names relative to the folder of
    // targetPath, where the template is written.
    std::string (*Text)(const ComponentTemplate& c, const std::string& targetPath);
    // Reads the element's value, if it gives one, into c. Null for what the
    // loader reads in steps of its own: the name, expressions, files and
    // content, and a sub-report's pipeline and order.
    void (*Read)(TemplateElement& e, ComponentTemplate& c);
};

// Every component attribute, in the order the writer writes new ones. A
// name can have two rows where it means different things for different
// components ("stretch" of a text and of a picture). An attribute left out
// of an element holds the value NewComponent gives the component's kind.
std::span<const ComponentAttribute> ComponentAttributeTable();

// Whether the property panel shows an editor for a component of the kind.
bool EditsComponent(const char* editorName, ComponentKind kind);

// Every attribute of a component in canonical form, defaults included.
TemplateAttributes ComponentAttributes(const ComponentTemplate& c, const std::string& targetPath);
TemplateAttributes ReportAttributes(const ReportTemplate& t);
TemplateAttributes PageAttributes(const ReportTemplate& t);
TemplateAttributes BandAttributes(const BandTemplate& b);
TemplateAttributes GroupAttributes(const GroupTemplate& g);

// Records the canonical form of every element as loaded in its
// Source.Loaded, so a later save can tell what changed. The loader calls it
// on every template it loads.
void RecordLoadedAttributes(ReportTemplate& t);

} // namespace repex
