#include "frmMain.h"

#include "Catalogues.h"
#include "ConditionGrid.h"
#include "ConditionSentence.h"
#include "DrawingPause.h"
#include "FormulaBox.h"
#include "Formula.h"
#include "GridText.h"
#include "NumberText.h"
#include "ProgramSettings.h"
#include "SettingsParameterSource.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace ticksieve {

namespace {

constexpr int kEmptyGridLines = 15;

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), parameters_(std::make_unique<CatalogueDefaults>())
{
    setObjectName("frmMain");
    setWindowTitle("TickSieve");

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(CreateEditor());
    auto* lower = new QHBoxLayout;
    lower->addWidget(CreateGridPanel(), 1);
    lower->addWidget(CreateOptions());
    layout->addLayout(lower, 1);
    setCentralWidget(central);
    CreateMenus();
    CreateToolBar();
    // The status line has its place from the start: a message shown later
    // (a run that did not go through) neither makes the window grow nor pushes
    // its bottom out of the host's window.
    statusBar()->setObjectName("StatusBar1");
    statusBar()->setSizeGripEnabled(false);
    ConnectActionStarts();
    ConnectHandlers();
    ConnectActionEnds();
    // The caption on the status line too: docked, the window has no title bar of its own.
    lblCaption = new QLabel(windowTitle(), this);
    lblCaption->setObjectName("lblCaption");
    lblCaption->setContentsMargins(0, 0, 6, 0);
    statusBar()->addPermanentWidget(lblCaption);
    connect(this, &QWidget::windowTitleChanged, lblCaption, &QLabel::setText);

    // The empty screen: every indicator offered, nothing else usable yet.
    MSFlexGrid1->SetLineCount(kEmptyGridLines);
    MSFlexGrid1->SetCurrentLine(0);
    list_.GridMode = "ADD";
    btnClearAll_Click();
    SetAnalysisType(0);
    SetApplyTo(0);
    SetScanRange(0);
    SetScanRangeNumber(1.0);
    KeepAsPresent();
    UpdateUndoEntries();
    resize(1060, 720);
}

frmMain::~frmMain()
{
    // The controls outlive the members: a number box that loses the focus while
    // they are destroyed must not finish an action in a history that is gone.
    for (QLineEdit* box : {txtTP1, txtTP2, txtModify1, txtModify2, txtVal1, txtRange})
        box->disconnect(this);
}

void frmMain::SetSettings(CProgramSettings* settings)
{
    settings_ = settings;
    if (settings)
        parameters_ = std::make_unique<SettingsParameterSource>(*settings);
    else
        parameters_ = std::make_unique<CatalogueDefaults>();
}

void frmMain::SetScanName(const std::string& name)
{
    scanName_ = name;
    setWindowTitle(name.empty() ? QStringLiteral("TickSieve") : "TickSieve - [" + QString::fromStdString(name) + "]");
}

void frmMain::SetAnalysisType(int type)
{
    analysisType_ = type;
    (type == 0 ? optExplore : type == 1 ? optScanBuy : optScanSell)->setChecked(true);
}

void frmMain::SetApplyTo(int applyTo)
{
    applyTo_ = applyTo;
    (applyTo == 0 ? optAllTickers : applyTo == 1 ? OptCurrentTicker : OptUseFilter)->setChecked(true);
}

void frmMain::SetScanRangeNumber(std::string_view text)
{
    const std::optional<double> number = ParseNumber(text);
    SetScanRangeNumber(number ? *number : 1.0);
}

void frmMain::SetScanRangeNumber(double number)
{
    // Rounds halves to the even neighbour; counts beyond the 32-bit range are held at its end.
    const double whole = std::fabs(std::nearbyint(number));
    constexpr double limit = std::numeric_limits<std::int32_t>::max();
    scanRangeNumber_ = static_cast<int>(std::isfinite(whole) && whole < limit ? whole : limit);
}

void frmMain::SetScanRange(int range)
{
    scanRange_ = range;
    (range == 0 ? optAllBars : range == 1 ? OptLastBars : OptLastDays)->setChecked(true);
}

