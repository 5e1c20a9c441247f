// The condition grid with its buttons and context menu, and the formula box.

#include "frmMain.h"

#include "Catalogues.h"
#include "ConditionGrid.h"
#include "DrawingPause.h"
#include "EditorLayout.h"
#include "Formula.h"
#include "GridText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

constexpr int kEmptyGridLines = 15;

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

} // namespace

QWidget* frmMain::CreateGridPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    btnAnd = NewButton("btnAnd", "&AND", panel);
    btnOr = NewButton("btnOr", "&OR", panel);
    btnRemove = NewButton("btnRemove", "C&lear Row", panel);
    btnClearAll = NewButton("btnClearAll", "&Clear All", panel);
    btnAnd->setToolTip("Join the next condition with AND");
    btnOr->setToolTip("Join the next condition with OR");
    btnRemove->setToolTip("Remove the selected condition");
    btnClearAll->setToolTip("Start a new screen");
    buttons->addWidget(btnAnd);
    buttons->addWidget(btnOr);
    buttons->addStretch(1);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnClearAll);
    column->addLayout(buttons);

    MSFlexGrid1 = new ConditionGrid(panel);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->viewport()->installEventFilter(this);
    MSFlexGrid1->setMinimumHeight(MSFlexGrid1->verticalHeader()->defaultSectionSize() * 8);
    column->addWidget(NewCaption("Common Expression", MSFlexGrid1, panel));
    column->addWidget(MSFlexGrid1, 3);

    txtForumlae = new QTextEdit(panel);
    txtForumlae->setObjectName("txtForumlae");
    txtForumlae->setReadOnly(true);
    txtForumlae->setAcceptRichText(false);
    txtForumlae->setLineWrapMode(QTextEdit::NoWrap);
    txtForumlae->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtForumlae->setContextMenuPolicy(Qt::PreventContextMenu); // a right press shows the Edit menu instead
    txtForumlae->viewport()->installEventFilter(this);
    txtForumlae->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(NewCaption("Formula", txtForumlae, panel));
    column->addWidget(txtForumlae, 2);
    return panel;
}

void frmMain::ConnectGridHandlers()
{
    connect(btnAnd, &QPushButton::clicked, this, &frmMain::btnAnd_Click);
    connect(btnOr, &QPushButton::clicked, this, &frmMain::btnOr_Click);
    connect(btnRemove, &QPushButton::clicked, this, &frmMain::btnRemove_Click);
    connect(btnClearAll, &QPushButton::clicked, this, &frmMain::btnClearAll_Click);
    connect(MSFlexGrid1, &ConditionGrid::MouseDown, this, &frmMain::MSFlexGrid1_MouseDown);
    connect(MSFlexGrid1, &ConditionGrid::Click, this, &frmMain::MSFlexGrid1_Click);
    connect(mAND, &QAction::triggered, this, &frmMain::mAND_Click);
    connect(mOR, &QAction::triggered, this, &frmMain::mOR_Click);
    connect(mAddLeftBracket, &QAction::triggered, this, &frmMain::mAddLeftBracket_Click);
    connect(mRemoveLeftBracket, &QAction::triggered, this, &frmMain::mRemoveLeftBracket_Click);
    connect(mAddRightBracket, &QAction::triggered, this, &frmMain::mAddRightBracket_Click);
    connect(mRemoveRightBracket, &QAction::triggered, this, &frmMain::mRemoveRightBracket_Click);
}

void frmMain::btnAnd_Click()
{
    AppendConnector("AND");
}

void frmMain::btnOr_Click()
{
    AppendConnector("OR");
}

// A connector line waits for the next condition; a second press changes its word.
void frmMain::AppendConnector(const std::string& word)
{
    if (list_.GridCount == 0)
        return;
    {
        const DrawingPause pause(MSFlexGrid1);
        const int last = list_.GridCount - 1;
        if (IsConnectorLine(MSFlexGrid1->LineText(last))) {
            MSFlexGrid1->SetLineText(last, word + " ");
        } else {
            MSFlexGrid1->InsertLine(list_.GridCount, word + " ");
            ++list_.GridCount;
        }
    }
    list_.GridOperator = word;
    list_.GridMode = "ADD";
}

