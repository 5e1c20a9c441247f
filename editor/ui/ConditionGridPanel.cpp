// The condition grid with its buttons and context menu.

#include "ConditionGridPanel.h"

#include "ConditionEditor.h"
#include "ConditionGrid.h"
#include "DrawingPause.h"
#include "GridText.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* NewCaption(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* caption = new QLabel(QString::fromLatin1(text), parent);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    caption->setBuddy(buddy);
    return caption;
}

QAction* NewEntry(QMenu* menu, const char* name, const char* caption)
{
    QAction* entry = menu->addAction(QString::fromLatin1(caption));
    entry->setObjectName(name);
    return entry;
}

} // namespace

ConditionGridPanel::ConditionGridPanel(ConditionEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setObjectName("ConditionGridPanel");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    CreateButtons();
    CreateGrid();
    CreateContextMenu();
}

void ConditionGridPanel::CreateButtons()
{
    auto* buttons = new QHBoxLayout;
    btnAnd = NewButton("btnAnd", "&AND", this);
    btnOr = NewButton("btnOr", "&OR", this);
    btnRemove = NewButton("btnRemove", "C&lear Row", this);
    btnClearAll = NewButton("btnClearAll", "&Clear All", this);
    btnAnd->setToolTip("Join the next condition with AND");
    btnOr->setToolTip("Join the next condition with OR");
    btnRemove->setToolTip("Remove the selected condition");
    btnClearAll->setToolTip("Start a new screen");
    buttons->addWidget(btnAnd);
    buttons->addWidget(btnOr);
    buttons->addStretch(1);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnClearAll);
    column_->addLayout(buttons);
}

