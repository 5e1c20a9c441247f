/*
 * Shows the application's main window and operates it with simulated Qt key presses and mouse
 * clicks, so a test goes through the same focus, editing and menu handling as a user. The window
 * is built first and its controls are looked up by objectName; it must then become active, because
 * the keyboard helpers rely on real focus. A short text script can fill the whole editor: each
 * step is sent to the helper that fits the control's type. Helpers that can fail report it by
 * returning false, mostly with a warning, so the calling test has to check the result. The grid
 * helpers turn a line number into a point in the grid's viewport and send the mouse event there.
 */
#pragma once

// Drives the main window the way a user does: focus a control, pick an entry
// from a list's popup with the keyboard, type into a box, leave it with Tab,
// click grid lines and menu entries.

#include "ConditionGrid.h"
#include "ConditionGridPanel.h"
#include "frmMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <memory>

namespace ticksieve::test {

// A control of the window by its objectName, as the screen checks find it; null
// (with a warning) when the window has none of that name and type.
template <class T> T* Control(const QObject& window, const char* name)
{
    // The search goes through the whole child tree, and the type counts as much as the name: a
    // QLabel called txtTP1 would not be found as a QLineEdit.
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qWarning("the window has no %s", name);
    return control;
}

// The main window with its controls at hand under their names.
class DrivenWindow : public frmMain
{
public:
    // These initializers run after the frmMain constructor, so they find only what that
    // constructor has already created and named. The pointers do not own the controls and are
    // const, so a control that the window replaced later would not be picked up here.
    QGroupBox* const frame1 = Control<QGroupBox>(*this, "frame1");
    QGroupBox* const Frame2 = Control<QGroupBox>(*this, "Frame2");
    QGroupBox* const frame3 = Control<QGroupBox>(*this, "frame3");
    QFrame* const frame4 = Control<QFrame>(*this, "frame4");
    QComboBox* const cboIA1 = Control<QComboBox>(*this, "cboIA1");
    QComboBox* const cboED1 = Control<QComboBox>(*this, "cboED1");
    QComboBox* const cboModify1 = Control<QComboBox>(*this, "cboModify1");
    QComboBox* const cboCO = Control<QComboBox>(*this, "cboCO");
    QComboBox* const cboCT = Control<QComboBox>(*this, "cboCT");
    QComboBox* const cboIA2 = Control<QComboBox>(*this, "cboIA2");
    QComboBox* const cboED2 = Control<QComboBox>(*this, "cboED2");
    QComboBox* const cboModify2 = Control<QComboBox>(*this, "cboModify2");
    QComboBox* const cboModifyED2 = Control<QComboBox>(*this, "cboModifyED2");
    QLabel* const lblTP1 = Control<QLabel>(*this, "lblTP1");
    QLabel* const lblTP2 = Control<QLabel>(*this, "lblTP2");
    QLabel* const lblModify1 = Control<QLabel>(*this, "lblModify1");
    QLabel* const lblModify2 = Control<QLabel>(*this, "lblModify2");
    QLabel* const lblVal1 = Control<QLabel>(*this, "lblVal1");
    QLabel* const lblCaption = Control<QLabel>(*this, "lblCaption");
    QLineEdit* const txtTP1 = Control<QLineEdit>(*this, "txtTP1");
    QLineEdit* const txtModify1 = Control<QLineEdit>(*this, "txtModify1");
    QLineEdit* const txtTP2 = Control<QLineEdit>(*this, "txtTP2");
    QLineEdit* const txtModify2 = Control<QLineEdit>(*this, "txtModify2");
    QLineEdit* const txtVal1 = Control<QLineEdit>(*this, "txtVal1");
    QLineEdit* const txtRange = Control<QLineEdit>(*this, "txtRange");
    QCheckBox* const chkModify1 = Control<QCheckBox>(*this, "chkModify1");
    QCheckBox* const chkModify2 = Control<QCheckBox>(*this, "chkModify2");
    QPushButton* const btnAnd = Control<QPushButton>(*this, "btnAnd");
    QPushButton* const btnOr = Control<QPushButton>(*this, "btnOr");
    QPushButton* const btnRemove = Control<QPushButton>(*this, "btnRemove");
    QPushButton* const btnClearAll = Control<QPushButton>(*this, "btnClearAll");
    QPushButton* const btnFilter = Control<QPushButton>(*this, "btnFilter");
    QPushButton* const btnRun = Control<QPushButton>(*this, "btnRun");
    ConditionGrid* const MSFlexGrid1 = Control<ConditionGrid>(*this, "MSFlexGrid1");
    QTextEdit* const txtForumlae = Control<QTextEdit>(*this, "txtForumlae");
    QRadioButton* const optExplore = Control<QRadioButton>(*this, "optExplore");
    QRadioButton* const optScanBuy = Control<QRadioButton>(*this, "optScanBuy");
    QRadioButton* const optScanSell = Control<QRadioButton>(*this, "optScanSell");
    QRadioButton* const optAllTickers = Control<QRadioButton>(*this, "optAllTickers");
    QRadioButton* const OptCurrentTicker = Control<QRadioButton>(*this, "OptCurrentTicker");
    QRadioButton* const OptUseFilter = Control<QRadioButton>(*this, "OptUseFilter");
    QRadioButton* const optAllBars = Control<QRadioButton>(*this, "optAllBars");
    QRadioButton* const OptLastBars = Control<QRadioButton>(*this, "OptLastBars");
    QRadioButton* const OptLastDays = Control<QRadioButton>(*this, "OptLastDays");
    QMenu* const mFile = Control<QMenu>(*this, "mFile");
    QMenu* const mEdit = Control<QMenu>(*this, "mEdit");
    QMenu* const mView = Control<QMenu>(*this, "mView");
    QMenu* const mTools = Control<QMenu>(*this, "mTools");
    QMenu* const mHelp = Control<QMenu>(*this, "mHelp");
    QMenu* const mMSFlex = Control<QMenu>(*this, "mMSFlex");
    // Actions are QObjects but not widgets. The lookup reaches them here, while Edit, which
    // searches for a QWidget, cannot operate them.
    QAction* const mNew = Control<QAction>(*this, "mNew");
    QAction* const mOpen = Control<QAction>(*this, "mOpen");
    QAction* const mSave = Control<QAction>(*this, "mSave");
    QAction* const mSaveAs = Control<QAction>(*this, "mSaveAs");
    QAction* const mExit = Control<QAction>(*this, "mExit");
    QAction* const mUndo = Control<QAction>(*this, "mUndo");
    QAction* const mRedo = Control<QAction>(*this, "mRedo");
    QAction* const mCopy = Control<QAction>(*this, "mCopy");
    QAction* const mMOS = Control<QAction>(*this, "mMOS");
    QAction* const mICWC = Control<QAction>(*this, "mICWC");
    QAction* const mWITB = Control<QAction>(*this, "mWITB");
    QAction* const mPreferences = Control<QAction>(*this, "mPreferences");
    QAction* const mContents = Control<QAction>(*this, "mContents");
    QAction* const mReadme = Control<QAction>(*this, "mReadme");
    QAction* const mAbout = Control<QAction>(*this, "mAbout");
    QAction* const mAND = Control<QAction>(*this, "mAND");
    QAction* const mOR = Control<QAction>(*this, "mOR");
    QAction* const mAddLeftBracket = Control<QAction>(*this, "mAddLeftBracket");
    QAction* const mRemoveLeftBracket = Control<QAction>(*this, "mRemoveLeftBracket");
    QAction* const mAddRightBracket = Control<QAction>(*this, "mAddRightBracket");
    QAction* const mRemoveRightBracket = Control<QAction>(*this, "mRemoveRightBracket");
    QToolBar* const Toolbar1 = Control<QToolBar>(*this, "Toolbar1");
    // The one member whose name differs from the objectName it looks up.
    ConditionGridPanel* const gridPanel = Control<ConditionGridPanel>(*this, "ConditionGridPanel");
};

// A widget has keyboard focus only while its window is active, so the wait has to come before any
// typing. If the wait times out, the window is still returned after the warning, and Pick, Type
// and Tick then fail at their focus checks. The caller owns the window.
inline std::unique_ptr<DrivenWindow> ShowWindow()
{
    auto window = std::make_unique<DrivenWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

// The texts in row order, so that one comparison covers both the content and the order of a list.
inline QStringList Entries(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The numbers stored with the entries, in row order. An entry without a number reads as 0, because
// toInt gives 0 when it cannot convert.
inline QList<int> EntryData(const QComboBox* list)
{
    QList<int> data;
    for (int i = 0; i < list->count(); ++i)
        data << list->itemData(i).toInt();
    return data;
}

// Opens the list, moves to the entry and presses Return.
inline bool Pick(QComboBox* list, const QString& text)
{
    // Taking the focus first also makes the previous control lose it, so that whatever hangs on
    // leaving that control happens before the choice, as it does for a user.
    list->setFocus(Qt::TabFocusReason);
    // The whole text must match, case included. The first of several equal entries is taken, and
    // -1 means there is none.
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 || !list->isEnabled() || !list->hasFocus()) {
        qWarning("cannot pick \"%s\" in %s", qPrintable(text), qPrintable(list->objectName()));
        return false;
    }
    // Setting the view's current index only moves the highlight. The Return sent to the open popup
    // is what commits the choice and closes it, with the signals of a user's choice rather than
    // those of a plain setCurrentIndex on the list.
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // Reads the list again, so a handler that moves it to another entry in answer to the choice
    // makes this false.
    return list->currentIndex() == index;
}

// Replaces the box's text key by key: End, Backspace for every character, then the new text.
inline bool Type(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::TabFocusReason);
    if (!box->hasFocus()) {
        qWarning("cannot type into %s", qPrintable(box->objectName()));
        return false;
    }
    // A line edit selects its text when it gets the focus by Tab. End drops that selection and
    // puts the cursor behind the last character, so each Backspace below removes exactly one.
    QTest::keyClick(box, Qt::Key_End);
    // The length is read once, before anything is deleted: "70" sends two Backspaces, an empty box
    // none.
    for (qsizetype n = box->text().size(); n > 0; --n)
        QTest::keyClick(box, Qt::Key_Backspace);
    // The keys pass through any validator or length limit of the box. The result therefore says
    // that the typing took place, not that the box now shows the text.
    QTest::keyClicks(box, text);
    return true;
}

// Type and Tick keep the focus on their control. Whatever the window does only when a box is left,
// such as on editingFinished, needs this Tab or a focus change by the next helper.
inline void Leave(QWidget* control)
{
    QTest::keyClick(control, Qt::Key_Tab);
}

inline bool Tick(QCheckBox* box, bool on)
{
    box->setFocus(Qt::TabFocusReason);
    if (!box->hasFocus())
        return false;
    // Space toggles, so it is pressed only when the state differs. Asking for "on" at a ticked box
    // sends no key and still succeeds.
    if (box->isChecked() != on)
        QTest::keyClick(box, Qt::Key_Space);
    return box->isChecked() == on;
}

// Runs "control=value; control=value ..." over the editor: lists are picked,
// boxes typed into, check boxes ticked ("on"/"off"). A list that already shows
// the entry is left alone, as a user would.
inline bool Edit(frmMain& window, const QString& script)
{
    // Empty parts are skipped, so a semicolon directly at the end of the script does no harm.
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QString name = step.section('=', 0, 0).trimmed();
        // Everything after the first equals sign is the value: "txtVal1=a=b" types "a=b". A
        // semicolon cannot be part of a value, and spaces at either end are lost.
        const QString value = step.section('=', 1).trimmed();
        QWidget* control = window.findChild<QWidget*>(name);
        if (!control) {
            qWarning("no control %s", qPrintable(name));
            return false;
        }
        // Stays false for a control that is none of the three kinds below, so naming a button
        // makes the step fail instead of being passed over. For a list, the index test matters
        // because a list without a choice shows an empty text, which would otherwise pass for an
        // entry with no text. For a check box, every value other than "on" means off.
        bool done = false;
        if (auto* list = qobject_cast<QComboBox*>(control))
            done = list->currentText() == value && list->currentIndex() >= 0 ? true : Pick(list, value);
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            done = Type(box, value);
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            done = Tick(check, value == "on");
        // The script stops at the first failing step. The steps before it have already changed the
        // window and are not undone.
        if (!done) {
            qWarning("step failed: %s", qPrintable(step));
            return false;
        }
    }
    return true;
}

