#include "frmMain.h"

#include "Catalogues.h"
#include "ConditionEditor.h"
#include "ConditionGrid.h"
#include "ConditionGridPanel.h"
#include "DrawingPause.h"
#include "Formula.h"
#include "FormulaBox.h"
#include "GridText.h"
#include "NumberText.h"
#include "ProgramSettings.h"
#include "SettingsParameterSource.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace ticksieve {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), parameters_(std::make_unique<CatalogueDefaults>())
{
    setObjectName("frmMain");
    setWindowTitle("TickSieve");

    auto* central = new QWidget(this);
    CreateEditorAndGrid(central);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(editor_);
    auto* lower = new QHBoxLayout;
    lower->addWidget(grid_, 1);
    lower->addWidget(CreateOptions());
    layout->addLayout(lower, 1);
    setCentralWidget(central);
    CreateMenus();
    CreateToolBar();
    CreateStatusLine();
    ConnectActionStarts();
    ConnectHandlers();
    ConnectActionEnds();
    ShowEmptyScreen();
    resize(1060, 720);
}

frmMain::~frmMain()
{
    // The controls go first, while the history and the parameters their
    // handlers use are still here: a number box that loses the focus while
    // they are destroyed must not finish an action in a history that is gone.
    delete takeCentralWidget();
}

// The editor writes its sentences into the grid; the formula box sits under the grid.
void frmMain::CreateEditorAndGrid(QWidget* central)
{
    editor_ = new ConditionEditor(central);
    editor_->SetParameters(parameters_.get());
    grid_ = new ConditionGridPanel(*editor_, central);
    MSFlexGrid1 = grid_->Grid();
    editor_->SetGrid(MSFlexGrid1);
    for (QLineEdit* box : editor_->NumberBoxes())
        box->installEventFilter(this); // the undo keys

    txtForumlae = new QTextEdit(grid_);
    txtForumlae->setObjectName("txtForumlae");
    txtForumlae->setReadOnly(true);
    txtForumlae->setAcceptRichText(false);
    txtForumlae->setLineWrapMode(QTextEdit::NoWrap);
    txtForumlae->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtForumlae->setContextMenuPolicy(Qt::PreventContextMenu); // a right press shows the Edit menu instead
    txtForumlae->viewport()->installEventFilter(this);
    txtForumlae->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid_->AddBelowGrid("Formula", txtForumlae, 2);
}

// The status line has its place from the start: a message shown later (a run
// that did not go through) neither makes the window grow nor pushes its bottom
// out of the host's window. It shows the caption too: docked, the window has
// no title bar of its own.
void frmMain::CreateStatusLine()
{
    statusBar()->setObjectName("StatusBar1");
    statusBar()->setSizeGripEnabled(false);
    lblCaption = new QLabel(windowTitle(), this);
    lblCaption->setObjectName("lblCaption");
    lblCaption->setContentsMargins(0, 0, 6, 0);
    statusBar()->addPermanentWidget(lblCaption);
    connect(this, &QWidget::windowTitleChanged, lblCaption, &QLabel::setText);
}

// The empty screen: every indicator offered, nothing else usable yet.
void frmMain::ShowEmptyScreen()
{
    MSFlexGrid1->SetLineCount(ConditionGridPanel::kEmptyGridLines);
    MSFlexGrid1->SetCurrentLine(0);
    editor_->Conditions().GridMode = "ADD";
    grid_->btnClearAll_Click();
    SetAnalysisType(0);
    SetApplyTo(0);
    SetScanRange(0);
    SetScanRangeNumber(1.0);
    KeepAsPresent();
    UpdateUndoEntries();
}

void frmMain::SetSettings(CProgramSettings* settings)
{
    settings_ = settings;
    if (settings)
        parameters_ = std::make_unique<SettingsParameterSource>(*settings);
    else
        parameters_ = std::make_unique<CatalogueDefaults>();
    editor_->SetParameters(parameters_.get());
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

void frmMain::BCE()
{
    editor_->BCE();
}

void frmMain::UpdateFormula()
{
    const std::string conditionExpression = TrimmedSpaces(editor_->ConditionExpression());
    editor_->SetConditionExpression(conditionExpression);
    const DrawingPause pause(txtForumlae);
    const ticksieve::AnalysisType type = optScanBuy->isChecked()    ? AnalysisType::BuyScan
                                         : optScanSell->isChecked() ? AnalysisType::SellScan
                                                                    : AnalysisType::Exploration;
    formulaText_ = conditionExpression.empty() ? std::string()
                                               : FormulaText(conditionExpression, filterExpression_, applyTo_, type);
    if (formulaText_.empty())
        txtForumlae->clear();
    else
        SetFormulaText(txtForumlae, QString::fromStdString(formulaText_));
}

void frmMain::SetEditorLayout(EditorMode mode)
{
    editor_->SetEditorLayout(mode);
}

void frmMain::HighlightText()
{
    ApplyHighlight(txtForumlae);
}

std::vector<std::string> frmMain::GridLineTexts() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(GridCount()));
    for (int line = 0; line < GridCount(); ++line)
        lines.push_back(MSFlexGrid1->LineText(line));
    return lines;
}

