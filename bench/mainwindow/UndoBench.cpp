// Undo and Redo of one step on a 200-condition screen in the shown main window:
// the whole screen put back (grid, rows, editor, options, formula box coloured)
// and the window drawn. On the offscreen platform unless another is chosen
// (QT_QPA_PLATFORM=xcb under a virtual display draws through the X server).
#include "ScreenFixture.h"

#include "Formula.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace ticksieve;

namespace {

ScreenState LargeScreen(int conditions)
{
    const ConditionList list = bench::Screen(conditions);
    ScreenState screen;
    screen.Rows = list.Rows;
    screen.ConditionExpression = JoinConditions(list);
    screen.FilterExpression = "(MarketID(1) == 1)";
    screen.ApplyTo = 2;
    screen.FormulaText =
        FormulaText(screen.ConditionExpression, screen.FilterExpression, screen.ApplyTo, AnalysisType::Exploration);
    screen.ScanName = "Large";
    return screen;
}

// Counts the paint events of a widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A window holding the screen, with one step taken on it: the analysis type
// clicked, which rewrites and recolours the whole formula. The time of a
// command runs until the pending events are handled, the window's drawing
// among them; the formula box's text area is counted to have been drawn.
struct Window
{
    frmMain window;
    PaintCounter formulaPaints;
    QAction* const mUndo = window.findChild<QAction*>("mUndo");
    QAction* const mRedo = window.findChild<QAction*>("mRedo");
    QRadioButton* const optExplore = window.findChild<QRadioButton*>("optExplore");
    QRadioButton* const optScanBuy = window.findChild<QRadioButton*>("optScanBuy");

    explicit Window(int conditions)
    {
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        window.LoadScreen(LargeScreen(conditions));
        QTest::mouseClick(optScanBuy, Qt::LeftButton, {}, QPoint(10, optScanBuy->height() / 2));
        QApplication::processEvents();
        window.findChild<QTextEdit*>("txtForumlae")->viewport()->installEventFilter(&formulaPaints);
    }

    // One command and everything it has the window draw, timed.
    double Timed(QAction* command)
    {
        const auto start = std::chrono::steady_clock::now();
        command->trigger();
        QApplication::processEvents();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void BM_Undo(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.SetIterationTime(w.Timed(w.mUndo));
        w.mRedo->trigger();
        QApplication::processEvents();
    }
    state.counters["formula_paints_per_undo"] =
        static_cast<double>(w.formulaPaints.paints) / static_cast<double>(state.iterations()) / 2;
}
BENCHMARK(BM_Undo)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Redo(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.mUndo->trigger();
        QApplication::processEvents();
        state.SetIterationTime(w.Timed(w.mRedo));
    }
    state.counters["formula_paints_per_redo"] =
        static_cast<double>(w.formulaPaints.paints) / static_cast<double>(state.iterations()) / 2;
}
BENCHMARK(BM_Redo)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// For comparison, the step itself: the analysis type clicked, which rebuilds,
// replaces and recolours the formula, and the window drawn.
void BM_AnalysisTypeStep(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    QRadioButton* options[] = {w.optExplore, w.optScanBuy};
    int i = 0;
    for (auto _ : state) {
        QRadioButton* option = options[i++ % 2];
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(10, option->height() / 2));
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["formula_paints_per_step"] =
        static_cast<double>(w.formulaPaints.paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnalysisTypeStep)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// Recording a step: the whole screen read into a state and compared with the last one.
void BM_RecordStep(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window.CurrentSnapshot() == w.window.History().Present());
}
BENCHMARK(BM_RecordStep)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
