#include "ConditionList.h"
#include "ConditionCode.h"
#include "TestCases.h"
#include "WorkingValues.h"

#include <gtest/gtest.h>

#include <variant>

using namespace ticksieve;

namespace {

using test::CaseName;
using test::PrintTo;

using Argument = std::variant<double, std::string>;

template <typename Setter> void Apply(const Argument& argument, Setter setter)
{
    std::visit([&](const auto& a) { setter(a); }, argument);
}

struct BarCountCase
{
    const char* name;
    Argument argument;
    std::int32_t held;
};

class BarCountSetter : public testing::TestWithParam<BarCountCase>
{};

TEST_P(BarCountSetter, HoldsTheAbsoluteWholeNumber)
{
    WorkingValues values;
    Apply(GetParam().argument, [&](const auto& a) { values.SetTP1(a); });
    Apply(GetParam().argument, [&](const auto& a) { values.SetTP2(a); });
    EXPECT_EQ(values.TP1(), GetParam().held);
    EXPECT_EQ(values.TP2(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarCountSetter,
    testing::Values(BarCountCase{"NegativeNumber", -4.0, 4}, BarCountCase{"NegativeText", std::string("-4"), 4},
                    BarCountCase{"Word", std::string("abc"), 0}, BarCountCase{"EmptyText", std::string(""), 0},
                    BarCountCase{"HalfRoundsToEvenDown", 2.5, 2}, BarCountCase{"HalfRoundsToEvenUp", 3.5, 4},
                    BarCountCase{"FractionText", std::string("6.7"), 7}, BarCountCase{"BeyondThirtyTwoBits", 1e12, 0}),
    CaseName);

struct AmountCase
{
    const char* name;
    Argument argument;
    double held;
};

class AmountSetter : public testing::TestWithParam<AmountCase>
{};

TEST_P(AmountSetter, HoldsTheAbsoluteValue)
{
    WorkingValues values;
    Apply(GetParam().argument, [&](const auto& a) { values.SetModify1(a); });
    Apply(GetParam().argument, [&](const auto& a) { values.SetModify2(a); });
    EXPECT_EQ(values.Modify1(), GetParam().held);
    EXPECT_EQ(values.Modify2(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmountSetter,
                         testing::Values(AmountCase{"NegativeNumber", -2.5, 2.5},
                                         AmountCase{"NegativeText", std::string("-2.50"), 2.5},
                                         AmountCase{"Word", std::string("ten"), 0}, AmountCase{"Positive", 7.0, 7}),
                         CaseName);

TEST(WorkingValues, UnsetValuesReadAsZeroOrEmpty)
{
    const WorkingValues values;
    EXPECT_FALSE(values.TP1().has_value());
    EXPECT_EQ(values.TP1Value(), 0);
    EXPECT_EQ(values.Modify1(), 0);
    EXPECT_EQ(values.Modify2(), 0);
    EXPECT_EQ(values.Value1(), "0");
    EXPECT_FALSE(values.ComparisonOperator().has_value());
}

struct ValueCase
{
    const char* name;
    Argument argument;
    std::string text;
    double number;
};

class ValueSetter : public testing::TestWithParam<ValueCase>
{};

TEST_P(ValueSetter, KeepsNumbersWithTheirSign)
{
    WorkingValues values;
    Apply(GetParam().argument, [&](const auto& a) { values.SetValue1(a); });
    EXPECT_EQ(values.Value1(), GetParam().text);
    EXPECT_EQ(values.Value1Number(), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueSetter,
                         testing::Values(ValueCase{"NegativeNumber", -1.5, "-1.5", -1.5},
                                         ValueCase{"NegativeText", std::string("-1.5"), "-1.5", -1.5},
                                         ValueCase{"TextAsTyped", std::string("70.50"), "70.50", 70.5},
                                         ValueCase{"Word", std::string("high"), "0", 0},
                                         ValueCase{"Empty", std::string(""), "0", 0}),
                         CaseName);

TEST(WorkingValues, ComparisonIsStoredUnchangedAndMayBeEmpty)
{
    WorkingValues values;
    values.SetComparisonOperator(9);
    EXPECT_EQ(values.ComparisonOperator(), 9);
    values.SetComparisonOperator(std::nullopt);
    EXPECT_FALSE(values.ComparisonOperator().has_value());
}

TEST(ConditionRow, FreshRowHasEmptyOptionalsDistinctFromZero)
{
    const ConditionRow row;
    EXPECT_FALSE(row.ComparisonOperator.has_value());
    EXPECT_FALSE(row.IndicatorA.has_value());
    EXPECT_FALSE(row.IndicatorB.has_value());
    EXPECT_FALSE(row.ScanNumber.has_value());
    ConditionRow zero;
    zero.IndicatorA = 0;
    EXPECT_NE(row, zero);
}

// A row that shows what a store may and may not touch.
ConditionRow MarkedRow(const std::string& code)
{
    ConditionRow row;
    row.CodeRight = code;
    row.RowNumber = 7;
    row.ScanNumber = 12;
    row.LeftBrackets = 1;
    row.RightBrackets = 2;
    return row;
}

// RSI has been greater than 70 within 5 bars.
EditorChoices RsiChoices()
{
    EditorChoices choices;
    choices.IndicatorA = 16;
    choices.CompareTo = "Value";
    return choices;
}

WorkingValues RsiValues()
{
    WorkingValues values;
    values.SetComparisonOperator(9);
    values.SetTP1(5.0);
    values.SetTP2(1.0);
    values.SetValue1(std::string("70"));
    return values;
}

TEST(StoreCondition, AddModeGrowsTheListAndWritesTheLastLine)
{
    ConditionList list;
    list.Rows = {MarkedRow("a"), MarkedRow("b")};
    list.GridCount = 3;
    list.GridOperator = "OR";
    WorkingValues values = RsiValues();
    StoreCondition(list, RsiChoices(), values, CatalogueDefaults{}, "OR The RSI ...");

    ASSERT_EQ(list.Rows.size(), 3u);
    EXPECT_EQ(list.Rows[0], MarkedRow("a"));
    EXPECT_EQ(list.Rows[1], MarkedRow("b"));
    const ConditionRow& row = list.Rows[2];
    EXPECT_EQ(row.ComparisonOperator, 9);
    EXPECT_EQ(row.CodeLeft, "Ref( HHV( RSIa( Close, 14 ), 5 ), 0 )");
    EXPECT_EQ(row.CodeRight, "> 70");
    EXPECT_EQ(row.Connector, "OR");
    EXPECT_EQ(row.IndicatorA, 16);
    EXPECT_EQ(row.PeriodA, 5);
    EXPECT_EQ(row.PeriodB, 1);
    EXPECT_EQ(row.CompareTo, "Value");
    EXPECT_FALSE(row.IndicatorB.has_value());
    EXPECT_EQ(row.Value, 70);
    EXPECT_EQ(row.RowNumber, 3);
    EXPECT_EQ(row.Sentence, "OR The RSI ...");
    EXPECT_FALSE(row.ScanNumber.has_value());
    EXPECT_EQ(row.LeftBrackets, 0);
}

TEST(StoreCondition, EditModeRewritesOnlyTheSelectedRowAndKeepsItsNumbers)
{
    ConditionList list;
    list.Rows = {MarkedRow("a"), MarkedRow("b"), MarkedRow("c")};
    list.GridCount = 3;
    list.GridMode = "EDIT";
    list.SelectedRow = 0;
    list.GridOperator = "AND";
    WorkingValues values = RsiValues();
    StoreCondition(list, RsiChoices(), values, CatalogueDefaults{}, "The RSI ...");

    ASSERT_EQ(list.Rows.size(), 3u);
    EXPECT_EQ(list.Rows[1], MarkedRow("b"));
    EXPECT_EQ(list.Rows[2], MarkedRow("c"));
    const ConditionRow& row = list.Rows[0];
    EXPECT_EQ(row.CodeRight, "> 70");
    EXPECT_EQ(row.Connector, "AND");
    EXPECT_EQ(row.RowNumber, 7);
    EXPECT_EQ(row.ScanNumber, 12);
    EXPECT_EQ(row.LeftBrackets, 1);
    EXPECT_EQ(row.RightBrackets, 2);
}

TEST(StoreCondition, ResizeDropsRowsPastGridCount)
{
    ConditionList list;
    list.Rows = {MarkedRow("a"), MarkedRow("b"), MarkedRow("c")};
    list.GridCount = 1;
    WorkingValues values = RsiValues();
    StoreCondition(list, RsiChoices(), values, CatalogueDefaults{}, "");
    ASSERT_EQ(list.Rows.size(), 1u);
    EXPECT_EQ(list.Rows[0].CodeRight, "> 70");
}

TEST(StoreCondition, TargetOutsideTheListWritesNothing)
{
    ConditionList list;
    list.Rows = {MarkedRow("a")};
    list.GridCount = 1;
    list.GridMode = "EDIT";
    list.SelectedRow = 4;
    WorkingValues values = RsiValues();
    StoreCondition(list, RsiChoices(), values, CatalogueDefaults{}, "");
    ASSERT_EQ(list.Rows.size(), 1u);
    EXPECT_EQ(list.Rows[0], MarkedRow("a"));
}

TEST(StoreCondition, SecondIndicatorAndModifiersAreStored)
{
    ConditionList list;
    list.GridCount = 1;
    EditorChoices choices;
    choices.IndicatorA = 14;
    choices.DetailA = "Close";
    choices.ModifyA = true;
    choices.ModifyKindA = "Multiply";
    choices.CompareTo = "Indicator";
    choices.IndicatorBText = "MA (Long)";
    choices.IndicatorB = 9;
    choices.DetailB = "Simple";
    choices.ModifyB = true;
    choices.ModifyKindB = "Increase";
    choices.ModifyUnitB = "Percent";
    WorkingValues values;
    values.SetComparisonOperator(2);
    values.SetTP1(0.0);
    values.SetTP2(2.0);
    values.SetModify1(3.0);
    values.SetModify2(0.0);
    StoreCondition(list, choices, values, CatalogueDefaults{}, "");
    const ConditionRow& row = list.Rows.at(0);
    EXPECT_EQ(row.CodeLeft, "Close*3");
    EXPECT_EQ(row.CodeRight, "== Ref( MA( Close, 50 ) * 1.01, -2 )");
    EXPECT_EQ(row.ModifyA, 1);
    EXPECT_EQ(row.ModifyAmountA, 3);
    EXPECT_EQ(row.ModifyKindA, "Multiply");
    EXPECT_EQ(row.IndicatorB, 9);
    EXPECT_EQ(row.DetailB, "Simple");
    EXPECT_EQ(row.ModifyB, 1);
    EXPECT_EQ(row.ModifyAmountB, 1); // a zero percentage is stored as raised
    EXPECT_EQ(row.ModifyKindB, "Increase");
    EXPECT_EQ(row.ModifyUnitB, "Percent");
    EXPECT_EQ(row.Value, 0);
}

TEST(ConditionList, ClearReturnsToTheEmptyScreen)
{
    ConditionList list;
    list.Rows = {MarkedRow("a")};
    list.GridCount = 2;
    list.GridMode = "EDIT";
    list.SelectedRow = 0;
    list.Clear();
    EXPECT_TRUE(list.Rows.empty());
    EXPECT_EQ(list.GridCount, 0);
    EXPECT_EQ(list.GridMode, "ADD");
    EXPECT_FALSE(list.SelectedRow.has_value());
    EXPECT_FALSE(list.StoreIndex().has_value());
}

} // namespace
