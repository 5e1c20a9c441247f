// The condition grid, its buttons and context menu, the formula box and the
// analysis options, driven as a user drives them.

#include "WindowDriver.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

const QString kRsi = "cboIA1=RSI; cboCO=has been greater than; txtVal1=70; txtTP1=5";
const QString kObv = "cboIA1=OBV; cboCO=is greater than; cboCT=Value; txtVal1=100";
const QString kAdx = "cboIA1=ADX; cboCO=is less than; cboCT=Value; txtVal1=20";
const QString kRsiSentence = "The RSI has been greater than 70 within the last 5 bars";
const QString kObvSentence = "The OBV of the current bar is greater than 100";
const QString kAdxSentence = "The ADX of the current bar is less than 20";
const QString kRsiCode = "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70";
const QString kObvCode = "OBV() > 100";
const QString kAdxCode = "ADX( 14 ) < 20";

const QString kColumns = "AddColumn( Close, \"Close  \" );\r\n"
                         "AddColumn( Open, \"Open  \" );\r\n"
                         "AddColumn( High, \"High  \" );\r\n"
                         "AddColumn( Low, \"Low  \" );\r\n"
                         "AddColumn( Volume, \"Volume      \" );";

} // namespace

class GridTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DrivenWindow> window;

    QString Formula() const { return QString::fromStdString(window->FormulaBoxText()); }
    QString Expression() const { return QString::fromStdString(window->ConditionExpression()); }
    const std::vector<ConditionRow>& Rows() const { return window->Conditions().Rows; }

    void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Conditions joined by the given connectors: "RSI AND OBV OR ADX".
    bool Build(const QStringList& scriptsAndConnectors)
    {
        for (const QString& part : scriptsAndConnectors) {
            if (part == "AND")
                Press(window->btnAnd);
            else if (part == "OR")
                Press(window->btnOr);
            else if (!Edit(*window, part))
                return false;
        }
        return true;
    }

    bool ContextMenuEntry(int line, QAction* entry)
    {
        RightClickLine(*window, line);
        if (!window->mMSFlex->isVisible())
            return false;
        return ClickMenuEntry(window->mMSFlex, entry);
    }