// The sentence of the edited condition into its grid line, then (with a
// comparison chosen) the stored row and the formula.
void frmMain::BCE()
{
    const SentenceChoices choices = ReadSentenceChoices();
    // With no first operand there is no condition to show; writing its empty
    // sentence would blank a stored condition's line.
    if (cboIA1->currentIndex() < 0)
        return;
    const std::string sentence = ConditionSentence(choices);
    {
        const DrawingPause pause(this);
        list_.GridCount = UsedLineCount(MSFlexGrid1->LineTexts());
        if (list_.GridMode == "ADD") {
            if (list_.GridCount <= 1) {
                MSFlexGrid1->SetLineText(0, sentence);
            } else {
                // Editing the first line empties the connector; a later line written
                // after that keeps its own connector instead of joining with nothing.
                const auto last = static_cast<std::size_t>(list_.GridCount - 1);
                if (list_.GridOperator.empty())
                    list_.GridOperator = last < list_.Rows.size() && !list_.Rows[last].Connector.empty()
                                             ? list_.Rows[last].Connector
                                             : std::string("AND");
                MSFlexGrid1->SetLineText(list_.GridCount - 1, list_.GridOperator + " " + sentence);
            }
            list_.GridCount = UsedLineCount(MSFlexGrid1->LineTexts());
        } else if (list_.GridMode == "EDIT" && list_.SelectedRow) {
            const int line = *list_.SelectedRow;
            const bool rowOfLastLine = static_cast<int>(list_.Rows.size()) - 1 == list_.GridCount - 1;
            const ConditionRow* row =
                line >= 0 && line < static_cast<int>(list_.Rows.size()) ? &list_.Rows[static_cast<std::size_t>(line)]
                                                                        : nullptr;
            const std::string text = rowOfLastLine && row
                                         ? EditedLineText(list_.GridOperator, line, row->LeftBrackets,
                                                          row->RightBrackets, sentence)
                                         : list_.GridOperator + " " + sentence;
            MSFlexGrid1->SetLineText(line, text);
            list_.GridCount = UsedLineCount(MSFlexGrid1->LineTexts());
        }
    }
    if (!working_.ComparisonOperator())
        return;
    const int target = list_.GridMode == "EDIT" ? list_.SelectedRow.value_or(-1) : list_.GridCount - 1;
    StoreCondition(list_, ReadEditorChoices(), working_, *parameters_, MSFlexGrid1->LineText(target));
    conditionExpression_ = JoinConditions(list_);
    UpdateFormula();
}

void frmMain::UpdateFormula()
{
    conditionExpression_ = TrimmedSpaces(conditionExpression_);
    const DrawingPause pause(txtForumlae);
    const ticksieve::AnalysisType type = optScanBuy->isChecked()    ? AnalysisType::BuyScan
                                         : optScanSell->isChecked() ? AnalysisType::SellScan
                                                                    : AnalysisType::Exploration;
    formulaText_ = conditionExpression_.empty()
                       ? std::string()
                       : FormulaText(conditionExpression_, filterExpression_, applyTo_, type);
    if (formulaText_.empty())
        txtForumlae->clear();
    else
        SetFormulaText(txtForumlae, QString::fromStdString(formulaText_));
}

void frmMain::HighlightText()
{
    ApplyHighlight(txtForumlae);
}

std::vector<std::string> frmMain::GridLineTexts() const
{
    std::vector<std::string> lines;
    for (int line = 0; line < list_.GridCount; ++line)
        lines.push_back(MSFlexGrid1->LineText(line));
    return lines;
}

void frmMain::LoadScreen(const ScreenState& screen)
{
    std::optional<FormulaLayoutHold> formulaLayout(txtForumlae); // emptied, then filled: laid out once
    btnClearAll_Click();
    SetApplyTo(screen.ApplyTo);
    SetScanRangeNumber(static_cast<double>(screen.ScanRangeNumber));
    txtRange->setText(QString::number(scanRangeNumber_));
    SetScanRange(screen.ScanRange);
    SetAnalysisType(screen.AnalysisType);
    {
        const DrawingPause pause(centralWidget());
        formulaText_ = screen.FormulaText;
        conditionExpression_ = screen.ConditionExpression;
        filterExpression_ = screen.FilterExpression;
        if (formulaText_.empty())
            txtForumlae->clear();
        else
            SetFormulaText(txtForumlae, QString::fromStdString(formulaText_));
        formulaLayout.reset();

        list_.Rows = screen.Rows;
        const int rows = static_cast<int>(screen.Rows.size());
        MSFlexGrid1->SetLineCount(std::max(kEmptyGridLines, rows));
        for (int line = 0; line < rows; ++line)
            MSFlexGrid1->SetLineText(line, screen.Rows[static_cast<std::size_t>(line)].Sentence);
        list_.GridCount = rows;
    }
    SetScanName(screen.ScanName);
    MSFlexGrid1->SetCurrentLine(0);
    ignoreGridClick_ = false;
    MSFlexGrid1_Click();
}

void frmMain::SetScanNumbers(std::optional<std::int32_t> recordNumber)
{
    for (ConditionRow& row : list_.Rows)
        row.ScanNumber = recordNumber;
    // Deleting a scan moves the later records up: no state kept for undo may
    // save into a record by its old number.
    if (!recordNumber)
        history_.ChangeEvery([](ScreenSnapshot& kept) {
            for (ConditionRow& row : kept.Screen.Rows)
                row.ScanNumber.reset();
        });
}

ScreenState frmMain::CurrentScreen() const
{
    ScreenState screen;
    screen.Rows = list_.Rows;
    screen.GridLines = GridLineTexts();
    screen.AnalysisType = analysisType_;
    screen.ApplyTo = applyTo_;
    screen.ScanRange = scanRange_;
    screen.ScanRangeNumber = scanRangeNumber_;
    screen.FormulaText = formulaText_;
    screen.FilterExpression = filterExpression_;
    screen.ConditionExpression = conditionExpression_;
    screen.ScanName = scanName_;
    return screen;
}

} // namespace ticksieve
