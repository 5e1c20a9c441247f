// Undo and Redo in the main window: every completed user action is one step,
// and taking it back shows the whole screen as it was before it, down to the
// formula box's colours; taking it again shows it as it was after.

#include "WindowDriver.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

const QString kFilter = "(MarketID(1) == 1)";

QString RowText(const ConditionRow& r)
{
    auto number = [](const auto& optional) { return optional ? QString::number(*optional) : QString("-"); };
    return QStringList{number(r.ComparisonOperator),
                       QString::fromStdString(r.CodeLeft),
                       QString::fromStdString(r.CodeRight),
                       QString::fromStdString(r.Connector),
                       number(r.IndicatorA),
                       QString::fromStdString(r.DetailA),
                       QString::number(r.PeriodA),
                       QString::number(r.ModifyA),
                       QString::number(r.ModifyAmountA),
                       QString::fromStdString(r.ModifyKindA),
                       QString::fromStdString(r.CompareTo),
                       number(r.IndicatorB),
                       QString::fromStdString(r.DetailB),
                       QString::number(r.PeriodB),
                       QString::number(r.ModifyB),
                       QString::number(r.ModifyAmountB),
                       QString::fromStdString(r.ModifyKindB),
                       QString::fromStdString(r.ModifyUnitB),
                       QString::number(r.Value),
                       QString::number(r.RowNumber),
                       number(r.ScanNumber),
                       QString::fromStdString(r.Sentence),
                       QString::number(r.LeftBrackets),
                       QString::number(r.RightBrackets)}
        .join('|');
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DrivenWindow> window;
    ScreenState stored; // what opening a saved scan puts back

    // The screen as the widgets show it, one line per fact, read from the
    // controls themselves rather than from the window's own record of them.
    QStringList View() const
    {
        QStringList view;
        view << "caption " + window->windowTitle();
        for (int line = 0; line < window->MSFlexGrid1->LineCount(); ++line)
            view << QString("grid %1 %2").arg(line).arg(Line(*window, line));
        view << QString("current line %1").arg(window->MSFlexGrid1->CurrentLine());
        view << QString("list %1 %2 %3 %4")
                    .arg(window->GridCount())
                    .arg(QString::fromStdString(window->GridMode()), QString::fromStdString(window->GridOperator()))
                    .arg(window->SelectedRow().value_or(-1));
        for (const ConditionRow& row : window->Conditions().Rows)
            view << "row " + RowText(row);
        view << "expression " + QString::fromStdString(window->ConditionExpression());
        view << "filter " + QString::fromStdString(window->FilterExpression());
        view << "formula " + QString::fromStdString(window->FormulaBoxText());
        for (QTextBlock block = window->txtForumlae->document()->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                view << QString("shown %1 %2 %3")
                            .arg(fragment.fragment().text(),
                                 fragment.fragment().charFormat().foreground().color().name())
                            .arg(fragment.fragment().charFormat().fontWeight());
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            const QString name = control->objectName();
            QString state = QString("%1 %2%3").arg(name, control->isHidden() ? "hidden" : "shown",
                                                   control->isEnabled() ? " on" : " off");
            // What a hidden control would hold is not shown; a disabled list does not open.
            const bool shown = !control->isHidden();
            if (const auto* list = qobject_cast<const QComboBox*>(control); list && shown)
                state += " [" + list->currentText() + "] " + (list->isEnabled() ? Entries(list).join(',') : "");
            else if (const auto* box = qobject_cast<const QLineEdit*>(control); box && shown)
                state += " [" + box->text() + "]";
            else if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && shown)
                state += button->isChecked() ? " checked" : "";
            else if (const auto* label = qobject_cast<const QLabel*>(control); label && shown)
                state += " [" + label->text() + "]";
            else if (shown && !qobject_cast<const QGroupBox*>(control) && name != "frame4")
                continue;
            if (!name.isEmpty())
                view << state;
        }
        view << QString("working %1 %2 %3 %4 %5 %6")
                    .arg(window->TP1().value_or(-1))
                    .arg(window->TP2().value_or(-1))
                    .arg(window->Modify1())
                    .arg(window->Modify2())
                    .arg(QString::fromStdString(window->Value1()))
                    .arg(window->ComparisonOperator().value_or(-1));
        view << QString("options %1 %2 %3 %4")
                    .arg(window->AnalysisType())
                    .arg(window->ApplyTo())
                    .arg(window->ScanRange())
                    .arg(window->ScanRangeNumber());
        return view;
    }

    static void Keys(QKeyCombination keys)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), keys.key(), keys.keyboardModifiers());
    }
    static void Undo() { Keys(Qt::CTRL | Qt::Key_Z); }
    static void Redo() { Keys(Qt::CTRL | Qt::Key_Y); }

    // One user action: "control=value" in the editor (a number box is left
    // afterwards), a button, "menu <line> <entry>" on the grid's context menu,
    // "line <n>" to pick a line for editing, an option button, New, Open,
    // Filter (the filter window's OK) or Save.
    bool Do(const QString& action)
    {
        const QStringList words = action.split(' ');
        if (action.contains('=')) {
            if (!Edit(*window, action))
                return false;
            if (auto* box = window->findChild<QLineEdit*>(action.section('=', 0, 0).trimmed()))
                Leave(box);
            return true;
        }
        if (words[0] == "menu") {
            RightClickLine(*window, words[1].toInt());
            auto* entry = window->findChild<QAction*>(words[2]);
            return entry && ClickMenuEntry(window->mMSFlex, entry);
        }
        if (words[0] == "line") {
            ClickLine(*window, words[1].toInt());
            return true;
        }
        if (action == "New")
            Keys(Qt::CTRL | Qt::Key_N);
        else if (action == "Open")
            Keys(Qt::CTRL | Qt::Key_O);
        else if (action == "Save")
            Keys(Qt::CTRL | Qt::Key_S);
        else if (auto* button = window->findChild<QAbstractButton*>(action))
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2)); // an option's circle
        else
            return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        window = ShowWindow();
        QVERIFY(Edit(*window, "cboIA1=RSI; cboCO=has been greater than; txtVal1=70; txtTP1=2"));
        QTest::mouseClick(window->btnOr, Qt::LeftButton);
        QVERIFY(Edit(*window, "cboIA1=ADX; cboCO=is less than; cboCT=Value; txtVal1=20"));
        stored = window->CurrentScreen();
        stored.ScanName = "Weekly breakouts";
        stored.AnalysisType = 1;
        stored.ScanRange = 1;
        stored.ScanRangeNumber = 20;
        for (ConditionRow& row : stored.Rows)
            row.ScanNumber = 3;
        window.reset();
    }

    void init()
    {
        window = ShowWindow();
        // What the library and the filter window do when their windows close with OK.
        connect(window.get(), &frmMain::OpenRequested, window.get(), [this] { window->LoadScreen(stored); });
        connect(window.get(), &frmMain::FilterRequested, window.get(), [this] {
            window->SetFilterExpression(kFilter.toStdString());
            window->UpdateFormula();
        });
        connect(window.get(), &frmMain::SaveRequested, window.get(), [this] {
            window->SetScanNumbers(7);
            window->SetScanName("Saved");
        });
    }
    void cleanup() { window.reset(); }

    void everyStepBackAndForth_data()
    {
        QTest::addColumn<QStringList>("actions"); // "~" marks an action that is no step
        QTest::newRow("one condition, a list choice and a box edit each a step") << QStringList{
            "cboIA1=RSI", "cboCO=has been greater than", "txtVal1=70", "txtTP1=5", "cboCO=has been less than"};
        QTest::newRow("modifiers, their kinds, units and amounts")
            << QStringList{"cboIA1=MA (Short)",    "cboED1=Exponential",  "chkModify1=on",    "cboModify1=Multiply",
                           "txtModify1=1.5",       "cboCO=crosses above", "cboIA2=MA (Long)", "chkModify2=on",
                           "cboModifyED2=Percent", "txtModify2=3",        "chkModify1=off"};
        QTest::newRow("AND, OR, brackets and connectors of the grid menu") << QStringList{"cboIA1=RSI",
                                                                                          "cboCO=has been greater than",
                                                                                          "txtVal1=70",
                                                                                          "btnAnd",
                                                                                          "btnOr",
                                                                                          "cboIA1=OBV",
                                                                                          "cboCO=is greater than",
                                                                                          "cboCT=Value",
                                                                                          "txtVal1=100",
                                                                                          "~line 0",
                                                                                          "menu 0 mAddLeftBracket",
                                                                                          "~line 1",
                                                                                          "menu 1 mAddRightBracket",
                                                                                          "menu 1 mAND",
                                                                                          "~line 0",
                                                                                          "menu 0 mRemoveLeftBracket"};
        QTest::newRow("editing a stored line, Clear Row and Clear All")
            << QStringList{"cboIA1=RSI",  "cboCO=has been greater than",
                           "txtVal1=70",  "btnAnd",
                           "cboIA1=OBV",  "cboCO=is greater than",
                           "cboCT=Value", "txtVal1=100",
                           "btnOr",       "~line 0",
                           "txtVal1=80",  "btnRemove",
                           "~line 1",     "btnRemove",
                           "btnClearAll"};
        QTest::newRow("options, the filter and the range") << QStringList{"cboIA1=RSI",  "cboCO=has been greater than",
                                                                          "txtVal1=70",  "optScanBuy",
                                                                          "optScanSell", "OptUseFilter",
                                                                          "btnFilter",   "OptCurrentTicker",
                                                                          "OptLastDays", "txtRange=30",
                                                                          "optAllBars",  "optExplore"};
        QTest::newRow("opening a saved scan, saving it and New")
            << QStringList{"cboIA1=RSI", "cboCO=has been greater than",
                           "txtVal1=70", "Open",
                           "~line 1",    "txtVal1=25",
                           "~Save",      "optScanSell",
                           "New",        "Open"};
    }

    void everyStepBackAndForth()
    {
        QFETCH(QStringList, actions);
        std::vector<QStringList> states{View()};
        for (const QString& action : actions) {
            const bool step = !action.startsWith('~');
            QVERIFY2(Do(step ? action : action.mid(1)), qPrintable(action));
            const QStringList after = View();
            if (!step) {
                states.back() = after;
                continue;
            }
            QVERIFY2(after != states.back(), qPrintable("nothing changed: " + action));
            QVERIFY(window->mUndo->isEnabled());
            QVERIFY(!window->mRedo->isEnabled());
            Undo();
            QCOMPARE(View(), states.back());
            QVERIFY(window->mRedo->isEnabled());
            Redo();
            QCOMPARE(View(), after);
            states.push_back(after);
        }
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            Undo();
            QCOMPARE(View(), states[i - 1]);
        }
        QVERIFY(!window->mUndo->isEnabled());
        for (std::size_t i = 1; i < states.size(); ++i) {
            Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z); // the second Redo key
            QCOMPARE(View(), states[i]);
        }
        QVERIFY(!window->mRedo->isEnabled());
    }

    void nothingToUndoOrRedoAtFirst()
    {
        QVERIFY(!window->mUndo->isEnabled());
        QVERIFY(!window->mRedo->isEnabled());
        QCOMPARE(window->mRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
        const QStringList before = View();
        Undo();
        QCOMPARE(View(), before);
    }

    void aNewActionAfterUndoDropsTheRedoSteps()
    {
        QVERIFY(Do("cboIA1=RSI"));
        QVERIFY(Do("cboCO=has been greater than"));
        Undo();
        QVERIFY(window->mRedo->isEnabled());
        QVERIFY(Do("cboCO=has been less than"));
        QVERIFY(!window->mRedo->isEnabled());
        const QStringList now = View();
        Redo();
        QCOMPARE(View(), now);
    }

    // All the keys typed into a box are one step, which the window's Undo
    // takes back even while the box still has the focus. The box takes its own
    // keys back first; the undo keys reach the window once it has none left.
    void aBoxEditIsOneStepAlsoWhileTheBoxHasTheFocus()
    {
        QVERIFY(Do("cboIA1=RSI"));
        QVERIFY(Do("cboCO=has been greater than"));
        const QStringList before = View();
        QVERIFY(Type(window->txtVal1, "705"));
        QVERIFY(window->txtVal1->hasFocus());
        const QStringList typed = View();
        QCOMPARE(Line(*window, 0), "The RSI has been greater than 705 on the current bar");
        QVERIFY(window->mUndo->isEnabled()); // before any step was recorded
        window->mUndo->trigger();            // Edit > Undo
        QCOMPARE(View(), before);
        QVERIFY(window->txtVal1->hasFocus());
        window->mRedo->trigger();
        QCOMPARE(View(), typed);
        // The box goes on taking the user's changes, and its own undo takes back keys.
        QTest::keyClick(window->txtVal1, Qt::Key_Backspace);
        QCOMPARE(Line(*window, 0), "The RSI has been greater than 70 on the current bar");
        Undo();
        QCOMPARE(window->txtVal1->text(), QString("705"));
        Leave(window->txtVal1);
        const QStringList left = View();
        // Back in the box, which has nothing of its own to take back: the window's steps.
        window->txtVal1->setFocus(Qt::TabFocusReason);
        Undo();
        QCOMPARE(View().filter("grid 0"), before.filter("grid 0"));
        QCOMPARE(window->txtVal1->text(), QString(""));
        Redo();
        QCOMPARE(View(), left);
    }

    void theHistoryKeepsTheLastStepsOnly()
    {
        QVERIFY(Do("cboIA1=RSI"));
        QVERIFY(Do("cboCO=has been greater than"));
        const std::size_t steps = frmMain::kUndoLimit + 20;
        for (std::size_t i = 0; i < steps; ++i)
            QVERIFY(Do(i % 2 == 0 ? "optScanBuy" : "optExplore"));
        QCOMPARE(window->History().UndoCount(), frmMain::kUndoLimit);
        for (std::size_t i = 0; i < frmMain::kUndoLimit; ++i)
            Undo();
        QVERIFY(!window->mUndo->isEnabled());
        QCOMPARE(window->cboCO->currentText(), QString("has been greater than")); // the oldest steps are gone
    }

    // Deleting a scan in the library window moves the later records up: no
    // state that comes back may save into a record by its old number.
    void aDeletedScanLeavesNoRecordNumberInTheHistory()
    {
        QVERIFY(Do("Open"));
        QVERIFY(Do("optScanSell"));
        window->SetScanNumbers(std::nullopt);
        Undo();
        QCOMPARE(window->AnalysisType(), 1);
        QCOMPARE(window->Conditions().Rows.size(), std::size_t(2));
        for (const ConditionRow& row : window->Conditions().Rows)
            QVERIFY(!row.ScanNumber);
        Redo();
        for (const ConditionRow& row : window->Conditions().Rows)
            QVERIFY(!row.ScanNumber);
    }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
