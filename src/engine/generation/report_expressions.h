// The expressions of one report as the generator uses them: compiled once
// against the names the template may use (the fields of the component's
// pipeline or of a named one, DB calculations by name, pageNo, pageCount,
// printDate) and evaluated against the records as they print. Errors name
// the template's line, the attribute and the position in the expression;
// a failure on a record names the record too.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/pipeline.h"
#include "engine/expression/expression.h"
#include "engine/template/report_template.h"

namespace repex {

struct GenerationState;

class ReportExpressions {
public:
    ReportExpressions(const ReportTemplate& report, PipelineSet& pipelines,
                      const GenerationState& state);
    ~ReportExpressions();

    // Compiles `text` (the attribute `what` of the element on `line`) with
    // the fields of `pipeline`; throws InputError on a fault. The result
    // lives as long as this object.
    const Expression* Compile(const std::string& text, DataPipeline& pipeline, int line,
                              const std::string& what);
    // Throws InputError naming the line, the attribute and the record.
    ExprValue Evaluate(const Expression& e, int line, const std::string& what) const;
    bool Holds(const Expression* e, int line, const std::string& what) const {
        return !e || ExprTruth(Evaluate(*e, line, what));
    }

private:
    class Names;
    class Values;
    struct Slot {
        enum class Kind : uint8_t {
            Field,
            Calc,
            PageNo,
            PageCount,
            ReportPageNo,
            ReportPageCount,
            PrintDate,
            EInvoice
        } What;
        DataPipeline* Pipeline = nullptr;
        int FieldIndex = -1;
        FieldType Type = FieldType::String;
        const ComponentTemplate* Calc = nullptr;
        std::string Term{}; // EInvoice: "BT-112", "BT-117/S/19"
    };
    int SlotFor(const Slot& slot);

    const ReportTemplate& report_;
    PipelineSet& pipelines_;
    const GenerationState& state_;
    std::unordered_map<std::string, const ComponentTemplate*> calcs_; // by lower-case name
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<Expression>> compiled_;
    std::unique_ptr<Values> values_;
    std::unordered_map<const Expression*, DataPipeline*> pipelineOf_;
};

} // namespace repex
