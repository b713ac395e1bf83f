// RTF export of 1,000 and 10,000 pages like the sample report's (plus a
// rich-text note and a check box on each), into one file. The body waits in
// a scratch file past 4 MB, so peak memory must not grow with the page
// count: run each case on its own (--benchmark_filter=.../1000$ and
// .../10000$) to read its peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/rtf/rtf_device.h"
#include "sample_pages.h"

namespace {

using namespace repex;
namespace fs = std::filesystem;

std::unique_ptr<TppPage> RtfSamplePage(int number, int pages) {
    auto page = bench::SamplePage(number, pages);
    auto& note = page->Add<TppDrawRichText>();
    note.RichTextStream = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red192\\green0"
                          "\\blue0;}\\pard\\f0\\fs18 Please check the totals \\cf1\\b within 30 "
                          "days\\b0\\cf0 .\\par}";
    note.StartCharPos = 0;
    note.EndCharPos = 40;
    note.Left = 10000, note.Top = 25000, note.Width = 190000, note.Height = 10000;
    auto& check = page->Add<TppDrawText>();
    check.Text = "\xC2\xA8";
    check.Font.Name = "Wingdings";
    check.Left = 100000, check.Top = 49000, check.Width = check.Height = 4000;
    return page;
}

void BM_RtfExport(benchmark::State& state) {
    const int pages = int(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("repex_bench_rtf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FreeGlobalExportOptions();
    GlobalExportOptions().RTF.RichTextAsImage = false; // as the preview window sets it
    uintmax_t bytes = 0;
    for (auto _ : state) {
        TRTFDevice device;
        device.SetFileName((dir / "bills.rtf").string());
        RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
            for (int p = 1; p <= pages; ++p) {
                auto page = RtfSamplePage(p, pages);
                accept(*page);
            }
        });
        bytes = fs::file_size(dir / "bills.rtf");
    }
    fs::remove_all(dir);
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = double(bench::PeakKilobytes()) / 1024;
}
BENCHMARK(BM_RtfExport)->ArgName("pages")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
