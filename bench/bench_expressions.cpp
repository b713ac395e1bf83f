// What expressions cost: 10,000 master records with 5 detail lines each,
// generated in two passes into a device that discards the pages, once with
// a computed text and a conditional style on every detail line and once
// with plain fields in the same places. Reports the time per detail line
// of each; the difference is the cost of the expression and the style.
#include <benchmark/benchmark.h>

#include <string>

#include "device/device.h"
#include "device/print_job.h"
#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/generation/report_generator.h"

namespace repex {
namespace {

class DiscardDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "Discard"; }
};

FieldDef Field(const char* name, FieldType type) {
    FieldDef f;
    f.Name = name;
    f.Type = type;
    return f;
}

constexpr int kDetailsPerMaster = 5;

std::shared_ptr<const DataSet> Masters(int n) {
    auto set = std::make_shared<DataSet>(
        "masters", std::vector<FieldDef>{Field("PROVIDER_ID", FieldType::String),
                                         Field("PROVIDER_NAME", FieldType::String)});
    for (int i = 0; i < n; ++i)
        set->AddRow({"S" + std::to_string(i), "Supplier " + std::to_string(i)});
    return set;
}

std::shared_ptr<const DataSet> Details(int n) {
    auto set = std::make_shared<DataSet>(
        "details", std::vector<FieldDef>{Field("PROVIDER_ID", FieldType::String),
                                         Field("INVOICE_ID", FieldType::String),
                                         Field("INVOICE_MONEY", FieldType::Double)});
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < kDetailsPerMaster; ++k)
            set->AddRow(
                {"S" + std::to_string(i), "N" + std::to_string(i * 10 + k), (k - 2) * 10.25});
    return set;
}

// The detail line: plain fields, or a computed text and a money field in
// red when it is negative.
std::string Template(bool expressions) {
    const std::string line =
        expressions
            ? R"xml(<dbText expression="INVOICE_ID &amp; ' / ' &amp; upper(PROVIDER_ID)" width="40" height="4.5" fontSize="8"/>
        <dbText field="INVOICE_MONEY" left="140" width="40" height="4.5" fontSize="8" alignment="right"
          displayFormat="#,0.00" styleWhen="INVOICE_MONEY &lt; 0" styleFontColor="red"/>)xml"
            : R"(<dbText field="INVOICE_ID" width="40" height="4.5" fontSize="8"/>
        <dbText field="INVOICE_MONEY" left="140" width="40" height="4.5" fontSize="8" alignment="right"
          displayFormat="#,0.00"/>)";
    return R"(<report documentName="Bench">
  <detail height="6">
    <dbText field="PROVIDER_NAME" width="100" height="5"/>
    <subReport pipeline="DBPipeline3" left="10" top="5" width="180" height="1">
      <detail height="4.5">)" +
           line + R"(</detail>
    </subReport>
  </detail>
  <pageFooter height="8"><systemVariable variable="pageNoDesc" width="60" height="5"/></pageFooter>
</report>)";
}

void BM_DetailLines(benchmark::State& state) {
    const int masters = static_cast<int>(state.range(0));
    const bool expressions = state.range(1) != 0;
    PipelineSet pipelines;
    DataPipeline& master =
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", Masters(masters)));
    pipelines.Add(std::make_unique<DataPipeline>("DBPipeline2", nullptr));
    DataPipeline& detail =
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline3", Details(masters)));
    detail.SetMaster(master, "PROVIDER_ID", "PROVIDER_ID");
    ReportTemplate report = ParseReportTemplate(Template(expressions), "bench.xml");
    for (auto _ : state) {
        ReportGenerator generator(report, pipelines);
        DiscardDevice device;
        RunJob(device,
               [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
    }
    // Lines of the final pass; the first pass lays them out as well.
    const double lines = static_cast<double>(masters) * kDetailsPerMaster;
    state.counters["detail_lines"] = lines;
    state.counters["per_line"] =
        benchmark::Counter(lines * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(expressions ? "expression and style" : "plain fields");
}
BENCHMARK(BM_DetailLines)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace repex

BENCHMARK_MAIN();
