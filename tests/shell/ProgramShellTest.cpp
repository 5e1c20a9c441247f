// The running program wired together, over a scripted host and desktop.
#include "FakeBroker.h"
#include "FakeWindowSystem.h"
#include "MemoryStore.h"
#include "ProgramShell.h"
#include "SettingsMessageSink.h"
#include "frmFilter.h"
#include "frmMain.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace ticksieve;

namespace {

class NoMessages : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string&, const std::string&) override {}
};

} // namespace

class ProgramShellTest : public QObject
{
    Q_OBJECT

private:
    struct Running
    {
        FakeWindowSystem windows;
        test::MemoryStore store;
        NoMessages messages;
        FakeBroker* broker = nullptr;
        std::unique_ptr<ProgramShell> shell;

        Running(const std::filesystem::path& programFolder, const std::filesystem::path& databaseFolder)
        {
            windows.windows.push_back({42, "AmiBroker - Demo"});
            shell = std::make_unique<ProgramShell>(
                programFolder,
                [this, databaseFolder] {
                    auto b = std::make_unique<FakeBroker>();
                    b->databasePath = databaseFolder.string();
                    broker = b.get();
                    return std::unique_ptr<BrokerApplication>(std::move(b));
                },
                windows, store, messages);
        }
    };

    // Puts a screen with the given formula into the main window, as opening a saved scan does.
    static void Run(ProgramShell& shell, const std::string& formula)
    {
        ScreenState screen;
        screen.FormulaText = formula;
        screen.ConditionExpression = "Close > 1";
        shell.MainWindow().LoadScreen(screen);
        shell.MainWindow().findChild<QPushButton*>("btnRun")->click();
    }

private slots:
    void aRunThatCannotWriteItsFormulaSaysSoOnTheStatusLine()
    {
        // The host's folder is a plain file here, so no formula folder can be made in it.
        QTemporaryDir dir;
        const std::filesystem::path hostFolder = dir.filePath("host").toStdString();
        std::ofstream(hostFolder) << "not a folder";
        Running running(hostFolder / "TickSieve", dir.path().toStdString());
        QCOMPARE(running.shell->Start(), StartUp::LoadResult::Running);

        Run(*running.shell, "Filter = Close > 1;");

        const QString message = running.shell->MainWindow().statusBar()->currentMessage();
        QVERIFY2(message.startsWith("The screen did not run: "), qPrintable(message));
        for (const std::string& call : running.broker->calls)
            QVERIFY2(call.rfind("LoadFormula", 0) != 0, call.c_str());
    }

    void aRunThatReachesTheHostLeavesNoFailureBehind()
    {
        QTemporaryDir dir;
        const std::filesystem::path hostFolder = dir.path().toStdString();
        Running running(hostFolder / "TickSieve", hostFolder);
        QCOMPARE(running.shell->Start(), StartUp::LoadResult::Running);
        running.shell->MainWindow().statusBar()->showMessage("The screen did not run: earlier failure");

        Run(*running.shell, "Filter = Close > 1;");

        QCOMPARE(running.shell->MainWindow().statusBar()->currentMessage(), QString());
        QVERIFY(std::filesystem::exists(hostFolder / "Formulas" / "Unnamed.afl"));
        QCOMPARE(running.broker->calls.back(), std::string("Explore"));
    }

    void theFilterButtonsChoiceReachesTheFormula()
    {
        QTemporaryDir dir;
        const std::filesystem::path hostFolder = dir.path().toStdString();
        Running running(hostFolder / "TickSieve", hostFolder);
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
            auto* tree = filter->findChild<QTreeWidget*>("TreeView1");
            QTreeWidgetItem* markets = tree->topLevelItem(0)->child(0);
            QVERIFY(markets != nullptr && markets->childCount() > 0);
            QTreeWidgetItem* first = markets->child(0);
            included = first->text(0);
            filter->TreeView1_NodeClick(first);
            filter->btnOK_Click();
        });
        window.findChild<QPushButton*>("btnFilter")->click();
        QVERIFY(!included.isEmpty());

        window.findChild<QRadioButton*>("OptUseFilter")->click();
        const QString formula = window.findChild<QTextEdit*>("txtForumlae")->toPlainText();
        QVERIFY2(formula.startsWith("Filter = (") && formula.contains(included) && formula.contains("AND Close > 1;"),
                 qPrintable(formula));
        // The choice is in the database folder's list for the next start.
        QVERIFY(std::filesystem::exists(hostFolder / "tempFilter.txt"));
    }
};

QTEST_MAIN(ProgramShellTest)
#include "ProgramShellTest.moc"
