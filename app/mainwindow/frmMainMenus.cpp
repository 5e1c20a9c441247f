// The menu bar, the toolbar and the commands behind them.

#include "frmMain.h"

#include "ConditionEditor.h"
#include "ConditionGridPanel.h"
#include "ProgramSettings.h"
#include "WindowIcons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace ticksieve {

namespace {

// The object name repeats the member's name, so findChild can look the entry up by it. Left out,
// the shortcut is an empty key sequence, which Qt treats as no shortcut.
QAction* NewEntry(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {})
{
    QAction* entry = menu->addAction(QString::fromLatin1(caption));
    entry->setObjectName(name);
    entry->setShortcut(shortcut);
    return entry;
}

// The check mark set here is a starting state and runs no handler: the View handlers listen to
// triggered, which setChecked does not emit.
QAction* NewToggle(QMenu* menu, const char* name, const char* caption, bool checked)
{
    QAction* entry = NewEntry(menu, name, caption);
    entry->setCheckable(true);
    entry->setChecked(checked);
    return entry;
}

QAction* NewSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

QMenu* NewMenu(QMenuBar* bar, const char* name, const char* caption)
{
    QMenu* menu = bar->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(name);
    return menu;
}

} // namespace

// Fills the bar from left to right in the order of these calls. CreateToolBar and
// ConnectMenuHandlers use the actions made here, so this has to run before both.
void frmMain::CreateMenus()
{
    QMenuBar* bar = menuBar();
    CreateFileMenu(bar);
    CreateEditMenu(bar);
    CreateViewMenu(bar);
    CreateToolsAndHelpMenus(bar);
}

