#pragma once

#include <QString>

class QTextEdit;

namespace ticksieve {

// Colours the formula shown in the box: the runs are computed on the box's own
// text (where line ends are single block separators) and applied in one edit
// block, after resetting every character to black without emphasis (bold).
// Drawing is suspended meanwhile; the box's own cursor is left where it was.
void ApplyHighlight(QTextEdit* box);

// Replaces the box's text and colours it, shown as one step.
void SetFormulaText(QTextEdit* box, const QString& text);

} // namespace ticksieve
