// One keystroke in the value box of a condition in the middle of a 200-condition
// screen: the condition's code and row, the join, the formula text and the colour runs.
#include "ScreenFixture.h"

#include "Highlight.h"

#include <benchmark/benchmark.h>

using namespace ticksieve;

namespace {

constexpr int kScreenSize = 200;
constexpr int kEditedRow = 100;

void BM_Keystroke(benchmark::State& state)
{
    ConditionList list = bench::Screen(kScreenSize);
    list.GridMode = "EDIT";
    list.SelectedRow = kEditedRow;
    bench::EditedCondition edited = bench::ConditionNumber(kEditedRow);
    const std::string filter = "(MarketID(1) == 1 OR InWatchList(3) == 1)";
    int typed = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        edited.Values.SetValue1(std::to_string(10 + typed++ % 90));
        StoreCondition(list, edited.Choices, edited.Values, CatalogueDefaults{}, "edited line");
        const std::string expression = JoinConditions(list);
        const std::string formula = FormulaText(expression, filter, 2, AnalysisType::Exploration);
        const std::vector<StyleRun> runs = HighlightRuns(bench::Widen(formula));
        characters = formula.size();
        benchmark::DoNotOptimize(runs.data());
    }
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

// The parts on their own, to see where the time goes.
void BM_ConditionCode(benchmark::State& state)
{
    bench::EditedCondition edited = bench::ConditionNumber(kEditedRow);
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateConditionCode(edited.Choices, edited.Values, CatalogueDefaults{}));
}
BENCHMARK(BM_ConditionCode)->Unit(benchmark::kMicrosecond);

void BM_JoinAndFormula(benchmark::State& state)
{
    const ConditionList list = bench::Screen(kScreenSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaText(JoinConditions(list), "", 0, AnalysisType::Exploration));
}
BENCHMARK(BM_JoinAndFormula)->Unit(benchmark::kMicrosecond);

void BM_HighlightRuns(benchmark::State& state)
{
    const std::u16string text =
        bench::Widen(FormulaText(JoinConditions(bench::Screen(kScreenSize)), "", 0, AnalysisType::Exploration));
    std::size_t runs = 0;
    for (auto _ : state) {
        const std::vector<StyleRun> result = HighlightRuns(text);
        runs = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_HighlightRuns)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
