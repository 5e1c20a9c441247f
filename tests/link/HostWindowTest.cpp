// The stand-in host's window and automation objects, offscreen.
#include "CustomTools.h"
#include "FakeShell.h"
#include "HostAutomation.h"
#include "HostWindow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTest>

using namespace ticksieve;
using namespace ticksieve::standin;
using namespace ticksieve::testing_link;

namespace {

QString Folder(const TemporaryStore& store, const char* name)
{
    return QString::fromStdString((store.Folder() / name).string());
}

QMenu* ToolsMenu(HostWindow& window)
{
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == "&Tools")
            return action->menu();
    return nullptr;
}

} // namespace

class HostWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void toolsMenuStartsTheChosenTool()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        HostAnalysis analysis;
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        QMenu* tools = ToolsMenu(window);
        QVERIFY(tools != nullptr);
        emit tools->aboutToShow();
        QCOMPARE(tools->actions().size(), 1);
        QVERIFY(!tools->actions().front()->isEnabled()); // "(no tools)"

        const QString marker = Folder(store, "started by the tool");
        UseCustomToolsBranch(settings);
        AddCustomTool(settings, {"Touch", "/usr/bin/touch", "\"" + marker.toStdString() + "\"", "", false});
        emit tools->aboutToShow();
        QCOMPARE(tools->actions().size(), 1);
        QCOMPARE(tools->actions().front()->text(), QString("Touch"));
        tools->actions().front()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }

    void helpShowsTheEnginesRules()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        HostAnalysis analysis;
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        auto* help = window.findChild<QAction*>("mEngineHelp");
        QVERIFY(help != nullptr);
        help->trigger();
        auto* page = window.findChild<QTextBrowser*>("EngineHelp");
        QVERIFY(page != nullptr && page->isVisible());
        // The page is the engine's own description, with its rules for Null and BarsSince.
        QVERIFY(page->toPlainText().contains("BarsSince"));
        QVERIFY(page->toPlainText().contains("Null"));
    }

    void openingADatabaseRetitlesAndRemembersIt()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        HostAnalysis analysis;
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        QVERIFY(window.OpenDatabase(Folder(store, "Other") + "/"));
        QCOMPARE(window.windowTitle(), QString("AmiBroker stand-in - Other"));
        QCOMPARE(window.DatabaseFolder(), Folder(store, "Other")); // no trailing separator
        QCOMPARE(window.RememberedDatabase(), Folder(store, "Other"));
        QVERIFY(sink.messages.empty());
    }

    void analysisKeepsTheFormulaAndRunsAfterAnswering()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        HostAnalysis analysis;
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        QVERIFY(window.OpenDatabase(Folder(store, "Db")));

        const QString path = Folder(store, "Unnamed.afl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Filter = Close > 1;\r\n");
        file.close();
        QVERIFY(analysis.LoadFormula(path));
        QVERIFY(!analysis.LoadFormula(Folder(store, "missing.afl")));
        QCOMPARE(analysis.FormulaPath(), path);
        QCOMPARE(analysis.FormulaText(), QString("Filter = Close > 1;\r\n"));
        analysis.ClearFilters();
        analysis.SetApplyTo(1);
        analysis.SetRangeMode(2);
        analysis.SetRangeN(5);

        QSignalSpy runs(&analysis, &HostAnalysis::RunRequested);
        analysis.Explore();
        QCOMPARE(runs.count(), 0); // the caller has its answer first
        QTRY_COMPARE(runs.count(), 1);
        QCOMPARE(analysis.CallLog(),
                 (QStringList{"LoadFormula(" + path + ")", "LoadFormula(" + Folder(store, "missing.afl") + ")",
                              "ClearFilters", "ApplyTo=1", "RangeMode=2", "RangeN=5", "Explore"}));
        auto* shown = window.findChild<QPlainTextEdit*>("analysisFormula");
        QVERIFY(shown != nullptr);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->toPlainText(), QString("Filter = Close > 1;\n"));
    }
};

QTEST_MAIN(HostWindowTest)
#include "HostWindowTest.moc"
