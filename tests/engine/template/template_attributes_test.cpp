// The table of component attributes, held against the loader and the
// writer for every row: each component that has an attribute loads a value
// other than its default and writes that value back, and every component
// that does not have it refuses it by name.
#include "engine/template/template_attributes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/template/template_vocabulary.h"
#include "platform/errors.h"

namespace repex {
namespace {

// Runs the attribute table against the template parser and the attribute writer. The helpers build
// a report with a single component of a given kind, parse it and look one attribute up in what is
// written back. One test walks the rows and expects a changed value to survive that round trip;
// the next tries the names a kind has no row for and expects a refusal. The last checks which
// property editors are offered for which kinds. The first two read their expectations from the
// table itself, so a new row is picked up without a change to the loops.
const std::string kLogo = std::string(REPEX_SOURCE_DIR) + "/samples/bills/logo.png";

// What an element of the kind needs besides the attribute under test.
std::string Needs(ComponentKind kind) {
    // This returns before the switch, so a DBBarCode gets a field and only the plain BarCode gets
    // data. DBCalc is named on its own and so gets a field whatever IsDataAware answers for it.
    if (NewComponent(kind).IsDataAware() || kind == ComponentKind::DBCalc) return R"( field="F")";
    switch (kind) {
    case ComponentKind::BarCode:
        return R"( data="1")";
    case ComponentKind::Image:
        return " file=\"" + kLogo + "\"";
    case ComponentKind::SubReport:
        return R"( pipeline="P")";
    default:
        return "";
    }
}

// The attributes go straight after those from Needs, so the caller's string must begin with a
// space and must not repeat one of them: XML allows an attribute only once in an element. Three
// kinds also get a small body.
std::string Element(ComponentKind kind, const std::string& attributes) {
    const std::string name = ComponentElementName(kind);
    std::string body;
    if (kind == ComponentKind::RichText) body = "{\\rtf1 x}";
    if (kind == ComponentKind::SubReport) body = R"(<detail height="5"/>)";
    if (kind == ComponentKind::Chart) body = R"(<series value="1"/>)";
    return "<report><detail><" + name + Needs(kind) + attributes + ">" + body + "</" + name +
           "></detail></report>";
}

// The reference points into t, which must outlive it. With an empty detail band, at() throws
// instead of reading past the end.
const ComponentTemplate& Loaded(const ReportTemplate& t) {
    return t.Main.Detail.Components.at(0);
}

// The marker returned for an absent name differs from an empty value, so an attribute the writer
// leaves out shows up as such in a failed comparison.
std::string ValueOf(const TemplateAttributes& list, const std::string& name) {
    for (const auto& [n, v] : list)
        if (n == name) return v;
    return "(not written)";
}

// All three tests loop over this list, so a kind missing here is not covered by those loops.
constexpr ComponentKind kKinds[] = {
    ComponentKind::Label,    ComponentKind::DBText,     ComponentKind::Memo,
    ComponentKind::DBMemo,   ComponentKind::RichText,   ComponentKind::DBRichText,
    ComponentKind::Image,    ComponentKind::DBImage,    ComponentKind::Line,
    ComponentKind::Shape,    ComponentKind::BarCode,    ComponentKind::DBBarCode,
    ComponentKind::CheckBox, ComponentKind::DBCheckBox, ComponentKind::SystemVariable,
    ComponentKind::DBCalc,   ComponentKind::SubReport,  ComponentKind::Chart};

TEST(ComponentAttributes, EveryRowLoadsAndWritesItsValueForEveryComponentThatHasIt) {
    // A value other than the default, in canonical form, for the rows the
    // form alone does not give one (booleans are turned, colours and
    // lengths are the same for all).
    const std::map<std::string, std::string> samples = {{"pipeline", "DBPipeline2"},
                                                        {"field", "AMOUNT"},
                                                        {"variable", "printDate"},
                                                        {"function", "count"},
                                                        {"reset", "page"},
                                                        {"data", "123"},
                                                        {"penWidth", "3"},
                                                        {"penStyle", "dash"},
                                                        {"weight", "1.5"},
                                                        {"position", "bottom"},
                                                        {"style", "double"},
                                                        {"brushStyle", "cross"},
                                                        {"shape", "circle"},
                                                        {"type", "code128"},
                                                        {"orientation", "topToBottom"},
                                                        {"font", "Courier New"},
                                                        {"fontSize", "14"},
                                                        {"fontStyle", "bold"},
                                                        {"charset", "symbol"},
                                                        {"alignment", "right"},
                                                        {"displayFormat", "#,0.00"},
                                                        {"dataType", "integer"},
                                                        {"wideBarRatio", "2.75"},
                                                        {"name", "Total"},
                                                        {"altText", "Company logo"},
                                                        {"kind", "line"},
                                                        {"title", "Sales"},
                                                        {"total", "average"},
                                                        {"categoryFormat", "0.0"},
                                                        {"categoryTitle", "Month"},
                                                        {"valueTitle", "EUR"},
                                                        {"min", "1"},
                                                        {"max", "5"},
                                                        {"legend", "bottom"}};
    // Rows whose value needs another attribute beside it, read by the
    // loader's own steps, or tested with the files they name.
    const std::set<std::string> elsewhere = {
        "group",      "styleFontColor", "styleColor", "styleFontStyle", "visibleWhen",
        "expression", "styleWhen",      "file",       "#content",       "text",
        "sort",       "category",       "groupBy"};
    int checked = 0;
    for (const ComponentAttribute& a : ComponentAttributeTable()) {
        // Only the pipeline rows without a Read are passed over; one that has it is tested with
        // its sample. Making the literal a std::string compares the characters, not two pointers.
        if (elsewhere.count(a.Name) || (a.Name == std::string("pipeline") && !a.Read)) continue;
        for (ComponentKind kind : kKinds) {
            if (!a.Kinds.Has(kind)) continue;
            SCOPED_TRACE(std::string(a.Name) + " of " + ComponentElementName(kind));
            // What an untouched component writes for the attribute, or the "(not written)" marker
            // when the writer leaves it out.
            const std::string fresh =
                ValueOf(ComponentAttributes(NewComponent(kind), "t.xml"), a.Name);
            std::string sample;
            switch (a.Form) {
            case AttributeForm::Boolean:
                // Everything but "true" is turned into "true", the "(not written)" marker
                // included.
                sample = fresh == "true" ? "false" : "true";
                break;
            case AttributeForm::Colour:
                sample = "#123456";
                break;
            case AttributeForm::Millimetres:
                sample = "12.5";
                break;
            default:
                // A row added to the table without a sample stops the test here instead of going
                // untested, and at() below can then rely on the entry.
                ASSERT_TRUE(samples.count(a.Name)) << "no sample value for the row";
                sample = samples.at(a.Name);
            }
            // Check boxes take "left" in place of the map's "right"; the assertion below still
            // holds it against their own default.
            if (kind == ComponentKind::CheckBox || kind == ComponentKind::DBCheckBox)
                if (a.Name == std::string("alignment")) sample = "left";
            // With the default as sample, a loader that ignored the attribute would still pass the
            // round trip.
            ASSERT_NE(sample, fresh) << "the sample is the default";
            // A field or data of its own replaces the one the kind needs.
            const std::string name = ComponentElementName(kind);
            // Element would give a DBText both field="F" and field="AMOUNT", which is not
            // well-formed XML, so for these two names the element is built without Needs.
            std::string element;
            if (a.Name == std::string("field") || a.Name == std::string("data"))
                element = "<report><detail><" + name + " " + a.Name + "=\"" + sample +
                          "\"/></detail></report>";
            else
                element = Element(kind, " " + std::string(a.Name) + "=\"" + sample + "\"");
            // Declared outside the try so that it is still there for the comparison after it.
            ReportTemplate t;
            try {
                t = ParseReportTemplate(element, "t.xml");
            } catch (const Error& e) {
                FAIL() << element << ": " << e.what();
            }
            // The comparison is of text, so a sample must be spelled just as the writer spells it:
            // 2.75, not 2.750.
            EXPECT_EQ(ValueOf(ComponentAttributes(Loaded(t), "t.xml"), a.Name), sample);
            ++checked;
        }
    }
    // Guards against a pass that tested next to nothing, as when the table is empty or the skips
    // above swallow its rows.
    EXPECT_GT(checked, 100);
}

TEST(ComponentAttributes, AComponentRefusesTheAttributesItDoesNotHave) {
    std::set<std::string> names;
    for (const ComponentAttribute& a : ComponentAttributeTable())
        if (a.Name[0] != '#') names.insert(a.Name);
    for (ComponentKind kind : kKinds) {
        std::set<std::string> own;
        // The kind's names are gathered from the whole table first, because a name may stand in
        // several rows for different kinds. Judged row by row, an attribute the kind has through
        // another row would be expected to fail.
        for (const ComponentAttribute& a : ComponentAttributeTable())
            if (a.Kinds.Has(kind)) own.insert(a.Name);
        for (const std::string& name : names) {
            if (own.count(name)) continue;
            SCOPED_TRACE(name + " of " + ComponentElementName(kind));
            try {
                // Element supplies what the kind needs, so the extra attribute is the one thing
                // left to refuse. The value "1" plays no part, as the message has to be about the
                // name.
                ParseReportTemplate(Element(kind, " " + name + "=\"1\""), "t.xml");
                // Unlike FAIL, this lets the loop go on, so one run reports every pair wrongly
                // taken.
                ADD_FAILURE() << "taken";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("unknown attribute " + name),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

// The panel shows an editor only for the kinds whose attributes it edits.
TEST(ComponentAttributes, EditorsFollowTheTable) {
    // The font, text, colour and stretch editors are each tried on a kind that has them and on one
    // that does not, so a lookup giving one answer for all kinds would fail.
    EXPECT_TRUE(EditsComponent(editor::kFont, ComponentKind::DBBarCode));
    EXPECT_FALSE(EditsComponent(editor::kFont, ComponentKind::Line));
    EXPECT_TRUE(EditsComponent(editor::kText, ComponentKind::BarCode)); // its data
    EXPECT_FALSE(EditsComponent(editor::kText, ComponentKind::DBBarCode));
    EXPECT_TRUE(EditsComponent(editor::kColor, ComponentKind::Shape)); // its brush
    EXPECT_FALSE(EditsComponent(editor::kColor, ComponentKind::Line));
    EXPECT_TRUE(EditsComponent(editor::kStretch, ComponentKind::DBImage));
    EXPECT_FALSE(EditsComponent(editor::kStretch, ComponentKind::Shape));
    for (ComponentKind kind : kKinds)
        EXPECT_TRUE(EditsComponent(editor::kName, kind)) << ComponentElementName(kind);
}

} // namespace
} // namespace repex
