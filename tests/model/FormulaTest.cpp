#include "Formula.h"
#include "TestCases.h"

#include <gtest/gtest.h>

using namespace ticksieve;

namespace {

using test::CaseName;
using test::PrintTo;

ConditionRow Row(std::string connector, std::string left, std::string right, std::int16_t leftBrackets = 0,
                 std::int16_t rightBrackets = 0)
{
    ConditionRow row;
    row.Connector = std::move(connector);
    row.CodeLeft = std::move(left);
    row.CodeRight = std::move(right);
    row.LeftBrackets = leftBrackets;
    row.RightBrackets = rightBrackets;
    return row;
}

ConditionList List(std::vector<ConditionRow> rows)
{
    ConditionList list;
    list.GridCount = static_cast<int>(rows.size());
    list.Rows = std::move(rows);
    return list;
}

const std::string kColumns = "AddColumn( Close, \"Close  \" );\r\n"
                             "AddColumn( Open, \"Open  \" );\r\n"
                             "AddColumn( High, \"High  \" );\r\n"
                             "AddColumn( Low, \"Low  \" );\r\n"
                             "AddColumn( Volume, \"Volume      \" );";

struct BracketCase
{
    int count;
    const char* side;
    const char* text;
};

class Brackets : public testing::TestWithParam<BracketCase>
{};

TEST_P(Brackets, RepeatTheSidesBracket)
{
    EXPECT_EQ(BracketText(GetParam().count, GetParam().side), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Brackets,
                         testing::Values(BracketCase{3, "L", "((("}, BracketCase{2, "R", "))"}, BracketCase{0, "L", ""},
                                         BracketCase{-2, "L", ""}, BracketCase{1, "x", ")"}, BracketCase{1, "l", ")"}));

struct JoinCase
{
    const char* name;
    ConditionList list;
    std::string expression;
};

class Join : public testing::TestWithParam<JoinCase>
{};

TEST_P(Join, BuildsOneConditionPerLine)
{
    EXPECT_EQ(JoinConditions(GetParam().list), GetParam().expression);
}

ConditionList WaitingConnectorLine()
{
    ConditionList list = List({Row("", "", "Cross( MA( Close, 5 ), MA( Close, 50 ) )")});
    list.GridCount = 2; // "AND " shown, its condition not stored yet
    return list;
}

ConditionList FewerLinesThanRows()
{
    ConditionList list = List({Row("", "Close", "> 1"), Row("AND", "Close", "< 9")});
    list.GridCount = 1;
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Join,
    testing::Values(
        JoinCase{"TwoRowsWithBrackets",
                 List({Row("", "EMA( Close, 30 )", "> Close", 1), Row("OR", "RSIa( Close, 14 )", "< 30", 0, 1)}),
                 "(EMA( Close, 30 ) > Close\r\nOR RSIa( Close, 14 ) < 30)"},
        JoinCase{"FirstRowConnectorUnused", List({Row("OR", "Volume", "> 0")}), "Volume > 0"},
        JoinCase{"NoSpaceWithoutLeftPiece", List({Row("", "", "Cross( MA( Close, 5 ), MA( Close, 50 ) )")}),
                 "Cross( MA( Close, 5 ), MA( Close, 50 ) )"},
        JoinCase{"EmptyFirstRowKeepsBrackets", List({Row("", "", "", 1, 1)}), "()"},
        JoinCase{"EmptyLaterRowLeavesNoConnector",
                 List({Row("", "Close", "> 1"), Row("OR", "", "", 2, 2), Row("AND", "Close", "< 9")}),
                 "Close > 1\r\nAND Close < 9"},
        JoinCase{"EmptyList", List({}), ""},
        JoinCase{"WaitingConnectorLine", WaitingConnectorLine(), "Cross( MA( Close, 5 ), MA( Close, 50 ) )"},
        JoinCase{"OnlyGridCountRows", FewerLinesThanRows(), "Close > 1"}),
    CaseName);

struct FormulaCase
{
    const char* name;
    std::string expression;
    std::string filter;
    int applyTo;
    AnalysisType type;
    std::string formula;
};

class Formula : public testing::TestWithParam<FormulaCase>
{};

TEST_P(Formula, WrapsTheExpressionInTheStatement)
{
    const FormulaCase& c = GetParam();
    EXPECT_EQ(FormulaText(c.expression, c.filter, c.applyTo, c.type), c.formula);
}

const std::string kJoined = "(EMA( Close, 30 ) > Close\r\nOR RSIa( Close, 14 ) < 30)";
const std::string kFilter = "(MarketID(1) == 1)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Formula,
    testing::Values(
        FormulaCase{"ExplorationSevenLines", kJoined, "", 0, AnalysisType::Exploration,
                    "Filter = (EMA( Close, 30 ) > Close\r\nOR RSIa( Close, 14 ) < 30);\r\n" + kColumns},
        FormulaCase{"ExplorationWithFilter", kJoined, kFilter, 2, AnalysisType::Exploration,
                    "Filter = (MarketID(1) == 1)\r\nAND " + kJoined + ";\r\n" + kColumns},
        FormulaCase{"BuyScan", "Close > 1", "", 0, AnalysisType::BuyScan, "Buy = Close > 1;"},
        FormulaCase{"BuyScanWithFilter", "Close > 1", kFilter, 2, AnalysisType::BuyScan,
                    "Buy = (MarketID(1) == 1)\r\nAND Close > 1;"},
        FormulaCase{"SellScan", "Close > 1", "", 1, AnalysisType::SellScan, "Sell = Close > 1;"},
        FormulaCase{"SellScanWithFilter", "Close > 1", kFilter, 2, AnalysisType::SellScan,
                    "Sell = (MarketID(1) == 1)\r\nAND Close > 1;"},
        FormulaCase{"FilterChoiceWithoutFilter", "Close > 1", "", 2, AnalysisType::BuyScan, "Buy = Close > 1;"},
        FormulaCase{"AllSymbolsIgnoreFilter", "Close > 1", kFilter, 0, AnalysisType::BuyScan, "Buy = Close > 1;"},
        FormulaCase{"CurrentSymbolIgnoresFilter", "Close > 1", kFilter, 1, AnalysisType::SellScan, "Sell = Close > 1;"},
        FormulaCase{"ExpressionTrimmed", "   Close > 1  ", "", 0, AnalysisType::BuyScan, "Buy = Close > 1;"},
        FormulaCase{"BracketsOnlyAreAStatement", "()", "", 0, AnalysisType::BuyScan, "Buy = ();"},
        FormulaCase{"EmptyExploration", "", kFilter, 2, AnalysisType::Exploration, ""},
        FormulaCase{"EmptyBuyScan", "", "", 0, AnalysisType::BuyScan, ""},
        FormulaCase{"SpacesOnlySellScan", "    ", "", 0, AnalysisType::SellScan, ""}),
    CaseName);

} // namespace
