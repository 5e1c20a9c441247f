/*
 * Holds the conditions as rows of a one-column table and turns mouse and keyboard input into two
 * signals. The mouse handlers never call the base class, so a press selects nothing by itself: the
 * receiver of MouseDown sets the current line, and Click comes later, on release. Keys do go
 * through the base class, which moves the current line before Click is emitted.
 */
#include "ConditionGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ticksieve {

ConditionGrid::ConditionGrid(QWidget* parent) : QTableWidget(0, 1, parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed sections keep this default height, so it follows the font: a 16-pixel font gives
    // 24-pixel lines.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setTabKeyNavigation(false);
    setShowGrid(true);
}

std::string ConditionGrid::LineText(int line) const
{
    // A row can exist without a cell, so item() may return null even for a valid line.
    const QTableWidgetItem* cell = line >= 0 && line < rowCount() ? item(line, 0) : nullptr;
    return cell ? cell->text().toStdString() : std::string();
}

void ConditionGrid::SetLineText(int line, const std::string& text)
{
    if (line < 0 || line >= rowCount())
        return;
    if (QTableWidgetItem* cell = item(line, 0))
        cell->setText(QString::fromStdString(text));
    else
        setItem(line, 0, new QTableWidgetItem(QString::fromStdString(text)));
}

void ConditionGrid::InsertLine(int line, const std::string& text)
{
    // A line equal to the line count appends.
    insertRow(line);
    setItem(line, 0, new QTableWidgetItem(QString::fromStdString(text)));
}

void ConditionGrid::RemoveLine(int line)
{
    if (line >= 0 && line < rowCount())
        removeRow(line);
}

void ConditionGrid::SetLineCount(int count)
{
    const int before = rowCount();
    setRowCount(count);
    for (int line = before; line < count; ++line)
        setItem(line, 0, new QTableWidgetItem());
}

std::vector<std::string> ConditionGrid::LineTexts() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(rowCount()));
    for (int line = 0; line < rowCount(); ++line)
        lines.push_back(LineText(line));
    return lines;
}

void ConditionGrid::SetCurrentLine(int line)
{
    if (line >= 0 && line < rowCount())
        setCurrentCell(line, 0);
}

void ConditionGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    pressed_ = true;
    // rowAt gives -1 below the last line, so receivers must check the line.
    emit MouseDown(event->button(), rowAt(event->position().toPoint().y()), event->globalPosition().toPoint());
}

void ConditionGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here, not to mousePressEvent.
    mousePressEvent(event);
}

void ConditionGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit Click();
}

void ConditionGrid::mouseMoveEvent(QMouseEvent* /*event*/)
{
    // Dragging does not select other lines: the current line follows presses only.
}

void ConditionGrid::keyPressEvent(QKeyEvent* event)
{
    const int before = currentRow();
    QTableWidget::keyPressEvent(event);
    if (currentRow() != before)
        emit Click();
}

} // namespace ticksieve
