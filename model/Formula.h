#pragma once

#include "ConditionList.h"
#include "TextRoutines.h"

#include <string>
#include <string_view>

namespace ticksieve {

enum class AnalysisType
{
    Exploration = 0,
    BuyScan = 1,
    SellScan = 2
};

// count copies of "(" for side "L", of ")" for any other side; "" for count <= 0.
std::string BracketText(int count, std::string_view side);

// The AFL of the first GridCount rows (at most the rows the list holds), one
// condition per line joined by CR LF, each with its connector and brackets.
// Row 0 is always taken and never gets a connector; a later row without code
// is left out together with its connector.
std::string JoinConditions(const ConditionList& list);

// The formula of the screen: the condition expression (trimmed of spaces)
// wrapped into the statement of the analysis type, with the symbol filter in
// front when applyTo is 2 and the filter is not empty; an exploration ends
// with its five result columns. "" when the trimmed expression is empty.
std::string FormulaText(std::string_view conditionExpression, std::string_view filterExpression, int applyTo,
                        AnalysisType type);

} // namespace ticksieve
