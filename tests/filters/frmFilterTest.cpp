#include "frmFilter.h"
#include "BrokerFilterNames.h"
#include "ControlLookup.h"
#include "FakeBroker.h"
#include "FilterFile.h"
#include "FilterStore.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

using namespace ticksieve;
namespace fs = std::filesystem;

namespace {

const std::string Sample = "[Markets]\r\n1\tNYSE\r\n0\tAMEX\r\n[Groups]\r\n0\tG\r\n0\tG\r\n0\tG\r\n0\tG\r\n"
                           "[Sectors]\r\n[Industries]\r\n2\tOil\r\n[Watchlists]\r\n0\tW0\r\n0\tW1\r\n";

using test::ReadAll;
using test::WriteAll;

} // namespace

class frmFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void LoadsTheFileIntoTheTree();
    void LeftClicksCycleTheState();
    void RightClickOpensTheRightMenu_data();
    void RightClickOpensTheRightMenu();
    void AddContinuesTheKeys_data();
    void AddContinuesTheKeys();
    void DeleteSelectsTheNeighbour_data();
    void DeleteSelectsTheNeighbour();
    void RenameRules_data();
    void RenameRules();
    void RenameIsLimitedToEntries();
    void DestroyedWhileRenaming();
    void UncheckAllThenOkClearsEverything();
    void OkSavesHidesAndRebuildsTheFormula();
    void CancelDiscardsAndTheNextShowingRereads();
    void DatabaseChangeWhileShown();
    void DamagedFileAtStartAsksForTheBackup();
    void ImportFromTheHost();
    void ImportWithoutNamesSaysSo();

private:
    std::unique_ptr<frmFilter> MakeWindow(BrokerApplication* broker = nullptr);
    QTreeWidget* Tree() const { return window->findChild<QTreeWidget*>("TreeView1"); }
    QTreeWidgetItem* Node(const QString& key) const;
    void ClickNode(const QString& key, Qt::MouseButton button);
    int Picture(const QString& key) const { return Node(key)->data(0, Qt::UserRole + 1).toInt(); }
    QLineEdit* OpenEditor() const;
    void ShowAndWait();

    std::unique_ptr<QTemporaryDir> temp;
    fs::path folder;
    std::unique_ptr<BrokerFilterNames> names; // the host's names as the program gives them to the window
    std::unique_ptr<frmFilter> window;
    std::string expression = "untouched";
    int formulaUpdates = 0;
    QStringList messages;
    QStringList questions;
    bool answer = true;
};

std::unique_ptr<frmFilter> frmFilterTest::MakeWindow(BrokerApplication* broker)
{
    FilterWindowLinks links;
    links.SetFilterExpression = [this](const std::string& e) { expression = e; };
    links.UpdateFormula = [this] { ++formulaUpdates; };
    names = broker ? std::make_unique<BrokerFilterNames>(*broker) : nullptr;
    links.Names = names.get();
    links.Prompts.AskYesNo = [this](const std::string& title, const std::string&) {
        questions << QString::fromStdString(title);
        return answer;
    };
    links.Prompts.ShowError = [this](const std::string&, const std::string& text) {
        messages << QString::fromStdString(text);
    };
    return std::make_unique<frmFilter>(folder.string(), std::move(links));
}

void frmFilterTest::init()
{
    temp = std::make_unique<QTemporaryDir>();
    folder = fs::path(temp->path().toStdString());
    WriteAll(FilterStore::FilePath(folder), Sample);
    expression = "untouched";
    formulaUpdates = 0;
    messages.clear();
    questions.clear();
    answer = true;
    window = MakeWindow();
}

void frmFilterTest::cleanup()
{
    window.reset();
    temp.reset();
}

QTreeWidgetItem* frmFilterTest::Node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    return nullptr;
}

void frmFilterTest::ShowAndWait()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Tree()->expandAll();
}

