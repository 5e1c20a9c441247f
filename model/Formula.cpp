#include "Formula.h"

namespace ticksieve {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The result columns of an exploration; the titles' trailing spaces are part of them.
constexpr std::string_view kResultColumns = "AddColumn( Close, \"Close  \" );\r\n"
                                            "AddColumn( Open, \"Open  \" );\r\n"
                                            "AddColumn( High, \"High  \" );\r\n"
                                            "AddColumn( Low, \"Low  \" );\r\n"
                                            "AddColumn( Volume, \"Volume      \" );";

} // namespace

std::string BracketText(int count, std::string_view side)
{
    if (count <= 0)
        return {};
    return std::string(static_cast<std::size_t>(count), side == "L" ? '(' : ')');
}

std::string JoinConditions(const ConditionList& list)
{
    std::string expression;
    const std::size_t count = list.GridCount > 0 ? static_cast<std::size_t>(list.GridCount) : 0u;
    for (std::size_t i = 0; i < count && i < list.Rows.size(); ++i) {
        const ConditionRow& row = list.Rows[i];
        if (i > 0 && row.CodeLeft.empty() && row.CodeRight.empty())
            continue;
        if (i > 0) {
            expression += kLineEnd;
            expression += row.Connector;
            expression += ' ';
        }
        expression += BracketText(row.LeftBrackets, "L");
        expression += row.CodeLeft;
        if (!row.CodeLeft.empty())
            expression += ' ';
        expression += row.CodeRight;
        expression += BracketText(row.RightBrackets, "R");
    }
    return expression;
}

std::string FormulaText(std::string_view conditionExpression, std::string_view filterExpression, int applyTo,
                        AnalysisType type)
{
    const std::string condition = TrimSpaces(conditionExpression);
    if (condition.empty())
        return {};
    // Anything but a buy or sell scan is an exploration.
    const bool exploration = type != AnalysisType::BuyScan && type != AnalysisType::SellScan;
    std::string text = type == AnalysisType::BuyScan    ? "Buy = "
                       : type == AnalysisType::SellScan ? "Sell = "
                                                        : "Filter = ";
    if (applyTo == 2 && !filterExpression.empty()) {
        text += filterExpression;
        text += kLineEnd;
        text += "AND ";
    }
    text += condition;
    text += ';';
    if (exploration) {
        text += kLineEnd;
        text += kResultColumns;
    }
    return text;
}

} // namespace ticksieve
