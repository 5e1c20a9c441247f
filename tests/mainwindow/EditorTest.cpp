// The condition editor driven as a user drives it: layouts, handlers, number
// boxes, and the sentences and code of whole conditions.

#include "EditorLayout.h"
#include "WindowDriver.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTextEdit>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

// Every control a layout may touch, and the cboIA1/txtVal1 that none does.
const QStringList kLayoutControls{"frame1",     "Frame2",     "frame3",     "frame4",     "cboCT",      "cboCO",
                                  "cboIA2",     "txtTP1",     "lblTP1",     "txtTP2",     "lblTP2",     "cboED1",
                                  "cboED2",     "chkModify2", "cboModify2", "lblModify2", "txtModify2", "cboModifyED2",
                                  "chkModify1", "cboModify1", "lblModify1", "txtModify1", "cboIA1",     "txtVal1"};

struct Expected
{
    std::optional<bool> visible;
    std::optional<bool> enabled;
    bool emptied = false;
};

// "name shown off; name on; ...": what a row expects of each control it names.
std::map<QString, Expected> ParseLayout(const QString& text)
{
    std::map<QString, Expected> expected;
    for (const QString& cell : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = cell.split(' ', Qt::SkipEmptyParts);
        Expected& e = expected[words.front()];
        for (const QString& word : words.mid(1)) {
            if (word == "on" || word == "off")
                e.enabled = word == "on";
            else if (word == "shown" || word == "hidden")
                e.visible = word == "shown";
            else if (word == "emptied")
                e.emptied = true;
        }
    }
    return expected;
}

} // namespace

class EditorTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DrivenWindow> window;

    QStringList GridLines() const
    {
        QStringList lines;
        for (const std::string& line : window->MSFlexGrid1->LineTexts())
            lines << QString::fromStdString(line);
        return lines;
    }