void frmFilterTest::ClickNode(const QString& key, Qt::MouseButton button)
{
    QTreeWidgetItem* node = Node(key);
    QVERIFY2(node, qPrintable(key));
    Tree()->scrollToItem(node);
    const QPoint centre = Tree()->visualItemRect(node).center();
    QTest::mouseClick(Tree()->viewport(), button, Qt::NoModifier, centre);
}

QLineEdit* frmFilterTest::OpenEditor() const
{
    for (QLineEdit* line : Tree()->viewport()->findChildren<QLineEdit*>())
        if (line->isVisible())
            return line;
    return nullptr;
}

void frmFilterTest::LoadsTheFileIntoTheTree()
{
    QTreeWidgetItem* root = Tree()->topLevelItem(0);
    QCOMPARE(Tree()->topLevelItemCount(), 1);
    QCOMPARE(root->text(0), QString("Filter Selections"));
    QCOMPARE(root->data(0, Qt::UserRole).toString(), QString("R"));
    QVERIFY(root->isExpanded());
    QStringList categories;
    for (int i = 0; i < root->childCount(); ++i)
        categories << root->child(i)->data(0, Qt::UserRole).toString() + "=" + root->child(i)->text(0);
    QCOMPARE(categories, QStringList({"M=Markets", "G=Groups", "S=Sectors", "I=Industries", "W=Watchlists"}));
    QCOMPARE(Node("M0")->text(0), QString("NYSE"));
    QCOMPARE(Picture("M0"), 1);
    QCOMPARE(Picture("I0"), 2);
    QCOMPARE(Picture("W1"), 0);
    QCOMPARE(expression, std::string("(( MarketID(1) == \"NYSE\" )\r\nAND ( IndustryID(1) != \"Oil\" ))"));
    QCOMPARE(window->windowTitle(), QString("Filter Settings"));
    QCOMPARE(window->objectName(), QString("frmFilter"));
    QVERIFY(!window->isVisible());
}

void frmFilterTest::LeftClicksCycleTheState()
{
    ShowAndWait();
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        ClickNode("M1", Qt::LeftButton);
        seen << Picture("M1");
    }
    QCOMPARE(seen, QList<int>({1, 2, 0}));
    ClickNode("M1", Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    QCOMPARE(Picture("M1"), 0);
    ClickNode("M", Qt::LeftButton);
    QCOMPARE(Picture("M"), 3);
}

void frmFilterTest::RightClickOpensTheRightMenu_data()
{
    QTest::addColumn<QString>("key"); // "" for empty space
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("addDelete");
    QTest::newRow("empty space") << "" << false << false;
    QTest::newRow("root") << "R" << false << false;
    QTest::newRow("market entry") << "M0" << true << true;
    QTest::newRow("sectors category") << "S" << true << true;
    QTest::newRow("watchlists category") << "W" << true << false;
    QTest::newRow("watchlist entry") << "W1" << true << false;
}

void frmFilterTest::RightClickOpensTheRightMenu()
{
    QFETCH(QString, key);
    QFETCH(bool, menu);
    QFETCH(bool, addDelete);
    ShowAndWait();
    if (key.isEmpty()) {
        Tree()->collapseAll(); // only the root row is left, the rest of the viewport is empty
        QTest::mouseClick(Tree()->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(5, Tree()->viewport()->height() - 3));
    } else {
        ClickNode(key, Qt::RightButton);
    }
    auto* mFile = window->findChild<QMenu*>("mFile");
    QCOMPARE(mFile->isVisible(), menu);
    if (menu) {
        QCOMPARE(test::Child<QAction>(*window, "mAdd").isVisible(), addDelete);
        QCOMPARE(test::Child<QAction>(*window, "mDelete").isVisible(), addDelete);
        QVERIFY(test::Child<QAction>(*window, "mUncheckAll").isVisible());
        QVERIFY(test::Child<QAction>(*window, "mEdit").isVisible());
        QCOMPARE(Tree()->currentItem(), Node(key));
        mFile->hide();
    }
}

void frmFilterTest::AddContinuesTheKeys_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty sectors category") << "S"
                                            << "S0"
                                            << "New Sectors";
    QTest::newRow("group entry, last G3") << "G1"
                                          << "G4"
                                          << "New Group";
    QTest::newRow("industry entry") << "I0"
                                    << "I1"
                                    << "New Industrie";
}

