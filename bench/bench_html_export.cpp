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

namespace {

using namespace repex;
namespace fs = std::filesystem;

constexpr int kPages = 1000; 

std::shared_ptr<const TPicture> Logo() {
    static auto logo = [] {
        Bitmap b(120, 60, TPixelFormat::pf24bit);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                b.SetPixel(x, y, RGB(uint8_t(x * 2), uint8_t(y * 4), 128));
        return TPicture::FromBitmap(b);
    }();
    return logo;
}

std::unique_ptr<TppPage> SamplePage(int number) {
    auto page = std::make_unique<TppPage>();
    page->AbsolutePageNo = number;
    page->LastPage = number == kPages;
    auto& image = page->Add<TppDrawImage>();
    image.Picture = Logo();
    image.Left = 10000, image.Top = 8000, image.Width = 40000, image.Height = 15000;
    image.Stretch = true;
    for (int group = 0; group < 4; ++group) {
        const int top = 40000 + group * 55000;
        auto& frame = page->Add<TppDrawShape>();
        frame.ShapeType = TShapeType::stRoundRect;
        frame.Brush.Color = TColor(0xF6EEE8);
        frame.Left = 10000, frame.Top = top, frame.Width = 190000, frame.Height = 7000;
        auto& bar = page->Add<TppDrawBarCode>();
        bar.BarCodeType = TBarCodeType::bcCode128;
        bar.Data = "B" + std::to_string(2026000000 + number * 4 + group);
        bar.Left = 10000, bar.Top = top + 9000, bar.Width = 55000, bar.Height = 10000;
        bar.Font.Size = 7;
        for (int row = 0; row < 5; ++row) {
            const int y = top + 9000 + row * 5000;
            const char* cells[] = {"\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB\xE5\xAD\x90 Supplier",
                                   "N000101", "2026/02/01"};
            for (int col = 0; col < 3; ++col) {
                auto& t = page->Add<TppDrawText>();
                t.Text = std::string(cells[col]) + " " + std::to_string(number * 100 + row);
                t.Left = 70000 + col * 40000, t.Top = y, t.Width = 38000, t.Height = 5000;
                t.Font.Size = col == 0 ? 9 : 8;
                t.Font.Name = col == 0 ? "AR PL UMing TW" : "Arial";
                if (col == 2) t.TextAlignment = TTextAlignment::taRightJustified;
            }
        }
        for (int l = 0; l < 2; ++l) {
            auto& line = page->Add<TppDrawLine>();
            line.Left = 10000, line.Top = top + 36000 + l * 4000, line.Width = 190000;
            line.Height = 1000;
        }
    }
    return page;
}

long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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
            auto page = SamplePage(p);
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
