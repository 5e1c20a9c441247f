// Colouring the formula of a 200-condition screen in a shown rich-text box
// (offscreen platform unless another is chosen).
#include "ScreenFixture.h"

#include "FormulaBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QTextEdit>

#include <benchmark/benchmark.h>

using namespace ticksieve;

namespace {

QString ScreenFormula()
{
    return QString::fromStdString(
        FormulaText(JoinConditions(bench::Screen(200)), "(MarketID(1) == 1)", 2, AnalysisType::Exploration));
}

// The colours applied to text already in the shown box. The box lays out the
// first part of the document at once and the rest in later idle steps.
void BM_ApplyHighlight(benchmark::State& state)
{
    QTextEdit box;
    box.resize(800, 300);
    box.show();
    box.setPlainText(ScreenFormula());
    QApplication::processEvents();
    for (auto _ : state)
        ApplyHighlight(&box);
    state.counters["characters"] = static_cast<double>(box.document()->characterCount());
}
BENCHMARK(BM_ApplyHighlight)->Unit(benchmark::kMillisecond);

// The same with the whole document laid out before the clock stops.
void BM_ApplyHighlightFullLayout(benchmark::State& state)
{
    QTextEdit box;
    box.resize(800, 300);
    box.show();
    box.setPlainText(ScreenFormula());
    QApplication::processEvents();
    for (auto _ : state) {
        ApplyHighlight(&box);
        benchmark::DoNotOptimize(box.document()->documentLayout()->documentSize());
    }
}
BENCHMARK(BM_ApplyHighlightFullLayout)->Unit(benchmark::kMillisecond);

// The same on a box that is not shown: the format changes without any layout.
void BM_ApplyHighlightUnshownBox(benchmark::State& state)
{
    QTextEdit box;
    box.setPlainText(ScreenFormula());
    for (auto _ : state)
        ApplyHighlight(&box);
}
BENCHMARK(BM_ApplyHighlightUnshownBox)->Unit(benchmark::kMillisecond);

// A new formula put into the box and coloured, then drawn.
void BM_SetFormulaTextAndDraw(benchmark::State& state)
{
    QTextEdit box;
    box.resize(800, 300);
    box.show();
    const QString formulas[] = {ScreenFormula(), ScreenFormula() + QStringLiteral(" ")};
    int i = 0;
    for (auto _ : state) {
        SetFormulaText(&box, formulas[i++ % 2]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SetFormulaTextAndDraw)->Unit(benchmark::kMillisecond);

// The main window's formula box: read-only, unwrapped lines, fixed-pitch font.
// An unwrapped box lays every line out twice (its page has no width, so each
// line first comes out too wide for it), which makes it dearer than the
// wrapping box above.
void SetUpLikeTheMainWindow(QTextEdit& box)
{
    box.setReadOnly(true);
    box.setAcceptRichText(false);
    box.setLineWrapMode(QTextEdit::NoWrap);
    box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box.resize(800, 300);
    box.show();
}

void BM_ApplyHighlightUnwrappedBox(benchmark::State& state)
{
    QTextEdit box;
    SetUpLikeTheMainWindow(box);
    box.setPlainText(ScreenFormula());
    QApplication::processEvents();
    for (auto _ : state)
        ApplyHighlight(&box);
}
BENCHMARK(BM_ApplyHighlightUnwrappedBox)->Unit(benchmark::kMillisecond);

void BM_SetFormulaTextAndDrawUnwrappedBox(benchmark::State& state)
{
    QTextEdit box;
    SetUpLikeTheMainWindow(box);
    const QString formulas[] = {ScreenFormula(), ScreenFormula() + QStringLiteral(" ")};
    int i = 0;
    for (auto _ : state) {
        SetFormulaText(&box, formulas[i++ % 2]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SetFormulaTextAndDrawUnwrappedBox)->Unit(benchmark::kMillisecond);

} // namespace
