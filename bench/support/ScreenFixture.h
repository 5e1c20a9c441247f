#pragma once

#include "ConditionCode.h"
#include "Formula.h"

#include <string>

namespace ticksieve::bench {

// The editor's state for condition i of a varied screen: every indicator,
// comparison, modifier kind and unit turns up.
struct EditedCondition
{
    EditorChoices Choices;
    WorkingValues Values;
};

inline EditedCondition ConditionNumber(int i)
{
    static const char* const kinds[] = {"Increase", "Decrease", "Multiply", "Divide"};
    EditedCondition c;
    const int a = i % 40;
    c.Choices.IndicatorA = a;
    c.Choices.DetailA = a == 14 ? "Close" : (i % 3 == 0 ? "Exponential" : "Simple");
    c.Choices.ModifyA = i % 5 == 0;
    c.Choices.ModifyKindA = kinds[i % 4];
    const int k = i % 12;
    const bool plainValue = k >= 7 || i % 4 == 1;
    if (!plainValue) {
        c.Choices.IndicatorBText = "second";
        c.Choices.IndicatorB = (a + 7) % 40;
        c.Choices.DetailB = "Weighted";
        c.Choices.ModifyB = i % 2 == 0;
        c.Choices.ModifyKindB = kinds[(i / 2) % 4];
        c.Choices.ModifyUnitB = i % 3 == 0 ? "Percent" : "Value";
    }
    c.Choices.CompareTo = plainValue ? "Value" : "Indicator";
    c.Values.SetComparisonOperator(k);
    c.Values.SetTP1(static_cast<double>(i % 4));
    c.Values.SetTP2(1.0);
    c.Values.SetModify1(2.5);
    c.Values.SetModify2(5.0);
    c.Values.SetValue1(std::string("70"));
    return c;
}

// A screen of count conditions joined by AND and OR, some in brackets.
inline ConditionList Screen(int count)
{
    ConditionList list;
    for (int i = 0; i < count; ++i) {
        EditedCondition c = ConditionNumber(i);
        list.GridCount = i + 1;
        list.GridOperator = i % 3 == 0 ? "OR" : "AND";
        StoreCondition(list, c.Choices, c.Values, CatalogueDefaults{}, "condition " + std::to_string(i));
        list.Rows.back().LeftBrackets = static_cast<std::int16_t>(i % 10 == 1);
        list.Rows.back().RightBrackets = static_cast<std::int16_t>(i % 10 == 4);
    }
    return list;
}

inline std::u16string Widen(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

} // namespace ticksieve::bench
