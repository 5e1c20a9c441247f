// The stand-in host's window and automation objects, offscreen.
#include "HostWindow.h"
#include "ControlLookup.h"
#include "CustomTools.h"
#include "FakeShell.h"
#include "HostAutomation.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#if defined(TICKSIEVE_TEST_HAS_ENGINE)
#include "SymbolPane.h"
#include "engine/QuotesDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#endif

using namespace ticksieve;
using namespace ticksieve::standin;
using namespace ticksieve::test;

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
        FIND_CONTROL(QAction, window, mEngineHelp);
        mEngineHelp->trigger();
        FIND_CONTROL(QTextBrowser, window, EngineHelp);
        QVERIFY(EngineHelp->isVisible());
        // The page is the engine's own description, with its rules for Null and BarsSince.
        QVERIFY(EngineHelp->toPlainText().contains("BarsSince"));
        QVERIFY(EngineHelp->toPlainText().contains("Null"));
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
        FIND_CONTROL(QPlainTextEdit, window, analysisFormula);
        QTRY_VERIFY(analysisFormula->isVisible());
        QCOMPARE(analysisFormula->toPlainText(), QString("Filter = Close > 1;\n"));
    }

    void windowOpensWithinTheScreenAtItsRememberedSize()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        HostAnalysis analysis;
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        {
            HostWindow window(settings, CreateQuotesBackend(), analysis);
            QVERIFY(window.width() <= available.width() && window.height() <= available.height());
            window.resize(available.width() - 100, available.height() - 80);
            window.close();
        }
        {
            HostWindow window(settings, CreateQuotesBackend(), analysis);
            QCOMPARE(window.size(), QSize(available.width() - 100, available.height() - 80));
        }
        settings.WriteEntry("WindowWidth", "5000"); // a size from a larger screen
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        QCOMPARE(window.width(), available.width());
    }

#if defined(TICKSIEVE_TEST_HAS_ENGINE)
    void currentSymbolIsTheSelectedOneForRunsAndTheAutomation()
    {
        TemporaryStore store;
        RecordingSink sink;
        CProgramSettings settings(store.Store(), sink);
        const QString folder = Folder(store, "Db");
        {
            auto db = engine::QuotesDatabase::Open(folder.toStdString());
            db->SetCategoryName(engine::CategoryKind::Sector, 0, "Energy");
            for (const char* t : {"AAA", "BBB", "CCC"}) {
                db->PutSymbol({t, std::string(t) + " Inc.", 0, 0, 0, 0});
                engine::QuoteSeries q;
                for (int d = 0; d < 10; ++d)
                    q.Append(20210104 + d, 10, 11, 9, 10 + d, 1000, 0);
                db->PutQuotes(t, q);
            }
        }
        HostAnalysis analysis;
        HostWindow window(settings, CreateQuotesBackend(), analysis);
        HostApplication application(window, "5.00");
        QVERIFY(window.OpenDatabase(folder));
        QCOMPARE(application.CurrentSymbol(), QString("AAA")); // the first symbol is selected at the start
        QVERIFY(application.SetCurrentSymbol("BBB"));
        QVERIFY(!application.SetCurrentSymbol("NOPE"));
        QCOMPARE(application.CurrentSymbol(), QString("BBB"));
        FIND_CONTROL(QLabel, window, lblCurrentSymbol);
        QCOMPARE(lblCurrentSymbol->text(), QString("Current symbol: BBB - BBB Inc. (Energy)"));

        // The search narrows the list; selecting a row makes it the current symbol.
        FIND_CONTROL(QLineEdit, window, txtSymbolSearch);
        txtSymbolSearch->setText("ccc inc");
        QTableView* list = window.Symbols()->View();
        QCOMPARE(list->model()->rowCount(), 1);
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(application.CurrentSymbol(), QString("CCC"));

        const QString path = Folder(store, "Unnamed.afl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Filter = InWatchList( 0 ) OR C > 18;\r\nAddColumn( Close, \"Close\" );");
        file.close();
        QVERIFY(analysis.LoadFormula(path));
        analysis.SetApplyTo(1);
        analysis.Explore();
        QTRY_VERIFY(window.findChild<QLabel*>("resultSummary") != nullptr ||
                    window.findChild<QLabel*>("analysisErrors") != nullptr);
        if (auto* errors = window.findChild<QLabel*>("analysisErrors"))
            QFAIL(qPrintable(errors->text()));
        FIND_CONTROL(QLabel, window, resultSummary);
        QCOMPARE(resultSummary->text(), QString("1 row of CCC, the current symbol (all quotes)."));
        FIND_CONTROL(QLabel, window, analysisSettings);
        QVERIFY(analysisSettings->text().contains("Apply to: current symbol (CCC)"));

        // A watchlist made in the window: the category names follow and InWatchList selects its members.
        int list0 = -1;
        QVERIFY(window.NewWatchList("Picks", &list0));
        QCOMPARE(list0, 0);
        QVERIFY(window.AddToWatchList(0, {"AAA"}));
        QCOMPARE(application.CategoryNames(4), QStringList{"Picks"});
        analysis.SetApplyTo(0);
        analysis.Explore();
        const auto shownSummary = [&] {
            auto* label = window.findChild<QLabel*>("resultSummary");
            return label ? label->text() : QString();
        };
        // AAA on all ten bars as a member, BBB and CCC on their last bar.
        QTRY_COMPARE(shownSummary(), QString("12 rows from 3 of 3 symbols tested (all quotes)."));
        window.Symbols()->ShowWatchList(0);
        QCOMPARE(list->model()->rowCount(), 0); // the search still holds "ccc inc"
        txtSymbolSearch->clear();
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(window.RemoveFromWatchList(0, {"AAA"}));
        QCOMPARE(list->model()->rowCount(), 0);
    }
#endif
};

QTEST_MAIN(HostWindowTest)
#include "HostWindowTest.moc"
