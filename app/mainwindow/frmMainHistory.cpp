// The undo history: every completed user action is one step, and Undo and Redo
// put back the whole screen as it was before or after it.
//
// An action ends where the user finished it: a list entry chosen, a check box
// or button clicked, a command run, a number box left (one step for all the
// keys typed into it). An action starts when the user enters a control, presses
// a button or runs a command; a number box still being typed into is finished
// as a step of its own there, and any change the program made meanwhile (a
// filter read for another database) joins the present without a step.

#include "frmMain.h"

#include "ConditionEditor.h"
#include "ConditionGrid.h"
#include "ConditionGridPanel.h"
#include "DrawingPause.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace ticksieve {

// The buttons whose press starts an action and whose click ends it.
std::vector<QAbstractButton*> frmMain::ActionButtons() const
{
    std::vector<QAbstractButton*> buttons = grid_->Buttons();
    buttons.insert(buttons.end(), {btnFilter, optExplore, optScanBuy, optScanSell, optAllTickers, OptCurrentTicker,
                                   OptUseFilter, optAllBars, OptLastBars, OptLastDays});
    return buttons;
}

void frmMain::ConnectActionStarts()
{
    for (QAction* command : {mNew, mOpen, mSave, mSaveAs})
        connect(command, &QAction::triggered, this, &frmMain::BeginAction);
    for (QAction* command : grid_->Commands())
        connect(command, &QAction::triggered, this, &frmMain::BeginAction);
    for (QAbstractButton* button : ActionButtons())
        connect(button, &QAbstractButton::pressed, this, &frmMain::BeginAction);
}

// Connected after the handlers, so that each runs when the handler's whole chain has.
void frmMain::ConnectActionEnds()
{
    for (QComboBox* list : editor_->Lists())
        connect(list, &QComboBox::activated, this, &frmMain::EndAction);
    for (QCheckBox* check : editor_->CheckBoxes())
        connect(check, &QCheckBox::clicked, this, &frmMain::EndAction);
    std::vector<QLineEdit*> boxes = editor_->NumberBoxes();
    boxes.push_back(txtRange);
    for (QLineEdit* box : boxes) {
        connect(box, &QLineEdit::textEdited, this, &frmMain::StartBoxEdit);
        connect(box, &QLineEdit::editingFinished, this, &frmMain::EndAction);
    }
    for (QAbstractButton* button : ActionButtons())
        connect(button, &QAbstractButton::clicked, this, &frmMain::EndAction);
    for (QAction* command : {mNew, mOpen})
        connect(command, &QAction::triggered, this, &frmMain::EndAction);
    for (QAction* command : grid_->Commands())
        connect(command, &QAction::triggered, this, &frmMain::EndAction);
    // Saving, and choosing a line to edit, change no condition: they are no step,
    // and the next step starts from what they left.
    for (QAction* command : {mSave, mSaveAs})
        connect(command, &QAction::triggered, this, &frmMain::KeepAsPresent);
    connect(MSFlexGrid1, &ConditionGrid::MouseDown, this, &frmMain::KeepAsPresent);
    connect(MSFlexGrid1, &ConditionGrid::Click, this, &frmMain::KeepAsPresent);
}

void frmMain::StartBoxEdit()
{
    boxEditPending_ = true;
    UpdateUndoEntries();
}

void frmMain::BeginAction()
{
    if (restoring_)
        return;
    if (boxEditPending_)
        EndAction();
    else
        KeepAsPresent();
}

void frmMain::EndAction()
{
    if (restoring_)
        return;
    boxEditPending_ = false;
    history_.Record(CurrentSnapshot());
    UpdateUndoEntries();
}

void frmMain::KeepAsPresent()
{
    if (!restoring_)
        history_.Rebase(CurrentSnapshot());
}

void frmMain::UpdateUndoEntries()
{
    mUndo->setEnabled(history_.CanUndo() || boxEditPending_); // the box edit is a step once undone
    mRedo->setEnabled(history_.CanRedo());
}