// Clear Row: removes the grid's current line and its condition.
void frmMain::btnRemove_Click()
{
    const int r = MSFlexGrid1->CurrentLine();
    if (r < 0 || MSFlexGrid1->LineText(r).empty())
        return;
    const DrawingPause pause(this);
    if (r == list_.GridCount - 1 && static_cast<int>(list_.Rows.size()) < list_.GridCount) {
        // A connector line that has no condition yet.
        MSFlexGrid1->RemoveLine(r);
        MSFlexGrid1->InsertLine(MSFlexGrid1->LineCount(), "");
        --list_.GridCount;
        MSFlexGrid1->SetCurrentLine(std::min(r, MSFlexGrid1->LineCount() - 1));
        return;
    }
    if (list_.GridCount == 1) {
        MSFlexGrid1->RemoveLine(r);
        list_.Clear();
        btnClearAll_Click();
        return;
    }
    MSFlexGrid1->RemoveLine(r);
    --list_.GridCount;
    if (list_.GridCount == 1 && IsConnectorLine(MSFlexGrid1->LineText(0))) {
        MSFlexGrid1->RemoveLine(0);
        list_.Clear();
        btnClearAll_Click();
        return;
    }
    while (MSFlexGrid1->LineCount() < kEmptyGridLines)
        MSFlexGrid1->InsertLine(MSFlexGrid1->LineCount(), "");
    MSFlexGrid1->SetCurrentLine(std::min(r, MSFlexGrid1->LineCount() - 1));
    currentControl_.clear();
    list_.GridMode = "ADD";
    if (r == 0) {
        // The old second condition is the first now: it loses its connector.
        const std::string first = WithoutConnector(MSFlexGrid1->LineText(0));
        MSFlexGrid1->RemoveLine(0);
        MSFlexGrid1->InsertLine(0, first);
        MSFlexGrid1->SetCurrentLine(0);
        if (list_.Rows.size() > 1) {
            list_.Rows[1].Connector.clear();
            list_.Rows[1].Sentence = first;
        }
    }
    if (r < static_cast<int>(list_.Rows.size()))
        list_.Rows.erase(list_.Rows.begin() + r);
    if (list_.Rows.size() == 1)
        list_.Rows.front().Connector.clear();
    if (list_.GridCount > 0)
        list_.ResizeToGridCount();
    conditionExpression_ = JoinConditions(list_);
    UpdateFormula();
}

// Clear All: the empty screen, also for File > New and before a scan is opened.
void frmMain::btnClearAll_Click()
{
    const Catalogues& catalogues = Catalogues::Instance();
    const DrawingPause pause(centralWidget());
    currentControl_.clear(); // nothing below is the user's change
    {
        std::vector<ListItem> items = catalogues.FirstOperandItems();
        Catalogues::SortByText(items);
        const QSignalBlocker quiet(cboIA1);
        cboIA1->clear();
        for (const ListItem& item : items)
            cboIA1->addItem(QString::fromStdString(item.Text), item.Data);
        cboIA1->setCurrentIndex(-1);
    }
    chkModify1->setChecked(false); // chkModify1_Click
    {
        const QSignalBlocker quiet(cboModify1);
        cboModify1->clear();
    }
    txtModify1->setText("0"); // txtModify1_Change
    working_.SetModify1(0.0);
    {
        const QSignalBlocker quiet(cboCO);
        cboCO->clear();
    }
    working_.SetComparisonOperator(std::nullopt);
    {
        const QSignalBlocker quiet(cboCT);
        cboCT->clear();
    }
    txtTP1->setText("0"); // txtTP1_Change
    working_.SetTP1(0.0);
    {
        const QSignalBlocker quietB(cboIA2);
        cboIA2->clear();
        const QSignalBlocker quietModifier(cboModify2);
        cboModify2->clear();
    }
    chkModify2->setChecked(false); // chkModify2_Click
    txtTP2->setText("1");          // txtTP2_Change
    working_.SetTP2(1.0);
    SetEditorLayout(EditorMode::NothingChosen);
    txtForumlae->clear();
    formulaText_.clear();
    SetScanName("");
    // All lines but one go at once (taking line 0 away one by one leaves the same
    // single line, at a cost that grows with the square of the lines).
    MSFlexGrid1->SetLineCount(1);
    MSFlexGrid1->SetLineText(0, "");
    MSFlexGrid1->SetLineCount(kEmptyGridLines);
    MSFlexGrid1->SetCurrentLine(0);
    list_.GridCount = 0;
    conditionExpression_.clear();
    currentControl_.clear();
    list_.GridMode = "ADD";
    list_.Clear();
    // The first condition of a new screen joins nothing: a connector left from
    // the last screen would make its menu offer AND/OR and its line read "ANDThe ...".
    list_.GridOperator.clear();
}

