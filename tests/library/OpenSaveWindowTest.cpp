#include "LibraryBytes.h"
#include "TempFolder.h"

#include "ControlLookup.h"
#include "LibraryCommands.h"
#include "LibraryMessages.h"
#include "ScanLibrary.h"
#include "ScreenHost.h"
#include "frmOpenSave.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

using namespace ticksieve;

namespace {

class FakeHost : public ScreenHost
{
public:
    ScreenState current;
    std::vector<ScreenState> loaded;
    std::vector<std::optional<std::int32_t>> scanNumbers;
    std::vector<std::string> scanNames;

    ScreenState CurrentScreen() const override { return current; }
    void LoadScreen(const ScreenState& screen) override { loaded.push_back(screen); }
    void SetScanNumbers(std::optional<std::int32_t> k) override { scanNumbers.push_back(k); }
    void SetScanName(const std::string& name) override { scanNames.push_back(name); }
};

struct Message
{
    QString kind, title, text;
};

class FakeMessages : public LibraryMessages
{
public:
    std::vector<Message> shown;
    bool answer = true;

    void Information(const QString& title, const QString& text) override
    {
        shown.push_back({"information", title, text});
    }
    void Exclamation(const QString& title, const QString& text) override
    {
        shown.push_back({"exclamation", title, text});
    }
    void Critical(const QString& title, const QString& text) override { shown.push_back({"critical", title, text}); }
    bool AskYesNo(const QString& title, const QString& text) override
    {
        shown.push_back({"question", title, text});
        return answer;
    }
    QString Last() const { return shown.empty() ? QString() : shown.back().title + ": " + shown.back().text; }
};

ScreenState TwoRows()
{
    ScreenState screen;
    screen.Rows = {test::RsiRow(), test::CrossRow()};
    screen.AnalysisType = 1;
    screen.FormulaText = "Buy = x;";
    screen.FilterExpression = "GroupID() == 1";
    return screen;
}

QStringList Keys(const QTreeWidgetItem* node)
{
    QStringList keys;
    for (int i = 0; i < node->childCount(); ++i)
        keys << frmOpenSave::NodeKey(node->child(i)) + "=" + node->child(i)->text(0);
    return keys;
}

// Types the text key by key; characters outside ASCII arrive as key events carrying only their text.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class OpenSaveWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempFolder> folder;
    std::unique_ptr<ScanLibrary> library;
    FakeHost host;
    FakeMessages messages;

    // A library of the three default folders, a folder "Weekly" (id 5) and scans in folders 2, 99 (missing) and 5.
    void SeedLibrary()
    {
        ScanLibrary seed(folder->Path());
        seed.Load();
        seed.AddFolder("Weekly", 5);
        const auto yes = [] { return true; };
        ScreenState a = TwoRows();
        seed.SaveNewFile(a, "Breakout", 2, "Close above \xE2\x82\xAC level", yes);
        seed.SaveNewFile(a, "Orphan", 99, "", yes);
        seed.SaveNewFile(a, "Trend", 5, "", yes);
    }

    std::unique_ptr<frmOpenSave> Window(bool open)
    {
        auto window = std::make_unique<frmOpenSave>(*library, host, messages);
        if (open)
            window->PrepareForOpen();
        else
            window->PrepareForSave(host.current.AnalysisType);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }

    static void Click(frmOpenSave& w, QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = w.TreeView1->visualItemRect(node);
        QTest::mouseClick(w.TreeView1->viewport(), button, {}, rect.center());
    }

private slots:
    void init()
    {
        folder = std::make_unique<test::TempFolder>();
        library = std::make_unique<ScanLibrary>(folder->Path());
        host = FakeHost();
        host.current = TwoRows();
        messages = FakeMessages();
    }
    void cleanup()
    {
        library.reset();
        folder.reset();
    }

