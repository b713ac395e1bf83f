// A report layout as loaded from a template file: page setup, pass
// setting, bands with their components, groups and sub-reports. Positions
// and sizes are micrometres (the file gives millimetres). The model holds
// no data; the generator binds it to pipelines.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/draw_chart.h"
#include "device/draw_command.h"
#include "device/page.h"
#include "engine/data/sql_data_source.h"
#include "engine/template/facturx_mapping.h"
#include "platform/barcode.h"
#include "platform/canvas.h"
#include "platform/confined_open.h"
#include "platform/font.h"
#include "platform/picture.h"

namespace repex {

enum class ComponentKind : uint8_t {
    Label,
    DBText,
    Memo,
    DBMemo,
    RichText,
    DBRichText,
    Image,
    DBImage,
    Line,
    Shape,
    BarCode,
    DBBarCode,
    CheckBox,
    DBCheckBox,
    SystemVariable,
    DBCalc,
    SubReport,
    Chart
};
// The kinds printed as a text in the component's font (a label, a field, a
// memo, a system variable, a calculation): the generator lays them out and
// emits text draw commands, the designer draws their sample text.
constexpr bool PrintsText(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::Label:
    case ComponentKind::DBText:
    case ComponentKind::Memo:
    case ComponentKind::DBMemo:
    case ComponentKind::SystemVariable:
    case ComponentKind::DBCalc:
        return true;
    default:
        return false;
    }
}

enum class SystemVariableKind : uint8_t {
    PageNo,
    PageCount,
    PageNoDesc,
    PrintDate,
    PrintTime,
    PrintDateTime,
    // The whole run's page number and count, beside a group's own numbering.
    ReportPageNo,
    ReportPageCount
};
enum class CalcFunction : uint8_t { Sum, Count, Average, Minimum, Maximum };
enum class CalcReset : uint8_t { Report, Page, Group };
enum class PassSetting : uint8_t { OnePass, TwoPass };
enum class BandKind : uint8_t {
    Title,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    Summary
};

struct ReportSection;

// What the template file wrote for one element, kept so that a save writes
// back what the model did not change as the file had it: each attribute's
// own text ("6.350", "clNavy", "bold,italic") in its order, the comments
// before the element, and every attribute's canonical form as loaded, which
// tells the writer what has changed since. Elements made in the designer
// have none (Known is false).
struct TemplateSource {
    bool Known = false;
    std::vector<std::pair<std::string, std::string>> Given; // "#content": the element's text
    bool ContentIsCData = false;
    std::vector<std::string> Comments;         // before the element, in order
    std::map<std::string, std::string> Loaded; // the writer's canonical values at load
    // The offset of the element's '<' in the file's text (TemplateFileText).
    size_t Offset = 0;
};

// The text a template was loaded from, shared by every copy of the model
// (the designer's undo steps), so a save can edit the file as the author
// wrote it instead of writing it anew.
struct TemplateFileText {
    std::string Text;   // UTF-8, as the loader parsed it
    std::string Prefix; // the byte-order mark the file began with, if any
    // The code page the file's bytes are in: 0 for UTF-8; -1 when the file
    // is in an encoding the text is not written back in (UTF-16, Latin-1).
    int CodePage = 0;
    std::string Encoding; // the encoding's name, for messages
};

// Text properties shared by every component that prints text.
struct TextStyle {
    TFont Font;
    TColor Color = clWhite; // background when not transparent
    bool Transparent = true;
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
    bool AutoSize = false;
    bool WordWrap = false;
    int Leading = 0; // micrometres
};

// A style that replaces the component's own while its condition holds
// (an expression), such as red for a negative balance. Unset parts keep
// the component's.
struct ConditionalStyle {
    std::string When; // empty: none
    std::optional<TColor> FontColor, Color;
    std::optional<TFontStyles> FontStyle;
};

// One key of a pipeline's order.
struct SortKey {
    std::string Field;
    bool Descending = false;
};

// One series of a chart: its name in the legend, the expression of its
// values (a number per record, or per group value when the chart totals),
// and its colour (the default palette's when none is given).
struct ChartSeriesTemplate {
    std::string Name;
    std::string Value; // an expression
    std::optional<TColor> Color;
    int Line = 0;
    bool operator==(const ChartSeriesTemplate&) const = default;
};

