// Generation speed and memory: 10,000 master records with 5 details each,
// through a master band, an invoice sub-report and group totals, in two
// passes, into a device that discards the pages. Reports pages per second,
// the peak resident memory, and how much the resident memory grew between
// the 100th page and the last (it must not grow with the page count).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "device/device.h"
#include "device/print_job.h"
#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/generation/report_generator.h"

namespace repex {
namespace {

// Overrides only the type name; all page handling is what TppDevice does by default, so no export
// format's cost enters the timing.
class DiscardDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "Discard"; }
};

// Returns the current resident size, which can fall as well as rise. The second number in statm
// counts memory pages, so with 4096-byte pages each one adds 4 KB. If the file can't be read, the
// result is 0.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process and never
// goes down, so it also covers the data sets and any case run earlier.
long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

FieldDef Field(const char* name, FieldType type, int width = 0) {
    FieldDef f;
    f.Name = name;
    f.Type = type;
    f.Width = width;
    return f;
}

std::shared_ptr<const DataSet> Masters(int n) {
    std::vector<FieldDef> fields(4);
    fields[0] = Field("PROVIDER_ID", FieldType::String, 10);
    fields[1] = Field("PROVIDER_NAME", FieldType::String, 50);
    fields[2] = Field("MASTERBILLID", FieldType::String, 20);
    fields[3] = Field("TOTAL_MONEY", FieldType::Double);
    auto set = std::make_shared<DataSet>("masters", fields);
    // Three consecutive rows share a supplier: rows 0 to 2 are S0 with totals 1234.5, 1235.5 and
    // 1236.5, so that group sums to 3706.5. Equal ids must stay adjacent, because the template
    // groups on PROVIDER_ID.
    for (int i = 0; i < n; ++i)
        set->AddRow({std::string("S") + std::to_string(i / 3), "Supplier " + std::to_string(i / 3),
                     "B" + std::to_string(1000000 + i), 1234.5 + i});
    return set;
}

std::shared_ptr<const DataSet> Details(int n, int each) {
    std::vector<FieldDef> fields(3);
    fields[0] = Field("PROVIDER_ID", FieldType::String, 10);
    fields[1] = Field("INVOICE_ID", FieldType::String, 10);
    fields[2] = Field("INVOICE_MONEY", FieldType::Double);
    auto set = std::make_shared<DataSet>("details", fields);
    // Rows are made per supplier, not per master. For n = 10000 the ids run from S0 to S3333, and
    // the + 1 supplies the last one, which master row 9999 needs. Masters of one supplier match
    // the same rows.
    for (int i = 0; i < n / 3 + 1; ++i)
        for (int k = 0; k < each; ++k)
            set->AddRow({std::string("S") + std::to_string(i), "N" + std::to_string(i * 10 + k),
                         10.25 * (k + 1)});
    return set;
}

// The raw string ends at the first parenthesis followed by a quote, so an attribute value ending
// in a parenthesis would need a custom delimiter.
const char* kTemplate = R"(<report documentName="Bench">
  <pageHeader height="8"><label text="Supplier bills" width="80" height="5" fontStyle="bold"/></pageHeader>
  <group field="PROVIDER_ID">
    <groupHeader height="7"><dbText field="PROVIDER_NAME" width="100" height="5"/></groupHeader>
    <groupFooter height="7"><dbCalc field="TOTAL_MONEY" function="sum" reset="group" group="PROVIDER_ID"
      left="150" width="40" height="5" alignment="right" displayFormat="#,0.00"/></groupFooter>
  </group>
  <detail height="7">
    <dbText field="MASTERBILLID" width="40" height="5"/>
    <dbText field="TOTAL_MONEY" left="150" width="40" height="5" alignment="right" displayFormat="#,0.00"/>
    <subReport pipeline="DBPipeline3" left="10" top="6" width="180" height="1">
      <detail height="4.5"><dbText field="INVOICE_ID" width="30" height="4.5" fontSize="8"/>
        <dbText field="INVOICE_MONEY" left="140" width="40" height="4.5" fontSize="8" alignment="right" displayFormat="#,0.00"/></detail>
    </subReport>
  </detail>
  <pageFooter height="8"><systemVariable variable="pageNoDesc" width="60" height="5"/></pageFooter>
  <summary height="8"><dbCalc field="TOTAL_MONEY" function="sum" left="150" width="40" height="5" alignment="right"/></summary>
</report>)";

void BM_Generate(benchmark::State& state) {
    const int masters = static_cast<int>(state.range(0));
    PipelineSet pipelines;
    DataPipeline& master =
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", Masters(masters)));
    pipelines.Add(std::make_unique<DataPipeline>("DBPipeline2", nullptr));
    DataPipeline& detail =
        pipelines.Add(std::make_unique<DataPipeline>("DBPipeline3", Details(masters, 5)));
    // Links on the supplier id, so each master row selects its supplier's five invoices. Both
    // references are used after later Add calls, so Add must leave existing pipelines in place.
    detail.SetMaster(master, "PROVIDER_ID", "PROVIDER_ID");
    ReportTemplate report = ParseReportTemplate(kTemplate, "bench.xml");
    int64_t pages = 0;
    long rssAt100 = 0, rssAtEnd = 0;
    for (auto _ : state) {
        ReportGenerator generator(report, pipelines);
        DiscardDevice device;
        int seen = 0;
        RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
            generator.Generate([&](TppPage& page) {
                accept(page);
                // Only final pages advance the count, since Final is tested first. The sample
                // follows accept, so the device has already handled page 100. A report with fewer
                // final pages would leave rssAt100 at 0 and make the growth figure meaningless.
                if (page.Final && ++seen == 100) rssAt100 = ResidentKb();
            });
        });
        // Read while the generator and device are still alive, so whatever they hold is counted.
        // Each iteration overwrites both samples, and the last one is reported.
        rssAtEnd = ResidentKb();
        pages += generator.PageCount();
    }
    state.counters["pages"] = benchmark::Counter(static_cast<double>(pages) / state.iterations());
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = PeakKb() / 1024.0;
    state.counters["rss_growth_KB"] = static_cast<double>(rssAtEnd - rssAt100);
}
// The smaller size runs first, because the peak carries over from one case to the next.
BENCHMARK(BM_Generate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace repex

BENCHMARK_MAIN();
