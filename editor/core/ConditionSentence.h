#pragma once

#include "Catalogues.h"

#include <optional>
#include <string>

namespace ticksieve {

// What the editor shows, as the sentence reads it: the visible texts of the
// lists and the working values.
struct SentenceChoices
{
    std::optional<int> IndicatorA; // item data of the first operand; empty when its list shows nothing
    std::string TextA;             // visible text of the first-operand list
    std::string DetailA;
    bool ModifyA = false;
    std::string ModifyKindA;  // "Increase", "Decrease", "Multiply", "Divide"
    double ModifyAmountA = 0; // Modify1

    std::optional<int> IndicatorB; // item data of the second operand
    std::string TextB;             // visible text of the second-operand list; empty: no B chosen
    std::string DetailB;
    bool ModifyB = false;
    std::string ModifyKindB;
    double ModifyAmountB = 0; // Modify2
    std::string ModifyUnitB;  // "Value" or "Percent"

    std::string ComparisonText; // visible text of the comparison list
    std::optional<int> ComparisonOperator;
    std::string CompareTo; // "Indicator", "Value" or empty
    int TP1 = 0;
    int TP2 = 0;
    std::string Value = "0"; // Value1 as the value box holds it
};

// The moving averages and Price: the indicators whose sentence names a detail.
bool IsDetailIndicator(int indicator);

// The bar-count phrase of a comparison kind: "on the current bar", "of 2 bars ago", ...
std::string PeriodPhrase(ComparisonKind kind, int count);

// An operand as the sentence names it: the list text, followed by the modifier's
// sign and amount when the modifier is on ("Volume+10", "MA (Long)-2%").
std::string OperandName(const std::string& text, bool modify, const std::string& kind, double amount, bool percent);

// The English sentence of the condition being edited; "" when no known first
// operand is chosen.
std::string ConditionSentence(const SentenceChoices& choices);

} // namespace ticksieve
