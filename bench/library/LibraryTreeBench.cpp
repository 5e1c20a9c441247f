#include "LargeLibrary.h"

#include "LibraryMessages.h"
#include "ScreenHost.h"
#include "frmOpenSave.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <memory>

namespace ticksieve {
namespace {

class NoHost : public ScreenHost
{
public:
    ScreenState CurrentScreen() const override { return {}; }
    void LoadScreen(const ScreenState&) override {}
    void SetScanNumbers(std::optional<std::int32_t>) override {}
    void SetScanName(const std::string&) override {}
};

class NoMessages : public LibraryMessages
{
public:
    void Information(const QString&, const QString&) override {}
    void Exclamation(const QString&, const QString&) override {}
    void Critical(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

// What the user waits for when the open/save window loads for the first time: reading the
// library and building the tree. Closing the window is not timed.
void BM_LoadOpenSaveWindowWithLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    NoHost host;
    NoMessages messages;
    for (auto _ : state) {
        auto library = std::make_unique<ScanLibrary>(folder);
        auto window = std::make_unique<frmOpenSave>(*library, host, messages);
        benchmark::DoNotOptimize(window->TreeView1);
        state.PauseTiming();
        window.reset();
        library.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadOpenSaveWindowWithLargeLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace ticksieve
