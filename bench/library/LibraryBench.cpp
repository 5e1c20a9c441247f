#include "LargeLibrary.h"

#include <benchmark/benchmark.h>

namespace ticksieve {
namespace {

void BM_ReadLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    ScanLibrary library(folder);
    for (auto _ : state) {
        const LibraryOutcome loaded = library.Load();
        benchmark::DoNotOptimize(loaded.Ok);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(library.FilePath()));
}
BENCHMARK(BM_ReadLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Saving over one scan writes the whole library to the temporary file, syncs it and replaces the library.
void BM_SaveOneScanIntoLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    ScanLibrary library(folder);
    library.Load();
    ScreenState screen = *library.LoadRecord(5000);
    for (auto _ : state) {
        const auto outcome = library.SaveNewFile(screen, "Scan 5000", 1, "changed", [] { return true; });
        benchmark::DoNotOptimize(outcome.Saved);
    }
}
BENCHMARK(BM_SaveOneScanIntoLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace ticksieve

BENCHMARK_MAIN();