private slots:
    void init() { window = ShowWindow(); }
    void cleanup() { window.reset(); }

    void startsEmpty()
    {
        QCOMPARE(window->objectName(), QString("frmMain"));
        QCOMPARE(window->cboIA1->count(), 40);
        QCOMPARE(window->cboIA1->currentIndex(), -1);
        QCOMPARE(window->cboIA1->itemText(0), QString("Acc/Dist"));
        QCOMPARE(window->txtTP1->text(), QString("0"));
        QCOMPARE(window->txtTP2->text(), QString("1"));
        QCOMPARE(window->lblTP1->text(), QString("1st Bar:"));
        QCOMPARE(window->chkModify1->text(), QString(" Modify Value:"));
        QVERIFY(window->frame1->isEnabled());
        QVERIFY(!window->Frame2->isEnabled());
        QVERIFY(!window->frame3->isEnabled());
        QCOMPARE(window->MSFlexGrid1->LineCount(), 15);
        QCOMPARE(window->GridMode(), std::string("ADD"));
        QCOMPARE(window->windowTitle(), QString("TickSieve"));
    }

    // What the editor shows after each step a user takes, one row per editor
    // mode: "shown"/"hidden" is the control's own visibility, "on"/"off" whether
    // the user can use it.
    void stepsShowTheirControls_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("controls");
        QTest::newRow("nothing chosen") << ""
                                        << "frame1 on; cboIA1 on; Frame2 off; frame3 off; frame4 hidden";
        QTest::newRow("first operand chosen")
            << "cboIA1=RSI"
            << "Frame2 on; cboCO on; txtTP1 on; chkModify1 on; frame3 off; cboCT off; frame4 hidden";
        QTest::newRow("crossing")
            << "cboIA1=ADX; cboCO=crosses above"
            << "frame3 on; cboCT off; cboIA2 shown on; txtTP2 hidden; chkModify2 shown off; frame4 hidden";
        QTest::newRow("compare before its target")
            << "cboIA1=RSI; cboCO=is greater than"
            << "cboCT on; cboIA2 shown off; txtTP2 shown off; chkModify2 shown off; frame4 hidden";
        QTest::newRow("compare with an indicator")
            << "cboIA1=RSI; cboCO=is greater than; cboCT=Indicator"
            << "cboIA2 shown off; txtTP2 shown on; chkModify2 shown on; frame4 hidden";
        QTest::newRow("compare with a value")
            << "cboIA1=RSI; cboCO=is greater than; cboCT=Value"
            << "frame4 shown; txtVal1 on; cboIA2 hidden; txtTP2 hidden; chkModify2 hidden";
        QTest::newRow("has been before its target") << "cboIA1=RSI; cboCO=has been above"
                                                    << "cboCT on; cboIA2 hidden; txtTP2 hidden; frame4 hidden";
        QTest::newRow("has been with an indicator")
            << "cboIA1=RSI; cboCO=has been above; cboCT=Indicator"
            << "cboIA2 shown off; chkModify2 shown on; txtTP2 hidden; frame4 hidden";
        QTest::newRow("has been with a value") << "cboIA1=RSI; cboCO=has been below; cboCT=Value"
                                               << "frame4 shown; txtVal1 on; cboIA2 hidden";
        QTest::newRow("reached a value") << "cboIA1=RSI; cboCO=has been greater than"
                                         << "frame4 shown; txtVal1 on; txtTP1 on; cboCT off; cboIA2 hidden";
        QTest::newRow("lowest or highest") << "cboIA1=RSI; cboCO=lowest it has been"
                                           << "txtTP1 on; frame3 off; frame4 hidden; cboIA2 hidden";
    }

    void stepsShowTheirControls()
    {
        QFETCH(QString, steps);
        QFETCH(QString, controls);
        QVERIFY(Edit(*window, steps));
        for (const auto& [name, e] : ParseLayout(controls)) {
            const QWidget* control = window->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            if (e.visible)
                QVERIFY2(control->isHidden() != *e.visible, qPrintable(name));
            if (e.enabled)
                QVERIFY2(control->isEnabled() == *e.enabled, qPrintable(name));
        }
    }

    // The window carries out its layouts as they are written: from either extreme
    // every property a layout sets ends as it says, and every other one stays.
    void layoutsSetWhatTheyNameAndNothingElse()
    {
        for (int mode = 0; mode < 10; ++mode) {
            const std::vector<LayoutChange>& changes = EditorLayout(static_cast<EditorMode>(mode));
            QVERIFY(!changes.empty());
            for (const bool start : {true, false}) {
                for (const QString& name : kLayoutControls) {
                    QWidget* control = window->findChild<QWidget*>(name);
                    QVERIFY2(control, qPrintable(name));
                    control->setVisible(start);
                    control->setEnabled(start);
                }
                window->cboCT->addItem("Indicator");
                window->SetEditorLayout(static_cast<EditorMode>(mode));
                bool emptied = false;
                for (const QString& name : kLayoutControls) {
                    Expected e;
                    for (const LayoutChange& change : changes) {
                        if (QString::fromUtf8(change.Control.data(), qsizetype(change.Control.size())) != name)
                            continue;
                        e = {change.Visible, change.Enabled, change.Emptied};
                        emptied = emptied || (name == "cboCT" && change.Emptied);
                    }
                    const QWidget* control = window->findChild<QWidget*>(name);
                    const QByteArray what =
                        (QString::number(mode) + " " + name + (start ? " from on/shown" : " from off/hidden")).toUtf8();
                    // The control's own enabled state, not the one it takes from a disabled frame.
                    QVERIFY2(!control->testAttribute(Qt::WA_ForceDisabled) == e.enabled.value_or(start), what);
                    QVERIFY2(!control->isHidden() == e.visible.value_or(start), what);
                }
                QCOMPARE(window->cboCT->count() == 0, emptied);
                window->cboCT->clear();
            }
        }
    }

    void rsiOffersAllButTheCrossings()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI"));
        QCOMPARE(EntryData(window->cboCO), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QCOMPARE(window->cboCO->itemText(0), QString("is equal to"));
        QVERIFY(window->Frame2->isEnabled());
        QVERIFY(!window->frame3->isEnabled());
        QVERIFY(window->cboED1->isHidden());
        QVERIFY(window->chkModify1->isEnabled());
        // Choosing the first operand does not write the grid.
        QCOMPARE(Line(*window, 0), QString());
    }

    void rsiHasBeenAgainstAnIndicatorTakesItsOnlyComparable()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI; cboCO=has been above; cboCT=Indicator"));
        QCOMPARE(window->cboIA2->currentText(), QString("RSI"));
        QVERIFY(!window->cboIA2->isEnabled());
        QVERIFY(window->chkModify2->isEnabled());
        QVERIFY(!window->chkModify2->isHidden());
        // Storing the has-been condition at the comparison's pick raised the zero bar count to 1.
        QCOMPARE(window->TP1(), std::optional<std::int32_t>(1));
        QCOMPARE(Line(*window, 0), QString("The RSI has been above the RSI for the previous 1 bar"));
    }

    void adxCrossingOffersItsThreeIndicatorsSorted()
    {
        QVERIFY(Edit(*window, "cboIA1=ADX; cboCO=crosses above"));
        QCOMPARE(Entries(window->cboIA2), (QStringList{"ADX", "DI-", "DI+"}));
        QCOMPARE(window->cboIA2->currentIndex(), -1);
        QVERIFY(window->cboIA2->isEnabled());
        QVERIFY(!window->chkModify2->isEnabled());
        QVERIFY(window->txtTP2->isHidden());
        QCOMPARE(window->lblTP1->text(), QString("Bars:"));
        QCOMPARE(Line(*window, 0), QString("The ADX crosses above the"));
        QVERIFY(Edit(*window, "cboIA2=DI-"));
        QVERIFY(window->chkModify2->isEnabled());
        QVERIFY(!window->txtTP2->isEnabled());
        QCOMPARE(Line(*window, 0), QString("The ADX crosses above the DI- on the current bar"));
    }

    void greaterThanAsksIndicatorOrValue()
    {
        QVERIFY(Edit(*window, "cboIA1=MA (Short); cboCO=is greater than"));
        QCOMPARE(Entries(window->cboCT), (QStringList{"Indicator", "Value"}));
        QCOMPARE(window->cboCT->currentIndex(), -1);
        QCOMPARE(window->cboIA2->count(), 0);
        QCOMPARE(window->lblTP1->text(), QString("1st Bar"));
        QVERIFY(Edit(*window, "cboCT=Value"));
        QVERIFY(!window->frame4->isHidden());
        QVERIFY(window->cboIA2->isHidden());
        QVERIFY(window->chkModify2->isHidden());
        QVERIFY(window->cboModify2->isHidden());
        QVERIFY(window->cboModifyED2->isHidden());
        QVERIFY(Edit(*window, "cboCT=Indicator"));
        QVERIFY(window->frame4->isHidden());
        QVERIFY(window->cboIA2->isEnabled());
        QCOMPARE(window->cboIA2->count(), 14);
    }

    void lowestSwitchesOffTheSecondOperand()
    {
        QVERIFY(Edit(*window, "cboIA1=OBV; cboCO=lowest it has been"));
        QVERIFY(!window->cboCT->isEnabled());
        QVERIFY(!window->frame3->isEnabled());
        QCOMPARE(Line(*window, 0), QString("The OBV is the lowest it has been on the current bar"));
    }

    void detailListFollowsTheFirstOperand()
    {
        QVERIFY(Edit(*window, "cboIA1=MA (Short)"));
        QVERIFY(!window->cboED1->isHidden());
        QCOMPARE(Entries(window->cboED1), (QStringList{"Simple", "Exponential", "Weighted"}));
        QCOMPARE(window->cboED1->currentText(), QString("Simple"));
        QVERIFY(Edit(*window, "cboIA1=RSI"));
        QVERIFY(window->cboED1->isHidden());
    }

    void newFirstOperandResetsTheConditionButKeepsItsModifier()
    {
        QVERIFY(Edit(*window, "cboIA1=MA (Short); chkModify1=on; cboModify1=Divide; cboCO=is greater than; "
                              "cboCT=Indicator; cboIA2=MA (Long); chkModify2=on; txtTP1=3; txtTP2=4"));
        QVERIFY(window->chkModify2->isChecked());
        QVERIFY(Edit(*window, "cboIA1=EMA"));
        QCOMPARE(window->txtTP1->text(), QString("0"));
        QCOMPARE(window->txtTP2->text(), QString("1"));
        QCOMPARE(window->TP1(), std::optional<std::int32_t>(0));
        QCOMPARE(window->TP2(), std::optional<std::int32_t>(1));
        QCOMPARE(window->cboCO->currentIndex(), -1);
        QCOMPARE(window->ComparisonOperator(), std::nullopt);
        QCOMPARE(window->cboIA2->count(), 0);
        QVERIFY(!window->chkModify2->isChecked());
        QCOMPARE(window->cboModify2->count(), 0);
        QVERIFY(window->chkModify1->isChecked());
        QCOMPARE(window->cboModify1->currentText(), QString("Divide"));
        QVERIFY(!window->frame3->isEnabled());
    }

    // Each digit runs the chain: the phrase follows the bar count key by key.
    void typingInTheBarBoxRewritesTheSentenceAfterEachKey()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI; cboCO=has been below; cboCT=Value; txtVal1=30"));
        window->txtTP1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->txtTP1, Qt::Key_End);
        QTest::keyClick(window->txtTP1, Qt::Key_Backspace);
        QCOMPARE(Line(*window, 0), QString("The RSI on the current bar has been below 30"));
        QTest::keyClick(window->txtTP1, Qt::Key_1);
        QCOMPARE(Line(*window, 0), QString("The RSI for the previous 1 bar has been below 30"));
        QTest::keyClicks(window->txtTP1, "x-.");
        QCOMPARE(window->txtTP1->text(), QString("1"));
        QTest::keyClick(window->txtTP1, Qt::Key_2);
        QCOMPARE(Line(*window, 0), QString("The RSI for the previous 12 bars has been below 30"));
        QCOMPARE(window->Conditions().Rows.at(0).PeriodA, 12);
    }

    void barBoxesTakeDigitsAndBackspaceOnly()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI"));
        QVERIFY(Type(window->txtTP1, "1a2 -.3"));
        QCOMPARE(window->txtTP1->text(), QString("123"));
        QTest::keyClick(window->txtTP1, Qt::Key_Backspace);
        QCOMPARE(window->txtTP1->text(), QString("12"));
        QTest::keyClick(window->txtTP1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(window->txtTP1->text(), QString("12"));
        // Keys that type nothing edit as in any text box.
        QTest::keyClick(window->txtTP1, Qt::Key_Home);
        QTest::keyClick(window->txtTP1, Qt::Key_Delete, Qt::NoModifier);
        QCOMPARE(window->txtTP1->text(), QString("2"));
        QTest::keyClick(window->txtTP1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->txtTP1->text(), QString("12"));
        QTest::keyClick(window->txtTP1, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->txtTP1->selectedText(), QString("12"));
        QTest::keyClick(window->txtTP1, Qt::Key_7);
        QCOMPARE(window->txtTP1->text(), QString("7"));
        QTest::keyClick(window->txtTP1, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(window->txtTP1->text(), QString("7"));
    }

    void leavingANumberBoxShowsWhatWasStored_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString indicator = "cboIA1=MA (Short); chkModify1=on; cboCO=is greater than; cboCT=Indicator; "
                                  "cboIA2=MA (Long); chkModify2=on";
        const QString value = "cboIA1=MA (Short); cboCO=is greater than; cboCT=Value";
        QTest::newRow("negative amount A") << indicator << "txtModify1"
                                           << "-3"
                                           << "3";
        QTest::newRow("negative fraction A") << indicator << "txtModify1"
                                             << "-2.50"
                                             << "2.5";
        QTest::newRow("word amount B") << indicator << "txtModify2"
                                       << "abc"
                                       << "0";
        QTest::newRow("empty second bar") << indicator << "txtTP2"
                                          << ""
                                          << "0";
        QTest::newRow("empty first bar") << indicator << "txtTP1"
                                         << ""
                                         << "0";
        QTest::newRow("word value") << value << "txtVal1"
                                    << "abc"
                                    << "0";
        QTest::newRow("negative value kept") << value << "txtVal1"
                                             << "-1.5"
                                             << "-1.5";
        QTest::newRow("empty value") << value << "txtVal1"
                                     << ""
                                     << "0";
    }

    void leavingANumberBoxShowsWhatWasStored()
    {
        QFETCH(QString, setup);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(Edit(*window, setup));
        auto* control = window->findChild<QLineEdit*>(box);
        QVERIFY(Type(control, typed));
        Leave(control);
        QVERIFY(!control->hasFocus());
        QCOMPARE(control->text(), shown);
    }

    // The program selects a comparison while the grid has the focus: the
    // editor is configured, but no condition is written or stored.
    void programSelectionWhileTheGridHasTheFocusRunsNoBce()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI"));
        window->MSFlexGrid1->setFocus(Qt::OtherFocusReason);
        window->cboCO->setCurrentIndex(window->cboCO->findText("has been greater than"));
        QCOMPARE(window->CurrentControl(), std::string("MSFlexGrid1"));
        QVERIFY(!window->frame4->isHidden());
        QCOMPARE(Line(*window, 0), QString());
        QVERIFY(window->Conditions().Rows.empty());
        QCOMPARE(window->txtForumlae->toPlainText(), QString());
    }

    // The nested handlers of one pick (bar boxes rewritten, detail selected,
    // modifier unticked) write nothing: only the picked list's own BCE runs.
    void nestedHandlersDoNotRunBce()
    {
        QVERIFY(Edit(*window, "cboIA1=MA (Short); cboCO=crosses above; cboIA2=MA (Long); chkModify2=on"));
        QSignalSpy written(window->MSFlexGrid1->model(), &QAbstractItemModel::dataChanged);
        QVERIFY(Edit(*window, "cboCO=crosses below"));
        // cboCO's handler rewrites txtTP2, unticks chkModify2 and refills cboIA2; one line write follows.
        QCOMPARE(written.count(), 1);
        QCOMPARE(Line(*window, 0), QString("The Simple MA (Short) crosses below the"));
    }

    void chosenFirstOperandWithoutComparisonIsShownButNotStored()
    {
        QVERIFY(Edit(*window, "cboIA1=RSI; txtTP1=0"));
        QCOMPARE(Line(*window, 0), QString("The RSI of the current bar"));
        QCOMPARE(window->GridCount(), 1);
        QVERIFY(window->Conditions().Rows.empty());
        QCOMPARE(window->txtForumlae->toPlainText(), QString());
    }

    // Whole conditions: the grid's sentence and the stored code.
    void conditions_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("code");
        QTest::newRow("rsi has been greater than") << "cboIA1=RSI; cboCO=has been greater than; txtVal1=70; txtTP1=5"
                                                   << "The RSI has been greater than 70 within the last 5 bars"
                                                   << "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70";
        QTest::newRow("exponential crossing simple")
            << "cboIA1=MA (Short); cboED1=Exponential; cboCO=crosses above; cboIA2=MA (Long); cboED2=Simple"
            << "The Exponential MA (Short) crosses above the Simple MA (Long) on the current bar"
            << "Cross( EMA( Close, 5 ), MA( Close, 50 ) )";
        QTest::newRow("crossing within three bars")
            << "cboIA1=MA (Short); cboCO=crosses above; cboIA2=MA (Long); txtTP1=3"
            << "The Simple MA (Short) crosses above the Simple MA (Long) on or after the previous 3 bars"
            << "BarsSince( Cross( MA( Close, 5 ), MA( Close, 50 ) ) ) <= 3";
        QTest::newRow("price above medium average a bar ago")
            << "cboIA1=Price; cboCO=is greater than; cboCT=Indicator; cboIA2=MA (Medium); txtTP2=1"
            << "The Close Price of the current bar is greater than the Simple MA (Medium) of 1 bar ago"
            << "Close > Ref( MA( Close, 30 ), -1 )";
        QTest::newRow("exponential above price, both current")
            << "cboIA1=MA (Medium); cboED1=Exponential; cboCO=is greater than; cboCT=Indicator; cboIA2=Price; "
               "txtTP2=0"
            << "The Exponential MA (Medium) of the current bar is greater than the Close Price of the current bar"
            << "EMA( Close, 30 ) > Close";
        QTest::newRow("plain A does not name the detail of B")
            << "cboIA1=EMA; cboCO=is greater than; cboCT=Indicator; cboIA2=MA (Long); txtTP2=2"
            << "The EMA of the current bar is greater than the MA (Long) of 2 bars ago"
            << "EMA( Close, 5 ) > Ref( MA( Close, 50 ), -2 )";
        QTest::newRow("volume raised, has been above a value")
            << "cboIA1=Volume; chkModify1=on; txtModify1=10; cboCO=has been above; cboCT=Value; txtVal1=500; "
               "txtTP1=3"
            << "The Volume+10 for the previous 3 bars has been above 500"
            << "BarsSince( Volume+10 <= 500 ) >= 3";
        QTest::newRow("commodity channel lowest")
            << "cboIA1=Commodity Channel Index; cboCO=lowest it has been; txtTP1=1"
            << "The Commodity Channel Index is the lowest it has been for the previous 1 bar"
            << "Ref( LLV( CCIa( Close, 14 ), 1 ), -1 ) > CCIa( Close, 14 )";
        QTest::newRow("price of three bars ago above a value")
            << "cboIA1=Price; cboCO=is greater than; cboCT=Value; txtVal1=20; txtTP1=3"
            << "The Close Price of 3 bars ago is greater than 20"
            << "Ref( Close, -3 ) > 20";
        QTest::newRow("price equal to long average raised 5 percent")
            << "cboIA1=Price; cboCO=is equal to; cboCT=Indicator; cboIA2=MA (Long); chkModify2=on; "
               "cboModifyED2=Percent; txtModify2=5; txtTP2=2"
            << "The Close Price of the current bar is equal to the Simple MA (Long)+5% of 2 bars ago"
            << "Close == Ref( MA( Close, 50 ) * 1.05, -2 )";
        QTest::newRow("value comparison does not name B")
            << "cboIA1=Price; cboCO=is less than; cboCT=Indicator; cboIA2=MA (Long); cboCT=Value; txtVal1=7.5"
            << "The Close Price of the current bar is less than 7.5"
            << "Close < 7.5";
        QTest::newRow("detail A with plain B leaves the detail out")
            << "cboIA1=MA (Short); cboCO=crosses above; cboIA2=Price; cboED2=High; cboIA2=EMA; txtTP1=2"
            << "The Simple MA (Short) crosses above the EMA on or after the previous 2 bars"
            << "BarsSince( Cross( MA( Close, 5 ), EMA( Close, 5 ) ) ) <= 2";
    }

    void conditions()
    {
        QFETCH(QString, steps);
        QFETCH(QString, sentence);
        QFETCH(QString, code);
        QVERIFY(Edit(*window, steps));
        QCOMPARE(Line(*window, 0), sentence);
        QCOMPARE(window->Conditions().Rows.size(), std::size_t(1));
        const ConditionRow& row = window->Conditions().Rows.front();
        QCOMPARE(QString::fromStdString(row.Sentence), sentence);
        QCOMPARE(QString::fromStdString(window->ConditionExpression()), code);
        QCOMPARE(window->GridCount(), 1);
    }
};

QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
