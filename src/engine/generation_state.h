// What every step of one report generation shares: the template, the
// pipelines and which field each data-aware component prints, the running
// calculations, the page being made and the print date.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/calc_accumulator.h"
#include "engine/data_set.h"
#include "engine/pipeline.h"
#include "engine/report_template.h"
#include "engine/rich_text_metrics.h"
#include "engine/text_measurer.h"

namespace repex {

struct FieldBinding {
    DataPipeline* Pipeline = nullptr;
    int FieldIndex = -1;
    FieldType Type = FieldType::String;
};

struct GenerationState {
    const ReportTemplate* Template = nullptr;
    PipelineSet* Pipelines = nullptr;
    TextMeasurer* Measurer = nullptr;
    CalcAccumulator Calcs;
    std::unordered_map<const ComponentTemplate*, FieldBinding> Fields;
    std::unordered_map<const ComponentTemplate*, std::shared_ptr<const RichTextMetrics>> RichTexts;
    int PageNo = 0;
    int PageCount = 0; // 0 while not known (first of two passes, or one pass)
    DateTimeValue PrintTime;
    bool FinalPass = true;
};

} // namespace repex
