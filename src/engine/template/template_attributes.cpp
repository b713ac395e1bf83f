/*
 * Turns a report template's model into named attribute texts and reads most component attributes
 * back into it. Components go through one constant table, whose rows hold the kinds they apply to,
 * a function giving the text and, for many, a function taking the value from a TemplateElement.
 * Report, page, band and group elements get their lists from short builder functions. Once a model
 * is filled in, RecordLoadedAttributes walks it down through sections, bands and nested
 * sub-reports and stores the texts of each known element. Equal values must give equal text, or an
 * untouched element would look changed.
 */
#include "engine/template/template_attributes.h"

#include <charconv>
#include <filesystem>
#include <map>

#include "engine/template/template_element.h"
#include "engine/template/template_vocabulary.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

namespace fs = std::filesystem;
using K = ComponentKind;

const char* Bool(bool b) {
    return b ? "true" : "false";
}

std::string FloatText(float v) {
    // The shortest form of a float, sign and exponent included, fits well within 32 characters.
    // to_chars writes no terminating zero, so the string is built from the end pointer.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A file named by the template, relative to the folder the template is
// written to where that is possible.
std::string FileAttribute(const std::string& file, const std::string& targetPath) {
    // A component without a file keeps an empty attribute instead of getting a path made from the
    // current folder.
    if (file.empty()) return {};
    std::error_code ec;
    // A relative name is resolved against the process's current folder. Normalising works on the
    // text alone: it folds "." and ".." without following symbolic links, and the file need not
    // exist.
    fs::path abs = fs::absolute(file, ec).lexically_normal();
    // Both paths have to be absolute and normalised before they are compared, since
    // lexically_relative only matches them part by part.
    fs::path dir = fs::absolute(fs::path(targetPath).parent_path(), ec).lexically_normal();
    // With the template at /work/reports/a.xml, /work/reports/img/x.png becomes img/x.png and
    // /work/logo.png becomes ../logo.png. The result is empty when no relative path exists, as
    // between two Windows drives.
    fs::path rel = abs.lexically_relative(dir);
    // The relative form uses forward slashes on every platform, so a template reads the same
    // wherever it was written. The absolute fallback keeps the platform's own separators.
    return rel.empty() ? abs.string() : rel.generic_string();
}

// Reads a list of style words. An absent attribute gives the fallback, and a word that
// ParseFontStyle does not know ends the load with a message quoting it.
TFontStyles ReadFontStyle(TemplateElement& e, const char* name, TFontStyles fallback) {
    if (!e.Has(name)) return fallback;
    std::string unknown;
    std::optional<TFontStyles> style = ParseFontStyle(e.String(name), &unknown);
    // Fail throws, which is what makes the dereference below valid: it is reached only with a
    // parsed style.
    if (!style) e.Fail(NotAFontStyleMessage(name, unknown));
    return *style;
}

// The components each group of attributes belongs to.
constexpr ComponentKinds kTexts{K::Label,  K::Memo,           K::DBText,
                                K::DBMemo, K::SystemVariable, K::DBCalc};
// Kept apart from kTexts because rich text shares only some of its rows, such as color,
// transparent and stretch. It has no font, alignment or wordWrap attribute.
constexpr ComponentKinds kRichTexts{K::RichText, K::DBRichText};
constexpr ComponentKinds kPictures{K::Image, K::DBImage};
constexpr ComponentKinds kBarCodes{K::BarCode, K::DBBarCode};
constexpr ComponentKinds kCheckBoxes{K::CheckBox, K::DBCheckBox};
// The kinds drawn with a pen. Both have penColor, penWidth and penStyle; weight, position and
// style belong to the line alone, and brush and corner rows to the shape alone.
constexpr ComponentKinds kPens{K::Line, K::Shape};
// The kinds with both a pipeline and a field attribute. A chart has a pipeline but no field, so it
// is left out here and has its own pipeline row; adding it would list that attribute twice.
constexpr ComponentKinds kDataFields{K::DBText,    K::DBMemo,     K::DBRichText, K::DBImage,
                                     K::DBBarCode, K::DBCheckBox, K::DBCalc};
constexpr ComponentKinds kCharts{K::Chart};
// Rich text, pictures, lines, shapes and sub-reports have none of the font attributes. A kind
// added to this set gets font, fontSize, fontStyle, fontColor and charset together.
constexpr ComponentKinds kFonts = kTexts | kBarCodes | kCheckBoxes | kCharts;

// An unset value becomes empty text, which keeps it distinct from a set value of 0.
std::string OptionalNumber(const std::optional<double>& v) {
    return v ? NumberText(*v) : std::string();
}
// Unlike most readers in the table, this one does not keep the model's current value: an element
// without the attribute leaves the limit unset.
std::optional<double> ReadOptionalNumber(TemplateElement& e, const char* name) {
    if (!e.Has(name)) return std::nullopt;
    // The fallback of 0 is never used, as an absent attribute has returned already. The bounds
    // admit practically any finite number, but 1e301 is still refused.
    return e.Number(name, 0, -1e300, 1e300);
}

using F = AttributeForm;
using C = const ComponentTemplate&;
using T = const std::string&;
using E = TemplateElement&;
using M = ComponentTemplate&;
namespace ed = editor;

// The writer's order: placement, what the component prints, lines and
// shapes, bar codes, the font and the text's look, pictures, the text.
const ComponentAttribute kComponentAttributes[] = {
    {"name", F::Text, ComponentKinds::All(), ed::kName, [](C c, T) { return c.Name; }, nullptr},
    {"left", F::Millimetres, ComponentKinds::All(), ed::kLeft,
     [](C c, T) { return MillimetreText(c.Left); },
     [](E e, M c) { c.Left = e.Millimetres("left", c.Left, /*allowNegative=*/true); }},
    {"top", F::Millimetres, ComponentKinds::All(), ed::kTop,
     [](C c, T) { return MillimetreText(c.Top); },
     [](E e, M c) { c.Top = e.Millimetres("top", c.Top, /*allowNegative=*/true); }},
    {"width", F::Millimetres, ComponentKinds::All(), ed::kWidth,
     [](C c, T) { return MillimetreText(c.Width); },
     [](E e, M c) { c.Width = e.Millimetres("width", c.Width); }},
    {"height", F::Millimetres, ComponentKinds::All(), ed::kHeight,
     [](C c, T) { return MillimetreText(c.Height); },
     [](E e, M c) { c.Height = e.Millimetres("height", c.Height); }},
    {"visible", F::Boolean, ComponentKinds::All(), ed::kVisible,
     [](C c, T) { return std::string(Bool(c.Visible)); },
     [](E e, M c) { c.Visible = e.Boolean("visible", c.Visible); }},
    {"visibleWhen", F::Expression, ComponentKinds::All(), ed::kVisibleWhen,
     [](C c, T) { return c.VisibleWhen; }, nullptr},

    {"variable",
     F::Name,
     {K::SystemVariable},
     ed::kVariable,
     [](C c, T) { return NameOf(SystemVariableNames(), c.Variable); },
     [](E e, M c) { c.Variable = e.Choice("variable", c.Variable, SystemVariableNames()); }},
    {"function",
     F::Name,
     {K::DBCalc},
     ed::kFunction,
     [](C c, T) { return NameOf(CalcFunctionNames(), c.Function); },
     [](E e, M c) { c.Function = e.Choice("function", c.Function, CalcFunctionNames()); }},
    {"pipeline", F::Text, kDataFields, ed::kPipeline, [](C c, T) { return c.Pipeline; },
     [](E e, M c) { c.Pipeline = e.String("pipeline", c.Pipeline); }},
    {"field", F::Text, kDataFields, ed::kField, [](C c, T) { return c.Field; },
     [](E e, M c) { c.Field = e.String("field", c.Field); }},
    {"expression",
     F::Expression,
     {K::DBText, K::DBMemo},
     ed::kExpression,
     [](C c, T) { return c.Expression; },
     nullptr},
    {"reset",
     F::Name,
     {K::DBCalc},
     ed::kReset,
     [](C c, T) { return NameOf(CalcResetNames(), c.Reset); },
     [](E e, M c) { c.Reset = e.Choice("reset", c.Reset, CalcResetNames()); }},
    {"group",
     F::Text,
     {K::DBCalc},
     ed::kResetGroup,
     [](C c, T) { return c.ResetGroup; },
     [](E e, M c) { c.ResetGroup = e.String("group", c.ResetGroup); }},
    {"data",
     F::Text,
     {K::BarCode},
     ed::kText,
     [](C c, T) { return c.Text; },
     [](E e, M c) { c.Text = e.String("data", c.Text); }},
    {"checked",
     F::Boolean,
     {K::CheckBox},
     ed::kChecked,
     [](C c, T) { return std::string(Bool(c.Checked)); },
     [](E e, M c) { c.Checked = e.Boolean("checked", c.Checked); }},
    {"file",
     F::File,
     {K::Image},
     ed::kPicture,
     [](C c, T target) { return FileAttribute(c.SourceFile, target); },
     nullptr},
    {"file",
     F::File,
     {K::RichText},
     ed::kNone,
     [](C c, T target) { return FileAttribute(c.SourceFile, target); },
     nullptr},
    {"#content",
     F::Content,
     {K::RichText},
     ed::kNone,
     [](C c, T) { return c.SourceFile.empty() ? c.Text : std::string(); },
     nullptr},

    {"penColor", F::Colour, kPens, ed::kNone, [](C c, T) { return ColorName(c.Pen.Color); },
     [](E e, M c) { c.Pen.Color = e.Color("penColor", c.Pen.Color); }},
    {"penWidth", F::WholeNumber, kPens, ed::kNone,
     [](C c, T) { return std::to_string(c.Pen.Width); },
     [](E e, M c) { c.Pen.Width = e.Integer("penWidth", c.Pen.Width, 0, 100); }},
    {"penStyle", F::Name, kPens, ed::kNone,
     [](C c, T) { return NameOf(PenStyleNames(), c.Pen.Style); },
     [](E e, M c) { c.Pen.Style = e.Choice("penStyle", c.Pen.Style, PenStyleNames()); }},
    {"weight",
     F::Number,
     {K::Line},
     ed::kNone,
     [](C c, T) { return FloatText(c.Weight); },
     [](E e, M c) { c.Weight = static_cast<float>(e.Number("weight", c.Weight, 0, 100)); }},
    {"position",
     F::Name,
     {K::Line},
     ed::kNone,
     [](C c, T) { return NameOf(LinePositionNames(), c.LinePosition); },
     [](E e, M c) { c.LinePosition = e.Choice("position", c.LinePosition, LinePositionNames()); }},
    {"style",
     F::Name,
     {K::Line},
     ed::kNone,
     [](C c, T) { return NameOf(LineStyleNames(), c.LineStyle); },
     [](E e, M c) { c.LineStyle = e.Choice("style", c.LineStyle, LineStyleNames()); }},
    {"brushColor",
     F::Colour,
     {K::Shape},
     ed::kColor,
     [](C c, T) { return ColorName(c.Brush.Color); },
     [](E e, M c) { c.Brush.Color = e.Color("brushColor", c.Brush.Color); }},
    {"brushStyle",
     F::Name,
     {K::Shape},
     ed::kNone,
     [](C c, T) { return NameOf(BrushStyleNames(), c.Brush.Style); },
     [](E e, M c) { c.Brush.Style = e.Choice("brushStyle", c.Brush.Style, BrushStyleNames()); }},
    {"shape",
     F::Name,
     {K::Shape},
     ed::kShape,
     [](C c, T) { return NameOf(ShapeNames(), c.Shape); },
     [](E e, M c) { c.Shape = e.Choice("shape", c.Shape, ShapeNames()); }},
    {"cornerX",
     F::Millimetres,
     {K::Shape},
     ed::kNone,
     [](C c, T) { return MillimetreText(c.XCornerRound); },
     [](E e, M c) { c.XCornerRound = e.Millimetres("cornerX", c.XCornerRound); }},
    {"cornerY",
     F::Millimetres,
     {K::Shape},
     ed::kNone,
     [](C c, T) { return MillimetreText(c.YCornerRound); },
     [](E e, M c) { c.YCornerRound = e.Millimetres("cornerY", c.YCornerRound); }},

    {"type", F::Name, kBarCodes, ed::kBarCodeType,
     [](C c, T) { return NameOf(BarCodeTypeNames(), c.BarCodeType); },
     [](E e, M c) { c.BarCodeType = e.Choice("type", c.BarCodeType, BarCodeTypeNames()); }},
    {"orientation", F::Name, kBarCodes, ed::kNone,
     [](C c, T) { return NameOf(BarCodeOrientationNames(), c.Orientation); },
     [](E e, M c) {
         // The component's present orientation is handed over as the fallback, so its default has
         // to be in place before the row is read.
         c.Orientation = e.Choice("orientation", c.Orientation, BarCodeOrientationNames());
     }},
    {"barColor", F::Colour, kBarCodes, ed::kNone, [](C c, T) { return ColorName(c.BarColor); },
     [](E e, M c) { c.BarColor = e.Color("barColor", c.BarColor); }},

    {"font", F::Text, kFonts, ed::kFont, [](C c, T) { return c.Style.Font.Name; },
     [](E e, M c) { c.Style.Font.Name = e.String("font", c.Style.Font.Name); }},
    {"fontSize", F::WholeNumber, kFonts, ed::kFont,
     [](C c, T) { return std::to_string(c.Style.Font.Size); },
     [](E e, M c) {
         // A size outside 1 to kMaxFontSize is refused with an error, not clamped. An absent
         // attribute returns the present size without a range check.
         c.Style.Font.Size = e.Integer("fontSize", c.Style.Font.Size, 1, kMaxFontSize);
     }},
    {"fontStyle", F::FontStyle, kFonts, ed::kFont,
     [](C c, T) { return FontStyleName(c.Style.Font.Style); },
     [](E e, M c) { c.Style.Font.Style = ReadFontStyle(e, "fontStyle", c.Style.Font.Style); }},
    {"fontColor", F::Colour, kFonts, ed::kFontColor,
     [](C c, T) { return ColorName(c.Style.Font.Color); },
     [](E e, M c) { c.Style.Font.Color = e.Color("fontColor", c.Style.Font.Color); }},
    {"charset", F::Name, kFonts, ed::kNone,
     [](C c, T) { return NameOf(CharsetNames(), c.Style.Font.Charset); },
     [](E e, M c) {
         c.Style.Font.Charset = e.Choice("charset", c.Style.Font.Charset, CharsetNames());
     }},
    {"color", F::Colour, kTexts | kRichTexts | kBarCodes, ed::kColor,
     [](C c, T) { return ColorName(c.Style.Color); },
     [](E e, M c) { c.Style.Color = e.Color("color", c.Style.Color); }},
    // A component given a colour and no transparent is not transparent.
    {"transparent", F::Boolean, kTexts | kRichTexts, ed::kTransparent,
     [](C c, T) { return std::string(Bool(c.Style.Transparent)); },
     [](E e, M c) {
         // Only the fallback depends on color. With color alone the result is false; with color
         // and transparent="true" it is true; with neither, the component's present value stays.
         // Moving the test outside the call would override an explicit transparent.
         c.Style.Transparent = e.Boolean("transparent", c.Style.Transparent && !e.Has("color"));
     }},
    {"alignment", F::Name, kTexts, ed::kAlignment,
     [](C c, T) { return NameOf(AlignmentNames(), c.Style.Alignment); },
     [](E e, M c) {
         // Check boxes store their alignment in this same field but name its values from another
         // table, hence the separate row below. The two sets of kinds must stay disjoint, or a
         // component would have two alignment attributes.
         c.Style.Alignment = e.Choice("alignment", c.Style.Alignment, AlignmentNames());
     }},
    {"alignment", F::Name, kCheckBoxes, ed::kNone,
     [](C c, T) { return NameOf(CheckBoxAlignmentNames(), c.Style.Alignment); },
     [](E e, M c) {
         // Uses the check box names for the shared Style.Alignment field. Reading and writing have
         // to use the same name table, or a written value could not be read back.
         c.Style.Alignment = e.Choice("alignment", c.Style.Alignment, CheckBoxAlignmentNames());
     }},
    {"autoSize", F::Boolean, kTexts | kBarCodes, ed::kAutoSize,
     [](C c, T) { return std::string(Bool(c.Style.AutoSize)); },
     [](E e, M c) { c.Style.AutoSize = e.Boolean("autoSize", c.Style.AutoSize); }},
    {"wordWrap", F::Boolean, kTexts, ed::kWordWrap,
     [](C c, T) { return std::string(Bool(c.Style.WordWrap)); },
     [](E e, M c) { c.Style.WordWrap = e.Boolean("wordWrap", c.Style.WordWrap); }},
    {"stretch", F::Boolean, kTexts | kRichTexts, ed::kStretch,
     [](C c, T) { return std::string(Bool(c.Stretch)); },
     [](E e, M c) { c.Stretch = e.Boolean("stretch", c.Stretch); }},
    {"leading", F::Millimetres, kTexts, ed::kNone,
     [](C c, T) { return MillimetreText(c.Style.Leading); },
     [](E e, M c) { c.Style.Leading = e.Millimetres("leading", c.Style.Leading); }},
    {"displayFormat", F::Text, kTexts | kCharts, ed::kDisplayFormat,
     [](C c, T) { return c.DisplayFormat; },
     [](E e, M c) { c.DisplayFormat = e.String("displayFormat", c.DisplayFormat); }},
    {"styleWhen", F::Expression, kTexts, ed::kStyleWhen, [](C c, T) { return c.StyleWhen.When; },
     nullptr},
    {"styleFontColor", F::Colour, kTexts, ed::kStyleFontColor,
     [](C c, T) {
         // No colour set means the condition leaves the font colour alone, and that is written as
         // empty text, not as some default colour.
         return c.StyleWhen.FontColor ? ColorName(*c.StyleWhen.FontColor) : std::string();
     },
     [](E e, M c) {
         // The test keeps the optional unset when the attribute is absent. Without it the fallback
         // would be stored, and every text without styleFontColor would turn black when its
         // condition holds.
         if (e.Has("styleFontColor")) c.StyleWhen.FontColor = e.Color("styleFontColor", clBlack);
     }},
    {"styleColor", F::Colour, kTexts, ed::kStyleColor,
     [](C c, T) { return c.StyleWhen.Color ? ColorName(*c.StyleWhen.Color) : std::string(); },
     [](E e, M c) {
         // Guarded for the same reason as styleFontColor: clWhite only fills the fallback argument
         // and must not become a background that the template never asked for.
         if (e.Has("styleColor")) c.StyleWhen.Color = e.Color("styleColor", clWhite);
     }},
    {"styleFontStyle", F::FontStyle, kTexts, ed::kStyleFontStyle,
     [](C c, T) {
         // Tests whether a style is set, not whether it is nonzero, so a condition that asks for a
         // style of 0 still goes through FontStyleName.
         return c.StyleWhen.FontStyle ? FontStyleName(*c.StyleWhen.FontStyle) : std::string();
     },
     [](E e, M c) {
         // The fallback of 0 is not reached, since the attribute is known to be there. An absent
         // attribute has to leave the optional unset, because 0 is itself a style that can be set.
         if (e.Has("styleFontStyle")) c.StyleWhen.FontStyle = ReadFontStyle(e, "styleFontStyle", 0);
     }},
    {"dataType", F::Name, kTexts, ed::kNone,
     [](C c, T) { return c.DataType ? NameOf(DataTypeNames(), *c.DataType) : std::string(); },
     [](E e, M c) {
         // An unset type is a state of its own, written as empty text. Calling Choice without this
         // test would store dtString for every text that names no type.
         if (e.Has("dataType"))
             c.DataType = e.Choice("dataType", TppDataType::dtString, DataTypeNames());
     }},

    {"altText", F::Text, kPictures | kBarCodes | kCheckBoxes | kCharts, ed::kNone,
     [](C c, T) { return c.AltText; },
     [](E e, M c) { c.AltText = e.String("altText", c.AltText); }},
    {"humanReadable", F::Boolean, kBarCodes, ed::kNone,
     [](C c, T) { return std::string(Bool(c.PrintHumanReadable)); },
     [](E e, M c) { c.PrintHumanReadable = e.Boolean("humanReadable", c.PrintHumanReadable); }},
    {"checkDigit", F::Boolean, kBarCodes, ed::kNone,
     [](C c, T) { return std::string(Bool(c.CalcCheckDigit)); },
     [](E e, M c) { c.CalcCheckDigit = e.Boolean("checkDigit", c.CalcCheckDigit); }},
    {"moduleWidth", F::Millimetres, kBarCodes, ed::kNone,
     [](C c, T) { return MillimetreText(c.ModuleWidth); },
     [](E e, M c) {
         // The value is stored in whole microns, so anything finer is rounded before the check
         // below sees it.
         c.ModuleWidth = e.Millimetres("moduleWidth", c.ModuleWidth);
         // Tests the rounded value: 0.0004 mm becomes 0 microns and is refused, while 0.0006 mm
         // becomes 1 and passes. It runs for an absent attribute too, so the default module width
         // must also be above 0.
         if (c.ModuleWidth <= 0) e.Fail("moduleWidth must be above 0");
     }},
    {"wideBarRatio", F::Number, kBarCodes, ed::kNone,
     [](C c, T) { return NumberText(c.WideBarRatio); },
     [](E e, M c) { c.WideBarRatio = e.Number("wideBarRatio", c.WideBarRatio, 2.0, 3.0); }},

    {"stretch", F::Boolean, kPictures, ed::kStretch,
     [](C c, T) { return std::string(Bool(c.StretchImage)); },
     [](E e, M c) { c.StretchImage = e.Boolean("stretch", c.StretchImage); }},
    {"maintainAspectRatio", F::Boolean, kPictures, ed::kNone,
     [](C c, T) { return std::string(Bool(c.MaintainAspectRatio)); },
     [](E e, M c) {
         // Applies to pictures only, and is independent of their stretch flag: either can be given
         // without the other.
         c.MaintainAspectRatio = e.Boolean("maintainAspectRatio", c.MaintainAspectRatio);
     }},
    {"center", F::Boolean, kPictures, ed::kNone, [](C c, T) { return std::string(Bool(c.Center)); },
     [](E e, M c) { c.Center = e.Boolean("center", c.Center); }},
    {"transparent", F::Boolean, kPictures, ed::kNone,
     [](C c, T) { return std::string(Bool(c.TransparentImage)); },
     [](E e, M c) { c.TransparentImage = e.Boolean("transparent", c.TransparentImage); }},

    {"kind", F::Name, kCharts, ed::kChartKind,
     [](C c, T) { return NameOf(ChartKindNames(), c.Chart.Kind); },
     [](E e, M c) { c.Chart.Kind = e.Choice("kind", c.Chart.Kind, ChartKindNames()); }},
    {"horizontal", F::Boolean, kCharts, ed::kHorizontal,
     [](C c, T) { return std::string(Bool(c.Chart.Horizontal)); },
     [](E e, M c) { c.Chart.Horizontal = e.Boolean("horizontal", c.Chart.Horizontal); }},
    {"stacked", F::Boolean, kCharts, ed::kStacked,
     [](C c, T) { return std::string(Bool(c.Chart.Stacked)); },
     [](E e, M c) { c.Chart.Stacked = e.Boolean("stacked", c.Chart.Stacked); }},
    {"markers", F::Boolean, kCharts, ed::kMarkers,
     [](C c, T) { return std::string(Bool(c.Chart.Markers)); },
     [](E e, M c) { c.Chart.Markers = e.Boolean("markers", c.Chart.Markers); }},
    {"title", F::Text, kCharts, ed::kChartTitle, [](C c, T) { return c.Chart.Title; },
     [](E e, M c) { c.Chart.Title = e.String("title", c.Chart.Title); }},
    {"pipeline", F::Text, kCharts, ed::kPipeline, [](C c, T) { return c.Pipeline; },
     [](E e, M c) { c.Pipeline = e.String("pipeline", c.Pipeline); }},
    {"category", F::Expression, kCharts, ed::kCategory, [](C c, T) { return c.Chart.Category; },
     nullptr},
    {"groupBy", F::Expression, kCharts, ed::kGroupBy, [](C c, T) { return c.Chart.GroupBy; },
     nullptr},
    {"total", F::Name, kCharts, ed::kNone,
     [](C c, T) { return NameOf(CalcFunctionNames(), c.Chart.Total); },
     [](E e, M c) { c.Chart.Total = e.Choice("total", c.Chart.Total, CalcFunctionNames()); }},
    {"categoryFormat", F::Text, kCharts, ed::kNone, [](C c, T) { return c.Chart.CategoryFormat; },
     [](E e, M c) { c.Chart.CategoryFormat = e.String("categoryFormat", c.Chart.CategoryFormat); }},
    {"categoryTitle", F::Text, kCharts, ed::kCategoryTitle,
     [](C c, T) { return c.Chart.CategoryTitle; },
     [](E e, M c) { c.Chart.CategoryTitle = e.String("categoryTitle", c.Chart.CategoryTitle); }},
    {"valueTitle", F::Text, kCharts, ed::kValueTitle, [](C c, T) { return c.Chart.ValueTitle; },
     [](E e, M c) { c.Chart.ValueTitle = e.String("valueTitle", c.Chart.ValueTitle); }},
    {"min", F::Number, kCharts, ed::kMin, [](C c, T) { return OptionalNumber(c.Chart.Min); },
     [](E e, M c) { c.Chart.Min = ReadOptionalNumber(e, "min"); }},
    {"max", F::Number, kCharts, ed::kMax, [](C c, T) { return OptionalNumber(c.Chart.Max); },
     [](E e, M c) { c.Chart.Max = ReadOptionalNumber(e, "max"); }},
    {"gridlines", F::Boolean, kCharts, ed::kGridlines,
     [](C c, T) { return std::string(Bool(c.Chart.Gridlines)); },
     [](E e, M c) { c.Chart.Gridlines = e.Boolean("gridlines", c.Chart.Gridlines); }},
    {"dataLabels", F::Boolean, kCharts, ed::kDataLabels,
     [](C c, T) { return std::string(Bool(c.Chart.DataLabels)); },
     [](E e, M c) { c.Chart.DataLabels = e.Boolean("dataLabels", c.Chart.DataLabels); }},
    {"legend", F::Name, kCharts, ed::kLegend,
     [](C c, T) { return NameOf(ChartLegendNames(), c.Chart.Legend); },
     [](E e, M c) { c.Chart.Legend = e.Choice("legend", c.Chart.Legend, ChartLegendNames()); }},

    // A label's or memo's text may also be the element's content.
    {"text",
     F::Text,
     {K::Label, K::Memo, K::SystemVariable},
     ed::kText,
     [](C c, T) { return c.Text; },
     nullptr},
    {"pipeline",
     F::Text,
     {K::SubReport},
     ed::kNone,
     [](C c, T) { return c.SubReport ? c.SubReport->Pipeline : std::string(); },
     nullptr},
    {"sort",
     F::Text,
     {K::SubReport},
     ed::kNone,
     [](C c, T) { return c.SubReport ? SortKeysText(c.SubReport->Sort) : std::string(); },
     nullptr},
};

// Collects a fixed element's attributes in the order they are added, turning each kind of value
// into its canonical text on the way. It is meant for one list: fill it, then call Take once.
class Attributes {
public:
    void Add(const char* name, std::string value) { list_.emplace_back(name, std::move(value)); }
    // Takes microns, the unit in which the model holds lengths, and writes them as millimetres.
    void Mm(const char* name, int microns) { Add(name, MillimetreText(microns)); }
    void Flag(const char* name, bool b) { Add(name, Bool(b)); }
    // The table and the value share the type V, so a value cannot be paired with the name table of
    // another enum.
    template <class V> void Choice(const char* name, NameTable<V> table, V v) {
        Add(name, NameOf(table, v));
    }
    // Moves the list out, so nothing should be added or taken afterwards.
    TemplateAttributes Take() { return std::move(list_); }

private:
    TemplateAttributes list_;
};

// Declared ahead because RecordBand and RecordSection call each other: a band can hold a
// sub-report, which is a section with bands of its own.
void RecordSection(ReportSection& s, const std::string& file);

// Replaces what was recorded before, so calling it after an edit would make the edited values the
// new baseline.
void Record(TemplateSource& src, const TemplateAttributes& now) {
    // An element whose source is not marked Known keeps whatever Loaded already holds.
    if (!src.Known) return;
    // The map is for lookup by name and drops the writer's order. It would keep only the first of
    // two equal names, so table rows that share a name must have no component kind in common.
    src.Loaded = std::map<std::string, std::string>(now.begin(), now.end());
}

// Records the band itself, then its components, descending into a sub-report as soon as its
// component is done.
void RecordBand(BandTemplate& b, const std::string& file) {
    Record(b.Source, BandAttributes(b));
    for (ComponentTemplate& c : b.Components) {
        // The file decides how picture and rich text paths are made relative, so the same one is
        // passed down through all levels.
        Record(c.Source, ComponentAttributes(c, file));
        // A component without a sub-report has a null pointer here. The recursion ends at bands
        // whose components hold no further sub-report.
        if (c.SubReport) RecordSection(*c.SubReport, file);
    }
}

// Covers the five fixed bands and then each group. The section's own pipeline and sort are not
// recorded here; they appear among the attributes of the report or of the sub-report component.
void RecordSection(ReportSection& s, const std::string& file) {
    // The list holds pointers because Record writes into the bands. A list of BandTemplate values
    // would hold copies, and the recorded texts would be lost with them.
    for (BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        RecordBand(*b, file);
    // A group has a source of its own besides those of its header and footer bands, so three
    // elements are recorded for it.
    for (GroupTemplate& g : s.Groups) {
        Record(g.Source, GroupAttributes(g));
        RecordBand(g.Header, file);
        RecordBand(g.Footer, file);
    }
}

} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const ComponentAttribute> ComponentAttributeTable() {
    return kComponentAttributes;
}

// Searches by editor and kind together, since one editor can serve several rows and one row
// several kinds.
bool EditsComponent(const char* editorName, ComponentKind kind) {
    // A string_view makes the comparisons below compare characters, not pointers. The name must
    // not be null.
    const std::string_view name = editorName;
    // Series are elements and have no rows in the table, so their editors are matched by hand. An
    // editor added for series has to be listed here too, or no chart would show it.
    for (const char* series : {ed::kSeries, ed::kSeriesName, ed::kSeriesValue, ed::kSeriesColor,
                               ed::kAddSeries, ed::kRemoveSeries})
        if (name == series) return kind == ComponentKind::Chart;
    // A name match alone does not end the search. For "Pipeline" and a chart, the data field row
    // matches by name but not by kind, and the later chart row gives true.
    for (const ComponentAttribute& a : kComponentAttributes)
        if (a.Editor == name && a.Kinds.Has(kind)) return true;
    return false;
}

// Filters the table by the component's kind and keeps its order, so reordering rows changes the
// order of the result. Values equal to the default are included, as are empty ones.
TemplateAttributes ComponentAttributes(const ComponentTemplate& c, const std::string& target) {
    TemplateAttributes list;
    // The target path matters only to the file rows. Rich text gets both file and #content, but
    // with a source file set its #content is empty.
    for (const ComponentAttribute& a : kComponentAttributes)
        if (a.Kinds.Has(c.Kind)) list.emplace_back(a.Name, a.Text(c, target));
    return list;
}

// The pipeline and sort come from the main section, the counterpart of what the table lists for a
// sub-report.
TemplateAttributes ReportAttributes(const ReportTemplate& t) {
    Attributes a;
    a.Add("documentName", t.DocumentName);
    a.Choice("passSetting", PassSettingNames(), t.Passes);
    a.Add("pipeline", t.Main.Pipeline);
    a.Add("sort", SortKeysText(t.Main.Sort));
    a.Add("locale", t.Locale);
    a.Add("language", t.Language);
    return a.Take();
}

// Combines the page definition's sizes and margins with settings held by the template itself:
// orientation, printer and document name.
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
    // The report element lists documentName from this same field, so a change to it shows up in
    // both elements.
    a.Add("documentName", t.DocumentName);
    return a.Take();
}

// Covers the band element alone. Its components are recorded one by one in RecordBand.
TemplateAttributes BandAttributes(const BandTemplate& b) {
    Attributes a;
    a.Mm("height", b.Height);
    a.Flag("keepTogether", b.KeepTogether);
    a.Add("visibleWhen", b.VisibleWhen);
    return a.Take();
}

// Describes the group element only; the height and visibleWhen of its header and footer come from
// BandAttributes.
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

// Needs the complete model, since values filled in afterwards would count as changes.
void RecordLoadedAttributes(ReportTemplate& t) {
    Record(t.ReportSource, ReportAttributes(t));
    Record(t.PageSource, PageAttributes(t));
    // Paths are taken relative to the template's own file. Saving to another folder can therefore
    // change a file attribute's text although the component was not edited.
    RecordSection(t.Main, t.File);
}

} // namespace repex
