// Saving a template in place as the designer does: the file's spans
// scanned, a move edited in, the result loaded back and compared. Templates
// of 1,000 to 64,000 components in one band, so the time can be read per
// component (it grows with the file, not with its square).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/template/report_template.h"
#include "engine/template/template_writer.h"

namespace {

std::string LargeTemplate(int components) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n  <detail height=\"200\">\n";
    for (int i = 0; i < components; ++i)
        xml += "    <!-- field " + std::to_string(i) + " -->\n    <dbText field=\"F" +
               std::to_string(i % 40) + "\" left=\"" + std::to_string(i % 150) + ".5\" top=\"" +
               std::to_string(i % 190) + "\" width=\"20\" height=\"4.5\" fontSize=\"8\"/>\n";
    return xml + "  </detail>\n</report>\n";
}

void BM_SaveInPlaceAfterAMove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = LargeTemplate(n);
    const std::string target =
        (std::filesystem::temp_directory_path() / "repex-bench-save.xml").string();
    repex::ReportTemplate t = repex::ParseReportTemplate(text, target);
    t.Main.Detail.Components[n / 2].Left += 1000;
    t.Main.Detail.Components.erase(t.Main.Detail.Components.begin() + n / 3);
    for (auto _ : state) {
        repex::TemplateSaveResult r = repex::SaveReportTemplate(t, target);
        if (r.Whole) state.SkipWithError(r.Why.c_str());
    }
    std::filesystem::remove(target);
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SaveInPlaceAfterAMove)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
