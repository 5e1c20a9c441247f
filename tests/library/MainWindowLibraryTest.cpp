// The scan library commands on the real main window: save, open, save in place and delete.
#include "LibraryBytes.h"
#include "TempFolder.h"

#include "ConditionGridPanel.h"
#include "ControlLookup.h"
#include "LibraryCommands.h"
#include "MainWindowScreenHost.h"
#include "frmMain.h"
#include "frmOpenSave.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace ticksieve;

namespace {

class RecordingMessages : public LibraryMessages
{
public:
    QStringList shown;
    void Information(const QString& title, const QString& text) override { shown << title + ": " + text; }
    void Exclamation(const QString& title, const QString& text) override { shown << title + ": " + text; }
    void Critical(const QString& title, const QString& text) override { shown << title + ": " + text; }
    bool AskYesNo(const QString& title, const QString& text) override
    {
        shown << title + ": " + text;
        return true;
    }
};

ScreenState StoredScreen()
{
    ScreenState screen;
    screen.Rows = {test::RsiRow()};
    screen.AnalysisType = 2;
    screen.ApplyTo = 1;
    screen.ScanRange = 1;
    screen.ScanRangeNumber = 7;
    screen.FormulaText = "Sell = RSIa( Close, 14 ) > 70;";
    screen.ConditionExpression = "RSIa( Close, 14 ) > 70";
    screen.FilterExpression = "GroupID() == 4";
    screen.ScanName = "";
    return screen;
}

} // namespace

class MainWindowLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void savesOpensAndSavesInPlace()
    {
        test::TempFolder folder;
        frmMain window;
        MainWindowScreenHost<frmMain> host(window);
        RecordingMessages messages;
        LibraryCommands commands(folder.Path(), host, &window, &messages);
        window.LoadScreen(StoredScreen());

        // Save: no record yet, so the window asks for a name and a folder.
        int windows = 0;
        commands.ShowWindow = [&](frmOpenSave& w) {
            ++windows;
            QCOMPARE(w.windowTitle(), QString("Save scan as"));
            w.TreeView1_NodeClick(w.FindNode("X3"));
            w.Text1->setText("Overbought");
            w.btnOK_Click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        };
        commands.Save();
        QCOMPARE(windows, 1);
        QCOMPARE(window.ScanName(), std::string("Overbought"));
        QCOMPARE(window.windowTitle(), QString("TickSieve - [Overbought]"));
        QCOMPARE(window.Conditions().Rows.at(0).ScanNumber, std::optional<std::int32_t>(1));

        // A second Save writes in place without a window.
        commands.Save();
        QCOMPARE(windows, 1);

        // New screen, then open the record again: everything comes back.
        test::Child<ConditionGridPanel>(window).btnClearAll_Click();
        QVERIFY(window.Conditions().Rows.empty());
        commands.ShowWindow = [&](frmOpenSave& w) {
            ++windows;
            QCOMPARE(w.windowTitle(), QString("Open File"));
            w.FindNode("X3")->setExpanded(true);
            w.TreeView1_NodeClick(w.FindNode("Z1"));
            w.btnOK_Click();
        };
        commands.Open();
        QCOMPARE(windows, 2);
        const ScreenState opened = window.CurrentScreen();
        ScreenState expected = StoredScreen();
        QCOMPARE(opened.AnalysisType, expected.AnalysisType);
        QCOMPARE(opened.ApplyTo, expected.ApplyTo);
        QCOMPARE(opened.ScanRange, expected.ScanRange);
        QCOMPARE(opened.ScanRangeNumber, expected.ScanRangeNumber);
        QCOMPARE(opened.FilterExpression, expected.FilterExpression);
        QCOMPARE(opened.ConditionExpression, expected.ConditionExpression);
        QCOMPARE(opened.ScanName, std::string("Overbought"));
        QCOMPARE(opened.Rows.size(), std::size_t(1));
        QCOMPARE(opened.Rows.at(0).Sentence, expected.Rows.at(0).Sentence);
        QCOMPARE(opened.Rows.at(0).ScanNumber, std::optional<std::int32_t>(1));

        // Deleting the scan in the window makes the next Save ask for a name again.
        commands.ShowWindow = [&](frmOpenSave& w) {
            ++windows;
            w.FindNode("X3")->setExpanded(true);
            w.TreeView1_MouseDown(Qt::RightButton, w.TreeView1->visualItemRect(w.FindNode("Z1")).center());
            w.mFile->hide();
            w.mDelete_Click();
            w.reject();
        };
        commands.Open();
        QCOMPARE(window.Conditions().Rows.at(0).ScanNumber, std::optional<std::int32_t>());
        QCOMPARE(commands.Library().ScanCount(), 0);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.join('\n')));
    }
};

QTEST_MAIN(MainWindowLibraryTest)
#include "MainWindowLibraryTest.moc"
