// The database switch as the program's one-second watch drives it, with the real filter window and a fake host.
#include "BrokerFilterNames.h"
#include "FakeBroker.h"
#include "FakeShell.h"
#include "FakeWindowSystem.h"
#include "FilterFile.h"
#include "FilterStore.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "frmFilter.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>

using namespace ticksieve;
namespace fs = std::filesystem;

namespace {

using test::ReadAll;

// The filter window behind the watch's port, as the program wires it.
class FilterWindowOverForm : public FilterWindowPort
{
public:
    std::unique_ptr<BrokerFilterNames> names;
    std::unique_ptr<frmFilter> form;
    std::string expression;
    int formulaUpdates = 0;
    BrokerApplication* broker = nullptr;

    void Load(const std::string& folder) override
    {
        FilterWindowLinks links;
        links.SetFilterExpression = [this](const std::string& e) { expression = e; };
        links.UpdateFormula = [this] { ++formulaUpdates; };
        names = broker ? std::make_unique<BrokerFilterNames>(*broker) : nullptr;
        links.Names = names.get();
        links.Prompts.ShowError = [](const std::string&, const std::string& text) { QFAIL(text.c_str()); };
        form = std::make_unique<frmFilter>(folder, std::move(links));
    }
    void DatabaseChanged(const std::string& oldFolder, const std::string& newFolder) override
    {
        form->DatabaseChanged(oldFolder, newFolder);
    }
    void Unload() override { form->Unload(); }
};

} // namespace

class FilterWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void SwitchingDatabaseSavesTheOldListAndReadsTheNewOne();
};

void FilterWatchTest::SwitchingDatabaseSavesTheOldListAndReadsTheNewOne()
{
    QTemporaryDir first;
    QTemporaryDir second;
    const fs::path a(first.path().toStdString());
    const fs::path b(second.path().toStdString());
    std::ofstream(FilterStore::FilePath(a), std::ios::binary)
        << "[Markets]\r\n1\tNYSE\r\n0\tAMEX\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n";

    test::TemporaryStore store;
    test::RecordingSink sink;
    FakeWindowSystem desktop;
    desktop.windows = {{77, "AmiBroker stand-in - Demo"}};
    test::FakeMainWindow window;
    FilterWindowOverForm filters;
    FakeBroker* host = nullptr;
    StartUp startUp(
        [&]() -> std::unique_ptr<BrokerApplication> {
            auto broker = std::make_unique<FakeBroker>();
            broker->databasePath = a.string();
            host = broker.get();
            filters.broker = host;
            return broker;
        },
        desktop, store.Store(), sink, window, filters, "/opt/AB/TickSieve");

    QCOMPARE(startUp.Form_Load(), StartUp::LoadResult::Running);
    QVERIFY(filters.form && !filters.form->isVisible());
    QCOMPARE(filters.expression, std::string("( MarketID(1) == \"NYSE\" )"));

    // A change made in the window but never confirmed with OK still goes into the old database's list.
    auto* tree = filters.form->findChild<QTreeWidget*>("TreeView1");
    QTreeWidgetItem* amex = tree->topLevelItem(0)->child(0)->child(1);
    QCOMPARE(amex->text(0), QString("AMEX"));
    filters.form->TreeView1_NodeClick(amex);

    host->databasePath = b.string();
    startUp.Timer1_Timer();

    QVERIFY(window.timerOn);
    QCOMPARE(
        ReadAll(FilterStore::FilePath(a)),
        std::string("[Markets]\r\n1\tNYSE\r\n1\tAMEX\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n"));
    QCOMPARE(ReadAll(FilterStore::FilePath(b)), DefaultFilterFileText());
    QCOMPARE(filters.form->DatabaseFolder(), b.string());
    QCOMPARE(filters.expression, std::string());
    QCOMPARE(filters.formulaUpdates, 2);

    // Another tick without a change leaves everything alone.
    startUp.Timer1_Timer();
    QCOMPARE(filters.formulaUpdates, 2);
}

QTEST_MAIN(FilterWatchTest)
#include "FilterWatchTest.moc"
