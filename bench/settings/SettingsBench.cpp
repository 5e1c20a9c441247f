// A settings file of 64,000 values: reading it, writing it, and one change made through the file store (which
// reads, merges and writes the whole file). Run with the layout as argument: all values under one key, or one
// value per key.
#include "FileSettingsStore.h"
#include "StoreFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace ticksieve;

constexpr int kValues = 64000;

StoreDocument LargeDocument(bool oneKey)
{
    StoreDocument document;
    for (int i = 0; i < kValues; ++i) {
        const std::string key =
            oneKey ? "Software\\ZNT\\TickSieve\\Settings" : "Software\\ZNT\\TickSieve\\Scans\\Scan" + std::to_string(i);
        if (i % 2) {
            document.Section(key).Set(StoredEntry{"Value" + std::to_string(i), ValueKind::DWord, {}, i});
        } else {
            document.Section(key).Set(
                StoredEntry{"Text" + std::to_string(i), ValueKind::Text, "C > MA( C, " + std::to_string(i) + " )", 0});
        }
    }
    return document;
}

void BM_ReadStoreFile(benchmark::State& state)
{
    const std::string text = WriteStoreFile(LargeDocument(state.range(0) != 0));
    for (auto _ : state) {
        ParsedStoreFile parsed = ParseStoreFile(text);
        benchmark::DoNotOptimize(parsed.Document.Sections.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadStoreFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WriteStoreFile(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string text = WriteStoreFile(LargeDocument(state.range(0) != 0));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteStoreFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One value changed through the store in a file of 64,000 (reads, merges, writes and syncs the file).
void BM_ChangeOneValue(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("ticksieve-bench-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "registry.ini";
    std::ofstream(file, std::ios::binary) << WriteStoreFile(LargeDocument(state.range(0) != 0));
    FileSettingsStore store({file, folder / "machine.ini"});
    std::unique_ptr<SettingsKey> key;
    if (store.CreateKey(RootKey::CurrentUser, "Software\\ZNT\\TickSieve\\Settings", key) != StoreOk) {
        state.SkipWithError("the key cannot be made");
        return;
    }
    std::int32_t n = 0;
    for (auto _ : state) {
        key->SetDWord("Value1", ++n);
    }
    key.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_ChangeOneValue)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
