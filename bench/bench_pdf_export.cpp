// PDF export of 1,000 invoice-list pages (60 texts, 10 lines and one logo
// shared by every page), with FastCompression off and on, on one thread and
// with the page content streams written and deflated on 2, 4, 8 and every
// core,
// against the floor that zlib alone sets: deflating the same content streams
// at the same level.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/page.h"
#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/framework/option_presets.h"
#include "export/pdf/pdf_device.h"
#include "platform/picture.h"
#include "platform/worker_count.h"
#include "sample_pages.h"

namespace {

using namespace repex;

// Measures the PDF device from finished page objects to a file on disk, and zlib alone on the page
// contents taken back out of such a file. ExportSample serves both sides: BM_PdfExport times it,
// while ContentStreams calls it once to get input for BM_ZlibContentStreams. The export options
// and the worker count are global and outlive a benchmark, so each export resets the options
// before it sets its own. Every export in the process writes to the same path, which its caller
// removes afterwards.
constexpr int kPages = 1000;

std::string ExportSample(bool fast, const std::string& path) {
    // The reset has to come before the assignment below, or it would discard the compression
    // setting.
    FreeGlobalExportOptions();
    GlobalExportOptions().PDF.FastCompression = fast;
    TPDFDevice device;
    device.SetFileName(path);
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        for (int p = 1; p <= kPages; ++p) {
            auto page = bench::InvoiceListPage(p);
            accept(*page);
        }
    });
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BenchPath() {
    return "/tmp/repex_bench_pdf_" + std::to_string(::getpid()) + ".pdf";
}

void BM_PdfExport(benchmark::State& state) {
    bool fast = state.range(0) != 0;
    SetWorkerCount(static_cast<int>(state.range(1))); // 0: every core
    std::string path = BenchPath();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = ExportSample(fast, path).size();
    std::remove(path.c_str());
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = double(bench::PeakKilobytes()) / 1024;
}
BENCHMARK(BM_PdfExport)
    ->ArgNames({"FastCompression", "jobs"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// 1,000 pages like the sample report's (Chinese supplier names, bar codes,
// group frames, a logo) with the preview window's export settings, whose
// embedded fonts include a CJK face: the file's bytes and pages per second.
void BM_PdfSampleLikePages(benchmark::State& state) {
    std::string path = BenchPath();
    size_t bytes = 0;
    for (auto _ : state) {
        FreeGlobalExportOptions();
        ApplyWindowPreset();
        TPDFDevice device;
        device.SetFileName(path);
        RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
            for (int p = 1; p <= kPages; ++p) {
                auto page = bench::SamplePage(p, kPages);
                accept(*page);
            }
        });
        // Opening at the end makes tellg give the file's size without reading its contents.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        bytes = size_t(in.tellg());
    }
    std::remove(path.c_str());
    state.counters["pages/s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = double(bench::PeakKilobytes()) / 1024;
}
BENCHMARK(BM_PdfSampleLikePages)->Unit(benchmark::kMillisecond)->Iterations(2);

// The page content streams of one export, inflated.
std::vector<std::string> ContentStreams() {
    // The static runs the export on the first call only; later calls copy the kept streams. Google
    // Benchmark may call a benchmark function several times to settle its iteration count, and
    // both levels must get the same input.
    static std::vector<std::string> streams = [] {
        SetWorkerCount(1);
        std::string path = BenchPath();
        std::string pdf = ExportSample(true, path);
        std::remove(path.c_str());
        std::vector<std::string> out;
        // This must match the device's output byte for byte, up to the first byte of compressed
        // data; if the dictionary's layout changes, no stream is found and the list is empty.
        const std::string marker = " 0 R /Filter /FlateDecode >> \r\nstream\r\n";
        for (size_t at = 0; (at = pdf.find(marker, at)) != std::string::npos;) {
            size_t start = at + marker.size(), end = pdf.find("\r\nendstream", start);
            // The buffer sets a limit: a page's content may inflate to at most 1 << 20 = 1,048,576
            // bytes.
            std::string raw = pdf.substr(start, end - start), plain(1 << 20, '\0');
            // Goes in as the buffer's capacity and comes back as the inflated length, which the
            // resize below cuts the text to.
            uLongf size = plain.size();
            uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                       reinterpret_cast<const Bytef*>(raw.data()), raw.size());
            plain.resize(size);
            out.push_back(plain);
            at = end;
        }
        return out;
    }();
    return streams;
}

void BM_ZlibContentStreams(benchmark::State& state) {
    int level = state.range(0) ? 1 : 9;
    std::vector<std::string> streams = ContentStreams();
    std::string out;
    for (auto _ : state) {
        for (const std::string& s : streams) {
            // compressBound gives the worst case, so the output always fits. It is set anew for
            // each stream because compress2 overwrites size with the compressed length; out keeps
            // its capacity between streams.
            uLongf size = compressBound(s.size());
            out.resize(size);
            compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(s.data()), s.size(), level);
            benchmark::DoNotOptimize(size);
        }
    }
    // Counts the streams actually found rather than kPages, so the rate matches the work done.
    state.counters["pages/s"] = benchmark::Counter(double(streams.size()) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZlibContentStreams)
    ->ArgName("FastCompression")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
