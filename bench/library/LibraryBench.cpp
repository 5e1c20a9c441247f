#include "LargeLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace ticksieve {
namespace {

void BM_ReadLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    for (auto _ : state) {
        auto library = std::make_unique<ScanLibrary>(folder);
        benchmark::DoNotOptimize(library->Load().Ok);
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / kScanLibraryFileName));
}
BENCHMARK(BM_ReadLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The part of a save that is the program's own work: the library's bytes.
void BM_SerializeLargeLibrary(benchmark::State& state)
{
    const ScanLibraryLists lists = bench::LargeLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(SerializeScanLibrary(lists).Bytes->size());
}
BENCHMARK(BM_SerializeLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