void frmFilterTest::AddContinuesTheKeys()
{
    QFETCH(QString, on);
    QFETCH(QString, key);
    QFETCH(QString, text);
    ShowAndWait();
    ClickNode(on, Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    test::Child<QAction>(*window, "mAdd").trigger();
    QTreeWidgetItem* added = Node(key);
    QVERIFY(added);
    QCOMPARE(added->text(0), text);
    QCOMPARE(added->data(0, Qt::UserRole + 1).toInt(), 0);
    QCOMPARE(added->parent()->indexOfChild(added), added->parent()->childCount() - 1);
    QCOMPARE(Tree()->currentItem(), added);
    QVERIFY(OpenEditor());
}

void frmFilterTest::DeleteSelectsTheNeighbour_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selected");
    QTest::newRow("only entry") << "I0"
                                << "I";
    QTest::newRow("first of several") << "G0"
                                      << "G";
    QTest::newRow("later entry") << "G2"
                                 << "G1";
}

void frmFilterTest::DeleteSelectsTheNeighbour()
{
    QFETCH(QString, deleted);
    QFETCH(QString, selected);
    ShowAndWait();
    const int before = Node(deleted)->parent()->childCount();
    QTreeWidgetItem* category = Node(deleted)->parent();
    ClickNode(deleted, Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    test::Child<QAction>(*window, "mDelete").trigger();
    QVERIFY(!Node(deleted));
    QCOMPARE(category->childCount(), before - 1);
    QCOMPARE(Tree()->currentItem(), Node(selected));
}

void frmFilterTest::RenameRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("message");
    QTest::newRow("plain name taken") << "New York"
                                      << "New York" << false;
    QTest::newRow("accented name taken") << QString::fromUtf8("Z\u00FCrich") << QString::fromUtf8("Z\u00FCrich")
                                         << false;
    QTest::newRow("empty refused silently") << ""
                                            << "AMEX" << false;
    QTest::newRow("double quote refused") << "A\" OR 1 OR \""
                                          << "AMEX" << true;
    QTest::newRow("backslash refused") << "A\\"
                                       << "AMEX" << true;
    QTest::newRow("tab refused") << "A\tB"
                                 << "AMEX" << true;
    QTest::newRow("outside the code page refused") << QString::fromUtf8("\u65E5\u672C") << "AMEX" << true;
}

void frmFilterTest::RenameRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(bool, message);
    ShowAndWait();
    ClickNode("M1", Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    test::Child<QAction>(*window, "mEdit").trigger();
    QLineEdit* editor = OpenEditor();
    QVERIFY(editor);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits through a queued call
    QTRY_COMPARE(messages.size(), message ? 1 : 0);
    QCOMPARE(Node("M1")->text(0), result);
    // A refused name with a message starts the rename again.
    QTRY_COMPARE(OpenEditor() != nullptr, message);
}

