// BuildItemList on a page of 200 text items: classification, measuring and
// the two sorts that put a page into rows.
#include <benchmark/benchmark.h>

#include "export/framework/item_builder.h"

namespace {

repex::TppPage MakePage() {
    repex::TppPage page;
    for (int i = 0; i < 200; ++i) {
        auto& t = page.Add<repex::TppDrawText>();
        t.Top = 10000 + (i / 8) * 4500 + (i % 3) * 300; // 25 rows, a little ragged
        t.Left = 6350 + (7 - i % 8) * 24000;
        t.Width = 22000;
        t.Height = 4000;
        t.Text = "Invoice " + std::to_string(100000 + i * 37);
        t.Font.Name = i % 2 ? "Arial" : "Times New Roman";
        t.Font.Size = 9 + i % 3;
        t.AutoSize = i % 4 == 0;
        t.TextAlignment = i % 5 == 0 ? repex::TTextAlignment::taRightJustified
                                     : repex::TTextAlignment::taLeftJustified;
    }
    return page;
}

void BM_BuildItemList200Texts(benchmark::State& state) {
    repex::TppPage page = MakePage();
    for (auto _ : state) {
        repex::TReportItemList list;
        repex::BuildItemList(page, list, repex::TReportExportItems::All());
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BuildItemList200Texts);

} // namespace

BENCHMARK_MAIN();