// What a chart shows and how (docs/template-format.md, docs/charts.md). Its
// records are the component's pipeline's, within the band's group where it
// is the band's own pipeline; the component's font is the chart's texts',
// its display format the values'.
struct ChartTemplate {
    ChartKind Kind = ChartKind::Bar;
    bool Horizontal = false, Stacked = false, Markers = true;
    std::string Title;
    // Expressions: the category of each record (a scatter's x); with
    // GroupBy one point per value of it, the Total of each series' values.
    std::string Category, GroupBy;
    CalcFunction Total = CalcFunction::Sum;
    std::string CategoryFormat; // display format of the categories
    std::string CategoryTitle, ValueTitle;
    std::optional<double> Min, Max; // a fixed value axis
    bool Gridlines = true, DataLabels = false;
    ChartLegend Legend = ChartLegend::Right;
    std::vector<ChartSeriesTemplate> Series;
};

// What makes a chart's settings refused together (a pie of two series, a
// scatter without its x), in the words the template loader uses; empty when
// none. The loader and the designer's property panel both ask it, so what
// the panel takes loads again.
std::string ChartProblem(const ChartTemplate& chart);

struct ComponentTemplate {
    ComponentKind Kind = ComponentKind::Label;
    std::string Name;
    int Line = 0; // in the template file, for messages
    TemplateSource Source;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    // An expression: the component prints only while it holds.
    std::string VisibleWhen;
    // Memos and rich text grow their band and flow onto the next page.
    bool Stretch = false;

    TextStyle Style;
    std::string DisplayFormat;
    ConditionalStyle StyleWhen;
    std::optional<TppDataType> DataType; // what the file says the printed value is

    std::string Text;            // label / memo text, bar-code data, page-description pattern, RTF
    std::string Pipeline, Field; // DB components (pipeline empty: the band's own)
    std::string Expression;      // DB text: prints the expression's value instead of a field

    // The picture or rich-text file named by the template, as a path from
    // the working directory (the file attribute resolved against the
    // template's folder); empty when the template holds the content itself.
    std::string SourceFile;
    // image
    std::shared_ptr<const TPicture> Picture;
    bool StretchImage = false, MaintainAspectRatio = true, Center = false, TransparentImage = false;
    // line and shape
    TPen Pen;
    float Weight = 0.75f;
    TppLinePosition LinePosition = TppLinePosition::lpTop;
    TppLineStyle LineStyle = TppLineStyle::lsSingle;
    TBrush Brush;
    TShapeType Shape = TShapeType::stRectangle;
    int XCornerRound = 0, YCornerRound = 0;
    // bar code
    TBarCodeType BarCodeType = TBarCodeType::bcCode39;
    TBarCodeOrientation Orientation = TBarCodeOrientation::orLeftToRight;
    TColor BarColor = clBlack;
    bool PrintHumanReadable = true, CalcCheckDigit = true;
    int ModuleWidth = 254;
    double WideBarRatio = 2.5;
    // check box
    bool Checked = false;
    // Pictures, bar codes, check boxes and charts: what a reader who does not see
    // the page is told it shows (a tagged PDF's alternative text). A text
    // that begins with "=" is an expression; empty: a bar code's data, a
    // check box's state, a chart's title, a picture's name.
    std::string AltText;
    // system variable
    SystemVariableKind Variable = SystemVariableKind::PageNo;
    // DB calculation
    CalcFunction Function = CalcFunction::Sum;
    CalcReset Reset = CalcReset::Report;
    std::string ResetGroup; // group field for CalcReset::Group
    // sub-report
    std::shared_ptr<ReportSection> SubReport;
    // chart
    ChartTemplate Chart;

    bool IsDataAware() const;
    bool PrintsText() const { return repex::PrintsText(Kind); }
};

struct BandTemplate {
    BandKind Kind = BandKind::Detail;
    int Line = 0;
    TemplateSource Source;
    int Height = 0;
    bool Present = false;
    // A band that does not fit the rest of the page moves whole to the
    // next one instead of flowing its stretching memos across the break.
    bool KeepTogether = false;
    // An expression: the band prints only while it holds.
    std::string VisibleWhen;
    std::vector<ComponentTemplate> Components;
};

