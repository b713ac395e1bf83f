// The e-invoices of a report with a Factur-X mapping: the mapping's
// expressions compiled against the invoice pipeline and the line pipeline
// (a field the data lacks fails here, naming the template's line), then,
// per invoice record, evaluated, calculated and checked against the
// business rules (einvoice_calculation.h) before a page is made.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/pipeline.h"
#include "engine/einvoice/einvoice.h"
#include "engine/expression/expression.h"
#include "engine/template/facturx_mapping.h"

namespace repex {

class ReportExpressions;

class EInvoiceBuilder {
public:
    // The pipelines and expressions must outlive the builder.
    EInvoiceBuilder(const FacturXMapping& mapping, const std::string& templateFile,
                    ReportExpressions& expressions, DataPipeline& invoices, PipelineSet& pipelines);

    // Calculates every invoice of the data, keeping only the first (a run
    // of many invoices holds none of them in memory); throws
    // EInvoiceRuleError for the first that breaks a rule. The invoices'
    // current rows are left as they were.
    void BuildAll();
    size_t Count() const { return records_.size(); }
    const EInvoice& First() const { return *first_; }
    // The invoice of the invoice pipeline's current row, calculated again
    // when the row changes; nullptr when there is none.
    const EInvoice* Current();
    // A figure for a printed total ("BT-112", "BT-117/S/19").
    static ExprValue Figure(const EInvoice& invoice, const std::string& term);

private:
    struct Compiled {
        const FacturXTermInfo* Info = nullptr;
        const Expression* Value = nullptr;
        int Line = 0;
    };
    EInvoice Build(int record);
    std::string Text(const Compiled& c) const;
    std::optional<double> Number(const Compiled& c, bool line) const;
    EInvoiceDate Date(const Compiled& c) const;

    const FacturXMapping& mapping_;
    const std::string& file_;
    ReportExpressions& expressions_;
    DataPipeline& invoicePipeline_;
    DataPipeline* lines_ = nullptr;
    std::vector<Compiled> terms_, lineTerms_;
    std::unordered_map<int, int> records_; // data row -> record, from 1
    std::optional<EInvoice> first_;
    int currentRow_ = -1;
    std::optional<EInvoice> current_;
    int record_ = 0, line_ = 0; // being built, for messages
};

} // namespace repex
