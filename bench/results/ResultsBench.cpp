// The result pane on a large exploration: "Filter = Close > MA(Close, 20)" with five columns over the whole demo
// database (300 symbols of 2,520 bars, about 360,000 rows). Times showing the result (SetResult, and SetResult
// with the first paint), sorting by a number column and by the ticker, and the CSV export.
#include "engine/AnalysisRunner.h"
#include "engine/DemoDatabase.h"
#include "results/AnalysisView.h"
#include "results/ResultTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

using namespace ticksieve::engine;
using namespace ticksieve::results;
namespace fs = std::filesystem;

namespace {

const char* const kFormula = "Filter = Close > MA( Close, 20 );\r\n"
                             "AddColumn( Close, \"Close  \" );\r\nAddColumn( Open, \"Open  \" );\r\n"
                             "AddColumn( High, \"High  \" );\r\nAddColumn( Low, \"Low  \" );\r\n"
                             "AddColumn( Volume, \"Volume      \" );";

struct Fixture
{
    std::shared_ptr<const DatabaseSnapshot> Snapshot;
    AnalysisResult Result;
};

// The demo database is created once in the build tree; the exploration runs once per process (not timed).
const Fixture& Data()
{
    static const Fixture fixture = [] {
        const fs::path dir = fs::path(TICKSIEVE_BENCH_DATA_DIR) / "demo";
        fs::create_directories(dir);
        CreateDemoDatabase(dir);
        auto db = QuotesDatabase::Open(dir);
        Fixture f;
        f.Snapshot = db->Snapshot();
        f.Result = AnalysisRunner(f.Snapshot).Run(kFormula, AnalysisRequest{});
        std::cerr << "Exploration: " << f.Result.Rows.size() << " rows, " << f.Result.Columns.size()
                  << " value columns\n";
        return f;
    }();
    return fixture;
}

void BM_SetResult(benchmark::State& state)
{
    const Fixture& data = Data();
    AnalysisView view(data.Snapshot);
    view.resize(1200, 800);
    const bool paint = state.range(0) != 0;
    if (paint) {
        view.show();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        AnalysisResult copy = data.Result;
        state.ResumeTiming();
        view.SetResult(std::move(copy));
        if (paint) {
            view.Table()->View()->viewport()->repaint();
            QApplication::processEvents();
        }
    }
    state.counters["rows"] = static_cast<double>(data.Result.Rows.size());
}
BENCHMARK(BM_SetResult)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration sorts the shown result by one column, alternating the direction.
void BM_Sort(benchmark::State& state)
{
    const Fixture& data = Data();
    AnalysisView view(data.Snapshot);
    view.resize(1200, 800);
    view.show();
    view.SetResult(data.Result);
    QApplication::processEvents();
    const int column = static_cast<int>(state.range(0));
    bool descending = false;
    for (auto _ : state) {
        view.Table()->View()->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        view.Table()->View()->viewport()->repaint();
        QApplication::processEvents();
        descending = !descending;
    }
}
// Column 0 is Ticker, 1 Date/Time, 2 Close, 6 Volume.
BENCHMARK(BM_Sort)->ArgName("column")->Arg(2)->Arg(6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCsv(benchmark::State& state)
{
    const Fixture& data = Data();
    ResultTable table;
    table.SetResult(data.Result);
    table.View()->sortByColumn(2, Qt::DescendingOrder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    for (auto _ : state) {
        QString error;
        if (!table.ExportCsv(path, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
