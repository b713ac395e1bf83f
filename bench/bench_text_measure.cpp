// Text measuring as the writers do it for every text item of a page:
// 10,000 short strings measured in a few report fonts, after the faces and
// widths are cached (the first use of a face is measured separately).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/font_service.h"

namespace {

using namespace repex;

// Twelve stems in rotation, each with its index appended, so all 10,000 strings differ: index 0
// gives "Invoice 0" and index 12 gives "Invoice 12". A cache keyed by the whole string would find
// no repeats within one pass.
std::vector<std::string> ShortStrings() {
    static const char* const kWords[] = {"Invoice", "Total",        "Supplier",        "1,234.56",
                                         "Page",    "of",           "Amount due",      "2024-03-31",
                                         "Qty",     "\u00A3 99.00", "D\u00FCsseldorf", "No. 4711"};
    std::vector<std::string> out;
    out.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        std::string s = kWords[i % 12];
        s += ' ';
        s += std::to_string(i);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<TFont> Fonts() {
    std::vector<TFont> fonts;
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        TFont f;
        f.Name = name;
        f.Size = 10;
        fonts.push_back(f);
        // push_back has copied the regular font already, so changing f here affects only the
        // second copy. The result is six fonts, regular and bold in turn for each name.
        f.Style = fsBold;
        fonts.push_back(f);
    }
    return fonts;
}

void BM_TextWidth10k(benchmark::State& state) {
    std::vector<std::string> strings = ShortStrings();
    std::vector<TFont> fonts = Fonts();
    FontService& service = FontService::Instance();
    for (const TFont& f : fonts)
        service.TextWidth(f, strings[0]); // faces opened, not timed
    for (auto _ : state) {
        long long total = 0;
        // Six divides twelve, so a stem meets the same font each time: "Invoice" is measured in
        // regular Arial, "Total" in bold Arial.
        for (size_t i = 0; i < strings.size(); ++i)
            total += service.TextWidth(fonts[i % fonts.size()], strings[i]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(strings.size()));
}
BENCHMARK(BM_TextWidth10k)->Unit(benchmark::kMillisecond);

void BM_CanvasTextExtent10k(benchmark::State& state) {
    std::vector<std::string> strings = ShortStrings();
    // Nothing is drawn, so one pixel is enough to give the canvas a target.
    Bitmap bitmap(1, 1);
    RasterCanvas canvas(bitmap);
    canvas.Font.Name = "Arial";
    // Keeps the first use of the face out of the timed loop.
    canvas.TextExtent(strings[0]);
    for (auto _ : state) {
        long long total = 0;
        for (const std::string& s : strings)
            total += canvas.TextExtent(s).Width;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(strings.size()));
}
BENCHMARK(BM_CanvasTextExtent10k)->Unit(benchmark::kMillisecond);

void BM_WordBreakCalcRect10k(benchmark::State& state) {
    std::vector<std::string> strings = ShortStrings();
    Bitmap bitmap(1, 1);
    RasterCanvas canvas(bitmap);
    canvas.Font.Name = "Arial";
    for (auto _ : state) {
        long long total = 0;
        for (const std::string& s : strings) {
            // Made anew for each string, so that a rectangle changed by one call cannot affect the
            // next. The width of 60 forces longer strings to wrap.
            TRect r{0, 0, 60, 0};
            total += canvas.DrawText(s, r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(strings.size()));
}
BENCHMARK(BM_WordBreakCalcRect10k)->Unit(benchmark::kMillisecond);

void BM_FirstUseOfAFace(benchmark::State& state) {
    // Resolving a new name each time: the fontconfig match and face open.
    int n = 0;
    for (auto _ : state) {
        TFont f;
        // The counter gives a name not used before in this run, so an earlier lookup cannot answer
        // for it.
        f.Name = "Bench Missing Face " + std::to_string(n++);
        benchmark::DoNotOptimize(FontService::Instance().TextWidth(f, "Total"));
    }
}
// The fixed count also avoids the library's trial runs, which would restart n at 0 and ask for
// names already looked up.
BENCHMARK(BM_FirstUseOfAFace)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
