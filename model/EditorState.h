#pragma once

#include "ConditionRow.h"

#include <optional>
#include <string>

namespace ticksieve {

// The condition editor as the user sees it: the entry chosen in each list (by
// catalogue number for the indicator and comparison lists, by text for the
// others), the texts of the number boxes and the two modifier check boxes.
// Loading it selects the entries and writes the texts in this order, running
// the handlers each change runs, so the lists and layouts follow the choices.
struct EditorState
{
    std::optional<int> IndicatorA;
    std::string DetailA;
    std::optional<int> ComparisonOperator;
    std::string TP1Text = "0";
    bool ModifyA = false;
    std::string Modify1Text = "0";
    std::string ModifyKindA;
    std::string CompareTo;
    std::optional<int> IndicatorB;
    std::string DetailB;
    std::string TP2Text = "1";
    bool ModifyB = false;
    std::string Modify2Text = "0";
    std::string ModifyKindB;
    std::string ModifyUnitB;
    std::string Value1Text;

    bool operator==(const EditorState&) const = default;
};

// The editor showing a stored row, as clicking its grid line loads it.
EditorState EditorStateOfRow(const ConditionRow& row);

} // namespace ticksieve
