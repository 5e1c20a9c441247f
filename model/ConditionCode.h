#pragma once

#include "ConditionList.h"
#include "WorkingValues.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// What the condition editor shows at the moment of a change, read from its
// controls. The working values (bar counts, amounts, value, comparison) are
// passed separately.
struct EditorChoices
{
    std::optional<int> IndicatorA; // item data of the first operand
    std::string DetailA;           // text of the first detail box
    bool ModifyA = false;
    std::string ModifyKindA;       // "Increase", "Decrease", "Multiply", "Divide"
    std::string IndicatorBText;    // text of the second-operand list; empty: no second indicator
    std::optional<int> IndicatorB; // its item data, read only when IndicatorBText is not empty
    std::string DetailB;
    bool ModifyB = false;
    std::string ModifyKindB;
    std::string ModifyUnitB; // "Value" or "Percent"
    std::string CompareTo;   // "Indicator", "Value" or empty
};

// Where indicator parameters come from: the value stored for the indicator at
// a position (1..3), or the catalogue default when nothing is stored.
class ParameterSource
{
public:
    virtual ~ParameterSource() = default;
    virtual std::string Parameter(int indicator, int position, const std::string& defaultValue) const = 0;
};

// Nothing stored: every parameter is the catalogue default.
class CatalogueDefaults : public ParameterSource
{
public:
    std::string Parameter(int indicator, int position, const std::string& defaultValue) const override;
};

// "+", "-", "*" or "/" for a modifier kind ("Increase", "Decrease", "Multiply", "Divide"); empty for an
// unknown kind. The condition's code and its sentence both show the modifier with this sign.
std::string_view ModifierOperator(std::string_view kind);

// A condition's AFL and its two pieces around the comparison operator.
struct ConditionCode
{
    std::string Code;      // the whole condition
    std::string CodeLeft;  // up to the split point, trimmed; empty when there is none
    std::string CodeRight; // from the operator on, or the whole code
    bool operator==(const ConditionCode&) const = default;
};

// Builds the condition's code from the editor's choices. A pure function of
// its arguments, except that it normalises two working values the way the
// stored row must show them: a percent modifier amount of 0 becomes 1, and a
// zero first bar count becomes 1 for "has been above/below".
// An empty or unknown comparison gives an empty code.
ConditionCode GenerateConditionCode(const EditorChoices& choices, WorkingValues& values,
                                    const ParameterSource& parameters);

// Generates the code and writes the edited row: the list is resized to
// GridCount, then the row at GridCount - 1 ("ADD") or SelectedRow ("EDIT") is
// written; bracket counts and ScanNumber are left alone, RowNumber is given
// only in "ADD" mode. gridLineText is the grid line's text at this moment.
// Nothing is written when the target line is outside the list.
void StoreCondition(ConditionList& list, const EditorChoices& choices, WorkingValues& values,
                    const ParameterSource& parameters, const std::string& gridLineText);

// The indicator's AFL with the parameters the code uses for it ("MA( Close, 50 )"); empty for a
// number that is no indicator.
std::string IndicatorCode(int indicator, const ParameterSource& parameters);

// One more than the index of the last non-empty grid line; 0 when all are empty.
int UsedLineCount(const std::vector<std::string>& gridLines);

} // namespace ticksieve