void frmFilterTest::RenameIsLimitedToEntries()
{
    ShowAndWait();
    ClickNode("M", Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    test::Child<QAction>(*window, "mEdit").trigger();
    QVERIFY(!OpenEditor());
    Tree()->setCurrentItem(Node("G"));
    QTest::keyClick(Tree(), Qt::Key_F2);
    QVERIFY(!OpenEditor());
    QCOMPARE(Node("G")->text(0), QString("Groups"));
    Tree()->setCurrentItem(Node("G0"));
    QTest::keyClick(Tree(), Qt::Key_F2);
    QVERIFY(OpenEditor());
}

// The editor commits when it loses the focus, which happens while the window's widgets are torn down: that
// commit must not reach the window being destroyed (it did, and the sanitizer build stopped on a member call on
// an object of the wrong type). The rename goes with the tree, and the file is untouched.
void frmFilterTest::DestroyedWhileRenaming()
{
    const std::string before = ReadAll(FilterStore::FilePath(folder));
    for (const QString& typed : {QString("A\\"), QString("New York")}) {
        ShowAndWait();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ClickNode("M1", Qt::RightButton);
        test::Child<QMenu>(*window, "mFile").hide();
        test::Child<QAction>(*window, "mEdit").trigger();
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        editor->setText(typed);
        window.reset();
        QCoreApplication::processEvents();
        QVERIFY(messages.isEmpty());
        window = MakeWindow();
    }
    QCOMPARE(ReadAll(FilterStore::FilePath(folder)), before);
}

void frmFilterTest::UncheckAllThenOkClearsEverything()
{
    ShowAndWait();
    ClickNode("W1", Qt::LeftButton);
    ClickNode("W1", Qt::RightButton);
    test::Child<QMenu>(*window, "mFile").hide();
    test::Child<QAction>(*window, "mUncheckAll").trigger();
    QCOMPARE(Picture("M0"), 0);
    QCOMPARE(Picture("W1"), 0);
    QCOMPARE(Picture("M"), 3);
    test::Child<QPushButton>(*window, "btnOK").click();
    QCOMPARE(expression, std::string());
    QCOMPARE(ReadAll(FilterStore::FilePath(folder)),
             std::string("[Markets]\r\n0\tNYSE\r\n0\tAMEX\r\n[Groups]\r\n0\tG\r\n0\tG\r\n0\tG\r\n0\tG\r\n"
                         "[Sectors]\r\n[Industries]\r\n0\tOil\r\n[Watchlists]\r\n0\tW0\r\n0\tW1\r\n"));
}

void frmFilterTest::OkSavesHidesAndRebuildsTheFormula()
{
    QTimer::singleShot(0, this, [this] {
        Tree()->expandAll();
        ClickNode("G0", Qt::LeftButton);
        test::Child<QPushButton>(*window, "btnOK").click();
    });
    window->ShowModal();
    QVERIFY(!window->isVisible());
    QVERIFY(window->IsLoaded());
    QCOMPARE(formulaUpdates, 1);
    // The save-time text: a second space after GroupID(1).
    QCOMPARE(expression, std::string("(( MarketID(1) == \"NYSE\"\r\nOR GroupID(1)  == \"G\" )\r\n"
                                     "AND ( IndustryID(1)  != \"Oil\" ))"));
    QVERIFY(ReadAll(FilterStore::FilePath(folder)).find("[Groups]\r\n1\tG\r\n") != std::string::npos);
    // The next showing keeps the tree without reading the file.
    WriteAll(FilterStore::FilePath(folder), DefaultFilterFileText());
    QTimer::singleShot(0, this, [this] { test::Child<QPushButton>(*window, "btnOK").click(); });
    window->ShowModal();
    QCOMPARE(Node("M0")->text(0), QString("NYSE"));
}

void frmFilterTest::CancelDiscardsAndTheNextShowingRereads()
{
    QTimer::singleShot(0, this, [this] {
        Tree()->expandAll();
        ClickNode("M1", Qt::LeftButton);
        ClickNode("S", Qt::RightButton);
        test::Child<QMenu>(*window, "mFile").hide();
        test::Child<QAction>(*window, "mAdd").trigger();
        test::Child<QPushButton>(*window, "btnCancel").click();
    });
    const std::string before = expression;
    window->ShowModal();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->IsLoaded());
    QCOMPARE(ReadAll(FilterStore::FilePath(folder)), Sample);
    QCOMPARE(expression, before);
    QCOMPARE(formulaUpdates, 0);

    QTimer::singleShot(0, this, [this] {
        QVERIFY(!Node("S0"));
        QCOMPARE(Picture("M1"), 0);
        window->reject(); // the close box or Escape acts as Cancel
    });
    window->ShowModal();
    QVERIFY(!window->IsLoaded());
}

