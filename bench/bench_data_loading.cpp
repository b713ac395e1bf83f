// Loading large data files: the CSV and client data set packets that
// bench/make_load_inputs.py writes (500,000 records), timed by Google
// Benchmark from the folder in REPEX_LOAD_DIR. With --once FILE it loads the
// file once and prints the time and the process's peak memory (VmHWM) for
// bench/data_loading.sh, which runs it as a process of its own; --dump FILE
// prints every value exactly, to compare the readers of two builds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/stat.h>

#include "engine/data/data_set.h"

namespace {

long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

std::string InputPath(const char* name) {
    const char* dir = std::getenv("REPEX_LOAD_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

void Load(benchmark::State& state, const char* name) {
    std::string path = InputPath(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        state.SkipWithError(("no " + path + " (bench/make_load_inputs.py writes it)").c_str());
        return;
    }
    int rows = 0;
    for (auto _ : state)
        rows = repex::LoadDataSet(path)->RowCount();
    state.counters["rows"] = rows;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * info.st_size);
}

void BM_LoadCsv(benchmark::State& state) {
    Load(state, "loads.csv");
}
void BM_LoadXml(benchmark::State& state) {
    Load(state, "loads.xml");
}
void BM_LoadJson(benchmark::State& state) {
    Load(state, "loads.json");
}
BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond);

} // namespace

// Every value of a file, one line a row, for comparing two builds' readers:
// the field types, then per value its kind and exact content.
int Dump(const char* path) {
    try {
        auto set = repex::LoadDataSet(path);
        for (const auto& f : set->Fields())
            std::printf("%s:%d:%d ", f.Name.c_str(), static_cast<int>(f.Type), f.Width);
        std::printf("\n");
        for (int r = 0; r < set->RowCount(); ++r) {
            for (size_t c = 0; c < set->Fields().size(); ++c) {
                repex::FieldValue v = set->Value(r, static_cast<int>(c));
                std::printf("%zu:", v.index());
                if (auto* s = std::get_if<std::string>(&v))
                    for (unsigned char ch : *s)
                        std::printf("%02x", ch);
                else if (auto* i = std::get_if<int64_t>(&v))
                    std::printf("%lld", static_cast<long long>(*i));
                else if (auto* d = std::get_if<double>(&v))
                    std::printf("%a", *d);
                else if (auto* b = std::get_if<bool>(&v))
                    std::printf("%d", *b);
                else if (auto* t = std::get_if<repex::DateTimeValue>(&v))
                    std::printf("%lld", static_cast<long long>(t->Milliseconds));
                else if (auto* n = std::get_if<std::shared_ptr<const repex::DataSet>>(&v))
                    std::printf("nested%d", *n ? (*n)->RowCount() : -1);
                std::printf(" ");
            }
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return Dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
        long before = StatusKilobytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        auto set = repex::LoadDataSet(argv[2]);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        struct stat info {};
        ::stat(argv[2], &info);
        ::malloc_trim(0); // what the loading freed goes back: kept is what the set holds
        std::printf("rows %d  seconds %.3f  file_kB %lld  start_kB %ld  kept_kB %ld  peak_kB %ld  "
                    "columns_kB %zu\n",
                    set->RowCount(), seconds, static_cast<long long>(info.st_size / 1024), before,
                    StatusKilobytes("VmRSS:"), StatusKilobytes("VmHWM:"), set->Bytes() / 1024);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
