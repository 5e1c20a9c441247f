#include "LargeLibrary.h"

#include "LibraryMessages.h"
#include "ScreenHost.h"
#include "frmOpenSave.h"

#include <QApplication>
#include <benchmark/benchmark.h>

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

// What the user waits for when the open/save window loads: reading the library and building the tree.
void BM_LoadOpenSaveWindowWithLargeLibrary(benchmark::State& state)
{
    const auto folder = bench::WriteLargeLibrary();
    ScanLibrary library(folder);
    NoHost host;
    NoMessages messages;
    for (auto _ : state) {
        frmOpenSave window(library, host, messages);
        benchmark::DoNotOptimize(window.TreeView1);
    }
}
BENCHMARK(BM_LoadOpenSaveWindowWithLargeLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace ticksieve

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
