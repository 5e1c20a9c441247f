// The running program wired together: frmMain, the start-up, the watch and the filter window, offscreen, over a
// scripted host and desktop and settings in memory.
#include "ProgramShell.h"
#include "ControlLookup.h"
#include "FakeBroker.h"
#include "FakeShell.h"
#include "FakeWindowSystem.h"
#include "MemoryStore.h"
#include "frmFilter.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>

using namespace ticksieve;
namespace fs = std::filesystem;

namespace {

bool Pick(QComboBox* list, const QString& text)
{
    list->setFocus(Qt::TabFocusReason);
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (int guard = 0; index >= 0 && list->currentIndex() != index && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return index >= 0 && list->currentIndex() == index;
}

// The program over a desktop that shows the host's window, a host on a database folder, and settings in memory.
struct Running
{
    FakeWindowSystem desktop;
    test::MemoryStore store;
    test::RecordingSink sink;
    FakeBroker* host = nullptr;
    std::unique_ptr<ProgramShell> shell;

    Running(const fs::path& programFolder, const fs::path& databaseFolder, const TopLevelWindow& hostWindow)
    {
        desktop.windows.push_back(hostWindow);
        shell = std::make_unique<ProgramShell>(
            programFolder,
            [this, databaseFolder] {
                auto broker = std::make_unique<FakeBroker>();
                broker->databasePath = databaseFolder.string();
                host = broker.get();
                return std::unique_ptr<BrokerApplication>(std::move(broker));
            },
            desktop, store, sink);
    }
};

// Puts a screen with the given formula into the main window, as opening a saved scan does, and runs it.
void Run(ProgramShell& shell, const std::string& formula)
{
    ScreenState screen;
    screen.FormulaText = formula;
    screen.ConditionExpression = "Close > 1";
    shell.MainWindow().LoadScreen(screen);
    FIND_CONTROL(QPushButton, shell.MainWindow(), btnRun);
    btnRun->click();
}

} // namespace

class ProgramShellTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Running> docked;

    fs::path Root() const { return fs::path(folder->path().toStdString()) / "AB"; }
    std::string Database(const char* name) const { return (fs::path(folder->path().toStdString()) / name).string(); }

    // The program in AB/TickSieve, docked in the host's window 77, the host on the database db1 (db2 is there to
    // switch to).
    bool StartDocked()
    {
        folder = std::make_unique<QTemporaryDir>();
        fs::create_directories(Root() / "TickSieve");
        fs::create_directories(Database("db1"));
        fs::create_directories(Database("db2"));
        docked = std::make_unique<Running>(Root() / "TickSieve", Database("db1"),
                                           TopLevelWindow{77, "AmiBroker stand-in - db1"});
        return docked->shell->Start() == StartUp::LoadResult::Running;
    }

private slots:
    void cleanup()
    {
        docked.reset();
        folder.reset();
    }

    void startsDockedWithTheWatchOn()
    {
        QVERIFY(StartDocked());
        const frmMain& w = docked->shell->MainWindow();
        const auto id = std::to_string(w.winId());
        const std::vector<std::string>& calls = docked->desktop.calls;
        QVERIFY(std::find(calls.begin(), calls.end(), "SetParent(" + id + ",77)") != calls.end());
        FIND_CONTROL(QTimer, w, Timer1);
        QVERIFY(Timer1->isActive());
        QCOMPARE(Timer1->interval(), 1000);
        FIND_CONTROL(QAction, w, mMOS);
        FIND_CONTROL(QAction, w, mICWC);
        FIND_CONTROL(QAction, w, mWITB);
        FIND_CONTROL(QLineEdit, w, txtRange);
        FIND_CONTROL(QRadioButton, w, OptLastBars);
        QVERIFY(mMOS->isChecked());
        QVERIFY(mICWC->isChecked());
        QVERIFY(!mWITB->isChecked());
        QCOMPARE(txtRange->text(), QString("1"));
        QVERIFY(OptLastBars->isChecked());
    }

    void runButtonReachesTheHost()
    {
        QVERIFY(StartDocked());
        frmMain& w = docked->shell->MainWindow();
        FIND_CONTROL(QComboBox, w, cboIA1);
        FIND_CONTROL(QComboBox, w, cboCO);
        FIND_CONTROL(QPushButton, w, btnRun);
        QVERIFY(Pick(cboIA1, "OBV"));
        QVERIFY(Pick(cboCO, "lowest it has been"));
        QTest::mouseClick(btnRun, Qt::LeftButton);
        const std::string file = (Root() / "Formulas" / "Unnamed.afl").string();
        std::vector<std::string> calls = docked->host->calls; // without the watch's reads
        calls.erase(std::remove(calls.begin(), calls.end(), "DatabasePath"), calls.end());
        QCOMPARE(calls, (std::vector<std::string>{"Version", "Analysis", "LoadFormula(" + file + ")", "ClearFilters",
                                                  "ApplyTo=0", "RangeMode=1", "RangeN=1", "Explore"}));
        QVERIFY(fs::exists(file));
    }

    void copyPutsTheHeaderOnTheClipboard()
    {
        QVERIFY(StartDocked());
        FIND_CONTROL(QAction, docked->shell->MainWindow(), mCopy);
        mCopy->trigger();
        QVERIFY(QApplication::clipboard()->text().startsWith("/* Create date: "));
    }

