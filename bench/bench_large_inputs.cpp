// Time in proportion to size: inputs that once took far longer than their
// size, each loaded and generated through a device that discards the pages,
// at two sizes an order of magnitude or more apart. The time per element
// (the `s_per_item` counter) must stay flat as the size grows.
//   TemplateOfComponents  a band of N labels
//   RichTextParagraphs    rich text of N paragraphs flowing across pages
//   RichTextLongWord      one word of N letters flowing across pages
//   RichTextLongWords     a paragraph of N letters: words of 5,000 letters in
//                         three faces and sizes, with words between them
//   RichTextIndentedWord  one word of N letters under a first-line indent
//   RichTextControlWord   a control word of N letters
//   WideCsv               a CSV file of N fields x 10 rows
#include <benchmark/benchmark.h>

#include <string>

#include "device/device.h"
#include "device/print_job.h"
#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/generation/report_generator.h"
#include "engine/template/report_template.h"

namespace repex {
namespace {

class DiscardDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "Discard"; }
};

std::shared_ptr<const DataSet> OneRow() {
    return ReadCsvDataSet("A\n1\n", "one.csv");
}

// Loads the template and the data and generates every page.
void Generate(const std::string& templateText, std::shared_ptr<const DataSet> data) {
    PipelineSet pipelines;
    pipelines.Add(std::make_unique<DataPipeline>("DBPipeline1", std::move(data)));
    ReportTemplate report = ParseReportTemplate(templateText, "bench.xml");
    ReportGenerator generator(report, pipelines);
    DiscardDevice device;
    RunJob(device,
           [&](const std::function<void(TppPage&)>& accept) { generator.Generate(accept); });
    benchmark::DoNotOptimize(generator.PageCount());
}

// Seconds per element: flat when the time is in proportion to the size.
void Report(benchmark::State& state) {
    state.counters["s_per_item"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string RichTextTemplate(const std::string& rtf) {
    return "<report><title height=\"20\"><richText left=\"0\" top=\"0\" width=\"180\" "
           "height=\"10\" stretch=\"true\"><![CDATA[" +
           rtf + "]]></richText></title></report>";
}

const char* kRtfHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}"
                       "{\\f2 Courier New;}}\\f0\\fs20 ";

void BM_TemplateOfComponents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string t = "<report><title height=\"260\">\n";
    for (int i = 0; i < n; ++i)
        t += "<label text=\"L" + std::to_string(i) + "\" left=\"" + std::to_string(i % 190) +
             "\" top=\"" + std::to_string(i / 190 % 250) + "\" width=\"5\" height=\"4\"/>\n";
    t += "</title></report>\n";
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_TemplateOfComponents)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RichTextParagraphs(benchmark::State& state) {
    std::string rtf = kRtfHead;
    for (int i = 0; i < state.range(0); ++i)
        rtf += "Paragraph " + std::to_string(i) + " of the note with a few words in it.\\par\n";
    rtf += "}";
    const std::string t = RichTextTemplate(rtf);
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_RichTextParagraphs)
    ->Arg(800)
    ->Arg(8000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RichTextLongWord(benchmark::State& state) {
    const std::string t =
        RichTextTemplate(kRtfHead + std::string(static_cast<size_t>(state.range(0)), 'x') + "}");
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_RichTextLongWord)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RichTextLongWords(benchmark::State& state) {
    const char* faces[] = {"", "{\\f1\\fs28 ", "{\\f2\\fs16 "};
    std::string rtf = kRtfHead;
    for (int i = 0; i * 5000 < state.range(0); ++i)
        rtf += std::string(faces[i % 3]) + std::string(5000, char('a' + i % 26)) +
               (i % 3 ? "}" : "") + " and a few words between the long ones ";
    const std::string t = RichTextTemplate(rtf + "}");
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_RichTextLongWords)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RichTextIndentedWord(benchmark::State& state) {
    const std::string t = RichTextTemplate(kRtfHead + std::string("\\fi720 ") +
                                           std::string(size_t(state.range(0)), 'x') + "}");
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_RichTextIndentedWord)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_RichTextControlWord(benchmark::State& state) {
    const std::string t =
        RichTextTemplate(kRtfHead + std::string("\\") +
                         std::string(static_cast<size_t>(state.range(0)), 'a') + " text}");
    for (auto _ : state)
        Generate(t, OneRow());
    Report(state);
}
BENCHMARK(BM_RichTextControlWord)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_WideCsv(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    std::string csv;
    for (int i = 0; i < fields; ++i)
        csv += (i ? ",F" : "F") + std::to_string(i);
    csv += "\n";
    for (int r = 0; r < 10; ++r) {
        for (int i = 0; i < fields; ++i)
            csv += (i ? "," : "") + std::to_string(r * i % 97);
        csv += "\n";
    }
    const std::string t = "<report><detail height=\"5\"><dbText field=\"F1\" width=\"20\" "
                          "height=\"5\"/></detail></report>";
    for (auto _ : state)
        Generate(t, ReadCsvDataSet(csv, "wide.csv"));
    Report(state);
}
BENCHMARK(BM_WideCsv)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace repex

BENCHMARK_MAIN();