struct GroupTemplate {
    int Line = 0;
    TemplateSource Source;
    std::string Pipeline; // the section's pipeline when empty
    std::string Field;
    bool StartOnNewPage = false;
    bool KeepTogether = false;
    // Page numbers and the page count start again with each group, so
    // "page X of Y" counts the group's pages; a group starts on a new page.
    bool ResetPageNumbers = false;
    // The header prints again at the top of every page the group goes on to.
    bool ReprintHeader = false;
    BandTemplate Header, Footer;
};

// The bands of a report or sub-report over one pipeline. Groups nest in
// order, the first the outermost.
struct ReportSection {
    int Line = 0;
    std::string Pipeline;
    // The order the section runs its records in; empty: the file's.
    std::vector<SortKey> Sort;
    BandTemplate Title, PageHeader, Detail, PageFooter, Summary;
    std::vector<GroupTemplate> Groups;
};

// A file the document carries (<attachment>): embedded in a PDF/A-3b.
struct TemplateAttachment {
    std::string File; // as written; relative to the template's folder
    std::string Relationship = "Unspecified";
    std::string Description;
    int Line = 0;
};

// A database data source the template names (<dataSource>): a connection
// and its query, with default values of the query's parameters (--param
// gives others). Read through the pipeline that names it (<pipeline>).
struct TemplateDataSource {
    std::string Name;
    std::string Connection; // as written; an SQLite file relative to the template's folder
    std::string Query;
    QueryParameters Parameters;
    int Line = 0;
};

// A pipeline given its data by the template (<pipeline name="DBPipeline1"
// dataSource="bills"/>).
struct TemplatePipeline {
    std::string Name;
    std::string DataSource;
    int Line = 0;
};

struct ReportTemplate {
    std::string File;
    std::string DocumentName = "Report";
    PassSetting Passes = PassSetting::TwoPass;
    TppPageDef PageDef;
    TppPrinterOrientation Orientation = TppPrinterOrientation::poPortrait;
    std::string PrinterName;
    // The locale of number separators ("de_DE"); empty: the job's.
    std::string Locale;
    // The language the report is written in, a BCP 47 tag ("de-DE"); empty:
    // the locale's.
    std::string Language;
    ReportSection Main;
    // The file's own text of <report> and <page>, and the comments before
    // <report>.
    TemplateSource ReportSource, PageSource;
    std::vector<std::string> DocumentComments;
    std::vector<TemplateAttachment> Attachments;
    FacturXMapping FacturX;
    std::vector<TemplateDataSource> DataSources;
    std::vector<TemplatePipeline> Pipelines;
    // <attachment>, <facturX>, <dataSource> and <pipeline> as the file
    // wrote them, in order, for the template writer (the designer does not
    // edit them).
    std::vector<std::string> DocumentElements;
    // The file's text; null for a template made in the designer.
    std::shared_ptr<const TemplateFileText> SourceText;
};

// Loads a template file (InputScope::InputRoot: one a job's configuration
// names); throws InputError naming the file and the line for malformed XML,
// unknown elements or attributes and impossible values.
ReportTemplate LoadReportTemplate(const std::string& path, InputScope scope = InputScope::Anywhere);
ReportTemplate ParseReportTemplate(std::string_view bytes, const std::string& path);

// The report before any template: A4, margins 6350, "Report", two passes.
ReportTemplate DefaultReportTemplate();

// A component of the kind as an element with no attributes loads (memos
// wrap words, check boxes are centred Wingdings 12, ...), at 0,0 with no
// size.
ComponentTemplate NewComponent(ComponentKind kind);

// "REGION, BALANCE desc" and back; nullopt (with the fault in `problem`)
// for a malformed list.
std::optional<std::vector<SortKey>> ParseSortKeys(std::string_view text, std::string* problem);
std::string SortKeysText(const std::vector<SortKey>& keys);

// A BCP 47 language tag as the template's language attribute takes it:
// letters, then subtags of letters and digits after hyphens ("de", "de-DE",
// "zh-Hant-TW"); each of 1 to 8 characters, the first of 2 to 8 letters.
bool IsLanguageTag(std::string_view tag);

// The element name of a kind ("dbText") and the kind of a name.
const char* ComponentElementName(ComponentKind kind);

} // namespace repex