void ConditionGridPanel::CreateGrid()
{
    MSFlexGrid1 = new ConditionGrid(this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->viewport()->installEventFilter(this);
    MSFlexGrid1->setMinimumHeight(MSFlexGrid1->verticalHeader()->defaultSectionSize() * 8);
    column_->addWidget(NewCaption("Common Expression", MSFlexGrid1, this));
    column_->addWidget(MSFlexGrid1, 3);
}

// The grid's context menu is not part of the menu bar.
void ConditionGridPanel::CreateContextMenu()
{
    mMSFlex = new QMenu("MSFlex", this);
    mMSFlex->setObjectName("mMSFlex");
    mAND = NewEntry(mMSFlex, "mAND", "&AND");
    mAND->setCheckable(true);
    mOR = NewEntry(mMSFlex, "mOR", "&OR");
    mOR->setCheckable(true);
    mB3 = mMSFlex->addSeparator();
    mB3->setObjectName("mB3");
    mAddLeftBracket = NewEntry(mMSFlex, "mAddLeftBracket", "+ (");
    mRemoveLeftBracket = NewEntry(mMSFlex, "mRemoveLeftBracket", "-  (");
    mAddRightBracket = NewEntry(mMSFlex, "mAddRightBracket", "+ )");
    mRemoveRightBracket = NewEntry(mMSFlex, "mRemoveRightBracket", "-  )");
}

void ConditionGridPanel::AddBelowGrid(const char* caption, QWidget* control, int stretch)
{
    column_->addWidget(NewCaption(caption, control, this));
    column_->addWidget(control, stretch);
}

void ConditionGridPanel::ConnectHandlers()
{
    connect(btnAnd, &QPushButton::clicked, this, &ConditionGridPanel::btnAnd_Click);
    connect(btnOr, &QPushButton::clicked, this, &ConditionGridPanel::btnOr_Click);
    connect(btnRemove, &QPushButton::clicked, this, &ConditionGridPanel::btnRemove_Click);
    connect(btnClearAll, &QPushButton::clicked, this, &ConditionGridPanel::btnClearAll_Click);
    connect(MSFlexGrid1, &ConditionGrid::MouseDown, this, &ConditionGridPanel::MSFlexGrid1_MouseDown);
    connect(MSFlexGrid1, &ConditionGrid::Click, this, &ConditionGridPanel::MSFlexGrid1_Click);
    connect(mAND, &QAction::triggered, this, &ConditionGridPanel::mAND_Click);
    connect(mOR, &QAction::triggered, this, &ConditionGridPanel::mOR_Click);
    connect(mAddLeftBracket, &QAction::triggered, this, &ConditionGridPanel::mAddLeftBracket_Click);
    connect(mRemoveLeftBracket, &QAction::triggered, this, &ConditionGridPanel::mRemoveLeftBracket_Click);
    connect(mAddRightBracket, &QAction::triggered, this, &ConditionGridPanel::mAddRightBracket_Click);
    connect(mRemoveRightBracket, &QAction::triggered, this, &ConditionGridPanel::mRemoveRightBracket_Click);
}

std::vector<QAbstractButton*> ConditionGridPanel::Buttons() const
{
    return {btnAnd, btnOr, btnRemove, btnClearAll};
}

std::vector<QAction*> ConditionGridPanel::Commands() const
{
    return {mAND, mOR, mAddLeftBracket, mRemoveLeftBracket, mAddRightBracket, mRemoveRightBracket};
}

void ConditionGridPanel::ClickFirstLine()
{
    MSFlexGrid1->SetCurrentLine(0);
    ignoreGridClick_ = false;
    MSFlexGrid1_Click();
}

void ConditionGridPanel::btnAnd_Click()
{
    AppendConnector("AND");
}

void ConditionGridPanel::btnOr_Click()
{
    AppendConnector("OR");
}

// A connector line waits for the next condition; a second press changes its word.
void ConditionGridPanel::AppendConnector(const std::string& word)
{
    ConditionList& list = editor_.Conditions();
    if (list.GridCount == 0)
        return;
    {
        const DrawingPause pause(MSFlexGrid1);
        const int last = list.GridCount - 1;
        if (IsConnectorLine(MSFlexGrid1->LineText(last))) {
            MSFlexGrid1->SetLineText(last, word + " ");
        } else {
            MSFlexGrid1->InsertLine(list.GridCount, word + " ");
            ++list.GridCount;
        }
    }
    list.GridOperator = word;
    list.GridMode = "ADD";
}

// Clear Row: removes the grid's current line and its condition.
void ConditionGridPanel::btnRemove_Click()
{
    const int r = MSFlexGrid1->CurrentLine();
    if (r < 0 || MSFlexGrid1->LineText(r).empty())
        return;
    const DrawingPause pause(window());
    if (IsWaitingConnector(r)) {
        RemoveWaitingConnector(r);
        return;
    }
    if (!RemoveConditionLine(r)) {
        editor_.Conditions().Clear();
        btnClearAll_Click();
        return;
    }
    RefillAfterRemoval(r);
    if (r == 0)
        PromoteSecondCondition();
    RemoveStoredRow(r);
    editor_.JoinStoredConditions();
}

// The last line is a connector that has no condition yet.
bool ConditionGridPanel::IsWaitingConnector(int line) const
{
    const ConditionList& list = editor_.Conditions();
    return line == list.GridCount - 1 && static_cast<int>(list.Rows.size()) < list.GridCount;
}

void ConditionGridPanel::RemoveWaitingConnector(int line)
{
    MSFlexGrid1->RemoveLine(line);
    MSFlexGrid1->InsertLine(MSFlexGrid1->LineCount(), "");
    --editor_.Conditions().GridCount;
    MSFlexGrid1->SetCurrentLine(std::min(line, MSFlexGrid1->LineCount() - 1));
}

// Takes a condition's line out of the grid; false when no condition is left,
// only a connector with nothing to join, which goes too.
bool ConditionGridPanel::RemoveConditionLine(int line)
{
    ConditionList& list = editor_.Conditions();
    MSFlexGrid1->RemoveLine(line);
    if (list.GridCount == 1)
        return false;
    --list.GridCount;
    if (list.GridCount == 1 && IsConnectorLine(MSFlexGrid1->LineText(0))) {
        MSFlexGrid1->RemoveLine(0);
        return false;
    }
    return true;
}

// The grid keeps its empty lines and a current line; the next condition is added.
void ConditionGridPanel::RefillAfterRemoval(int removedLine)
{
    while (MSFlexGrid1->LineCount() < kEmptyGridLines)
        MSFlexGrid1->InsertLine(MSFlexGrid1->LineCount(), "");
    MSFlexGrid1->SetCurrentLine(std::min(removedLine, MSFlexGrid1->LineCount() - 1));
    editor_.SetCurrentControl("");
    editor_.Conditions().GridMode = "ADD";
}

// The old second condition is the first now: it loses its connector.
void ConditionGridPanel::PromoteSecondCondition()
{
    ConditionList& list = editor_.Conditions();
    const std::string first = WithoutConnector(MSFlexGrid1->LineText(0));
    MSFlexGrid1->RemoveLine(0);
    MSFlexGrid1->InsertLine(0, first);
    MSFlexGrid1->SetCurrentLine(0);
    if (list.Rows.size() > 1) {
        list.Rows[1].Connector.clear();
        list.Rows[1].Sentence = first;
    }
}

void ConditionGridPanel::RemoveStoredRow(int row)
{
    ConditionList& list = editor_.Conditions();
    if (row < static_cast<int>(list.Rows.size()))
        list.Rows.erase(list.Rows.begin() + row);
    if (list.Rows.size() == 1)
        list.Rows.front().Connector.clear();
    if (list.GridCount > 0)
        list.ResizeToGridCount();
}

// Clear All: the empty screen, also for File > New and before a scan is opened.
void ConditionGridPanel::btnClearAll_Click()
{
    ConditionList& list = editor_.Conditions();
    const DrawingPause pause(parentWidget()); // the window's contents; its bars are not drawn again
    editor_.ClearControls();
    emit ScreenCleared();
    // All lines but one go at once (taking line 0 away one by one leaves the same
    // single line, at a cost that grows with the square of the lines).
    MSFlexGrid1->SetLineCount(1);
    MSFlexGrid1->SetLineText(0, "");
    MSFlexGrid1->SetLineCount(kEmptyGridLines);
    MSFlexGrid1->SetCurrentLine(0);
    list.GridCount = 0;
    editor_.SetConditionExpression("");
    editor_.SetCurrentControl("");
    list.GridMode = "ADD";
    list.Clear();
    // The first condition of a new screen joins nothing: a connector left from
    // the last screen would make its menu offer AND/OR and its line read "ANDThe ...".
    list.GridOperator.clear();
}

// A press on a line: the left button selects it; a line holding a stored
// condition is loaded into the editor for changing. The right button then
// offers the brackets and connectors of the current line.
void ConditionGridPanel::MSFlexGrid1_MouseDown(Qt::MouseButton button, int line, const QPoint& globalPos)
{
    {
        const DrawingPause pause(window());
        ignoreGridClick_ = true;
        editor_.SetCurrentControl("");
        if (button == Qt::LeftButton && line >= 0)
            MSFlexGrid1->SetCurrentLine(line);
        const bool conditionLine = MSFlexGrid1->LineText(line).size() > 3;
        SelectLine(line, conditionLine, button == Qt::LeftButton);
    }
    if (button == Qt::RightButton && TrimmedSpaces(MSFlexGrid1->LineText(MSFlexGrid1->CurrentLine())).size() > 3) {
        ShowGridMenu(globalPos);
        ignoreGridClick_ = false; // the release goes to the menu, not to the grid
    }
}

void ConditionGridPanel::MSFlexGrid1_Click()
{
    if (ignoreGridClick_) {
        ignoreGridClick_ = false;
        return;
    }
    const DrawingPause pause(window());
    editor_.SetCurrentControl("");
    const int line = MSFlexGrid1->CurrentLine();
    SelectLine(line, !MSFlexGrid1->LineText(line).empty(), true);
}

void ConditionGridPanel::SelectLine(int line, bool isConditionLine, bool setSelectedRow)
{
    ConditionList& list = editor_.Conditions();
    if (!isConditionLine) {
        list.GridMode = "ADD";
        return;
    }
    if (setSelectedRow)
        list.SelectedRow = line;
    const int row = list.SelectedRow.value_or(-1);
    if (row >= 0 && row < static_cast<int>(list.Rows.size()) &&
        !(list.Rows[static_cast<std::size_t>(row)].CodeLeft + list.Rows[static_cast<std::size_t>(row)].CodeRight)
             .empty()) {
        editor_.LoadRowIntoEditor(list.Rows[static_cast<std::size_t>(row)], MSFlexGrid1->CurrentLine());
        list.GridMode = "EDIT";
    } else {
        list.GridMode = "ADD";
    }
}

void ConditionGridPanel::ShowGridMenu(const QPoint& globalPos)
{
    const ConditionList& list = editor_.Conditions();
    const int line = MSFlexGrid1->CurrentLine();
    const std::string connector = line >= 0 && line < static_cast<int>(list.Rows.size())
                                      ? list.Rows[static_cast<std::size_t>(line)].Connector
                                      : std::string();
    const std::optional<int> target = TargetRow();
    const ConditionRow* bracketRow = target ? &list.Rows[static_cast<std::size_t>(*target)] : nullptr;
    mRemoveLeftBracket->setEnabled(bracketRow && bracketRow->LeftBrackets != 0);
    mRemoveRightBracket->setEnabled(bracketRow && bracketRow->RightBrackets != 0);
    const bool first = connector.empty();
    mAND->setEnabled(!first);
    mOR->setEnabled(!first);
    if (!first) {
        mAND->setChecked(connector == "AND");
        mOR->setChecked(connector != "AND");
    }
    mAddLeftBracket->setEnabled(true);
    mAddRightBracket->setEnabled(true);
    mMSFlex->popup(globalPos);
}

// The row the bracket and connector commands act on; empty when it does not exist yet.
std::optional<int> ConditionGridPanel::TargetRow() const
{
    const ConditionList& list = editor_.Conditions();
    const int row = list.GridMode == "EDIT" ? list.SelectedRow.value_or(-1) : list.GridCount - 1;
    if (row < 0 || row >= static_cast<int>(list.Rows.size()))
        return std::nullopt;
    return row;
}

void ConditionGridPanel::mAND_Click()
{
    editor_.Conditions().GridOperator = "AND";
    editor_.BCE();
    editor_.RebuildFormulaWhenNothingStored();
}

void ConditionGridPanel::mOR_Click()
{
    editor_.Conditions().GridOperator = "OR";
    editor_.BCE();
    editor_.RebuildFormulaWhenNothingStored();
}

void ConditionGridPanel::mAddLeftBracket_Click()
{
    ChangeBrackets(true, +1);
}

void ConditionGridPanel::mRemoveLeftBracket_Click()
{
    ChangeBrackets(true, -1);
}

void ConditionGridPanel::mAddRightBracket_Click()
{
    ChangeBrackets(false, +1);
}

void ConditionGridPanel::mRemoveRightBracket_Click()
{
    ChangeBrackets(false, -1);
}

void ConditionGridPanel::ChangeBrackets(bool left, int delta)
{
    const std::optional<int> target = TargetRow();
    if (!target)
        return; // a connector line has no row to bracket yet
    ConditionRow& row = editor_.Conditions().Rows[static_cast<std::size_t>(*target)];
    std::int16_t& count = left ? row.LeftBrackets : row.RightBrackets;
    count = static_cast<std::int16_t>(count + delta);
    editor_.BCE();
    editor_.RebuildFormulaWhenNothingStored();
}

// A grid line's tooltip shows its condition's code, which is what the formula runs.
QString ConditionGridPanel::ConditionToolTip(const QPoint& pos) const
{
    const ConditionList& list = editor_.Conditions();
    const int line = MSFlexGrid1->rowAt(pos.y());
    if (line < 0 || line >= list.GridCount || line >= static_cast<int>(list.Rows.size()))
        return {};
    const ConditionRow& row = list.Rows[static_cast<std::size_t>(line)];
    return QString::fromStdString(row.CodeLeft.empty() ? row.CodeRight : row.CodeLeft + " " + row.CodeRight);
}

bool ConditionGridPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched == MSFlexGrid1->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ConditionToolTip(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, MSFlexGrid1->viewport());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ticksieve
