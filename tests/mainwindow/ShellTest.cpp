// The main window's frame: control names and captions, the menu tree, the
// toolbar, the View toggles stored in the settings, and the commands it hands
// to the rest of the program.

#include "WindowDriver.h"

#include "FileSettingsStore.h"
#include "ProgramSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

class MessageRecorder : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        Messages.push_back(caption + ": " + text);
    }
    std::vector<std::string> Messages;
};

// A settings branch in a throw-away folder.
struct TestSettings
{
    QTemporaryDir folder;
    FileSettingsStore store{
        StoreFiles{folder.filePath("user.ini").toStdString(), folder.filePath("machine.ini").toStdString()}};
    MessageRecorder messages;
    CProgramSettings settings{store, messages};

    TestSettings()
    {
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
    }

    std::string Read(const std::string& section, const std::string& key)
    {
        settings.SetSection(section);
        return settings.ReadEntry(key, "missing");
    }
};

QString Caption(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title();
    return {};
}

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DrivenWindow> window;

private slots:
    void init() { window = ShowWindow(); }
    void cleanup() { window.reset(); }

    void controlsCarryTheirNamesAndCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> controls[] = {
            {"frame1", "Indicator 1"},
            {"Frame2", "Comparison operator/type"},
            {"frame3", "Indicator 2"},
            {"lblTP1", "1st Bar:"},
            {"lblTP2", "2nd Bar:"},
            {"chkModify1", " Modify Value:"},
            {"chkModify2", " Modify Value:"},
            {"lblModify1", "By:"},
            {"lblModify2", "By:"},
            {"lblVal1", "Value"},
            {"btnAnd", "&AND"},
            {"btnOr", "&OR"},
            {"btnRemove", "C&lear Row"},
            {"btnClearAll", "&Clear All"},
            {"optExplore", "Explore"},
            {"optScanBuy", "Scan - Buy"},
            {"optScanSell", "Scan - Sell"},
            {"optAllTickers", "all tickers"},
            {"OptCurrentTicker", "current ticker"},
            {"OptUseFilter", "apply filter..."},
            {"optAllBars", "all bars"},
            {"OptLastBars", "n last bars"},
            {"OptLastDays", "n last days"},
            {"lblRange", "n ="},
            {"btnFilter", ""},
        };
        for (const auto& [name, caption] : controls)
            QTest::newRow(name) << name << caption;
        for (const char* name :
             {"cboIA1",  "cboED1",      "txtTP1",      "cboModify1", "txtModify1", "cboCO",        "cboCT",
              "cboIA2",  "cboED2",      "txtTP2",      "cboModify2", "txtModify2", "cboModifyED2", "frame4",
              "txtVal1", "MSFlexGrid1", "txtForumlae", "txtRange",   "btnRun",     "Toolbar1"})
            QTest::newRow(name) << name << QString();
    }

    void controlsCarryTheirNamesAndCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        const QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        if (!caption.isEmpty())
            QCOMPARE(Caption(control), caption);
    }

    void initialListContents()
    {
        QCOMPARE(Entries(window->cboModifyED2), (QStringList{"Value", "Percent"}));
        QVERIFY(Edit(*window, "cboIA1=MA (Long); cboCO=crosses above; cboIA2=MA (Short); chkModify2=on"));
        QCOMPARE(Entries(window->cboModify2), (QStringList{"Increase", "Decrease", "Multiply", "Divide"}));
        QCOMPARE(Entries(window->cboModifyED2), (QStringList{"Value", "Percent"}));
    }

    void menuTree_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries"); // name|caption|shortcut, "-" entries are separators
        QTest::newRow("File") << "mFile"
                              << "&File"
                              << QStringList{"mNew|&New|Ctrl+N",  "mB1|-|", "mOpen|&Open|Ctrl+O", "mSave|&Save|Ctrl+S",
                                             "mSaveAs|Save &As|", "mB2|-|", "mExit|&Exit|Ctrl+E"};
        QTest::newRow("Edit") << "mEdit"
                              << "&Edit"
                              << QStringList{"mUndo|&Undo|Ctrl+Z", "mRedo|&Redo|Ctrl+Y", "mCopy|&Copy|Ctrl+C"};
        QTest::newRow("View") << "mView"
                              << "&View"
                              << QStringList{"mMOS|&Minimise on scan|", "mICWC|&Include comments with code|",
                                             "mWITB|&Window in taskbar|"};
        QTest::newRow("Tools") << "mTools"
                               << "&Tools" << QStringList{"mPreferences|&Preferences...|Ctrl+P"};
        QTest::newRow("Help") << "mHelp"
                              << "&Help"
                              << QStringList{"mContents|&Contents|", "mReadme|Read &Me|",
                                             "mAbout|&About TickSieve...|"};
        QTest::newRow("grid menu") << "mMSFlex"
                                   << "MSFlex"
                                   << QStringList{"mAND|&AND|",
                                                  "mOR|&OR|",
                                                  "mB3|-|",
                                                  "mAddLeftBracket|+ (|",
                                                  "mRemoveLeftBracket|-  (|",
                                                  "mAddRightBracket|+ )|",
                                                  "mRemoveRightBracket|-  )|"};
    }

    void menuTree()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        const QMenu* found = window->findChild<QMenu*>(menu);
        QVERIFY(found);
        QCOMPARE(found->title(), title);
        QCOMPARE(window->menuBar()->actions().contains(found->menuAction()), menu != "mMSFlex");
        const QList<QAction*> actions = found->actions();
        QCOMPARE(actions.size(), entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QStringList parts = entries[i].split('|');
            QCOMPARE(actions[i]->objectName(), parts[0]);
            if (parts[1] == "-") {
                QVERIFY(actions[i]->isSeparator());
            } else {
                QCOMPARE(actions[i]->text(), parts[1]);
                QCOMPARE(actions[i]->shortcut(), QKeySequence(parts[2]));
            }
        }
    }

    void viewTogglesStartAsBuilt()
    {
        QVERIFY(window->mMOS->isChecked());
        QVERIFY(window->mICWC->isChecked());
        QVERIFY(!window->mWITB->isChecked());
    }

    void toolbarSharesTheMenuEntries()
    {
        QCOMPARE(window->Toolbar1->actions(),
                 (QList<QAction*>{window->mNew, window->mOpen, window->mSave, window->mCopy, window->mPreferences}));
        const QStringList keys{"New", "Open", "Save", "Copy", "Preferences"};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QWidget* button = window->Toolbar1->widgetForAction(window->Toolbar1->actions()[i]);
            QCOMPARE(button->objectName(), keys[i]);
            QVERIFY2(!window->Toolbar1->actions()[i]->icon().pixmap(16).isNull(), qPrintable(keys[i]));
        }
    }

    // Each command another part of the program carries out is announced once.
    void commandsAreHandedOn()
    {
        const std::pair<QAction*, void (frmMain::*)()> entries[] = {
            {window->mOpen, &frmMain::OpenRequested},
            {window->mSave, &frmMain::SaveRequested},
            {window->mSaveAs, &frmMain::SaveAsRequested},
            {window->mCopy, &frmMain::CopyRequested},
            {window->mPreferences, &frmMain::PreferencesRequested},
            {window->mContents, &frmMain::ContentsRequested},
            {window->mReadme, &frmMain::ReadmeRequested},
            {window->mAbout, &frmMain::AboutRequested},
        };
        for (const auto& [entry, signal] : entries) {
            QSignalSpy spy(window.get(), signal);
            entry->trigger();
            QVERIFY2(spy.count() == 1, qPrintable(entry->objectName()));
        }
        QSignalSpy run(window.get(), &frmMain::RunRequested);
        QSignalSpy filter(window.get(), &frmMain::FilterRequested);
        QTest::mouseClick(window->btnRun, Qt::LeftButton);
        QTest::mouseClick(window->btnFilter, Qt::LeftButton);
        QCOMPARE(run.count(), 1);
        QCOMPARE(filter.count(), 1);
    }

    void shortcutsAndToolbarButtonsRunTheirEntries()
    {
        QSignalSpy open(window.get(), &frmMain::OpenRequested);
        QSignalSpy save(window.get(), &frmMain::SaveRequested);
        QSignalSpy preferences(window.get(), &frmMain::PreferencesRequested);
        window->MSFlexGrid1->setFocus();
        QTest::keyClick(window->MSFlexGrid1, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(window->MSFlexGrid1, Qt::Key_P, Qt::ControlModifier);
        QTest::mouseClick(window->Toolbar1->findChild<QToolButton*>("Save"), Qt::LeftButton);
        QCOMPARE(open.count(), 1);
        QCOMPARE(preferences.count(), 1);
        QCOMPARE(save.count(), 1);
    }

    void exitClosesTheWindow()
    {
        window->mFile->popup(window->mapToGlobal(QPoint(10, 10)));
        QVERIFY(ClickMenuEntry(window->mFile, window->mExit));
        QVERIFY(!window->isVisible());
    }

    // Each click flips the check mark and stores it at once.
    void viewTogglesAreStored()
    {
        TestSettings stored;
        window->SetSettings(&stored.settings);
        const std::tuple<QAction*, std::string, bool> toggles[] = {
            {window->mMOS, "MinOnScan", true},
            {window->mICWC, "IncludeCommentWithCode", true},
            {window->mWITB, "WindowInTaskBar", false},
        };
        QSignalSpy taskbar(window.get(), &frmMain::WindowInTaskbarToggled);
        for (const auto& [entry, value, initially] : toggles) {
            for (const bool expected : {!initially, initially}) {
                window->mView->popup(window->mapToGlobal(QPoint(10, 10)));
                QVERIFY(ClickMenuEntry(window->mView, entry));
                QCOMPARE(entry->isChecked(), expected);
                QCOMPARE(stored.Read("Settings\\", value), std::string(expected ? "1" : "0"));
            }
        }
        QCOMPARE(taskbar.count(), 2);
        QCOMPARE(taskbar.at(0).at(0).toBool(), true);
        QCOMPARE(taskbar.at(1).at(0).toBool(), false);
        QVERIFY(stored.messages.Messages.empty());
    }

    void togglesWithoutSettingsStillFlip()
    {
        window->mMOS->trigger();
        QVERIFY(!window->mMOS->isChecked());
    }

    void indicatorParametersComeFromTheSettings()
    {
        TestSettings stored;
        stored.settings.SetSection("Settings\\Indicator\\16");
        stored.settings.WriteEntry("2", "21");
        window->SetSettings(&stored.settings);
        QVERIFY(Edit(*window, "cboIA1=RSI; cboCO=is less than; cboCT=Value; txtVal1=30"));
        QCOMPARE(window->ConditionExpression(), std::string("RSIa( Close, 21 ) < 30"));
    }

    void rightClickOnTheFormulaOpensTheEditMenu()
    {
        QVERIFY(Edit(*window, "cboIA1=OBV; cboCO=is greater than; cboCT=Value; txtVal1=1"));
        QTest::mouseClick(window->txtForumlae->viewport(), Qt::RightButton, {}, QPoint(20, 10));
        QVERIFY(window->mEdit->isVisible());
        window->mEdit->hide();
    }

    // Tab walks the window from the first indicator to the run button.
    void tabOrderFollowsTheWork()
    {
        const QStringList order{"cboIA1",      "txtTP1",      "cboCO",      "cboIA2",   "btnAnd", "btnClearAll",
                                "MSFlexGrid1", "txtForumlae", "optExplore", "txtRange", "btnRun"};
        QStringList seen;
        QWidget* widget = window->cboIA1;
        for (int steps = 0; steps < 200 && seen.size() < order.size(); ++steps) {
            if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
                seen << widget->objectName();
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(seen, order);
    }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