void frmMain::mUndo_Click()
{
    BeginAction();
    if (const ScreenSnapshot* before = history_.Undo())
        RestoreSnapshot(*before);
    UpdateUndoEntries();
}

void frmMain::mRedo_Click()
{
    BeginAction();
    if (const ScreenSnapshot* after = history_.Redo())
        RestoreSnapshot(*after);
    UpdateUndoEntries();
}

// A number box being typed into takes its own keys back as any text box does;
// once it has nothing of its own to take back, the undo keys reach the
// window's Undo and Redo (a box would otherwise keep them from the window).
bool frmMain::IsUndoKey(const QObject* watched, const QEvent* event) const
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* box = qobject_cast<const QLineEdit*>(watched);
    if (!box)
        return false;
    const QKeySequence typed(static_cast<const QKeyEvent*>(event)->keyCombination());
    if (mUndo->isEnabled() && mUndo->shortcuts().contains(typed))
        return !box->isUndoAvailable();
    if (mRedo->isEnabled() && mRedo->shortcuts().contains(typed))
        return !box->isRedoAvailable();
    return false;
}

ScreenSnapshot frmMain::CurrentSnapshot() const
{
    ScreenSnapshot snapshot;
    snapshot.Screen = CurrentScreen();
    snapshot.GridLineCount = MSFlexGrid1->LineCount();
    snapshot.CurrentLine = MSFlexGrid1->CurrentLine();
    snapshot.GridMode = GridMode();
    snapshot.GridOperator = GridOperator();
    snapshot.SelectedRow = SelectedRow();
    snapshot.Editor = editor_->CurrentEditor();
    snapshot.TP1Caption = editor_->TP1Caption();
    snapshot.EditorLook = editor_->Look();
    snapshot.Working = editor_->Working();
    snapshot.RangeText = txtRange->text().toStdString();
    return snapshot;
}

// The part a saved scan keeps goes back the way an opened scan does, so that
// the sentences, the rows and the formula come from one state; then the rest.
void frmMain::RestoreSnapshot(const ScreenSnapshot& snapshot)
{
    restoring_ = true;
    QWidget* focused = focusWidget(); // a control the restore disables for a moment loses the focus
    {
        const DrawingPause pause(centralWidget()); // the menu bar, toolbar and status line do not change
        LoadScreen(snapshot.Screen);
        const std::vector<std::string>& lines = snapshot.Screen.GridLines;
        const int used = static_cast<int>(lines.size());
        MSFlexGrid1->SetLineCount(std::max(snapshot.GridLineCount, used));
        for (int line = 0; line < used; ++line)
            if (MSFlexGrid1->LineText(line) != lines[static_cast<std::size_t>(line)])
                MSFlexGrid1->SetLineText(line, lines[static_cast<std::size_t>(line)]);
        ConditionList& list = editor_->Conditions();
        list.GridCount = used;
        editor_->LoadEditor(snapshot.Editor);
        editor_->SetTP1Caption(snapshot.TP1Caption);
        editor_->SetLook(snapshot.EditorLook);
        list.GridMode = snapshot.GridMode;
        list.GridOperator = snapshot.GridOperator;
        list.SelectedRow = snapshot.SelectedRow;
        MSFlexGrid1->SetCurrentLine(snapshot.CurrentLine);
        txtRange->setText(QString::fromStdString(snapshot.RangeText)); // txtRange_Change
        scanRangeNumber_ = snapshot.Screen.ScanRangeNumber;
        editor_->Working() = snapshot.Working;
    }
    if (focused && focused != focusWidget() && focused->isVisible() && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
    // A number box that keeps the focus goes on taking the user's changes.
    const std::string focusedName = editor_->FocusedControlName();
    editor_->SetCurrentControl(editor_->IsEditorControl(focusedName) ? focusedName : std::string());
    boxEditPending_ = false;
    restoring_ = false;
}

} // namespace ticksieve
