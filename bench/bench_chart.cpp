// Charts of 100,000 points: laid out by the engine (the data read, the
// axis, the line's path and the markers left out where points crowd), and
// rendered into the PDF (the whole job: generation, the content stream
// with one path of 100,000 points, deflated). The target: under a second
// for the PDF.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "device/device.h"
#include "device/print_job.h"
#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/generation/report_generator.h"
#include "engine/template/report_template.h"
#include "export/framework/device_options.h"
#include "export/pdf/pdf_device.h"
#include "sample_pages.h"

namespace {

using namespace repex;

constexpr int kPoints = 100000;

std::shared_ptr<const DataSet> Points() {
    static const std::shared_ptr<const DataSet> data = [] {
        std::string csv = "N:i4,VALUE:r8,OTHER:r8\n";
        for (int i = 0; i < kPoints; ++i)
            csv += std::to_string(i) + "," + std::to_string(1000 + 400 * std::sin(i / 500.0)) +
                   "," + std::to_string(800 + 300 * std::cos(i / 700.0)) + "\n";
        return ReadCsvDataSet(csv, "points.csv");
    }();
    return data;
}

ReportTemplate Chart(const std::string& kind) {
    return ParseReportTemplate(
        "<report documentName=\"Points\"><page paperName=\"A4\"/>"
        "<summary height=\"120\"><chart kind=\"" +
            kind +
            "\" category=\"N\" width=\"190\" height=\"110\" title=\"100,000 points\" "
            "valueTitle=\"Value\" legend=\"bottom\"><series name=\"Value\" value=\"VALUE\"/>"
            "<series name=\"Other\" value=\"OTHER\"/></chart></summary></report>",
        "points.xml");
}

class NullDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "Null"; }
};

void Generate(const ReportTemplate& t, TppDevice& device) {
    PipelineSet pipelines;
    pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", Points()));
    GeneratorOptions options;
    ReportGenerator generator(t, pipelines, options);
    RunJob(device,
           [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
}

const char* const kKinds[] = {"line", "scatter", "area"};

// The engine alone: two passes of the report, each laying the chart out.
void BM_ChartLayout(benchmark::State& state) {
    const ReportTemplate t = Chart(kKinds[state.range(0)]);
    Points();
    for (auto _ : state) {
        NullDevice device;
        Generate(t, device);
    }
    state.counters["points/s"] =
        benchmark::Counter(2.0 * kPoints * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChartLayout)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The whole PDF job: generation and the file.
void BM_ChartPdf(benchmark::State& state) {
    const ReportTemplate t = Chart(kKinds[state.range(0)]);
    Points();
    const std::string path = "/tmp/repex_bench_chart_" + std::to_string(::getpid()) + ".pdf";
    for (auto _ : state) {
        FreeGlobalExportOptions();
        TPDFDevice device;
        device.SetFileName(path);
        Generate(t, device);
    }
    std::remove(path.c_str());
    state.counters["peak_MB"] = double(bench::PeakKilobytes()) / 1024;
}
BENCHMARK(BM_ChartPdf)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
