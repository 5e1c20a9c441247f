#include "ConditionCode.h"
#include "TestCases.h"

#include <gtest/gtest.h>

// Cases are aggregates that leave trailing members at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <map>
#include <tuple>

using namespace ticksieve;

namespace {

using test::CaseName;
using test::PrintTo;

// One operand as the editor shows it.
struct Operand
{
    int indicator = -1; // -1: none chosen (for B: plain value or empty list)
    std::string detail;
    std::string modifyKind; // empty: modifier off
    double amount = 0;
    std::string unit; // second operand only
};

struct Condition
{
    Operand a;
    int comparison = 0;
    Operand b;
    int tp1 = 0;
    int tp2 = 1;
    std::string compareTo;
    std::string value;
};

EditorChoices Choices(const Condition& c)
{
    EditorChoices choices;
    if (c.a.indicator >= 0)
        choices.IndicatorA = c.a.indicator;
    choices.DetailA = c.a.detail;
    choices.ModifyA = !c.a.modifyKind.empty();
    choices.ModifyKindA = c.a.modifyKind;
    if (c.b.indicator >= 0) {
        choices.IndicatorBText = "shown";
        choices.IndicatorB = c.b.indicator;
    }
    choices.DetailB = c.b.detail;
    choices.ModifyB = !c.b.modifyKind.empty();
    choices.ModifyKindB = c.b.modifyKind;
    choices.ModifyUnitB = c.b.unit;
    choices.CompareTo = c.compareTo;
    return choices;
}

WorkingValues Values(const Condition& c)
{
    WorkingValues values;
    values.SetComparisonOperator(c.comparison);
    values.SetTP1(static_cast<double>(c.tp1));
    values.SetTP2(static_cast<double>(c.tp2));
    values.SetModify1(c.a.amount);
    values.SetModify2(c.b.amount);
    values.SetValue1(std::string_view(c.value));
    return values;
}

ConditionCode Generate(const Condition& c, const ParameterSource& parameters = CatalogueDefaults{})
{
    WorkingValues values = Values(c);
    return GenerateConditionCode(Choices(c), values, parameters);
}

const Operand kClose{14, "Close"};

struct WorkedCase
{
    const char* name;
    Condition condition;
    const char* code;
    const char* left;
    const char* right;
};

class WorkedResult : public testing::TestWithParam<WorkedCase>
{};

TEST_P(WorkedResult, CodeAndItsTwoPieces)
{
    const WorkedCase& w = GetParam();
    const ConditionCode code = Generate(w.condition);
    EXPECT_EQ(code.Code, w.code);
    EXPECT_EQ(code.CodeLeft, w.left);
    EXPECT_EQ(code.CodeRight, w.right);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedResult,
    testing::Values(WorkedCase{"MediumEmaAboveClose",
                               {{8, "Exponential"}, 4, kClose, 0, 0},
                               "EMA( Close, 30 ) > Close",
                               "EMA( Close, 30 )",
                               "> Close"},
                    WorkedCase{"ShortCrossesLongWithinBars",
                               {{7, "Simple"}, 0, {9, "Simple"}, 3, 1},
                               "BarsSince( Cross( MA( Close, 5 ), MA( Close, 50 ) ) ) <= 3",
                               "BarsSince( Cross( MA( Close, 5 ), MA( Close, 50 ) ) )",
                               "<= 3"},
                    WorkedCase{"ShortCrossesLongNow",
                               {{7, "Simple"}, 0, {9, "Simple"}, 0, 1},
                               "Cross( MA( Close, 5 ), MA( Close, 50 ) )",
                               "",
                               "Cross( MA( Close, 5 ), MA( Close, 50 ) )"},
                    WorkedCase{"RsiHasBeenGreaterThanValue",
                               {{16}, 9, {}, 5, 1, "Value", "70"},
                               "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70",
                               "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 )",
                               "> 70"},
                    WorkedCase{"CloseBarsAgoGreaterThanValue",
                               {kClose, 4, {}, 3, 1, "Value", "20"},
                               "Ref( Close, -3 ) > 20",
                               "Ref( Close, -3 )",
                               "> 20"},
                    WorkedCase{"CloseEqualsRaisedLongBarsAgo",
                               {kClose, 2, {9, "Simple", "Increase", 5, "Percent"}, 0, 2},
                               "Close == Ref( MA( Close, 50 ) * 1.05, -2 )",
                               "Close",
                               "== Ref( MA( Close, 50 ) * 1.05, -2 )"},
                    // " >=" counts only from the 29th character: the first one here is at 17.
                    WorkedCase{"SplitSkipsEarlyGreaterOrEqual",
                               {kClose, 6, {8, "Simple"}, 5, 1},
                               "BarsSince( Close >= MA( Close, 30 ) ) >= 5",
                               "BarsSince( Close >= MA( Close, 30 ) )",
                               ">= 5"},
                    WorkedCase{"SplitOnGreaterOrEqualAt33",
                               {{21}, 6, kClose, 5, 1},
                               "BarsSince( Ultimate( 7, 14, 28 ) >= Close ) >= 5",
                               "BarsSince( Ultimate( 7, 14, 28 )",
                               ">= Close ) >= 5"},
                    WorkedCase{"SplitOnLessThanWhenNoGreater",
                               {{16}, 8, {}, 4, 1, "Value", "30"},
                               "Ref( LLV( RSIa( Close, 14 ), 4 ), 0 ) < 30",
                               "Ref( LLV( RSIa( Close, 14 ), 4 ), 0 )",
                               "< 30"},
                    WorkedCase{"SplitOnEqualsLast", {{22}, 7, {}, 0, 1, "Value", "0"}, "Volume == 0", "Volume", "== 0"},
                    // The template is chosen by the bar count as given; the count is raised to 1 afterwards.
                    WorkedCase{"HasBeenAboveWithZeroBarsIsAboveNow",
                               {kClose, 5, {7, "Simple"}, 0, 1},
                               "Close > MA( Close, 5 )",
                               "Close",
                               "> MA( Close, 5 )"},
                    WorkedCase{"HasBeenAboveForBars",
                               {kClose, 5, {7, "Simple"}, 4, 1},
                               "BarsSince( Close <= MA( Close, 5 ) ) >= 4",
                               "BarsSince( Close <= MA( Close, 5 ) )",
                               ">= 4"},
                    WorkedCase{"LowestItHasBeen",
                               {{12}, 10, {}, 20, 1},
                               "Ref( LLV( OBV(), 20 ), -1 ) > OBV()",
                               "Ref( LLV( OBV(), 20 ), -1 )",
                               "> OBV()"},
                    WorkedCase{"NegativeValueAsTyped",
                               {{5}, 3, {}, 0, 1, "Value", "-0.50"},
                               "MACD( 12, 26 ) < -0.50",
                               "MACD( 12, 26 )",
                               "< -0.50"},
                    WorkedCase{"CrossBelowSwapsOperands",
                               {{2}, 1, {13}, 2, 1},
                               "BarsSince( Cross( PDI(), ADX( 14 ) ) ) <= 2",
                               "BarsSince( Cross( PDI(), ADX( 14 ) ) )",
                               "<= 2"}),
    CaseName);

// The templates of "is equal to", "is less than" and "is greater than" by the two bar counts.
struct BarsCase
{
    const char* name;
    int comparison;
    int tp1;
    int tp2;
    const char* code;
};

class BarCountTemplates : public testing::TestWithParam<BarsCase>
{};

TEST_P(BarCountTemplates, RefOnlyForNonZeroCounts)
{
    const BarsCase& c = GetParam();
    EXPECT_EQ(Generate({{7, "Simple"}, c.comparison, {9, "Weighted"}, c.tp1, c.tp2}).Code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarCountTemplates,
    testing::Values(BarsCase{"EqualBothZero", 2, 0, 0, "MA( Close, 5 ) == WMA( Close, 50 )"},
                    BarsCase{"LessBothZero", 3, 0, 0, "MA( Close, 5 ) < WMA( Close, 50 )"},
                    BarsCase{"GreaterBothZero", 4, 0, 0, "MA( Close, 5 ) > WMA( Close, 50 )"},
                    BarsCase{"LessFirstOnly", 3, 2, 0, "Ref( MA( Close, 5 ), -2 ) < WMA( Close, 50 )"},
                    BarsCase{"LessSecondOnly", 3, 0, 4, "MA( Close, 5 ) < Ref( WMA( Close, 50 ), -4 )"},
                    BarsCase{"LessBoth", 3, 1, 4, "Ref( MA( Close, 5 ), -1 ) < Ref( WMA( Close, 50 ), -4 )"},
                    BarsCase{"CrossAboveNow", 0, 0, 1, "Cross( MA( Close, 5 ), WMA( Close, 50 ) )"},
                    // The editor never leaves the second count at 0 here; the code must still be whole.
                    BarsCase{"CrossAboveSecondCountZero", 0, 3, 0,
                             "BarsSince( Cross( MA( Close, 5 ), WMA( Close, 50 ) ) ) <= 3"},
                    BarsCase{"HasBeenBelowSecondCountZero", 6, 0, 0, "MA( Close, 5 ) < WMA( Close, 50 )"}),
    CaseName);

struct OperandCase
{
    const char* name;
    Operand operand;
    bool second;
    const char* text;
};

class OperandText : public testing::TestWithParam<OperandCase>
{};

// The operand shows on its own in "is greater than" with both bar counts 0:
// A > B, with Close on the side not under test.
TEST_P(OperandText, AsPlacedInTheCode)
{
    const OperandCase& c = GetParam();
    const Condition condition =
        c.second ? Condition{kClose, 4, c.operand, 0, 0} : Condition{c.operand, 4, kClose, 0, 0};
    const std::string code = Generate(condition).Code;
    const std::string expected = c.second ? std::string("Close > ") + c.text : std::string(c.text) + " > Close";
    EXPECT_EQ(code, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperandText,
    testing::Values(
        OperandCase{"ShortSimple", {7, "Simple"}, false, "MA( Close, 5 )"},
        OperandCase{"MediumExponential", {8, "Exponential"}, false, "EMA( Close, 30 )"},
        OperandCase{"LongWeighted", {9, "Weighted"}, false, "WMA( Close, 50 )"},
        OperandCase{"LongNoDetail", {9, ""}, false, "MA( Close, 50 )"},
        OperandCase{"PriceHigh", {14, "High"}, false, "High"},
        OperandCase{"MediumIncreaseUnspaced", {8, "Simple", "Increase", 2.5}, false, "MA( Close, 30 )+2.5"},
        OperandCase{"AverageVolumeDivide", {23, "", "Divide", 2}, false, "MA( Volume, 15 )/2"},
        OperandCase{"DecreaseFirst", {22, "", "Decrease", 1000}, false, "Volume-1000"},
        OperandCase{"IncreasePercentSpaced", {9, "Simple", "Increase", 5, "Percent"}, true, "MA( Close, 50 ) * 1.05"},
        OperandCase{"DecreasePercentSpaced", {9, "Simple", "Decrease", 5, "Percent"}, true, "MA( Close, 50 ) * 0.95"},
        OperandCase{"MultiplyPercentUnspaced", {9, "Simple", "Multiply", 5, "Percent"}, true, "MA( Close, 50 )*0.05"},
        OperandCase{"DividePercentUnspaced", {9, "Simple", "Divide", 5, "Percent"}, true, "MA( Close, 50 )/0.05"},
        OperandCase{"ZeroPercentCountsAsOne", {9, "Simple", "Increase", 0, "Percent"}, true, "MA( Close, 50 ) * 1.01"},
        OperandCase{"SecondPlainAmount", {36, "", "Multiply", 1.5, "Value"}, true, "EMA( Close, 5 )*1.5"},
        OperandCase{"ThreeParameters", {15}, false, "ROC( Close, 12, False )"},
        OperandCase{"DecimalDefaults", {17}, true, "SAR( 1.02, 0.2 )"}),
    CaseName);

TEST(PercentModifier, ZeroAmountIsRaisedToOneInTheWorkingValue)
{
    Condition c{kClose, 4, {9, "Simple", "Decrease", 0, "Percent"}, 0, 0};
    WorkingValues values = Values(c);
    EXPECT_EQ(GenerateConditionCode(Choices(c), values, CatalogueDefaults{}).Code, "Close > MA( Close, 50 ) * 0.99");
    EXPECT_EQ(values.Modify2(), 1);

    // A plain (not percent) zero amount stays 0.
    c.b.unit = "Value";
    values = Values(c);
    EXPECT_EQ(GenerateConditionCode(Choices(c), values, CatalogueDefaults{}).Code, "Close > MA( Close, 50 )-0");
    EXPECT_EQ(values.Modify2(), 0);
}

struct FirstBarsCase
{
    int comparison;
    int raisedTo;
};

class FirstBarCount : public testing::TestWithParam<FirstBarsCase>
{};

TEST_P(FirstBarCount, ZeroIsRaisedOnlyForHasBeenAboveAndBelow)
{
    const Condition c{kClose, GetParam().comparison, {8, "Simple"}, 0, 1, "Indicator", "1"};
    WorkingValues values = Values(c);
    GenerateConditionCode(Choices(c), values, CatalogueDefaults{});
    EXPECT_EQ(values.TP1Value(), GetParam().raisedTo);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstBarCount,
                         testing::Values(FirstBarsCase{5, 1}, FirstBarsCase{6, 1}, FirstBarsCase{0, 0},
                                         FirstBarsCase{4, 0}, FirstBarsCase{9, 0}));

// Stored parameters by (indicator, position); also records what was asked.
class FakeParameters : public ParameterSource
{
public:
    std::map<std::pair<int, int>, std::string> stored;
    mutable std::vector<std::tuple<int, int, std::string>> asked;

    std::string Parameter(int indicator, int position, const std::string& defaultValue) const override
    {
        asked.emplace_back(indicator, position, defaultValue);
        const auto it = stored.find({indicator, position});
        return it == stored.end() ? defaultValue : it->second;
    }
};

TEST(StoredParameters, ReplaceOnlyTheirPosition)
{
    FakeParameters parameters;
    parameters.stored[{7, 2}] = "8";
    parameters.stored[{9, 1}] = "High";
    const Condition c{{7, "Exponential"}, 4, {9, "Simple"}, 0, 0};
    EXPECT_EQ(Generate(c, parameters).Code, "EMA( Close, 8 ) > MA( High, 50 )");
    using Ask = std::tuple<int, int, std::string>;
    EXPECT_EQ(parameters.asked,
              (std::vector<Ask>{Ask{7, 1, "Close"}, Ask{7, 2, "5"}, Ask{9, 1, "Close"}, Ask{9, 2, "50"}}));
}

TEST(StoredParameters, IndicatorWithoutParametersAsksNothing)
{
    FakeParameters parameters;
    EXPECT_EQ(Generate({{12}, 4, {}, 0, 1, "Value", "5"}, parameters).Code, "OBV() > 5");
    EXPECT_TRUE(parameters.asked.empty());
}

// The code an indicator entry stands for, with the parameters the condition code would use.
TEST(StoredParameters, IndicatorCodeShowsTheParametersInUse)
{
    FakeParameters parameters;
    parameters.stored[{9, 2}] = "120";
    EXPECT_EQ(IndicatorCode(9, parameters), "MA( Close, 120 )");
    EXPECT_EQ(IndicatorCode(16, CatalogueDefaults{}), "RSIa( Close, 14 )");
    EXPECT_EQ(IndicatorCode(12, parameters), "OBV()");
    EXPECT_EQ(IndicatorCode(-1, parameters), "");
    EXPECT_EQ(IndicatorCode(400, parameters), "");
}

TEST(GenerateConditionCode, NoComparisonGivesNoCode)
{
    WorkingValues values;
    EditorChoices choices;
    choices.IndicatorA = 16;
    EXPECT_EQ(GenerateConditionCode(choices, values, CatalogueDefaults{}), ConditionCode{});
    values.SetComparisonOperator(12);
    EXPECT_EQ(GenerateConditionCode(choices, values, CatalogueDefaults{}), ConditionCode{});
}

struct LinesCase
{
    const char* name;
    std::vector<std::string> lines;
    int used;
};

class UsedLines : public testing::TestWithParam<LinesCase>
{};

TEST_P(UsedLines, CountUpToTheLastNonEmptyLine)
{
    EXPECT_EQ(UsedLineCount(GetParam().lines), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsedLines,
                         testing::Values(LinesCase{"NoLines", {}, 0}, LinesCase{"AllEmpty", {"", "", ""}, 0},
                                         LinesCase{"One", {"a"}, 1}, LinesCase{"GapCounted", {"a", "", "b", ""}, 3},
                                         LinesCase{"LeadingEmpty", {"", "OR "}, 2}),
                         CaseName);

} // namespace
