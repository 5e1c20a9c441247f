#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ticksieve {

// One condition of a screen. The member order is the order in which scan
// library records store the fields; keep it.
struct ConditionRow
{
    std::optional<std::int32_t> ComparisonOperator; // 1: comparison number 0..11, empty when none chosen
    std::string CodeLeft;                           // 2: AFL up to the split point, trimmed
    std::string CodeRight;                          // 3: AFL from the split point on (whole code when no split)
    std::string Connector;                          // 4: "AND" / "OR" joining this row to the one above
    std::optional<std::int32_t> IndicatorA;         // 5: first operand, indicator 0..39
    std::string DetailA;                            // 6
    std::int32_t PeriodA = 0;                       // 7: TP1
    std::int16_t ModifyA = 0;                       // 8: 1 on, 0 off
    double ModifyAmountA = 0;                       // 9: Modify1
    std::string ModifyKindA;                        // 10: "Increase", "Decrease", "Multiply", "Divide" or empty
    std::string CompareTo;                          // 11: "Indicator", "Value" or empty
    std::optional<std::int32_t> IndicatorB;         // 12: second operand; empty for a plain value
    std::string DetailB;                            // 13
    std::int32_t PeriodB = 0;                       // 14: TP2
    std::int16_t ModifyB = 0;                       // 15
    double ModifyAmountB = 0;                       // 16: Modify2
    std::string ModifyKindB;                        // 17
    std::string ModifyUnitB;                        // 18: "Value" or "Percent"
    double Value = 0;                               // 19: Value1, 0 when the box is empty
    std::int16_t RowNumber = 0;                     // 20: 1-based line number given on the first ADD store
    std::optional<std::int32_t> ScanNumber;         // 21: library record last saved into / opened from
    std::string Sentence;                           // 22: grid text when stored
    std::int16_t LeftBrackets = 0;                  // 23
    std::int16_t RightBrackets = 0;                 // 24

    bool operator==(const ConditionRow&) const = default;
};

} // namespace ticksieve
