// The running program wired together, over a scripted host and desktop.
#include "FakeBroker.h"
#include "FakeWindowSystem.h"
#include "MemoryStore.h"
#include "ProgramShell.h"
#include "SettingsMessageSink.h"
#include "frmMain.h"

#include <QPushButton>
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
};

QTEST_MAIN(ProgramShellTest)
#include "ProgramShellTest.moc"
