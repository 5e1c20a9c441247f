#include "EditorState.h"

#include "NumberText.h"

namespace ticksieve {

EditorState EditorStateOfRow(const ConditionRow& row)
{
    EditorState editor;
    editor.IndicatorA = row.IndicatorA;
    editor.DetailA = row.DetailA;
    editor.ComparisonOperator = row.ComparisonOperator;
    editor.TP1Text = std::to_string(row.PeriodA);
    editor.ModifyA = row.ModifyA != 0;
    editor.Modify1Text = FormatNumber(row.ModifyAmountA);
    editor.ModifyKindA = row.ModifyKindA;
    editor.CompareTo = row.CompareTo;
    editor.IndicatorB = row.IndicatorB;
    editor.DetailB = row.DetailB;
    editor.TP2Text = std::to_string(row.PeriodB);
    editor.ModifyB = row.ModifyB != 0;
    editor.Modify2Text = FormatNumber(row.ModifyAmountB);
    editor.ModifyKindB = row.ModifyKindB;
    editor.ModifyUnitB = row.ModifyUnitB;
    editor.Value1Text = FormatNumber(row.Value);
    return editor;
}

} // namespace ticksieve
