#pragma once

// Drives the main window the way a user does: focus a control, pick an entry
// from a list's popup with the keyboard, type into a box, leave it with Tab,
// click grid lines and menu entries.

#include "ConditionGrid.h"
#include "frmMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

namespace ticksieve::test {

inline std::unique_ptr<frmMain> ShowWindow()
{
    auto window = std::make_unique<frmMain>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

inline QStringList Entries(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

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
    list->setFocus(Qt::TabFocusReason);
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 || !list->isEnabled() || !list->hasFocus()) {
        qWarning("cannot pick \"%s\" in %s", qPrintable(text), qPrintable(list->objectName()));
        return false;
    }
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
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
    QTest::keyClick(box, Qt::Key_End);
    for (qsizetype n = box->text().size(); n > 0; --n)
        QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    return true;
}

inline void Leave(QWidget* control)
{
    QTest::keyClick(control, Qt::Key_Tab);
}

inline bool Tick(QCheckBox* box, bool on)
{
    box->setFocus(Qt::TabFocusReason);
    if (!box->hasFocus())
        return false;
    if (box->isChecked() != on)
        QTest::keyClick(box, Qt::Key_Space);
    return box->isChecked() == on;
}

// Runs "control=value; control=value ..." over the editor: lists are picked,
// boxes typed into, check boxes ticked ("on"/"off"). A list that already shows
// the entry is left alone, as a user would.
inline bool Edit(frmMain& window, const QString& script)
{
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QString name = step.section('=', 0, 0).trimmed();
        const QString value = step.section('=', 1).trimmed();
        QWidget* control = window.findChild<QWidget*>(name);
        if (!control) {
            qWarning("no control %s", qPrintable(name));
            return false;
        }
        bool done = false;
        if (auto* list = qobject_cast<QComboBox*>(control))
            done = list->currentText() == value && list->currentIndex() >= 0 ? true : Pick(list, value);
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            done = Type(box, value);
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            done = Tick(check, value == "on");
        if (!done) {
            qWarning("step failed: %s", qPrintable(step));
            return false;
        }
    }
    return true;
}

inline QString Line(const frmMain& window, int line)
{
    return QString::fromStdString(window.MSFlexGrid1->LineText(line));
}

inline QPoint LinePoint(const frmMain& window, int line)
{
    return window.MSFlexGrid1->visualItemRect(window.MSFlexGrid1->item(line, 0)).center();
}

inline void ClickLine(frmMain& window, int line)
{
    QTest::mouseClick(window.MSFlexGrid1->viewport(), Qt::LeftButton, {}, LinePoint(window, line));
}

// A right press on a line; the grid's context menu opens when the current line holds a condition.
inline void RightClickLine(frmMain& window, int line)
{
    QTest::mousePress(window.MSFlexGrid1->viewport(), Qt::RightButton, {}, LinePoint(window, line));
}

inline bool ClickMenuEntry(QMenu* menu, QAction* entry)
{
    if (!menu->isVisible() || !entry->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return !menu->isVisible();
}

} // namespace ticksieve::test