void frmMain::CreateFileMenu(QMenuBar* bar)
{
    mFile = NewMenu(bar, "mFile", "&File");
    mNew = NewEntry(mFile, "mNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N));
    mB1 = NewSeparator(mFile, "mB1");
    mOpen = NewEntry(mFile, "mOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    mSave = NewEntry(mFile, "mSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    mSaveAs = NewEntry(mFile, "mSaveAs", "Save &As");
    mB2 = NewSeparator(mFile, "mB2");
    mExit = NewEntry(mFile, "mExit", "&Exit", QKeySequence(Qt::CTRL | Qt::Key_E));
}

void frmMain::CreateEditMenu(QMenuBar* bar)
{
    mEdit = NewMenu(bar, "mEdit", "&Edit");
    mUndo = NewEntry(mEdit, "mUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    mRedo = NewEntry(mEdit, "mRedo", "&Redo");
    // NewEntry takes a single key sequence, so the two for Redo are set here as a list. IsUndoKey
    // looks a typed key up in that list, which lets both work from a number box too.
    mRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mCopy = NewEntry(mEdit, "mCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
}

void frmMain::CreateViewMenu(QMenuBar* bar)
{
    mView = NewMenu(bar, "mView", "&View");
    // These check marks hold until SetViewToggles replaces them.
    mMOS = NewToggle(mView, "mMOS", "&Minimise on scan", true);
    mICWC = NewToggle(mView, "mICWC", "&Include comments with code", true);
    mWITB = NewToggle(mView, "mWITB", "&Window in taskbar", false);
}

void frmMain::CreateToolsAndHelpMenus(QMenuBar* bar)
{
    mTools = NewMenu(bar, "mTools", "&Tools");
    mPreferences = NewEntry(mTools, "mPreferences", "&Preferences...", QKeySequence(Qt::CTRL | Qt::Key_P));

    mHelp = NewMenu(bar, "mHelp", "&Help");
    mContents = NewEntry(mHelp, "mContents", "&Contents");
    mReadme = NewEntry(mHelp, "mReadme", "Read &Me");
    mAbout = NewEntry(mHelp, "mAbout", "&About TickSieve...");
}

// The toolbar shows the menus' own actions instead of making new ones. A click on a button
// therefore triggers the same QAction, with the same handler and the same undo bookkeeping, and
// disabling the action greys the button and the menu entry together.
void frmMain::CreateToolBar()
{
    Toolbar1 = addToolBar("Toolbar");
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    // Without this, a right click would bring up the main window's own context menu, from which
    // the toolbar can be hidden.
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct
    {
        const char* key;
        QAction* entry;
        QIcon icon;
    } buttons[] = {
        {"New", mNew, NewIcon(style())},
        {"Open", mOpen, OpenIcon(style())},
        {"Save", mSave, SaveIcon(style())},
        {"Copy", mCopy, CopyIcon(style())},
        {"Preferences", mPreferences, PreferencesIcon(style())},
    };
    for (const auto& button : buttons) {
        button.entry->setIcon(button.icon);
        // The icon belongs to the shared action, so it would otherwise show in the menu as well.
        button.entry->setIconVisibleInMenu(false);
        Toolbar1->addAction(button.entry);
        // The button exists once addAction has made it, so its name, key and tool tip have to be
        // set after that call.
        QWidget* widget = Toolbar1->widgetForAction(button.entry);
        widget->setObjectName(button.key);
        widget->setProperty("Key", QString::fromLatin1(button.key));
        widget->setToolTip(QString::fromLatin1(button.key));
    }
}

// Qt runs the slots of a signal in the order they were connected. ConnectActionStarts must
// therefore come before this call, so that BeginAction sees the screen before a handler changes
// it, and ConnectActionEnds after it, so that EndAction sees the result.
void frmMain::ConnectHandlers()
{
    ConnectEditorAndGrid();
    ConnectOptionHandlers();
    ConnectMenuHandlers();
}

// The editor's and the grid's handlers, and what the window does after them.
void frmMain::ConnectEditorAndGrid()
{
    editor_->ConnectHandlers();
    grid_->ConnectHandlers();
    connect(editor_, &ConditionEditor::ExpressionChanged, this, &frmMain::UpdateFormula);
    // When the user enters an editor control, a number box edit still pending is recorded first as
    // its own step, so it does not merge with what the new control does.
    connect(editor_, &ConditionEditor::ControlEntered, this, &frmMain::BeginAction);
    connect(grid_, &ConditionGridPanel::ScreenCleared, this, &frmMain::ClearFormulaAndName);
}

// The formula is held twice, in the box and in formulaText_. Both are emptied, or the old formula
// would live on in the one left out.
void frmMain::ClearFormulaAndName()
{
    txtForumlae->clear();
    formulaText_.clear();
    SetScanName("");
}

// The View entries are connected to triggered and not to toggled. With toggled, SetViewToggles
// would run their handlers and write the settings back while merely showing them.
void frmMain::ConnectMenuHandlers()
{
    connect(mNew, &QAction::triggered, this, &frmMain::mNew_Click);
    connect(mOpen, &QAction::triggered, this, &frmMain::mOpen_Click);
    connect(mSave, &QAction::triggered, this, &frmMain::mSave_Click);
    connect(mSaveAs, &QAction::triggered, this, &frmMain::mSaveAs_Click);
    connect(mExit, &QAction::triggered, this, &frmMain::mExit_Click);
    connect(mUndo, &QAction::triggered, this, &frmMain::mUndo_Click);
    connect(mRedo, &QAction::triggered, this, &frmMain::mRedo_Click);
    connect(mCopy, &QAction::triggered, this, &frmMain::mCopy_Click);
    connect(mMOS, &QAction::triggered, this, &frmMain::mMOS_Click);
    connect(mICWC, &QAction::triggered, this, &frmMain::mICWC_Click);
    connect(mWITB, &QAction::triggered, this, &frmMain::mWITB_Click);
    connect(mPreferences, &QAction::triggered, this, &frmMain::mPreferences_Click);
    connect(mContents, &QAction::triggered, this, &frmMain::mContents_Click);
    connect(mReadme, &QAction::triggered, this, &frmMain::mReadme_Click);
    connect(mAbout, &QAction::triggered, this, &frmMain::mAbout_Click);
}

// New is the grid panel's clear-all command under another name. BeginAction and EndAction surround
// it on the same trigger, so one Undo brings the cleared screen back.
void frmMain::mNew_Click()
{
    grid_->btnClearAll_Click();
}

// EndAction follows on the same trigger as soon as this returns. A scan that is loaded later than
// that is not part of the step.
void frmMain::mOpen_Click()
{
    emit OpenRequested();
}

void frmMain::mSave_Click()
{
    emit SaveRequested();
}

void frmMain::mSaveAs_Click()
{
    emit SaveAsRequested();
}

// Goes through the window's close event, as the close button of the title bar does.
void frmMain::mExit_Click()
{
    close();
}

// Copying takes no part in the undo history: it neither starts nor ends an action, and a pending
// number box edit stays pending.
void frmMain::mCopy_Click()
{
    emit CopyRequested();
}

// The View toggles have flipped their check mark already; it is stored at once.
void frmMain::mMOS_Click()
{
    WriteToggle(mMOS, "MinOnScan");
}

void frmMain::mICWC_Click()
{
    WriteToggle(mICWC, "IncludeCommentWithCode");
}

// The choice is stored first and then announced, since this toggle also has an effect outside the
// settings.
void frmMain::mWITB_Click()
{
    WriteToggle(mWITB, "WindowInTaskBar");
    emit WindowInTaskbarToggled(mWITB->isChecked());
}

// Stores the check mark as "1" or "0". With no settings object the mark still changes, but it is
// not stored.
void frmMain::WriteToggle(QAction* toggle, const char* valueName)
{
    if (!settings_)
        return;
    // The settings object is shared and has one current section. It is put back at the end, or a
    // later read or write that relies on the section would land under "Settings\\".
    const std::string section = settings_->section();
    settings_->SetSection("Settings\\");
    settings_->WriteEntry(valueName, toggle->isChecked() ? "1" : "0");
    settings_->SetSection(section);
}

void frmMain::mPreferences_Click()
{
    emit PreferencesRequested();
}

void frmMain::mContents_Click()
{
    emit ContentsRequested();
}

void frmMain::mReadme_Click()
{
    emit ReadmeRequested();
}

void frmMain::mAbout_Click()
{
    emit AboutRequested();
}

// Shows the given choices without storing them and without emitting WindowInTaskbarToggled,
// because setChecked does not emit triggered. A caller that wants the taskbar choice applied has
// to do that itself.
void frmMain::SetViewToggles(bool minimiseOnScan, bool includeComments, bool windowInTaskbar)
{
    mMOS->setChecked(minimiseOnScan);
    mICWC->setChecked(includeComments);
    mWITB->setChecked(windowInTaskbar);
}

// The check mark is read directly from the action, with no second copy in the window to keep in
// step.
bool frmMain::MinimiseOnScan() const
{
    return mMOS->isChecked();
}

bool frmMain::IncludeComments() const
{
    return mICWC->isChecked();
}

bool frmMain::WindowInTaskbar() const
{
    return mWITB->isChecked();
}

// Offers the Edit menu as the context menu of the formula box. The position must be in screen
// coordinates, and popup returns at once without waiting for a choice.
void frmMain::txtForumlae_MouseDown(const QPoint& globalPos)
{
    mEdit->popup(globalPos);
}

} // namespace ticksieve
