// Rich-text notes as a report's stretching components meet them: 1,000 notes
// of about 500 characters, each parsed into the model and laid out at a
// column's width (the height the engine asks for), and, separately, drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_layout.h"

namespace {

using namespace repex;

// About 500 characters of text in a few paragraphs with fonts, sizes,
// colours, bold and italic runs, an escaped accent and a tab.
std::string Note(int n) {
    static const char* kWords[] = {"invoice",  "supplier", "payment", "terms",   "delivery",
                                   "quantity", "discount", "balance", "account", "schedule"};
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
        "Roman;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\\pard\\f0\\fs20 ";
    // Counts text rather than RTF source, so control words do not shorten the note. The longest
    // word adds 9, so the loop stops between 500 and 508.
    size_t chars = 0;
    for (int w = 0; chars < 500; ++w) {
        std::string word = kWords[(n * 7 + w * 3) % 10];
        switch (w % 17) {
        case 3:
            rtf += "{\\b " + word + "} ";
            break;
        case 7:
            rtf += "{\\i\\cf1 " + word + "} ";
            break;
        case 11:
            rtf += "caf\\'e9 ";
            // Only for the count below: the escaped accent takes four source characters but is one
            // character of text.
            word = "cafe";
            break;
        case 13:
            rtf += "\\tab " + word + " ";
            break;
        case 16:
            // Not inside braces, unlike the bold and italic runs, so font, size, colour and
            // justification hold for the rest of the note.
            rtf += word + "\\par\\pard\\qj\\f1\\fs22\\cf2 ";
            break;
        default:
            rtf += word + " ";
            break;
        }
        chars += word.size() + 1;
    }
    // The last brace closes the group that the header opened.
    return rtf + "\\par}";
}

std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (int i = 0; i < 1000; ++i)
        notes.push_back(Note(i));
    return notes;
}

class NullCanvas : public TCanvas {
public:
    void Line(int, int, int, int) override {}
    void Rectangle(const TRect&) override {}
    void RoundRect(const TRect&, int, int) override {}
    void Ellipse(const TRect&) override {}
    void FillRect(const TRect&) override {}
    // Counting the calls gives the drawing benchmark a result to keep.
    void TextOut(int, int, std::string_view) override { ++texts; }
    void StretchDraw(const TRect&, const Bitmap&) override {}
    void CopyRect(const TRect&, const Bitmap&, const TRect&) override {}
    long texts = 0;
};

void BM_Parse1000Notes(benchmark::State& state) {
    // Built before the timed loop, so composing the notes costs nothing in the figures.
    const std::vector<std::string> notes = Notes();
    for (auto _ : state) {
        long chars = 0;
        for (const auto& rtf : notes)
            chars += RichTextDocument::Load(rtf).CharCount();
        benchmark::DoNotOptimize(chars);
    }
    // Makes the reported rate notes per second, not passes over the whole set.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Parse1000Notes)->Unit(benchmark::kMillisecond);

void BM_ParseAndLayOut1000Notes(benchmark::State& state) {
    const std::vector<std::string> notes = Notes();
    for (auto _ : state) {
        long height = 0;
        for (const auto& rtf : notes) {
            RichTextDocument doc = RichTextDocument::Load(rtf);
            height += RichTextHeight(doc, 0, doc.CharCount(), /*widthMicrons=*/80000);
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseAndLayOut1000Notes)->Unit(benchmark::kMillisecond);

void BM_ParseLayOutAndDraw1000Notes(benchmark::State& state) {
    const std::vector<std::string> notes = Notes();
    NullCanvas canvas;
    for (auto _ : state) {
        for (const auto& rtf : notes) {
            RichTextDocument doc = RichTextDocument::Load(rtf);
            // At 300 dots per inch, 945 is 80.01 mm, the same column width as the 80,000 microns
            // of the layout benchmark.
            DrawRichText(canvas, doc, 0, doc.CharCount(), TRect{0, 0, 945, 2000}, 300);
        }
    }
    // The canvas outlives the loop, so this is the total over all iterations.
    benchmark::DoNotOptimize(canvas.texts);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseLayOutAndDraw1000Notes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