void frmFilterTest::DatabaseChangeWhileShown()
{
    QTemporaryDir other;
    const fs::path otherFolder(other.path().toStdString());
    WriteAll(FilterStore::FilePath(otherFolder),
             "[Markets]\r\n2\tTSX\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n");
    bool stillShown = false;
    QTimer::singleShot(0, this, [&] {
        Tree()->expandAll();
        ClickNode("M1", Qt::LeftButton); // not saved with OK
        window->DatabaseChanged(folder.string(), otherFolder.string());
        stillShown = window->isVisible();
        test::Child<QPushButton>(*window, "btnCancel").click();
    });
    window->ShowModal();
    QVERIFY(stillShown);
    QVERIFY(ReadAll(FilterStore::FilePath(folder)).find("1\tAMEX\r\n") != std::string::npos);
    QCOMPARE(window->DatabaseFolder(), otherFolder.string());
    QCOMPARE(expression, std::string("( MarketID(1) != \"TSX\" )"));
    QCOMPARE(formulaUpdates, 2); // after the save into the old folder and after the new reading
    // The new database's tree was on screen; the Cancel then unloaded it.
    QTimer::singleShot(0, this, [this] {
        QCOMPARE(Node("M0")->text(0), QString("TSX"));
        test::Child<QPushButton>(*window, "btnCancel").click();
    });
    window->ShowModal();
    QCOMPARE(ReadAll(FilterStore::FilePath(otherFolder)),
             std::string("[Markets]\r\n2\tTSX\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n"));
}

void frmFilterTest::DamagedFileAtStartAsksForTheBackup()
{
    window.reset();
    WriteAll(FilterStore::FilePath(folder), "[markets]\r\n");
    window = MakeWindow();
    QCOMPARE(questions, QStringList({"Configuration File Error"}));
    QCOMPARE(ReadAll(FilterStore::BackupPath(folder)), std::string("[markets]\r\n"));
    QCOMPARE(Node("W63")->text(0), QString("Watchlist 63"));
    QCOMPARE(expression, std::string());
}

void frmFilterTest::ImportFromTheHost()
{
    FakeBroker broker;
    broker.categories[FilterCategory::Markets] = {"NYSE", "Nasdaq"};
    broker.categories[FilterCategory::Groups] = {"Stocks"};
    broker.categories[FilterCategory::Industries] = {"Oil", "Gas"};
    broker.categories[FilterCategory::Watchlists] = {"Tech"};
    window.reset();
    window = MakeWindow(&broker);
    test::Child<QPushButton>(*window, "Import").click();
    const FilterList list = window->TreeList();
    QCOMPARE(list.Categories[MarketsSection].Entries,
             (std::vector<FilterEntry>{{"M0", "NYSE", 1}, {"M1", "Nasdaq", 0}}));
    QCOMPARE(list.Categories[GroupsSection].Entries, (std::vector<FilterEntry>{{"G0", "Stocks", 0}}));
    QVERIFY(list.Categories[SectorsSection].Entries.empty());
    QCOMPARE(list.Categories[IndustriesSection].Entries,
             (std::vector<FilterEntry>{{"I0", "Oil", 2}, {"I1", "Gas", 0}}));
    QCOMPARE(list.Categories[WatchlistsSection].Entries,
             (std::vector<FilterEntry>{{"W0", "Tech", 0}, {"W1", "W1", 0}}));
    QVERIFY(messages.isEmpty());
    // Nothing reaches the file before OK.
    QCOMPARE(ReadAll(FilterStore::FilePath(folder)), Sample);
}

void frmFilterTest::ImportWithoutNamesSaysSo()
{
    FakeBroker broker;
    broker.reportsCategories = false;
    for (BrokerApplication* host :
         {static_cast<BrokerApplication*>(&broker), static_cast<BrokerApplication*>(nullptr)}) {
        window.reset();
        messages.clear();
        window = MakeWindow(host);
        const FilterList before = window->TreeList();
        test::Child<QPushButton>(*window, "Import").click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("cannot report"));
        QVERIFY(window->TreeList() == before);
    }
    broker.reportsCategories = true;
    broker.FailOn("CategoryNames");
    window.reset();
    messages.clear();
    window = MakeWindow(&broker);
    test::Child<QPushButton>(*window, "Import").click();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains("nothing was imported"));
}

QTEST_MAIN(frmFilterTest)
#include "frmFilterTest.moc"