    void treeShowsFoldersAndScansWithKeysAndPictures()
    {
        SeedLibrary();
        auto w = Window(true);
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
        QTreeWidgetItem* root = w->TreeView1->topLevelItem(0);
        QCOMPARE(frmOpenSave::NodeKey(root), QString("R"));
        QCOMPARE(root->text(0), QString("Scans and Explorations"));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->data(0, frmOpenSave::PictureRole).toInt(), int(frmOpenSave::OpenFolder));
        QCOMPARE(Keys(root), QStringList({"X1=Explorations", "X2=Buy Signals", "X3=Sell Signals", "X5=Weekly"}));
        QCOMPARE(Keys(w->FindNode("X2")), QStringList({"Z1=Breakout"}));
        QCOMPARE(Keys(w->FindNode("X5")), QStringList({"Z3=Trend"}));
        QVERIFY(!w->FindNode("Z2"));
        QCOMPARE(w->FindNode("Z1")->data(0, frmOpenSave::PictureRole).toInt(), int(frmOpenSave::Document));
        QTreeWidgetItem* weekly = w->FindNode("X5");
        QCOMPARE(weekly->data(0, frmOpenSave::PictureRole).toInt(), int(frmOpenSave::ClosedFolder));
        weekly->setExpanded(true);
        QCOMPARE(weekly->data(0, frmOpenSave::PictureRole).toInt(), int(frmOpenSave::OpenFolder));

