#include "ConditionSentence.h"
#include "EditorLayout.h"

#include <gtest/gtest.h>

#include <utility>

namespace ticksieve {
namespace {

struct SentenceCase
{
    const char* name;
    SentenceChoices choices;
    const char* expected;
};

SentenceChoices A(int indicator, const char* text, const char* detail = "")
{
    SentenceChoices c;
    c.IndicatorA = indicator;
    c.TextA = text;
    c.DetailA = detail;
    return c;
}

SentenceChoices& Compare(SentenceChoices& c, int k, const char* text, const char* compareTo = "")
{
    c.ComparisonOperator = k;
    c.ComparisonText = text;
    c.CompareTo = compareTo;
    return c;
}

SentenceChoices& B(SentenceChoices& c, int indicator, const char* text, const char* detail = "")
{
    c.IndicatorB = indicator;
    c.TextB = text;
    c.DetailB = detail;
    return c;
}

std::vector<SentenceCase> Cases()
{
    std::vector<SentenceCase> cases;
    auto add = [&](const char* name, SentenceChoices c, const char* expected) {
        cases.push_back({name, std::move(c), expected});
    };
    {
        auto c = A(16, "RSI");
        Compare(c, 9, "has been greater than");
        c.Value = "70";
        c.TP1 = 5;
        add("RsiReachedValue", c, "The RSI has been greater than 70 within the last 5 bars");
    }
    {
        auto c = A(7, "MA (Short)", "Exponential");
        Compare(c, 0, "crosses above", "Indicator");
        B(c, 9, "MA (Long)", "Simple");
        add("CrossBothDetailed", c, "The Exponential MA (Short) crosses above the Simple MA (Long) on the current bar");
    }
    {
        auto c = A(14, "Price", "Close");
        Compare(c, 4, "is greater than", "Indicator");
        B(c, 8, "MA (Medium)", "Simple");
        c.TP2 = 1;
        add("CompareIndicatorBothDetailed", c,
            "The Close Price of the current bar is greater than the Simple MA (Medium) of 1 bar ago");
    }
    {
        auto c = A(36, "EMA");
        Compare(c, 4, "is greater than", "Indicator");
        B(c, 9, "MA (Long)", "Simple");
        c.TP2 = 2;
        add("PlainANeverNamesDetailOfB", c, "The EMA of the current bar is greater than the MA (Long) of 2 bars ago");
    }
    {
        auto c = A(22, "Volume");
        c.ModifyA = true;
        c.ModifyKindA = "Increase";
        c.ModifyAmountA = 10;
        Compare(c, 5, "has been above", "Value");
        c.Value = "500";
        c.TP1 = 3;
        add("HasBeenValueWithModifiedA", c, "The Volume+10 for the previous 3 bars has been above 500");
    }
    {
        auto c = A(3, "Commodity Channel Index");
        Compare(c, 10, "lowest it has been");
        c.TP1 = 1;
        add("Extreme", c, "The Commodity Channel Index is the lowest it has been for the previous 1 bar");
    }
    {
        auto c = A(16, "RSI");
        c.TP1 = 2;
        add("NoComparison", c, "The RSI of 2 bars ago");
    }
    {
        auto c = A(7, "MA (Short)", "Simple");
        Compare(c, 0, "crosses above", "Indicator");
        add("CrossBeforeB", c, "The Simple MA (Short) crosses above the");
    }
    {
        auto c = A(7, "MA (Short)", "Simple");
        Compare(c, 0, "crosses above", "Indicator");
        B(c, 36, "EMA", "Weighted"); // a hidden detail list left over from an earlier B
        c.TP1 = 2;
        add("DetailAWithPlainBLeavesBDetailOut", c,
            "The Simple MA (Short) crosses above the EMA on or after the previous 2 bars");
    }
    {
        auto c = A(14, "Price", "Close");
        Compare(c, 2, "is equal to", "Indicator");
        B(c, 9, "MA (Long)", "Simple");
        c.ModifyB = true;
        c.ModifyKindB = "Increase";
        c.ModifyAmountB = 5;
        c.ModifyUnitB = "Percent";
        c.TP2 = 2;
        add("PercentModifierOnB", c,
            "The Close Price of the current bar is equal to the Simple MA (Long)+5% of 2 bars ago");
    }
    {
        auto c = A(14, "Price", "Close");
        Compare(c, 4, "is greater than", "Value");
        B(c, 9, "MA (Long)", "Simple");
        c.Value = "20";
        c.TP1 = 3;
        add("CompareToValueDoesNotNameB", c, "The Close Price of 3 bars ago is greater than 20");
    }
    {
        auto c = A(14, "Price", "Close");
        Compare(c, 3, "is less than");
        add("CompareBeforeIndicatorOrValue", c, "The Close Price of the current bar is less than");
    }
    {
        auto c = A(2, "ADX");
        Compare(c, 6, "has been below", "Indicator");
        B(c, 10, "DI-");
        c.TP1 = 12;
        add("HasBeenIndicator", c, "The ADX has been below the DI- for the previous 12 bars");
    }
    {
        auto c = A(2, "ADX");
        c.ModifyA = true;
        c.ModifyKindA = "Divide";
        c.ModifyAmountA = 1.5;
        Compare(c, 7, "has equalled", "Value");
        c.TP1 = 1;
        add("ReachedIgnoresCompareToAndReadsValueZero", c, "The ADX/1.5 has equalled 0 within the last 1 bar");
    }
    {
        auto c = A(2, "ADX");
        c.ModifyA = true;
        c.ModifyKindA = "Sideways";
        add("UnknownModifierKindGivesNoName", c, "The  of the current bar");
    }
    add("NothingChosen", SentenceChoices{}, "");
    {
        auto c = A(100, "Something");
        add("UnknownIndicator", c, "");
    }
    return cases;
}

class ConditionSentenceTest : public testing::TestWithParam<SentenceCase>
{};

TEST_P(ConditionSentenceTest, ReadsAsExpected)
{
    EXPECT_EQ(ConditionSentence(GetParam().choices), GetParam().expected);
}

std::string CaseName(const testing::TestParamInfo<SentenceCase>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sentences, ConditionSentenceTest, testing::ValuesIn(Cases()), CaseName);

TEST(PeriodPhrase, HasBeenCountsGrowWithTheBarCount)
{
    EXPECT_EQ(PeriodPhrase(ComparisonKind::HasBeen, 0), "on the current bar");
    EXPECT_EQ(PeriodPhrase(ComparisonKind::HasBeen, 1), "for the previous 1 bar");
    EXPECT_EQ(PeriodPhrase(ComparisonKind::HasBeen, 12), "for the previous 12 bars");
    EXPECT_EQ(PeriodPhrase(ComparisonKind::Cross, 1), "on or after the previous bar");
    EXPECT_EQ(PeriodPhrase(ComparisonKind::Compare, 3), "of 3 bars ago");
}

TEST(ComparisonKinds, NumbersOutsideTheCatalogueHaveNoKind)
{
    EXPECT_EQ(TraitsOf(std::nullopt).Kind, ComparisonKind::None);
    EXPECT_EQ(TraitsOf(12).Kind, ComparisonKind::None);
    EXPECT_EQ(TraitsOf(-1).Kind, ComparisonKind::None);
    EXPECT_EQ(TraitsOf(1).Kind, ComparisonKind::Cross);
    EXPECT_EQ(TraitsOf(11).Kind, ComparisonKind::Extreme);
}

TEST(EditorLayout, ModesOutsideTheTableChangeNothing)
{
    EXPECT_TRUE(EditorLayout(static_cast<EditorMode>(-1)).empty());
    EXPECT_TRUE(EditorLayout(static_cast<EditorMode>(10)).empty());
    EXPECT_FALSE(EditorLayout(EditorMode::HasBeenWithIndicator).empty());
}

TEST(EditorLayout, ChoosingAEmptiesTheCompareToListBeforeSwitchingItOff)
{
    const auto& changes = EditorLayout(EditorMode::FirstOperandChosen);
    const auto ct = std::find_if(changes.begin(), changes.end(), [](const auto& c) { return c.Control == "cboCT"; });
    ASSERT_NE(ct, changes.end());
    EXPECT_TRUE(ct->Emptied);
    EXPECT_EQ(ct->Enabled, false);
    EXPECT_FALSE(ct->Visible.has_value());
}

} // namespace
} // namespace ticksieve
