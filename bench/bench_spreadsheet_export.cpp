// 100,000 rows of 8 cells to each worksheet format, as rows per second and
// peak memory: the whole job (pages -> items -> records -> file) and the
// writer alone on ready-made bands into a byte counter, so that the
// writer's own share is visible. The whole job runs at 20,000 rows too:
// the workbook's peak stays the same (constant-memory rows), the BIFF
// writer's grows with the cells it holds until the end. The older
// worksheets end at their formats' row limits (16,384 for BIFF4, 8,192 for
// WK1 and WQ1): the writers place every row but leave the
// cells of the later ones out, with one warning per job (counted here).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/byte_sink.h"
#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/framework/export_warning.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"
#include "export/spreadsheet/xls_device.h"
#include "export/spreadsheet/xlsx_device.h"

namespace {

using namespace repex;

constexpr int kRows = 100000;

// The process's peak resident memory since the last reset, in MB (Linux:
// VmHWM, reset by writing 5 to the process's own clear_refs).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}
constexpr int kRowsPerPage = 50;
constexpr int kCells = 8;

// The cell texts of one row: labels, numbers by data type, and a numeric
// text that only the Excel writer's text test makes a number.
void FillRow(int row, std::vector<std::unique_ptr<TppDrawText>>& cells) {
    static const TppDataType types[kCells] = {TppDataType::dtString,   TppDataType::dtString,
                                              TppDataType::dtCurrency, TppDataType::dtInteger,
                                              TppDataType::dtString,   TppDataType::dtString,
                                              TppDataType::dtString,   TppDataType::dtDouble};
    std::string n = std::to_string(row);
    const std::string texts[kCells] = {"Supplier " + n, "INV-" + n, n + ",234.50",  n,
                                       "2026-12-22",    "12.50",    "paid in full", n + ".75"};
    for (int c = 0; c < kCells; ++c) {
        auto t = std::make_unique<TppDrawText>();
        t->Left = 6350 + c * 24000;
        t->Width = 22000;
        t->Height = 4000;
        t->Text = texts[c];
        t->DataType = types[c];
        t->TextAlignment =
            c >= 2 ? TTextAlignment::taRightJustified : TTextAlignment::taLeftJustified;
        t->Font.Style = c == 0 ? fsBold : 0;
        cells.push_back(std::move(t));
    }
}

std::string TempFile(const char* name) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/repex-bench-ss-" +
                      std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

// The whole job: 2,000 pages of 50 rows, built as the job asks for them.
template <class Device> void BM_WholeJob(benchmark::State& state, const char* name) {
    const int rows = int(state.range(0));
    std::string path = TempFile(name);
    ResetPeakMemory();
    const double before = PeakMemoryMB();
    for (auto _ : state) {
        Device device;
        device.SetFileName(path);
        RunJob(device, [rows](const std::function<void(TppPage&)>& accept) {
            for (int first = 0; first < rows; first += kRowsPerPage) {
                TppPage page;
                std::vector<std::unique_ptr<TppDrawText>> cells;
                for (int r = 0; r < kRowsPerPage; ++r) {
                    cells.clear();
                    FillRow(first + r, cells);
                    for (auto& c : cells) {
                        c->Top = 10000 + r * 5000;
                        page.Add(std::move(c));
                    }
                }
                accept(page);
            }
        });
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = PeakMemoryMB();
    state.counters["peak_growth_MB"] = PeakMemoryMB() - before;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// The writer alone: ProcessBand on 100,000 ready bands of 8 text items.
template <class Device> void BM_WriterOnly(benchmark::State& state, const char* name) {
    std::vector<std::unique_ptr<TppDrawText>> commands;
    std::vector<std::unique_ptr<TReportItem>> items;
    std::vector<TReportBand> bands(kRows);
    for (int r = 0; r < kRows; ++r) {
        size_t from = commands.size();
        FillRow(r, commands);
        for (size_t k = from; k < commands.size(); ++k) {
            auto item = std::make_unique<TReportItem>();
            item->ItemType = riText;
            item->Left = commands[k]->Left;
            item->DrawCommand = commands[k].get();
            bands[r].push_back(item.get());
            items.push_back(std::move(item));
        }
    }
    // Into a counter: the writer's work without the file system's.
    uint64_t bytes = 0;
    ResetPeakMemory();
    const double before = PeakMemoryMB();
    for (auto _ : state) {
        CountingSink counter;
        Device device;
        device.SetFileName(name);
        device.SetOutputSink(&counter);
        device.BeginJob();
        for (TReportBand& band : bands)
            device.ProcessBand(band);
        device.FinishJob();
        bytes = counter.BytesWritten();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_growth_MB"] = PeakMemoryMB() - before;
}

#define REPEX_SPREADSHEET_BENCH(kind, device, file)                                                \
    void BM_WholeJob##kind(benchmark::State& state) {                                              \
        BM_WholeJob<device>(state, file);                                                          \
    }                                                                                              \
    void BM_WriterOnly##kind(benchmark::State& state) {                                            \
        BM_WriterOnly<device>(state, file);                                                        \
    }                                                                                              \
    BENCHMARK(BM_WholeJob##kind)->Arg(20000)->Arg(kRows)->Unit(benchmark::kMillisecond);          \
    BENCHMARK(BM_WriterOnly##kind)->Unit(benchmark::kMillisecond);

REPEX_SPREADSHEET_BENCH(XLS, TXLSDevice, "rows.xls")
REPEX_SPREADSHEET_BENCH(XLSX, TXLSXDevice, "rows.xlsx")
REPEX_SPREADSHEET_BENCH(WK1, TWK1Device, "rows.wk1")
REPEX_SPREADSHEET_BENCH(WQ1, TWQ1Device, "rows.wq1")

} // namespace

int main(int argc, char** argv) {
    int warnings = 0;
    repex::SetExportWarningHandler([&](std::string_view) { ++warnings; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("jobs warned of rows past the worksheet's limit: %d\n", warnings);
}
