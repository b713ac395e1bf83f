// The graphic page writer on 100 A4 pages of a typical report page (a title,
// 40 lines of invoice texts, rules, a shaded box and a picture), to a
// multi-page TIFF, to 8-bit bitmap files and to JPEG page files, at 96 and
// 300 pixels per inch, on one thread and on every core (the second
// argument: the worker count, 0 for every core). Reports pages per second
// and the process's peak resident memory: a page picture exists for each
// page on a worker and those waiting to be written, so the peak follows the
// page size and the thread count, not the page count.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/image/graphic_device.h"
#include "platform/picture.h"
#include "platform/worker_count.h"

namespace {

using namespace repex;

constexpr int kPages = 100;

std::unique_ptr<TppPage> ReportPage(int pageNo, const std::shared_ptr<const TPicture>& logo) {
    auto page = std::make_unique<TppPage>();
    page->AbsolutePageNo = pageNo;
    page->LastPage = pageNo == kPages;
    auto& title = page->Add<TppDrawText>();
    title.Left = 20000, title.Top = 12000, title.Width = 150000, title.Height = 9000;
    title.Text = "Supplier bills - page " + std::to_string(pageNo);
    title.Font.Size = 16;
    title.Font.Style = fsBold;
    auto& image = page->Add<TppDrawImage>();
    image.Left = 160000, image.Top = 8000, image.Width = 30000, image.Height = 15000;
    image.Picture = logo;
    image.Stretch = true;
    auto& shade = page->Add<TppDrawShape>();
    shade.Left = 20000, shade.Top = 26000, shade.Width = 170000, shade.Height = 6000;
    shade.Brush = {clSilver, TBrushStyle::bsSolid};
    for (int row = 0; row < 40; ++row) {
        const int top = 36000 + row * 6000;
        const std::string cells[] = {"INV-" + std::to_string(pageNo * 100 + row), "2026-12-22",
                                     "Supplier " + std::to_string(row % 7),
                                     std::to_string(1000 + row * 37) + ".50"};
        for (int c = 0; c < 4; ++c) {
            auto& t = page->Add<TppDrawText>();
            t.Left = 20000 + c * 42000, t.Top = top, t.Width = 40000, t.Height = 5000;
            t.Text = cells[c];
            t.Font.Size = 9;
            if (c == 3) t.TextAlignment = TTextAlignment::taRightJustified;
        }
        auto& rule = page->Add<TppDrawLine>();
        rule.Left = 20000, rule.Top = top + 5200, rule.Width = 170000, rule.Height = 500;
    }
    return page;
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_GraphicExport(benchmark::State& state, const std::string& extension) {
    const int ppi = static_cast<int>(state.range(0));
    GlobalExportOptions().Graphic.PixelsPerInch = ppi;
    SetWorkerCount(static_cast<int>(state.range(1)));
    state.counters["threads"] = WorkerCount();
    Bitmap pixels(120, 60, TPixelFormat::pf24bit);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            pixels.SetPixel(x, y, RGB(uint8_t(x * 2), uint8_t(y * 4), 128));
    auto logo = TPicture::FromBitmap(pixels);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("repex-bench-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        TGraphicDevice device;
        device.SetFileName((dir / ("report" + extension)).string());
        RunJob(device, [&](const auto& accept) {
            for (int i = 1; i <= kPages; ++i) {
                auto page = ReportPage(i, logo); // one page at a time, freed after it
                accept(*page);
            }
        });
    }
    std::filesystem::remove_all(dir);
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = double(PeakResidentKiB()) / 1024.0;
}

// Smaller pages first: the peak is the process's, so each figure is the
// largest page size (and thread count) run so far.
BENCHMARK_CAPTURE(BM_GraphicExport, TIFF, std::string(".tif"))
    ->Args({96, 1})
    ->Args({96, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GraphicExport, BMP, std::string(".bmp"))
    ->Args({96, 1})
    ->Args({96, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GraphicExport, JPEG, std::string(".jpg"))
    ->Args({96, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GraphicExport, TIFF, std::string(".tif"))
    ->Args({300, 1})
    ->Args({300, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GraphicExport, BMP, std::string(".bmp"))
    ->Args({300, 1})
    ->Args({300, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GraphicExport, JPEG, std::string(".jpg"))
    ->Args({300, 1})
    ->Args({300, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