// A press on a line: the left button selects it; a line holding a stored
// condition is loaded into the editor for changing. The right button then
// offers the brackets and connectors of the current line.
void frmMain::MSFlexGrid1_MouseDown(Qt::MouseButton button, int line, const QPoint& globalPos)
{
    {
        const DrawingPause pause(this);
        ignoreGridClick_ = true;
        currentControl_.clear();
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

void frmMain::MSFlexGrid1_Click()
{
    if (ignoreGridClick_) {
        ignoreGridClick_ = false;
        return;
    }
    const DrawingPause pause(this);
    currentControl_.clear();
    const int line = MSFlexGrid1->CurrentLine();
    SelectLine(line, !MSFlexGrid1->LineText(line).empty(), true);
}

void frmMain::SelectLine(int line, bool isConditionLine, bool setSelectedRow)
{
    if (!isConditionLine) {
        list_.GridMode = "ADD";
        return;
    }
    if (setSelectedRow)
        list_.SelectedRow = line;
    const int row = list_.SelectedRow.value_or(-1);
    if (row >= 0 && row < static_cast<int>(list_.Rows.size()) &&
        !(list_.Rows[static_cast<std::size_t>(row)].CodeLeft + list_.Rows[static_cast<std::size_t>(row)].CodeRight)
             .empty()) {
        LoadRowIntoEditor(list_.Rows[static_cast<std::size_t>(row)], MSFlexGrid1->CurrentLine());
        list_.GridMode = "EDIT";
    } else {
        list_.GridMode = "ADD";
    }
}

void frmMain::ShowGridMenu(const QPoint& globalPos)
{
    const int line = MSFlexGrid1->CurrentLine();
    const std::string connector =
        line >= 0 && line < static_cast<int>(list_.Rows.size()) ? list_.Rows[static_cast<std::size_t>(line)].Connector
                                                                : std::string();
    const std::optional<int> target = TargetRow();
    const ConditionRow* bracketRow = target ? &list_.Rows[static_cast<std::size_t>(*target)] : nullptr;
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
std::optional<int> frmMain::TargetRow() const
{
    const int row = list_.GridMode == "EDIT" ? list_.SelectedRow.value_or(-1) : list_.GridCount - 1;
    if (row < 0 || row >= static_cast<int>(list_.Rows.size()))
        return std::nullopt;
    return row;
}

void frmMain::mAND_Click()
{
    list_.GridOperator = "AND";
    BCE();
    RebuildFormulaWhenNothingStored();
}

void frmMain::mOR_Click()
{
    list_.GridOperator = "OR";
    BCE();
    RebuildFormulaWhenNothingStored();
}

void frmMain::mAddLeftBracket_Click()
{
    ChangeBrackets(true, +1);
}

void frmMain::mRemoveLeftBracket_Click()
{
    ChangeBrackets(true, -1);
}

void frmMain::mAddRightBracket_Click()
{
    ChangeBrackets(false, +1);
}

void frmMain::mRemoveRightBracket_Click()
{
    ChangeBrackets(false, -1);
}

void frmMain::ChangeBrackets(bool left, int delta)
{
    const std::optional<int> target = TargetRow();
    if (!target)
        return; // a connector line has no row to bracket yet
    ConditionRow& row = list_.Rows[static_cast<std::size_t>(*target)];
    std::int16_t& count = left ? row.LeftBrackets : row.RightBrackets;
    count = static_cast<std::int16_t>(count + delta);
    BCE();
    RebuildFormulaWhenNothingStored();
}

// With no comparison in the editor BCE stores nothing; the formula must still
// show a changed bracket or connector.
void frmMain::RebuildFormulaWhenNothingStored()
{
    if (working_.ComparisonOperator())
        return;
    conditionExpression_ = JoinConditions(list_);
    UpdateFormula();
}

void frmMain::txtForumlae_MouseDown(const QPoint& globalPos)
{
    mEdit->popup(globalPos);
}

} // namespace ticksieve
