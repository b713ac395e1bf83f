// What every step of one report generation shares: the template, the
// pipelines and which field each data-aware component prints, the running
// calculations, the page being made and the print date.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/expression/expression.h"
#include "engine/generation/calc_accumulator.h"
#include "engine/generation/chart_series.h"
#include "engine/generation/rich_text_metrics.h"
#include "engine/generation/text_measurer.h"
#include "engine/template/report_template.h"

namespace repex {

struct FieldBinding {
    DataPipeline* Pipeline = nullptr;
    int FieldIndex = -1;
    FieldType Type = FieldType::String;
};

class Expression;
class ReportExpressions;

// The compiled expressions of a component (null where it has none).
struct ComponentExpressions {
    const Expression* Value = nullptr;   // DB text's expression
    const Expression* Visible = nullptr; // visibleWhen
    const Expression* Style = nullptr;   // styleWhen
    const Expression* AltText = nullptr; // altText="=..."
};

struct GenerationState {
    const ReportTemplate* Template = nullptr;
    PipelineSet* Pipelines = nullptr;
    TextMeasurer* Measurer = nullptr;
    CalcAccumulator Calcs;
    std::unordered_map<const ComponentTemplate*, FieldBinding> Fields;
    std::unordered_map<const ComponentTemplate*, std::shared_ptr<const RichTextMetrics>> RichTexts;
    ReportExpressions* Expressions = nullptr;
    std::unordered_map<const ComponentTemplate*, ComponentExpressions> ComponentExprs;
    std::unordered_map<const BandTemplate*, const Expression*> BandVisibility;
    std::unordered_map<const ComponentTemplate*, ChartBinding> Charts;
    // The records of the band being built where it has some of its own (a
    // group's, the report's, a detail band's one), of ScopePipeline: the
    // charts of the band's pipeline show these. Null: all its records.
    const std::vector<int>* ScopeRows = nullptr;
    const DataPipeline* ScopePipeline = nullptr;
    // The printed page number and count: they start again with each group
    // that resets page numbers (each run of pages).
    int PageNo = 0;
    int PageCount = 0; // 0 while not known (first of two passes, or one pass)
    int AbsolutePageNo = 0;
    int AbsolutePageCount = 0; // 0 while not known
    int Run = 0;
    std::vector<int> RunPageCounts; // of the last pass; empty while not known

    // The band's visibleWhen holds (or it has none).
    bool Holds(const BandTemplate& band) const;
    DateTimeValue PrintTime;
    bool FinalPass = true;
    // The files the document carries (attachments, the e-invoice XML),
    // handed over with its first page.
    TppDocumentFiles DocumentFiles;
    // A figure of the current invoice's e-invoice calculation ("BT-112",
    // "BT-117/S/19"), NULL when it has none; empty without a Factur-X
    // mapping.
    std::function<ExprValue(const std::string& term)> EInvoiceValue;

    // Control characters dropped from this pass's text (platform/
    // control_characters.h), and where the first was, for the job's warning.
    struct DroppedControls {
        int64_t Count = 0;
        std::string First; // `component "Name1" (record 2 of data.csv)`
    } Dropped;
    // The warning for the first rich text of this pass that names a font
    // or colour its tables lack; empty while none did.
    std::string UndefinedRichText;
    // The report's language, a BCP 47 tag; empty when unknown.
    std::string Language;
    // The last number handed to a structure element (band_structure.h).
    uint32_t StructureNumber = 0;
};

// Sets the records a band's charts show for as long as it lives, and puts
// back those of the band around it (a continued group header is built
// while a detail band is placed).
class ChartScope {
public:
    ChartScope(GenerationState& state, const std::vector<int>* rows, const DataPipeline* pipeline)
        : state_(state), rows_(state.ScopeRows), pipeline_(state.ScopePipeline) {
        state.ScopeRows = rows;
        state.ScopePipeline = pipeline;
    }
    ~ChartScope() {
        state_.ScopeRows = rows_;
        state_.ScopePipeline = pipeline_;
    }
    ChartScope(const ChartScope&) = delete;
    ChartScope& operator=(const ChartScope&) = delete;

private:
    GenerationState& state_;
    const std::vector<int>* rows_;
    const DataPipeline* pipeline_;
};

} // namespace repex
