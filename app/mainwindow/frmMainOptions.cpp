// The analysis options: analysis type, the tickers it applies to, the range of
// bars, and the filter and run buttons.

#include "frmMain.h"

#include "ConditionEditor.h"

#include "WindowIcons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

// Radio buttons with the same parent exclude one another. The parent passed here therefore decides
// the group: buttons in one frame switch each other off and leave the other frames alone.
QRadioButton* NewOption(const char* name, const char* caption, QWidget* parent)
{
    auto* option = new QRadioButton(QString::fromLatin1(caption), parent);
    option->setObjectName(name);
    return option;
}

// Tight rows, so that the column is no taller than the grid and the formula box beside it
// need on a small screen.
QVBoxLayout* NewOptionColumn(QGroupBox* frame)
{
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(1);
    column->setContentsMargins(8, 2, 8, 4);
    return column;
}

// The position of the group's checked button; empty when none is checked.
std::optional<int> CheckedPosition(std::initializer_list<const QRadioButton*> group)
{
    // Counts from 0 in the order of the list, so the caller's order gives the number its meaning:
    // with the second of three buttons checked, the loop passes the first, raises position to 1
    // and returns 1.
    int position = 0;
    for (const QRadioButton* option : group) {
        if (option->isChecked())
            return position;
        ++position;
    }
    return std::nullopt;
}

} // namespace

QWidget* frmMain::CreateOptions()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(CreateAnalysisTypeFrame(panel));
    column->addWidget(CreateApplyToFrame(panel));
    column->addWidget(CreateRangeFrame(panel));
    // The stretch takes up the spare height, which keeps the frames together at the top and the
    // run button at the bottom.
    column->addStretch(1);
    column->addWidget(CreateRunButton(panel));
    return panel;
}

// No button is checked here, nor in the two frames below. Until one is, CheckedApplyTo and
// CheckedScanRange return an empty value.
QGroupBox* frmMain::CreateAnalysisTypeFrame(QWidget* parent)
{
    auto* analysis = new QGroupBox("Analysis type", parent);
    analysis->setObjectName("frameAnalysisType");
    optExplore = NewOption("optExplore", "Explore", analysis);
    optScanBuy = NewOption("optScanBuy", "Scan - Buy", analysis);
    optScanSell = NewOption("optScanSell", "Scan - Sell", analysis);
    auto* analysisColumn = NewOptionColumn(analysis);
    analysisColumn->addWidget(optExplore);
    analysisColumn->addWidget(optScanBuy);
    analysisColumn->addWidget(optScanSell);
    return analysis;
}

QGroupBox* frmMain::CreateApplyToFrame(QWidget* parent)
{
    auto* applyTo = new QGroupBox("Apply to", parent);
    applyTo->setObjectName("frameApplyTo");
    optAllTickers = NewOption("optAllTickers", "all tickers", applyTo);
    OptCurrentTicker = NewOption("OptCurrentTicker", "current ticker", applyTo);
    OptUseFilter = NewOption("OptUseFilter", "apply filter...", applyTo);
    btnFilter = new QPushButton(applyTo);
    btnFilter->setObjectName("btnFilter");
    btnFilter->setIcon(FilterIcon(style()));
    btnFilter->setToolTip("Symbol filter settings");
    btnFilter->setAutoDefault(false);
    auto* applyColumn = NewOptionColumn(applyTo);
    applyColumn->addWidget(optAllTickers);
    applyColumn->addWidget(OptCurrentTicker);
    // Made without a parent; addLayout below hands it to the column, which then owns it.
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(OptUseFilter);
    filterRow->addStretch(1);
    filterRow->addWidget(btnFilter);
    applyColumn->addLayout(filterRow);
    return applyTo;
}

QGroupBox* frmMain::CreateRangeFrame(QWidget* parent)
{
    auto* range = new QGroupBox("Range", parent);
    range->setObjectName("frameRange");
    optAllBars = NewOption("optAllBars", "all bars", range);
    OptLastBars = NewOption("OptLastBars", "n last bars", range);
    OptLastDays = NewOption("OptLastDays", "n last days", range);
    // The text is set before ConnectOptionHandlers runs, so this first "1" does not reach
    // txtRange_Change.
    txtRange = new QLineEdit("1", range);
    txtRange->setObjectName("txtRange");
    txtRange->setMaximumWidth(80);
    txtRange->setAlignment(Qt::AlignRight);
    // The window gets to see the events of the box before the box does, which the test in
    // IsUndoKey depends on.
    txtRange->installEventFilter(this);
    auto* lblRange = new QLabel("n =", range);
    lblRange->setObjectName("lblRange");
    lblRange->setBuddy(txtRange);
    auto* rangeColumn = NewOptionColumn(range);
    rangeColumn->addWidget(optAllBars);
    rangeColumn->addWidget(OptLastBars);
    rangeColumn->addWidget(OptLastDays);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(lblRange);
    numberRow->addWidget(txtRange);
    numberRow->addStretch(1);
    rangeColumn->addLayout(numberRow);
    return range;
}

// The run button is not among ActionButtons, so pressing it neither starts nor ends an undo step.
QPushButton* frmMain::CreateRunButton(QWidget* parent)
{
    btnRun = new QPushButton(RunIcon(style()), "&Run", parent);
    btnRun->setObjectName("btnRun");
    btnRun->setToolTip("Run the screen in the charting program");
    btnRun->setAutoDefault(false);
    // One and a half times the natural height, in whole pixels: a hint of 25 gives 75 / 2 = 37.
    // The hint depends on the icon and caption, so both are set before it is read.
    btnRun->setMinimumHeight(btnRun->sizeHint().height() * 3 / 2);
    return btnRun;
}

