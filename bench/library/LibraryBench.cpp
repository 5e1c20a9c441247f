#include "LargeLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace ticksieve {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Time spent in each step of a save, summed over the iterations.
struct SaveSplit
{
    Clock::duration open{};
    Clock::duration write{};
    Clock::duration sync{};
    Clock::time_point finished{};
};

// The real file device, timed: Write is the copy into the system's cache, Finish the sync to the disk and close.
class TimedDevice : public OutputDevice
{
public:
    TimedDevice(std::unique_ptr<OutputDevice> inner, SaveSplit& split) : inner_(std::move(inner)), split_(split) {}
    bool Write(std::string_view bytes) override
    {
        const auto start = Clock::now();
        const bool ok = inner_->Write(bytes);
        split_.write += Clock::now() - start;
        return ok;
    }
    bool Finish() override
    {
        const auto start = Clock::now();
        const bool ok = inner_->Finish();
        split_.finished = Clock::now();
        split_.sync += split_.finished - start;
        return ok;
    }

private:
    std::unique_ptr<OutputDevice> inner_;
    SaveSplit& split_;
};

DeviceOpener TimedOpener(SaveSplit& split)
{
    return [&split](const std::filesystem::path& path) -> std::unique_ptr<OutputDevice> {
        const auto start = Clock::now();
        auto inner = OpenFileDevice(path);
        split.open += Clock::now() - start;
        if (!inner)
            return nullptr;
        return std::make_unique<TimedDevice>(std::move(inner), split);
    };
}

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

// Encoding the whole library afresh, as when no record's bytes are known yet.
void BM_SerializeLargeLibrary(benchmark::State& state)
{
    const ScanLibraryLists lists = bench::LargeLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(SerializeScanLibrary(lists).Bytes->size());
}
BENCHMARK(BM_SerializeLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Saving over one scan writes the whole library to the temporary file, syncs it and replaces the library.
// The counters split each save: build_ms is the program's own work (the bytes, the lists), write_ms the
// copy into the system's file cache, fsync_ms the sync of the temporary file to the disk (with its close),
// rename_ms the replacement and the sync of the folder, open_ms the creation of the temporary file.
void BM_SaveOneScanIntoLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    SaveSplit split;
    ScanLibrary library(folder, TimedOpener(split));
    library.Load();
    ScreenState screen = *library.LoadRecord(5000);
    Clock::duration total{};
    Clock::duration rename{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto outcome = library.SaveNewFile(screen, "Scan 5000", 1, "changed", [] { return true; });
        const auto end = Clock::now();
        total += end - start;
        rename += end - split.finished;
        benchmark::DoNotOptimize(outcome.Saved);
    }
    const auto perSave = [&state](Clock::duration d) {
        return Milliseconds(d) / static_cast<double>(state.iterations());
    };
    state.counters["open_ms"] = perSave(split.open);
    state.counters["build_ms"] = perSave(total - split.open - split.write - split.sync - rename);
    state.counters["write_ms"] = perSave(split.write);
    state.counters["fsync_ms"] = perSave(split.sync);
    state.counters["rename_ms"] = perSave(rename);
}
BENCHMARK(BM_SaveOneScanIntoLargeLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace ticksieve

BENCHMARK_MAIN();
