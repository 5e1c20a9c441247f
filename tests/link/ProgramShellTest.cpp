// The program's wiring of frmMain to the start-up, offscreen, over a fake host and desktop.
#include "FakeBroker.h"
#include "FakeShell.h"
#include "FakeWindowSystem.h"
#include "ProgramShell.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ticksieve;
using namespace ticksieve::test;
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

} // namespace

class ProgramShellTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporaryStore> store;
    RecordingSink sink;
    FakeWindowSystem desktop;
    FakeBroker* host = nullptr;
    std::unique_ptr<ProgramShell> shell;

    fs::path Root() const { return store->Folder() / "AB"; }
    std::string Database(const char* name) const { return (store->Folder() / name).string(); }

private slots:
    void init()
    {
        store = std::make_unique<TemporaryStore>();
        fs::create_directories(Root() / "TickSieve");
        fs::create_directories(Database("db1"));
        fs::create_directories(Database("db2"));
        desktop = FakeWindowSystem();
        desktop.windows = {{77, "AmiBroker stand-in - db1"}};
        shell = std::make_unique<ProgramShell>(
            Root() / "TickSieve",
            [this]() -> std::unique_ptr<BrokerApplication> {
                auto broker = std::make_unique<FakeBroker>();
                broker->databasePath = Database("db1");
                host = broker.get();
                return broker;
            },
            desktop, store->Store(), sink);
        QCOMPARE(shell->Start(), StartUp::LoadResult::Running);
    }

    void cleanup()
    {
        shell.reset();
        store.reset();
    }

    void startsDockedWithTheWatchOn()
    {
        const auto id = std::to_string(shell->MainWindow().winId());
        QVERIFY(std::find(desktop.calls.begin(), desktop.calls.end(), "SetParent(" + id + ",77)") != desktop.calls.end());
        auto* timer = shell->MainWindow().findChild<QTimer*>("Timer1");
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        const frmMain& w = shell->MainWindow();
        QVERIFY(w.findChild<QAction*>("mMOS")->isChecked());
        QVERIFY(w.findChild<QAction*>("mICWC")->isChecked());
        QVERIFY(!w.findChild<QAction*>("mWITB")->isChecked());
        QCOMPARE(w.findChild<QLineEdit*>("txtRange")->text(), QString("1"));
        QVERIFY(w.findChild<QRadioButton*>("OptLastBars")->isChecked());
    }

    void runButtonReachesTheHost()
    {
        frmMain& w = shell->MainWindow();
        QVERIFY(Pick(w.findChild<QComboBox*>("cboIA1"), "OBV"));
        QVERIFY(Pick(w.findChild<QComboBox*>("cboCO"), "lowest it has been"));
        QTest::mouseClick(w.findChild<QPushButton*>("btnRun"), Qt::LeftButton);
        const std::string file = (Root() / "Formulas" / "Unnamed.afl").string();
        std::vector<std::string> calls = host->calls; // without the watch's reads
        calls.erase(std::remove(calls.begin(), calls.end(), "DatabasePath"), calls.end());
        QCOMPARE(calls, (std::vector<std::string>{"Version", "Analysis", "LoadFormula(" + file + ")", "ClearFilters",
                                                  "ApplyTo=0", "RangeMode=1", "RangeN=1", "Explore"}));
        QVERIFY(fs::exists(file));
    }

    void copyPutsTheHeaderOnTheClipboard()
    {
        shell->MainWindow().findChild<QAction*>("mCopy")->trigger();
        QVERIFY(QApplication::clipboard()->text().startsWith("/* Create date: "));
    }

    void windowInTaskbarReparentsAtOnce()
    {
        const auto id = std::to_string(shell->MainWindow().winId());
        desktop.calls.clear();
        QAction* mWITB = shell->MainWindow().findChild<QAction*>("mWITB");
        mWITB->trigger();
        mWITB->trigger();
        QCOMPARE(desktop.calls, (std::vector<std::string>{"SetParent(" + id + ",0)", "SetParent(" + id + ",77)"}));
    }

    void watchFollowsTheDatabaseIntoTheFilterWindow()
    {
        host->databasePath = Database("db2");
        QTRY_COMPARE_WITH_TIMEOUT(shell->Core().CurrentDatabasePath(), Database("db2"), 2500);
        QVERIFY(fs::exists(fs::path(Database("db2")) / "tempFilter.txt"));
    }

    void closingSavesTheOptionsAndEnds()
    {
        shell->MainWindow().SetApplyTo(1);
        shell->MainWindow().close();
        QVERIFY(shell->Port().Ending());
        QCOMPARE(shell->Port().ExitCode(), 0);
        CProgramSettings settings(store->Store(), sink);
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
        settings.SetSection("Settings\\");
        QCOMPARE(settings.ReadEntry("ApplyTo", ""), std::string("1"));
        QVERIFY(!shell->Port().Timer1()->isActive());
    }

    void hostGoneEndsThroughTheClosingSteps()
    {
        desktop.Destroy(77);
        QTRY_VERIFY_WITH_TIMEOUT(shell->Port().Ending(), 2500);
        QCOMPARE(shell->Port().ExitCode(), 0);
    }
};

QTEST_MAIN(ProgramShellTest)
#include "ProgramShellTest.moc"