// The radio buttons use toggled, which also fires when code checks a button and when a button goes
// off because another was chosen. On a user's click toggled comes before clicked, so by the time
// EndAction takes its snapshot the option handlers have done their work.
void frmMain::ConnectOptionHandlers()
{
    connect(optExplore, &QRadioButton::toggled, this, &frmMain::optExplore_Click);
    connect(optScanBuy, &QRadioButton::toggled, this, &frmMain::optScanBuy_Click);
    connect(optScanSell, &QRadioButton::toggled, this, &frmMain::optScanSell_Click);
    connect(optAllTickers, &QRadioButton::toggled, this, &frmMain::optAllTickers_Click);
    connect(OptCurrentTicker, &QRadioButton::toggled, this, &frmMain::OptCurrentTicker_Click);
    connect(OptUseFilter, &QRadioButton::toggled, this, &frmMain::OptUseFilter_Click);
    connect(optAllBars, &QRadioButton::toggled, this, &frmMain::optAllBars_Click);
    connect(OptLastBars, &QRadioButton::toggled, this, &frmMain::OptLastBars_Click);
    connect(OptLastDays, &QRadioButton::toggled, this, &frmMain::OptLastDays_Click);
    connect(txtRange, &QLineEdit::textChanged, this, &frmMain::txtRange_Change);
    connect(btnFilter, &QPushButton::clicked, this, &frmMain::btnFilter_Click);
    connect(btnRun, &QPushButton::clicked, this, &frmMain::btnRun_Click);
}

// The statement follows the analysis type: through BCE when the editor holds a
// comparison, otherwise by rebuilding the formula of the stored rows.
void frmMain::optExplore_Click()
{
    // Choosing another type toggles two buttons, the one going off and the one coming on. This
    // test drops the first, so the statement is built once and for the new type.
    if (!optExplore->isChecked())
        return;
    // The type has to be stored before the two calls below, since the statement they produce
    // depends on it.
    SetAnalysisType(0);
    BCE();
    editor_->RebuildFormulaWhenNothingStored();
}

void frmMain::optScanBuy_Click()
{
    if (!optScanBuy->isChecked())
        return;
    SetAnalysisType(1);
    BCE();
    editor_->RebuildFormulaWhenNothingStored();
}

void frmMain::optScanSell_Click()
{
    if (!optScanSell->isChecked())
        return;
    SetAnalysisType(2);
    BCE();
    editor_->RebuildFormulaWhenNothingStored();
}

// The numbers 0, 1 and 2 passed by these three handlers are the positions CheckedApplyTo returns,
// so the order of its list and these calls must change together.
void frmMain::optAllTickers_Click()
{
    if (!optAllTickers->isChecked())
        return;
    SetApplyTo(0);
    UpdateFormula();
}

void frmMain::OptCurrentTicker_Click()
{
    if (!OptCurrentTicker->isChecked())
        return;
    SetApplyTo(1);
    UpdateFormula();
}

void frmMain::OptUseFilter_Click()
{
    if (!OptUseFilter->isChecked())
        return;
    SetApplyTo(2);
    UpdateFormula();
}

// As with the tickers, the numbers 0 to 2 match the positions from CheckedScanRange.
void frmMain::optAllBars_Click()
{
    if (optAllBars->isChecked())
        SetScanRange(0);
}

void frmMain::OptLastBars_Click()
{
    if (OptLastBars->isChecked())
        SetScanRange(1);
}

void frmMain::OptLastDays_Click()
{
    if (OptLastDays->isChecked())
        SetScanRange(2);
}

// Runs on each change of the text, by typing or by setText, so it passes on half-typed and empty
// text as well. Turning that into a number is left to SetScanRangeNumber.
void frmMain::txtRange_Change()
{
    SetScanRangeNumber(txtRange->text().toStdString());
}

// Puts the number in use back into the box, whatever was typed: with scanRangeNumber_ at 5 the box
// reads "5" again. In QLineEdit, setText also drops the box's own undo history, after which the
// undo keys go to the window.
void frmMain::txtRange_LostFocus()
{
    txtRange->setText(QString::number(scanRangeNumber_)); // txtRange_Change
}

// EndAction is connected to the same click and runs when this returns, so what the receivers have
// changed by then goes into the undo step.
void frmMain::btnFilter_Click()
{
    emit FilterRequested();
}

void frmMain::btnRun_Click()
{
    emit RunRequested();
}

// For use after scanRangeNumber_ was changed other than by typing. If the text differs, the new
// text comes back through txtRange_Change as the number just shown.
void frmMain::ShowScanRangeNumber()
{
    txtRange->setText(QString::number(scanRangeNumber_)); // txtRange_Change
}

// The list order must stay as it is, since the result is compared with the numbers given to
// SetApplyTo.
std::optional<int> frmMain::CheckedApplyTo() const
{
    return CheckedPosition({optAllTickers, OptCurrentTicker, OptUseFilter});
}

std::optional<int> frmMain::CheckedScanRange() const
{
    return CheckedPosition({optAllBars, OptLastBars, OptLastDays});
}

// False for both scan types, and also while no analysis type is checked.
bool frmMain::ExploreChecked() const
{
    return optExplore->isChecked();
}

} // namespace ticksieve