    void windowInTaskbarReparentsAtOnce()
    {
        QVERIFY(StartDocked());
        const auto id = std::to_string(docked->shell->MainWindow().winId());
        docked->desktop.calls.clear();
        FIND_CONTROL(QAction, docked->shell->MainWindow(), mWITB);
        mWITB->trigger();
        mWITB->trigger();
        QCOMPARE(docked->desktop.calls,
                 (std::vector<std::string>{"SetParent(" + id + ",0)", "SetParent(" + id + ",77)"}));
    }

    void watchFollowsTheDatabaseIntoTheFilterWindow()
    {
        QVERIFY(StartDocked());
        docked->host->databasePath = Database("db2");
        QTRY_COMPARE_WITH_TIMEOUT(docked->shell->Core().CurrentDatabasePath(), Database("db2"), 15000);
        QVERIFY(fs::exists(fs::path(Database("db2")) / "tempFilter.txt"));
    }

    void aRunThatCannotWriteItsFormulaSaysSoOnTheStatusLine()
    {
        // The host's folder is a plain file here, so no formula folder can be made in it.
        QTemporaryDir dir;
        const fs::path hostFolder = dir.filePath("host").toStdString();
        std::ofstream(hostFolder) << "not a folder";
        Running running(hostFolder / "TickSieve", dir.path().toStdString(), {42, "AmiBroker - Demo"});
        QCOMPARE(running.shell->Start(), StartUp::LoadResult::Running);

        Run(*running.shell, "Filter = Close > 1;");

        const QString message = running.shell->MainWindow().statusBar()->currentMessage();
        QVERIFY2(message.startsWith("The screen did not run: "), qPrintable(message));
        for (const std::string& call : running.host->calls)
            QVERIFY2(call.rfind("LoadFormula", 0) != 0, call.c_str());
    }

    void aRunThatReachesTheHostLeavesNoFailureBehind()
    {
        QTemporaryDir dir;
        const fs::path hostFolder = dir.path().toStdString();
        Running running(hostFolder / "TickSieve", hostFolder, {42, "AmiBroker - Demo"});
        QCOMPARE(running.shell->Start(), StartUp::LoadResult::Running);
        running.shell->MainWindow().statusBar()->showMessage("The screen did not run: earlier failure");

        Run(*running.shell, "Filter = Close > 1;");

        QCOMPARE(running.shell->MainWindow().statusBar()->currentMessage(), QString());
        QVERIFY(fs::exists(hostFolder / "Formulas" / "Unnamed.afl"));
        QCOMPARE(running.host->calls.back(), std::string("Explore"));
    }

    void theFilterButtonsChoiceReachesTheFormula()
    {
        QTemporaryDir dir;
        const fs::path hostFolder = dir.path().toStdString();
        Running running(hostFolder / "TickSieve", hostFolder, {42, "AmiBroker - Demo"});
        QCOMPARE(running.shell->Start(), StartUp::LoadResult::Running);
        frmMain& window = running.shell->MainWindow();
        ScreenState screen;
        screen.ConditionExpression = "Close > 1";
        screen.FormulaText = "Filter = Close > 1;";
        window.LoadScreen(screen);

        // In the modal filter window: include the first market, then OK.
        QString included;
        QTimer::singleShot(0, [&] {
            auto* filter = qobject_cast<frmFilter*>(running.shell->FilterWindow());
            QVERIFY(filter != nullptr && filter->isVisible());
            // A check that fails below still closes the modal window, so that the test ends.
            const auto closeOnFailure = qScopeGuard([filter] {
                if (QTest::currentTestFailed() && filter->isVisible())
                    filter->reject();
            });
            FIND_CONTROL(QTreeWidget, *filter, TreeView1);
            QTreeWidgetItem* markets = TreeView1->topLevelItem(0)->child(0);
            QVERIFY(markets != nullptr && markets->childCount() > 0);
            QTreeWidgetItem* first = markets->child(0);
            included = first->text(0);
            filter->TreeView1_NodeClick(first);
            filter->btnOK_Click();
        });
        FIND_CONTROL(QPushButton, window, btnFilter);
        FIND_CONTROL(QRadioButton, window, OptUseFilter);
        FIND_CONTROL(QTextEdit, window, txtForumlae);
        btnFilter->click();
        QVERIFY(!included.isEmpty());

        OptUseFilter->click();
        const QString formula = txtForumlae->toPlainText();
        QVERIFY2(formula.startsWith("Filter = (") && formula.contains(included) && formula.contains("AND Close > 1;"),
                 qPrintable(formula));
        // The choice is in the database folder's list for the next start.
        QVERIFY(fs::exists(hostFolder / "tempFilter.txt"));
    }

    // The closing steps end the application's event loops for good (QCoreApplication::exit): no modal window
    // opens after them, so these come last.
    void closingSavesTheOptionsAndEnds()
    {
        QVERIFY(StartDocked());
        ProgramShell& shell = *docked->shell;
        shell.MainWindow().SetApplyTo(1);
        shell.MainWindow().close();
        QVERIFY(shell.Port().Ending());
        QCOMPARE(shell.Port().ExitCode(), 0);
        CProgramSettings settings(docked->store, docked->sink);
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
        settings.SetSection("Settings\\");
        QCOMPARE(settings.ReadEntry("ApplyTo", ""), std::string("1"));
        QVERIFY(!shell.Port().Timer1()->isActive());
    }

    void hostGoneEndsThroughTheClosingSteps()
    {
        QVERIFY(StartDocked());
        docked->desktop.Destroy(77);
        QTRY_VERIFY_WITH_TIMEOUT(docked->shell->Port().Ending(), 15000);
        QCOMPARE(docked->shell->Port().ExitCode(), 0);
    }
};

QTEST_MAIN(ProgramShellTest)
#include "ProgramShellTest.moc"