private slots:
    void init() { window = ShowWindow(); }
    void cleanup() { window.reset(); }

    void typicalRequestEndToEnd()
    {
        QVERIFY(Edit(*window, kRsi));
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Formula(), "Filter = " + kRsiCode + ";\r\n" + kColumns);
        QCOMPARE(window->txtForumlae->toPlainText(), QString(Formula()).replace("\r\n", "\n"));
        QCOMPARE(window->txtForumlae->document()->blockCount(), 6);
        QCOMPARE(window->GridCount(), 1);
        QCOMPARE(Rows().size(), std::size_t(1));
        const ConditionRow& row = Rows().front();
        QCOMPARE(row.IndicatorA, std::optional<std::int32_t>(16));
        QCOMPARE(row.ComparisonOperator, std::optional<std::int32_t>(9));
        QCOMPARE(row.Value, 70.0);
        QCOMPARE(row.PeriodA, 5);
        QCOMPARE(row.RowNumber, std::int16_t(1));
        QCOMPARE(row.CompareTo, std::string("Value"));
        QCOMPARE(row.IndicatorB, std::nullopt);
        QCOMPARE(row.Connector, std::string());
        // The formula box is coloured: functions blue, reserved words emphasised.
        const QTextBlock first = window->txtForumlae->document()->firstBlock();
        const auto formatAt = [&](int position) {
            QTextCursor cursor(first);
            cursor.setPosition(first.position() + position + 1);
            return cursor.charFormat();
        };
        QCOMPARE(formatAt(int(first.text().indexOf("RSIa"))).foreground().color(), QColor(0, 0, 255));
        QVERIFY(formatAt(0).fontWeight() > QFont::Normal);
    }

    void andOnAnEmptyGridDoesNothing()
    {
        Press(window->btnAnd);
        QCOMPARE(window->GridCount(), 0);
        QCOMPARE(Line(*window, 0), QString());
        QCOMPARE(Line(*window, 1), QString());
    }

    void andTwiceLeavesOneConnectorLine()
    {
        QVERIFY(Build({kRsi, "AND", "AND"}));
        QCOMPARE(Line(*window, 1), QString("AND "));
        QCOMPARE(Line(*window, 2), QString());
        QCOMPARE(window->GridCount(), 2);
        QCOMPARE(Rows().size(), std::size_t(1));
    }

    void andThenOrTurnsTheConnectorLine()
    {
        QVERIFY(Build({kRsi, "AND", "OR"}));
        QCOMPARE(Line(*window, 1), QString("OR "));
        QCOMPARE(window->GridCount(), 2);
        QCOMPARE(window->GridOperator(), std::string("OR"));
        QVERIFY(Edit(*window, kObv));
        QCOMPARE(Line(*window, 1), "OR " + kObvSentence);
        QCOMPARE(Rows().at(1).Connector, std::string("OR"));
        QCOMPARE(Rows().at(1).RowNumber, std::int16_t(2));
        QCOMPARE(Expression(), kRsiCode + "\r\nOR " + kObvCode);
    }

    void clearRowOnAJustAppendedConnectorLine()
    {
        QVERIFY(Build({kRsi, "AND"}));
        const int lines = window->MSFlexGrid1->LineCount();
        QVERIFY(lines >= 15);
        ClickLine(*window, 1);
        QCOMPARE(window->GridMode(), std::string("ADD"));
        Press(window->btnRemove);
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), QString());
        QCOMPARE(window->GridCount(), 1);
        QCOMPARE(window->MSFlexGrid1->LineCount(), lines);
        QCOMPARE(Rows().size(), std::size_t(1));
    }

    void clearRowOnTheFirstOfThree()
    {
        QVERIFY(Build({kRsi, "AND", kObv, "OR", kAdx}));
        ClickLine(*window, 0);
        QCOMPARE(window->GridMode(), std::string("EDIT"));
        Press(window->btnRemove);
        QCOMPARE(Line(*window, 0), kObvSentence);
        QCOMPARE(Line(*window, 1), "OR " + kAdxSentence);
        QCOMPARE(Line(*window, 2), QString());
        QCOMPARE(window->GridCount(), 2);
        QCOMPARE(Rows().size(), std::size_t(2));
        QCOMPARE(Rows().at(0).Connector, std::string());
        QCOMPARE(window->GridMode(), std::string("ADD"));
        QCOMPARE(window->CurrentControl(), std::string());
        QCOMPARE(Formula(), "Filter = " + kObvCode + "\r\nOR " + kAdxCode + ";\r\n" + kColumns);
        // The new first line offers no connector in its menu.
        ClickLine(*window, 0);
        RightClickLine(*window, 0);
        QVERIFY(window->mMSFlex->isVisible());
        QVERIFY(!window->mAND->isEnabled());
        QVERIFY(!window->mOR->isEnabled());
        window->mMSFlex->hide();
    }

    void clearRowOnTheSecondOfTwoKeepsTheFirst()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        ClickLine(*window, 1);
        Press(window->btnRemove);
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), QString());
        QCOMPARE(window->GridCount(), 1);
        QCOMPARE(Formula(), "Filter = " + kRsiCode + ";\r\n" + kColumns);
    }

    void clearRowOnTheOnlyConditionClearsEverything_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("only condition") << QStringList{kRsi};
        QTest::newRow("only condition besides a connector line") << QStringList{kRsi, "AND"};
    }

    void clearRowOnTheOnlyConditionClearsEverything()
    {
        QFETCH(QStringList, steps);
        QVERIFY(Build(steps));
        ClickLine(*window, 0);
        Press(window->btnRemove);
        QCOMPARE(window->GridCount(), 0);
        QVERIFY(Rows().empty());
        QCOMPARE(Line(*window, 0), QString());
        QCOMPARE(Line(*window, 1), QString());
        QCOMPARE(window->MSFlexGrid1->LineCount(), 15);
        QCOMPARE(window->txtForumlae->toPlainText(), QString());
        QCOMPARE(Expression(), QString());
        QCOMPARE(window->cboIA1->currentIndex(), -1);
        QVERIFY(!window->Frame2->isEnabled());
    }

    void clearRowOnAnEmptyLineDoesNothing()
    {
        QVERIFY(Edit(*window, kRsi));
        ClickLine(*window, 4);
        Press(window->btnRemove);
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Rows().size(), std::size_t(1));
    }

    // A click on a condition loads it into the editor without rebuilding it;
    // the user's next change rewrites that line and row only.
    void clickingAConditionLoadsItForEditing()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        const std::vector<ConditionRow> before = Rows();
        ClickLine(*window, 0);
        QCOMPARE(window->GridMode(), std::string("EDIT"));
        QCOMPARE(window->SelectedRow(), std::optional<int>(0));
        QCOMPARE(window->GridOperator(), std::string());
        QCOMPARE(window->cboIA1->currentText(), QString("RSI"));
        QCOMPARE(window->cboCO->currentText(), QString("has been greater than"));
        QCOMPARE(window->txtVal1->text(), QString("70"));
        QCOMPARE(window->txtTP1->text(), QString("5"));
        QVERIFY(!window->frame4->isHidden());
        QVERIFY(Rows() == before);
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence);

        QVERIFY(Edit(*window, "txtVal1=80"));
        QCOMPARE(Line(*window, 0), "The RSI has been greater than 80 within the last 5 bars");
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence);
        QCOMPARE(Rows().at(0).Value, 80.0);
        QCOMPARE(Rows().at(0).RowNumber, std::int16_t(1));
        QVERIFY(Rows().at(1) == before.at(1));
        QCOMPARE(Expression(), "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 80\r\nAND " + kObvCode);

        ClickLine(*window, 1);
        QCOMPARE(window->GridOperator(), std::string("AND"));
        QCOMPARE(window->cboIA1->currentText(), QString("OBV"));
        QCOMPARE(window->cboCT->currentText(), QString("Value"));
        QCOMPARE(window->txtVal1->text(), QString("100"));
        ClickLine(*window, 2);
        QCOMPARE(window->GridMode(), std::string("ADD"));
        QVERIFY(window->MSFlexGrid1->hasFocus());
    }

    // After the first line was edited, adding again writes the last line with a
    // connector, never as a condition that joins with nothing.
    void addingAfterEditingTheFirstLineKeepsAConnector()
    {
        QVERIFY(Build({kRsi, "AND", kObv, "OR", kAdx}));
        ClickLine(*window, 0);
        QCOMPARE(window->GridOperator(), std::string());
        ClickLine(*window, 6);
        QCOMPARE(window->GridMode(), std::string("ADD"));
        QVERIFY(Edit(*window, "txtVal1=25"));
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 2), QString("OR The RSI has been greater than 25 within the last 5 bars"));
        QCOMPARE(Rows().at(2).Connector, std::string("OR"));
        QVERIFY(Expression().endsWith("\r\nOR Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 25"));
    }

    // Moving the current line with the keyboard is a click without a mouse press.
    void arrowKeysSelectLinesLikeAClick()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        ClickLine(*window, 0);
        QTest::keyClick(window->MSFlexGrid1, Qt::Key_Down);
        QCOMPARE(window->MSFlexGrid1->CurrentLine(), 1);
        QCOMPARE(window->SelectedRow(), std::optional<int>(1));
        QCOMPARE(window->GridMode(), std::string("EDIT"));
        QCOMPARE(window->cboIA1->currentText(), QString("OBV"));
        QTest::keyClick(window->MSFlexGrid1, Qt::Key_Down);
        QCOMPARE(window->GridMode(), std::string("ADD"));
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence);
    }

    // A stored row with modifiers and a second indicator comes back whole.
    void loadingARowRestoresModifiersAndTheSecondIndicator()
    {
        QVERIFY(Edit(*window, "cboIA1=Price; cboED1=High; chkModify1=on; cboModify1=Multiply; txtModify1=2; "
                              "cboCO=is equal to; cboCT=Indicator; cboIA2=MA (Long); cboED2=Weighted; "
                              "chkModify2=on; cboModify2=Decrease; cboModifyED2=Percent; txtModify2=5; txtTP2=3"));
        const ConditionRow stored = Rows().at(0);
        QVERIFY(Build({"AND", kObv}));
        ClickLine(*window, 0);
        QCOMPARE(window->cboED1->currentText(), QString("High"));
        QVERIFY(window->chkModify1->isChecked());
        QCOMPARE(window->cboModify1->currentText(), QString("Multiply"));
        QCOMPARE(window->txtModify1->text(), QString("2"));
        QCOMPARE(window->cboIA2->currentText(), QString("MA (Long)"));
        QCOMPARE(window->cboED2->currentText(), QString("Weighted"));
        QVERIFY(window->chkModify2->isChecked());
        QCOMPARE(window->cboModify2->currentText(), QString("Decrease"));
        QCOMPARE(window->cboModifyED2->currentText(), QString("Percent"));
        QCOMPARE(window->txtModify2->text(), QString("5"));
        QCOMPARE(window->txtTP2->text(), QString("3"));
        QVERIFY(Rows().at(0) == stored);
        // A change made now stores the same code as before.
        QVERIFY(Edit(*window, "txtTP2=3"));
        QCOMPARE(Rows().at(0).CodeLeft + Rows().at(0).CodeRight, stored.CodeLeft + stored.CodeRight);
    }

    void bracketsInEditMode()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        ClickLine(*window, 0);
        RightClickLine(*window, 0);
        QVERIFY(window->mMSFlex->isVisible());
        QVERIFY(!window->mAND->isEnabled());
        QVERIFY(!window->mOR->isEnabled());
        QVERIFY(!window->mRemoveLeftBracket->isEnabled());
        QVERIFY(!window->mRemoveRightBracket->isEnabled());
        QVERIFY(window->mAddLeftBracket->isEnabled());
        QVERIFY(ClickMenuEntry(window->mMSFlex, window->mAddLeftBracket));
        QCOMPARE(Line(*window, 0), "(" + kRsiSentence);
        QCOMPARE(Rows().at(0).LeftBrackets, std::int16_t(1));

        ClickLine(*window, 1);
        RightClickLine(*window, 1);
        QVERIFY(window->mAND->isEnabled());
        QVERIFY(window->mAND->isChecked());
        QVERIFY(!window->mOR->isChecked());
        QVERIFY(ClickMenuEntry(window->mMSFlex, window->mAddRightBracket));
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence + ")");
        QCOMPARE(Formula(), "Filter = (" + kRsiCode + "\r\nAND " + kObvCode + ");\r\n" + kColumns);

        QVERIFY(ContextMenuEntry(1, window->mOR));
        QCOMPARE(Line(*window, 1), "OR " + kObvSentence + ")");
        QCOMPARE(Rows().at(1).Connector, std::string("OR"));
        RightClickLine(*window, 1);
        QVERIFY(window->mOR->isChecked());
        QVERIFY(window->mRemoveRightBracket->isEnabled());
        QVERIFY(!window->mRemoveLeftBracket->isEnabled());
        QVERIFY(ClickMenuEntry(window->mMSFlex, window->mRemoveRightBracket));
        QCOMPARE(Line(*window, 1), "OR " + kObvSentence);
        QCOMPARE(Expression(), "(" + kRsiCode + "\r\nOR " + kObvCode);
    }

    void rightClickDoesNotMoveTheCurrentLine()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        ClickLine(*window, 1);
        RightClickLine(*window, 0);
        QCOMPARE(window->MSFlexGrid1->CurrentLine(), 1);
        QCOMPARE(window->SelectedRow(), std::optional<int>(1));
        QVERIFY(ClickMenuEntry(window->mMSFlex, window->mAddLeftBracket));
        QCOMPARE(Rows().at(0).LeftBrackets, std::int16_t(0));
        QCOMPARE(Rows().at(1).LeftBrackets, std::int16_t(1));
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), "AND (" + kObvSentence);
    }

    void bracketForAConnectorLineWithoutConditionDoesNothing()
    {
        QVERIFY(Build({kRsi, "AND"}));
        QVERIFY(ContextMenuEntry(0, window->mAddLeftBracket));
        QCOMPARE(Rows().size(), std::size_t(1));
        QCOMPARE(Rows().at(0).LeftBrackets, std::int16_t(0));
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), QString("AND "));
        QCOMPARE(window->GridCount(), 2);
    }

    void rightClickOnAConnectorLineOffersNoMenu()
    {
        QVERIFY(Build({kRsi, "AND"}));
        ClickLine(*window, 1);
        RightClickLine(*window, 1);
        QVERIFY(!window->mMSFlex->isVisible());
    }

    void clearAllAndNewEmptyTheScreen()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        window->SetScanName("Weekly breakouts");
        QCOMPARE(window->windowTitle(), QString("TickSieve - [Weekly breakouts]"));
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(window->windowTitle(), QString("TickSieve"));
        QCOMPARE(window->ScanName(), std::string());
        QCOMPARE(window->GridCount(), 0);
        QVERIFY(Rows().empty());
        QCOMPARE(window->MSFlexGrid1->LineCount(), 15);
        QCOMPARE(Line(*window, 0), QString());
        QCOMPARE(Line(*window, 1), QString());
        QCOMPARE(window->txtForumlae->toPlainText(), QString());
        QCOMPARE(window->cboIA1->count(), 40);
        QCOMPARE(window->cboIA1->currentIndex(), -1);
        QCOMPARE(window->cboCO->count(), 0);
        QCOMPARE(window->ComparisonOperator(), std::nullopt);
        QVERIFY(!window->Frame2->isEnabled());
        // The screen is usable again at once.
        QVERIFY(Edit(*window, kObv));
        QCOMPARE(Line(*window, 0), kObvSentence);
        QCOMPARE(Formula(), "Filter = " + kObvCode + ";\r\n" + kColumns);
    }

    void analysisTypeChoosesTheStatement()
    {
        QVERIFY(Edit(*window, kRsi));
        QTest::mouseClick(window->optScanBuy, Qt::LeftButton);
        QCOMPARE(window->AnalysisType(), 1);
        QCOMPARE(Formula(), "Buy = " + kRsiCode + ";");
        QTest::mouseClick(window->optScanSell, Qt::LeftButton);
        QCOMPARE(Formula(), "Sell = " + kRsiCode + ";");
        window->SetAnalysisType(0);
        QVERIFY(window->optExplore->isChecked());
        QCOMPARE(Formula(), "Filter = " + kRsiCode + ";\r\n" + kColumns);
    }

    void applyToFilterPutsTheFilterInFront()
    {
        QVERIFY(Edit(*window, kRsi));
        window->SetFilterExpression("(MarketID() == 1)");
        QTest::mouseClick(window->OptUseFilter, Qt::LeftButton);
        QCOMPARE(window->ApplyTo(), 2);
        QCOMPARE(Formula(), "Filter = (MarketID() == 1)\r\nAND " + kRsiCode + ";\r\n" + kColumns);
        QTest::mouseClick(window->OptCurrentTicker, Qt::LeftButton);
        QCOMPARE(window->ApplyTo(), 1);
        QCOMPARE(Formula(), "Filter = " + kRsiCode + ";\r\n" + kColumns);
    }

    void settersSelectTheirOptionButtons()
    {
        window->SetApplyTo(1);
        QVERIFY(window->OptCurrentTicker->isChecked());
        window->SetApplyTo(7);
        QVERIFY(window->OptUseFilter->isChecked());
        window->SetScanRange(1);
        QVERIFY(window->OptLastBars->isChecked());
        QCOMPARE(window->ScanRange(), 1);
        window->SetScanRange(0);
        QVERIFY(window->optAllBars->isChecked());
        window->SetAnalysisType(2);
        QVERIFY(window->optScanSell->isChecked());
        QTest::mouseClick(window->OptLastDays, Qt::LeftButton);
        QCOMPARE(window->ScanRange(), 2);
    }

    void rangeBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("negative") << "-5" << 5 << "5";
        QTest::newRow("word") << "abc" << 1 << "1";
        QTest::newRow("empty") << "" << 1 << "1";
        QTest::newRow("half rounds to even") << "2.5" << 2 << "2";
        QTest::newRow("huge") << "99999999999" << 2147483647 << "2147483647";
    }

    void rangeBox()
    {
        QFETCH(QString, typed);
        QFETCH(int, number);
        QFETCH(QString, shown);
        QVERIFY(Type(window->txtRange, typed));
        QCOMPARE(window->ScanRangeNumber(), number);
        Leave(window->txtRange);
        QCOMPARE(window->txtRange->text(), shown);
    }

    // Opening a scan puts back its lines, rows and formula and loads the first
    // line for editing; the analysis type then rebuilds the whole formula.
    void openedScanFollowsTheAnalysisType()
    {
        QVERIFY(Build({kRsi, "AND", kObv}));
        ScreenState screen = window->CurrentScreen();
        screen.ScanName = "Weekly breakouts";
        window->gridPanel->btnClearAll_Click();
        window->LoadScreen(screen);
        QCOMPARE(window->windowTitle(), QString("TickSieve - [Weekly breakouts]"));
        QCOMPARE(window->GridCount(), 2);
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence);
        QCOMPARE(window->GridMode(), std::string("EDIT"));
        QCOMPARE(window->cboIA1->currentText(), QString("RSI"));
        QCOMPARE(Formula(), "Filter = " + kRsiCode + "\r\nAND " + kObvCode + ";\r\n" + kColumns);
        QVERIFY(window->CurrentScreen() == screen);

        QTest::mouseClick(window->optScanBuy, Qt::LeftButton);
        QCOMPARE(Line(*window, 0), kRsiSentence);
        QCOMPARE(Line(*window, 1), "AND " + kObvSentence);
        QCOMPARE(Formula(), "Buy = " + kRsiCode + "\r\nAND " + kObvCode + ";");
    }

    void loadedScreenKeepsItsOptions()
    {
        ScreenState screen;
        screen.ApplyTo = 1;
        screen.ScanRange = 2;
        screen.ScanRangeNumber = 30;
        screen.AnalysisType = 1;
        window->LoadScreen(screen);
        QVERIFY(window->OptCurrentTicker->isChecked());
        QVERIFY(window->OptLastDays->isChecked());
        QVERIFY(window->optScanBuy->isChecked());
        QCOMPARE(window->txtRange->text(), QString("30"));
        QCOMPARE(window->GridCount(), 0);
        QCOMPARE(window->windowTitle(), QString("TickSieve"));
    }
};

QTEST_MAIN(GridTest)
#include "GridTest.moc"