// Takes any frmMain, so the helpers below do not depend on DrivenWindow and its members.
inline ConditionGrid* Grid(const frmMain& window)
{
    return Control<ConditionGrid>(window, "MSFlexGrid1");
}

inline QString Line(const frmMain& window, int line)
{
    return QString::fromStdString(Grid(window)->LineText(line));
}

// The point is in viewport coordinates, which is why the mouse events below go to viewport() and
// not to the grid itself, where frame and headers would shift it. Lines count from 0, and the line
// needs an item in its first column and must be scrolled into view to be hit.
inline QPoint LinePoint(const frmMain& window, int line)
{
    const ConditionGrid* grid = Grid(window);
    return grid->visualItemRect(grid->item(line, 0)).center();
}

inline void ClickLine(frmMain& window, int line)
{
    QTest::mouseClick(Grid(window)->viewport(), Qt::LeftButton, {}, LinePoint(window, line));
}

// A right press on a line; the grid's context menu opens when the current line holds a condition.
inline void RightClickLine(frmMain& window, int line)
{
    // Only the press is sent. No release goes to the viewport after the menu may have opened.
    QTest::mousePress(Grid(window)->viewport(), Qt::RightButton, {}, LinePoint(window, line));
}

inline bool ClickMenuEntry(QMenu* menu, QAction* entry)
{
    // The menu must already be open, since the click is aimed at the place the entry takes up in
    // the shown menu.
    if (!menu->isVisible() || !entry->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // Choosing an entry closes the menu, so one that is still visible means the click chose
    // nothing.
    return !menu->isVisible();
}

} // namespace ticksieve::test
