// HTML export of 1,000 pages like the sample report's (about 60 texts with
// Chinese supplier names, 10 lines, four bar codes, a group frame and a logo
// shared by every page), into one file and into one file per page. Run each
// case on its own (--benchmark_filter) to read its peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "device/page.h"
#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/html/html_device.h"
#include "platform/picture.h"
#include "sample_pages.h"

namespace {

using namespace repex;
using bench::PeakKilobytes;
namespace fs = std::filesystem;

constexpr int kPages = 1000;

uintmax_t ExportSample(bool singleFile, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    FreeGlobalExportOptions();
    GlobalExportOptions().HTML.SingleFileOutput = singleFile;
    GlobalExportOptions().HTML.UseTextFileName = true;
    THTMLDevice device;
    device.SetFileName((dir / "bills.htm").string());
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        for (int p = 1; p <= kPages; ++p) {
            auto page = bench::SamplePage(p, kPages);
            accept(*page);
        }
    });
    uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(dir))
        bytes += e.file_size();
    return bytes;
}

void BM_HtmlExport(benchmark::State& state) {
    const bool single = state.range(0) != 0;
    const fs::path dir =
        fs::temp_directory_path() / ("repex_bench_html_" + std::to_string(::getpid()));
    uintmax_t bytes = 0;
    for (auto _ : state)
        bytes = ExportSample(single, dir);
    fs::remove_all(dir);
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["files_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = double(PeakKilobytes()) / 1024;
}
BENCHMARK(BM_HtmlExport)
    ->ArgName("SingleFileOutput")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