void frmMain::LoadScreen(const ScreenState& screen)
{
    std::optional<FormulaLayoutHold> formulaLayout(txtForumlae); // emptied, then filled: laid out once
    grid_->btnClearAll_Click();
    SetApplyTo(screen.ApplyTo);
    SetScanRangeNumber(static_cast<double>(screen.ScanRangeNumber));
    txtRange->setText(QString::number(scanRangeNumber_));
    SetScanRange(screen.ScanRange);
    SetAnalysisType(screen.AnalysisType);
    {
        const DrawingPause pause(centralWidget());
        formulaText_ = screen.FormulaText;
        editor_->SetConditionExpression(screen.ConditionExpression);
        filterExpression_ = screen.FilterExpression;
        if (formulaText_.empty())
            txtForumlae->clear();
        else
            SetFormulaText(txtForumlae, QString::fromStdString(formulaText_));
        formulaLayout.reset();

        ConditionList& list = editor_->Conditions();
        list.Rows = screen.Rows;
        const int rows = static_cast<int>(screen.Rows.size());
        MSFlexGrid1->SetLineCount(std::max(ConditionGridPanel::kEmptyGridLines, rows));
        for (int line = 0; line < rows; ++line)
            MSFlexGrid1->SetLineText(line, screen.Rows[static_cast<std::size_t>(line)].Sentence);
        list.GridCount = rows;
    }
    SetScanName(screen.ScanName);
    grid_->ClickFirstLine();
}

void frmMain::SetScanNumbers(std::optional<std::int32_t> recordNumber)
{
    for (ConditionRow& row : editor_->Conditions().Rows)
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
    screen.Rows = Conditions().Rows;
    screen.GridLines = GridLineTexts();
    screen.AnalysisType = analysisType_;
    screen.ApplyTo = applyTo_;
    screen.ScanRange = scanRange_;
    screen.ScanRangeNumber = scanRangeNumber_;
    screen.FormulaText = formulaText_;
    screen.FilterExpression = filterExpression_;
    screen.ConditionExpression = editor_->ConditionExpression();
    screen.ScanName = scanName_;
    return screen;
}

// The undo keys reach the window's Undo and Redo once a number box has nothing
// of its own to take back; a right press on the formula box opens the Edit
// menu; entering and leaving the range box are the user's steps.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (IsUndoKey(watched, event)) {
        event->ignore(); // the window's Undo or Redo, not the box's
        return true;
    }
    const auto usersFocusChange = [event] {
        // Switching to another window or opening a menu neither enters nor leaves the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    if (event->type() == QEvent::MouseButtonPress && watched == txtForumlae->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            txtForumlae_MouseDown(mouse->globalPosition().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtRange) {
        if (usersFocusChange())
            BeginAction();
    } else if (event->type() == QEvent::FocusOut && watched == txtRange) {
        if (usersFocusChange())
            txtRange_LostFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

// The properties the editor holds.
void frmMain::SetModify1(std::string_view text)
{
    editor_->Working().SetModify1(text);
}

double frmMain::Modify1() const
{
    return editor_->Working().Modify1();
}

void frmMain::SetModify2(std::string_view text)
{
    editor_->Working().SetModify2(text);
}

double frmMain::Modify2() const
{
    return editor_->Working().Modify2();
}

void frmMain::SetValue1(std::string_view text)
{
    editor_->Working().SetValue1(text);
}

std::string frmMain::Value1() const
{
    return editor_->Working().Value1();
}

void frmMain::SetTP1(std::string_view text)
{
    editor_->Working().SetTP1(text);
}

std::optional<std::int32_t> frmMain::TP1() const
{
    return editor_->Working().TP1();
}

void frmMain::SetTP2(std::string_view text)
{
    editor_->Working().SetTP2(text);
}

std::optional<std::int32_t> frmMain::TP2() const
{
    return editor_->Working().TP2();
}

void frmMain::SetComparisonOperator(std::optional<int> k)
{
    editor_->Working().SetComparisonOperator(k);
}

std::optional<int> frmMain::ComparisonOperator() const
{
    return editor_->Working().ComparisonOperator();
}

std::string frmMain::CurrentControl() const
{
    return editor_->CurrentControl();
}

ConditionList& frmMain::Conditions()
{
    return editor_->Conditions();
}

const ConditionList& frmMain::Conditions() const
{
    return editor_->Conditions();
}

std::optional<int> frmMain::SelectedRow() const
{
    return Conditions().SelectedRow;
}

int frmMain::GridCount() const
{
    return Conditions().GridCount;
}

std::string frmMain::GridOperator() const
{
    return Conditions().GridOperator;
}

void frmMain::SetGridMode(const std::string& mode)
{
    Conditions().GridMode = mode;
}

std::string frmMain::GridMode() const
{
    return Conditions().GridMode;
}

std::string frmMain::ConditionExpression() const
{
    return editor_->ConditionExpression();
}

} // namespace ticksieve
