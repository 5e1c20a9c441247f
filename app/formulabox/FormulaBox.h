#pragma once

#include <QString>

#include <QSizeF>

class QTextEdit;

namespace ticksieve {

// Colours the formula shown in the box: the runs are computed on the box's own
// text (where line ends are single block separators) and applied in one edit
// block, after resetting every character to black without emphasis (bold).
// Drawing is suspended meanwhile; the box's own cursor is left where it was.
void ApplyHighlight(QTextEdit* box);

// Replaces the box's text and colours it, shown as one step.
void SetFormulaText(QTextEdit* box, const QString& text);

// Holds the layout of the box's text while a caller changes it more than once
// (empties it, then puts a formula in): the text is laid out once, when the
// hold ends. Laying out the empty box in between would also take its scroll
// bars away and bring them back, each time laying the text out again.
class FormulaLayoutHold
{
public:
    explicit FormulaLayoutHold(QTextEdit* box);
    ~FormulaLayoutHold();
    FormulaLayoutHold(const FormulaLayoutHold&) = delete;
    FormulaLayoutHold& operator=(const FormulaLayoutHold&) = delete;

private:
    QTextEdit* box_;
    QSizeF pageSize_;
};

} // namespace ticksieve
