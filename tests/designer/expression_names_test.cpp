// The names the property panel offers an expression: the pipelines' fields,
// the calculations, the page variables, an e-invoice report's figures and
// every function, each one the loader's check takes as an expression.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/expression_name_list.h"
#include "engine/data/report_data_sources.h"
#include "engine/expression/expression_functions.h"
#include "engine/template/report_template.h"
#include "engine/template/template_expressions.h"

namespace repex::designer {
namespace {

const std::string kSource = REPEX_SOURCE_DIR;

TEST(ExpressionNames, OfferWhatAnExpressionCanUse) {
    const ReportTemplate invoice = LoadReportTemplate(kSource + "/samples/invoice/invoice.xml");
    DataSourceFiles files;
    files.Master = kSource + "/samples/bills/data/bills.xml";
    files.Detail = kSource + "/samples/bills/data/invoices.xml";
    const std::unique_ptr<PipelineSet> pipelines = BuildPipelines(LoadDataSets(files));
    const std::vector<ExpressionName> names =
        ExpressionNames(invoice, pipelines.get(), "DBPipeline1");
    auto has = [&](const std::string& text) {
        return std::any_of(names.begin(), names.end(),
                           [&](const ExpressionName& n) { return n.Text == text; });
    };
    for (const char* expected : {"MASTERBILLID", "DBPipeline3.INVOICE_ID", "pageNo",
                                 "einvoice.BT112", "einvoice.BT117_S19", "upper()"})
        EXPECT_TRUE(has(expected)) << expected;
    size_t functions = 0;
    for (const ExpressionName& n : names) {
        SCOPED_TRACE(n.Text);
        EXPECT_FALSE(n.What.empty());
        if (n.Text.ends_with("()")) {
            ++functions;
            continue; // a call needs its arguments
        }
        EXPECT_FALSE(TemplateExpressionFault(n.Text)) << "refused as an expression";
    }
    EXPECT_EQ(functions, ExprFunctions().size());
    // Without data: the report's own names and the functions.
    EXPECT_FALSE(ExpressionNames(invoice, nullptr, "DBPipeline1").empty());
}

} // namespace
} // namespace repex::designer