        QCOMPARE(w->windowTitle(), QString("Open File"));
        QCOMPARE(w->btnOK->text(), QString("&Open"));
        QCOMPARE(w->btnCancel->text(), QString("&Cancel"));
        QCOMPARE(w->Frame1->title(), QString("Save in:"));
        QCOMPARE(test::Child<QLabel>(*w, "Label1").text(), QString("Name:"));
        QCOMPARE(test::Child<QLabel>(*w, "Label2").text(), QString("Description:"));
        QVERIFY(messages.shown.empty());
    }

    void saveCaptionsFollowTheAnalysisType_data()
    {
        QTest::addColumn<int>("analysisType");
        QTest::addColumn<QString>("caption");
        QTest::newRow("exploration") << 0 << "Save exploration as";
        QTest::newRow("buy scan") << 1 << "Save scan as";
        QTest::newRow("sell scan") << 2 << "Save scan as";
    }
    void saveCaptionsFollowTheAnalysisType()
    {
        QFETCH(int, analysisType);
        QFETCH(QString, caption);
        host.current.AnalysisType = analysisType;
        auto w = Window(false);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->btnOK->text(), QString("&Save"));
        QCOMPARE(w->OpenSaveMode(), QString("SAVE"));
    }

    void savesIntoTheClickedFolder()
    {
        auto w = Window(false);
        Click(*w, w->FindNode("X2"));
        Type(w->Text1, "Breakout (2)");
        Type(w->RichTextBox1, QString::fromUtf8("Caf\xC3\xA9 rule"));
        QTest::keyClick(w->RichTextBox1, Qt::Key_Return);
        QTest::keyClicks(w->RichTextBox1, "line two");
        QTest::mouseClick(w->btnOK, Qt::LeftButton);

        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY2(messages.shown.empty(), qPrintable(messages.Last()));
        QCOMPARE(Keys(w->FindNode("X2")), QStringList({"Z1=Breakout (2)"}));
        QCOMPARE(host.scanNumbers, std::vector<std::optional<std::int32_t>>({1}));
        QCOMPARE(host.scanNames, std::vector<std::string>({"Breakout (2)"}));
        ScanLibrary reread(folder->Path());
        QVERIFY(reread.Load().Ok);
        QCOMPARE(reread.ScanCount(), 1);
        QCOMPARE(reread.Scan(1)->FolderId, std::string("2"));
        // Stored with the library's CR LF line ends, shown again as the lines typed.
        QCOMPARE(reread.Scan(1)->Description, std::string("Caf\xC3\xA9 rule\r\nline two"));
        QCOMPARE(reread.Scan(1)->Conditions.size(), std::size_t(2));
        w.reset();
        auto opened = Window(true);
        opened->FindNode("X2")->setExpanded(true);
        Click(*opened, opened->FindNode("Z1"));
        QCOMPARE(opened->RichTextBox1->toPlainText(), QString::fromUtf8("Caf\xC3\xA9 rule\nline two"));
    }

    void refusesInvalidNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("message");
        QTest::newRow("leading digit") << "2005" << true;
        QTest::newRow("dot") << "Break.out" << true;
        QTest::newRow("comma") << "Break,out" << true;
        QTest::newRow("accented letter") << QString::fromUtf8("Caf\xC3\xA9") << true;
        QTest::newRow("empty, silently") << "" << false;
    }
    void refusesInvalidNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, message);
        auto w = Window(false);
        Click(*w, w->FindNode("X1"));
        Type(w->Text1, name);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(library->ScanCount(), 0);
        if (message) {
            QCOMPARE(messages.Last(), QString("Valid file name error: You must enter a valid file name."));
            QCOMPARE(messages.shown.back().kind, QString("information"));
        } else {
            QVERIFY(messages.shown.empty());
        }
    }

    void okWithoutAFolderExplainsWhatIsMissing()
    {
        auto w = Window(false);
        Type(w->Text1, "Breakout");
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(messages.Last(), QString("Save error: You must select a folder before saving file."));
        Click(*w, w->FindNode("R"));
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(messages.shown.size(), std::size_t(2));

        // With no folder left at all the user is told to create one.
        for (const char* key : {"X1", "X2", "X3"}) {
            Click(*w, w->FindNode(key), Qt::RightButton);
            w->mFile->hide();
            w->mDelete->trigger();
        }
        QCOMPARE(w->TreeView1->topLevelItem(0)->childCount(), 0);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(messages.Last(), QString("Save error: You must create a folder before saving file.\nRight-click the "
                                          "list on the right and select Create Folder option."));
        QCOMPARE(library->ScanCount(), 0);
    }

    void sameNameAsksBeforeOverwriting()
    {
        SeedLibrary();
        const std::string before = folder->Read("SIEVES");
        auto w = Window(false);
        w->FindNode("X2")->setExpanded(true);
        Click(*w, w->FindNode("Z1"));
        QCOMPARE(w->Text1->text(), QString("Breakout"));
        messages.answer = false;
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(messages.Last(), QString("File save: You are about to overwrite a file, do you wish to continue."));
        QCOMPARE(messages.shown.back().kind, QString("question"));
        QVERIFY(w->isVisible());
        QCOMPARE(folder->Read("SIEVES"), before);

        messages.answer = true;
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(Keys(w->FindNode("X2")), QStringList({"Z1=Breakout"}));
        QCOMPARE(library->ScanCount(), 3);
        QCOMPARE(host.scanNumbers.back(), std::optional<std::int32_t>(1));
    }

    void openModeShowsAndOpensScans()
    {
        SeedLibrary();
        auto w = Window(true);
        w->FindNode("X2")->setExpanded(true);
        w->FindNode("X5")->setExpanded(true);
        Click(*w, w->FindNode("Z1"));
        QCOMPARE(w->Text1->text(), QString("Breakout"));
        QCOMPARE(w->RichTextBox1->toPlainText(), QString("Close above \u20AC level"));
        QTextCursor cursor(w->RichTextBox1->document());
        cursor.setPosition(3);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 128, 0));
        QCOMPARE(w->TargetFolder(), w->FindNode("X2"));

        // A folder empties both boxes and OK opens nothing.
        Click(*w, w->FindNode("X5"));
        QVERIFY(w->Text1->text().isEmpty());
        QVERIFY(w->RichTextBox1->toPlainText().isEmpty());
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QVERIFY(host.loaded.empty());
        QVERIFY(w->isVisible());

        // A double click on a scan opens it.
        Click(*w, w->FindNode("Z3"));
        const QRect rect = w->TreeView1->visualItemRect(w->FindNode("Z3"));
        QTest::mouseDClick(w->TreeView1->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(host.loaded.size(), std::size_t(1));
        ScreenState expected = *library->LoadRecord(3);
        expected.ScanName = "Trend";
        QCOMPARE(host.loaded.front(), expected);
        QCOMPARE(host.loaded.front().Rows.at(0).ScanNumber, std::optional<std::int32_t>(3));
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    void rightClickMenusOfferWhatApplies_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::newRow("empty space") << "" << true << false;
        QTest::newRow("root") << "R" << true << false;
        QTest::newRow("folder") << "X2" << true << true;
        QTest::newRow("scan") << "Z1" << false << true;
    }
    void rightClickMenusOfferWhatApplies()
    {
        QFETCH(QString, key);
        QFETCH(bool, add);
        QFETCH(bool, remove);
        SeedLibrary();
        auto w = Window(true);
        w->FindNode("X2")->setExpanded(true);
        if (key.isEmpty()) {
            const QPoint below = w->TreeView1->viewport()->rect().bottomLeft() + QPoint(5, -5);
            QVERIFY(!w->TreeView1->itemAt(below));
            QTest::mouseClick(w->TreeView1->viewport(), Qt::RightButton, {}, below);
        } else {
            Click(*w, w->FindNode(key), Qt::RightButton);
        }
        QVERIFY(w->mFile->isVisible());
        QCOMPARE(w->mAdd->isVisible(), add);
        QCOMPARE(w->mDelete->isVisible(), remove);
        QCOMPARE(w->mFile->title(), QString("&File"));
        QCOMPARE(w->mAdd->text(), QString("&Add"));
        QCOMPARE(w->mDelete->text(), QString("&Delete"));
        QCOMPARE(frmOpenSave::NodeKey(w->SelectedNode()), key == "" ? QString() : key);
        w->mFile->hide();
    }

    void newFoldersAreNumberedAndRenamedInPlace()
    {
        auto w = Window(false);
        const auto editorOf = [&](const char* key) {
            return qobject_cast<QLineEdit*>(w->TreeView1->itemWidget(w->FindNode(key), 0));
        };
        w->mAdd->trigger();
        QVERIFY(editorOf("X4"));
        QTest::keyClick(editorOf("X4"), Qt::Key_Escape);
        w->mAdd->trigger();
        QCOMPARE(Keys(w->FindNode("R")).mid(3), QStringList({"X4=New Folder 1", "X5=New Folder 2"}));
        QCOMPARE(w->SelectedNode(), w->FindNode("X5"));

        // The new folder is being renamed: a name starting with a digit is refused and renaming starts again.
        QLineEdit* editor = editorOf("X5");
        QVERIFY(editor);
        // Renaming starts again in a fresh editor, which may take the address of the refused one
        // once that is deleted: the refused one is followed through a guarded pointer.
        const QPointer<QLineEdit> refused = editor;
        editor->selectAll();
        QTest::keyClicks(editor, "2005");
        QTest::keyClick(editor, Qt::Key_Return); // the editor commits from the event loop
        QTRY_COMPARE(messages.Last(), QString("Valid folder name error: You must enter a valid folder name."));
        QCOMPARE(w->FindNode("X5")->text(0), QString("New Folder 2"));
        QTRY_VERIFY(editorOf("X5") && (refused.isNull() || editorOf("X5") != refused.data()));
        editor = editorOf("X5");
        editor->selectAll();
        QTest::keyClicks(editor, "Weekly (2)");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(w->FindNode("X5")->text(0), QString("Weekly (2)"));
        QVERIFY(!(w->FindNode("X5")->flags() & Qt::ItemIsEditable));

        ScanLibrary reread(folder->Path());
        QVERIFY(reread.Load().Ok);
        QCOMPARE(reread.FolderCount(), 5);
        QCOMPARE(reread.Lists().Folders.at(3), (FolderRecord{"New Folder 1", 4}));
        QCOMPARE(reread.Lists().Folders.at(4), (FolderRecord{"Weekly (2)", 5}));
        QCOMPARE(messages.shown.size(), std::size_t(1));
    }

    void deleteRules()
    {
        SeedLibrary();
        auto w = Window(true);
        const std::string before = folder->Read("SIEVES");

        // A folder that holds a scan stays.
        Click(*w, w->FindNode("X2"), Qt::RightButton);
        w->mFile->hide();
        w->mDelete->trigger();
        QCOMPARE(messages.Last(), QString("File management: You cannot delete a folder that contains file. Delete the "
                                          "files\nbefore continuing"));
        QCOMPARE(messages.shown.back().kind, QString("exclamation"));
        QVERIFY(w->FindNode("X2"));
        QCOMPARE(folder->Read("SIEVES"), before);

        // Deleting a scan renumbers the later ones and forgets the main window's record number.
        w->FindNode("X2")->setExpanded(true);
        Click(*w, w->FindNode("Z1"), Qt::RightButton);
        w->mFile->hide();
        w->mDelete->trigger();
        QCOMPARE(Keys(w->FindNode("X2")), QStringList());
        QCOMPARE(Keys(w->FindNode("X5")), QStringList({"Z2=Trend"}));
        QCOMPARE(w->TreeView1->currentItem(), w->FindNode("X2"));
        QCOMPARE(host.scanNumbers, std::vector<std::optional<std::int32_t>>({std::nullopt}));
        QCOMPARE(library->ScanCount(), 2);
        QCOMPARE(library->Scan(2)->ScanName, std::string("Trend"));

        // An empty folder goes; the selection moves to the folder before it.
        Click(*w, w->FindNode("X2"), Qt::RightButton);
        w->mFile->hide();
        w->mDelete->trigger();
        QVERIFY(!w->FindNode("X2"));
        QCOMPARE(w->TreeView1->currentItem(), w->FindNode("X1"));
        Click(*w, w->FindNode("X1"), Qt::RightButton);
        w->mFile->hide();
        w->mDelete->trigger();
        QCOMPARE(w->TreeView1->currentItem(), w->FindNode("R"));

        ScanLibrary reread(folder->Path());
        QVERIFY(reread.Load().Ok);
        QCOMPARE(reread.Lists().Folders, (std::vector<FolderRecord>{{"Sell Signals", 3}, {"Weekly", 5}}));
        QCOMPARE(reread.ScanCount(), 2);
    }

    void refusesCharactersTheLibraryCannotHold_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("description") << "RichTextBox1";
        QTest::newRow("name") << "Text1";
    }
    void refusesCharactersTheLibraryCannotHold()
    {
        QFETCH(QString, box);
        auto w = Window(false);
        QWidget* widget = w->findChild<QWidget*>(box);
        Type(widget, QString::fromUtf8("Up \xE2\x86\x91 x"));
        QCOMPARE(messages.shown.size(), std::size_t(1));
        QVERIFY2(messages.shown.back().text.contains(QString::fromUtf8("\"\xE2\x86\x91\"")),
                 qPrintable(messages.Last()));
        const QString text = box == "Text1" ? w->Text1->text() : w->RichTextBox1->toPlainText();
        QCOMPARE(text, QString("Up  x"));
    }

    void pasteColoursTheDescription()
    {
        auto w = Window(false);
        QApplication::clipboard()->setText("pasted words");
        w->mPaste->trigger();
        QCOMPARE(w->RichTextBox1->toPlainText(), QString("pasted words"));
        QTextCursor cursor(w->RichTextBox1->document());
        cursor.setPosition(4);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 128, 0));
        w->RichTextBox1->selectAll();
        QApplication::clipboard()->clear();
        w->mCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("pasted words"));
    }

    void damagedLibraryIsShownEmptyAndKept()
    {
        const std::string damaged = test::DefaultLibraryBytes().data.substr(0, 30);
        folder->Write("SIEVES", damaged);
        auto w = Window(false);
        QCOMPARE(messages.shown.size(), std::size_t(1));
        QCOMPARE(messages.shown.back().kind, QString("critical"));
        QVERIFY2(messages.shown.back().text.contains("damaged"), qPrintable(messages.Last()));
        QCOMPARE(w->FindNode("R")->childCount(), 0);
        w->mAdd->trigger();
        QCOMPARE(w->FindNode("R")->childCount(), 0);
        QCOMPARE(messages.shown.size(), std::size_t(2));
        QCOMPARE(folder->Read("SIEVES"), damaged);
    }

    void commandsSaveInPlaceOrAskForAName()
    {
        int windows = 0;
        QString caption, okCaption;
        LibraryCommands commands(folder->Path(), host, nullptr, &messages);
        commands.ShowWindow = [&](frmOpenSave& window) {
            ++windows;
            caption = window.windowTitle();
            okCaption = window.btnOK->text();
        };

        host.current.AnalysisType = 0;
        commands.Save();
        QCOMPARE(windows, 1);
        QCOMPARE(caption, QString("Save exploration as"));
        QCOMPARE(okCaption, QString("&Save"));
        commands.Open();
        QCOMPARE(caption, QString("Open File"));
        QCOMPARE(okCaption, QString("&Open"));

        // An opened scan is written in place without a window.
        const auto saved = commands.Library().SaveNewFile(host.current, "Kept", 1, "", [] { return true; });
        QVERIFY(saved.Saved);
        host.current = *commands.Library().LoadRecord(1);
        host.current.GridLines.push_back("AND ");
        host.current.FormulaText = "changed";
        commands.Save();
        QCOMPARE(windows, 2);
        QCOMPARE(host.scanNumbers.back(), std::optional<std::int32_t>(1));
        ScanLibrary reread(folder->Path());
        QVERIFY(reread.Load().Ok);
        QCOMPARE(reread.Scan(1)->FormulaText, std::string("changed"));
        QCOMPARE(reread.Scan(1)->ConditionCount, 2);

        // Save As always asks; with no rows nothing happens.
        commands.SaveAs();
        QCOMPARE(windows, 3);
        host.current = ScreenState();
        host.current.GridLines = {"OR "};
        commands.SaveAs();
        commands.Save();
        QCOMPARE(windows, 3);
        QVERIFY(messages.shown.empty());
    }
};

QTEST_MAIN(OpenSaveWindowTest)
#include "OpenSaveWindowTest.moc"
