#include "ConditionCode.h"

#include "Catalogues.h"
#include "NumberText.h"
#include "TextRoutines.h"

#include <string_view>

namespace ticksieve {
namespace {

void ReplaceAll(std::string& text, std::string_view what, std::string_view with)
{
    if (what.empty())
        return;
    std::size_t at = text.find(what);
    while (at != std::string::npos) {
        text.replace(at, what.size(), with);
        at = text.find(what, at + with.size());
    }
}

// The operand's AFL before modifier and parameters: the indicator's template,
// with the moving-average kind in front ("E" for EMA, "W" for WMA) or the
// price field for Price.
std::string OperandText(std::optional<int> indicator, const std::string& detail)
{
    const Catalogues& catalogues = Catalogues::Instance();
    if (!indicator || !catalogues.IsIndicator(*indicator))
        return {};
    const int n = *indicator;
    std::string text = catalogues.indicator(n).Template;
    if ((n == 7 || n == 8 || n == 9) && !detail.empty() && detail.front() != 'S')
        text.insert(text.begin(), detail.front());
    if (n == 14)
        text = detail;
    return text;
}

void AppendModifier(std::string& operand, const std::string& kind, double amount)
{
    const std::string_view op = ModifierOperator(kind);
    if (op.empty())
        return;
    operand += op;
    operand += FormatNumber(amount);
}

// A percentage changes the operand by a factor: spaced "*" for a rise or fall,
// unspaced "*" and "/" for multiplying or dividing by the fraction.
void AppendPercentModifier(std::string& operand, const std::string& kind, double m)
{
    if (kind == "Increase") {
        operand += " * ";
        operand += FormatNumber(1 + m / 100);
    } else if (kind == "Decrease") {
        operand += " * ";
        operand += FormatNumber((100 - m) / 100);
    } else if (kind == "Multiply" || kind == "Divide") {
        operand += kind == "Multiply" ? "*" : "/";
        operand += FormatNumber(m / 100);
    }
}

// Replaces " A1", " A2", " A3" by the indicator's parameters, each from the
// parameter source with the catalogue default as fallback.
void FillParameters(std::string& operand, std::optional<int> indicator, const ParameterSource& parameters)
{
    const Catalogues& catalogues = Catalogues::Instance();
    if (!indicator || !catalogues.IsIndicator(*indicator))
        return;
    const std::string& defaults = catalogues.indicator(*indicator).DefaultParameters;
    if (defaults.empty())
        return;
    const std::vector<std::string> pieces = SplitFields(defaults, ' ');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        const std::string value = parameters.Parameter(*indicator, position, pieces[i]);
        ReplaceAll(operand, " A" + std::to_string(position), " " + value);
    }
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view what, std::size_t from)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (what.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < what.size() && lower(text[i + j]) == lower(what[j]))
            ++j;
        if (j == what.size())
            return i;
    }
    return std::string_view::npos;
}

// The code splits before its comparison operator. " >=" is looked for only
// from the 29th character on, so that a ">=" inside a leading BarsSince( ... )
// stays on the left.
ConditionCode SplitCode(std::string code)
{
    std::size_t at = FindIgnoringCase(code, " >=", 28);
    for (const std::string_view op : {" >", " <", " =="}) {
        if (at != std::string::npos)
            break;
        at = FindIgnoringCase(code, op, 0);
    }
    ConditionCode result;
    if (at == std::string::npos) {
        result.CodeRight = code;
    } else {
        result.CodeLeft = TrimSpaces(std::string_view(code).substr(0, at + 1));
        result.CodeRight = code.substr(at + 1);
    }
    result.Code = std::move(code);
    return result;
}

std::string BarsAgo(std::int32_t count)
{
    return FormatNumber(-static_cast<double>(count));
}

// A's code: its template, its modifier, its parameters.
std::string OperandA(const EditorChoices& choices, const WorkingValues& values, const ParameterSource& parameters)
{
    std::string a = OperandText(choices.IndicatorA, choices.DetailA);
    if (choices.ModifyA)
        AppendModifier(a, choices.ModifyKindA, values.Modify1());
    FillParameters(a, choices.IndicatorA, parameters);
    return a;
}

// B's code, or nothing when no second indicator is chosen. A percent amount of 0 is stored as 1.
std::optional<std::string> OperandB(const EditorChoices& choices, WorkingValues& values,
                                    const ParameterSource& parameters)
{
    if (choices.IndicatorBText.empty())
        return std::nullopt;
    std::string b = OperandText(choices.IndicatorB, choices.DetailB);
    if (choices.ModifyB) {
        if (choices.ModifyUnitB == "Percent") {
            if (values.Modify2() <= 0)
                values.SetModify2(1.0);
            AppendPercentModifier(b, choices.ModifyKindB, values.Modify2());
        } else {
            AppendModifier(b, choices.ModifyKindB, values.Modify2());
        }
    }
    // Filled before B is placed; placing it first and filling the code gives the same text.
    FillParameters(b, choices.IndicatorB, parameters);
    return b;
}

// The comparison's template for the bar counts in use, with A and B in place. A
// missing B leaves "Array2" for the value to take, unless the second bar count is 0.
std::string PlaceOperands(const std::vector<std::string>& templates, const std::string& a,
                          const std::optional<std::string>& b, const WorkingValues& values)
{
    const bool p1 = values.TP1Value() != 0;
    const bool p2 = values.TP2Value() != 0;
    // Four templates are chosen by both bar counts; two by the first alone. The
    // editor keeps the second bar count at 1 for these; with 0, B is placed all the same.
    const std::size_t field = templates.size() >= 4 ? (p1 ? (p2 ? 0 : 3) : (p2 ? 1 : 2)) : (p1 ? 0 : 1);
    std::string code = templates.at(field);
    ReplaceAll(code, "Array1", a);
    if (!p2 || b)
        ReplaceAll(code, "Array2", b.value_or(std::string()));
    return code;
}

// The value goes into " Value", and in place of B (read at its bar) when A is compared with a value.
void PlaceValue(std::string& code, const std::string& compareTo, const std::string& value)
{
    ReplaceAll(code, " Value", " " + value);
    if (compareTo != "Value")
        return;
    if (code.find("Ref( Array2, Period2 )") != std::string::npos)
        ReplaceAll(code, "Ref( Array2, Period2 )", value);
    else
        ReplaceAll(code, "Array2", value);
}

// Only the templates that read A and B at bars of their own carry a Period2.
void PlaceBarCounts(std::string& code, const ComparisonTraits& traits, WorkingValues& values)
{
    if (traits.AtLeastOneBar && values.TP1Value() == 0)
        values.SetTP1(1.0);
    if (traits.BarsAgo) {
        ReplaceAll(code, "Period1", BarsAgo(values.TP1Value()));
        ReplaceAll(code, "Period2", BarsAgo(values.TP2Value()));
    } else {
        ReplaceAll(code, "Period1", std::to_string(values.TP1Value()));
    }
}

} // namespace

std::string_view ModifierOperator(std::string_view kind)
{
    if (kind == "Increase")
        return "+";
    if (kind == "Decrease")
        return "-";
    if (kind == "Multiply")
        return "*";
    if (kind == "Divide")
        return "/";
    return {};
}

std::string CatalogueDefaults::Parameter(int, int, const std::string& defaultValue) const
{
    return defaultValue;
}

ConditionCode GenerateConditionCode(const EditorChoices& choices, WorkingValues& values,
                                    const ParameterSource& parameters)
{
    const Catalogues& catalogues = Catalogues::Instance();
    const std::optional<int> k = values.ComparisonOperator();
    if (!k || !catalogues.IsComparison(*k))
        return {};
    const std::string a = OperandA(choices, values, parameters);
    const std::optional<std::string> b = OperandB(choices, values, parameters);
    std::string code = PlaceOperands(catalogues.comparison(*k).Templates, a, b, values);
    PlaceValue(code, choices.CompareTo, values.Value1());
    PlaceBarCounts(code, TraitsOf(k), values);
    return SplitCode(std::move(code));
}

void StoreCondition(ConditionList& list, const EditorChoices& choices, WorkingValues& values,
                    const ParameterSource& parameters, const std::string& gridLineText)
{
    const ConditionCode code = GenerateConditionCode(choices, values, parameters);
    list.ResizeToGridCount();
    const std::optional<int> index = list.StoreIndex();
    if (!index)
        return;
    ConditionRow& row = list.Rows[static_cast<std::size_t>(*index)];
    row.ComparisonOperator = values.ComparisonOperator();
    row.CodeLeft = code.CodeLeft;
    row.CodeRight = code.CodeRight;
    row.Connector = list.GridOperator;
    row.IndicatorA = choices.IndicatorA;
    row.DetailA = choices.DetailA;
    row.PeriodA = values.TP1Value();
    row.ModifyA = choices.ModifyA ? 1 : 0;
    row.ModifyAmountA = values.Modify1();
    row.ModifyKindA = choices.ModifyKindA;
    row.CompareTo = choices.CompareTo;
    row.IndicatorB = choices.IndicatorBText.empty() ? std::nullopt : choices.IndicatorB;
    row.DetailB = choices.DetailB;
    row.PeriodB = values.TP2Value();
    row.ModifyB = choices.ModifyB ? 1 : 0;
    row.ModifyAmountB = values.Modify2();
    row.ModifyKindB = choices.ModifyKindB;
    row.ModifyUnitB = choices.ModifyUnitB;
    row.Value = values.Value1Number();
    if (list.GridMode != "EDIT")
        row.RowNumber = static_cast<std::int16_t>(list.GridCount);
    row.Sentence = gridLineText;
}

int UsedLineCount(const std::vector<std::string>& gridLines)
{
    for (std::size_t i = gridLines.size(); i > 0; --i)
        if (!gridLines[i - 1].empty())
            return static_cast<int>(i);
    return 0;
}

std::string IndicatorCode(int indicator, const ParameterSource& parameters)
{
    const Catalogues& catalogues = Catalogues::Instance();
    if (!catalogues.IsIndicator(indicator))
        return {};
    std::string code = catalogues.indicator(indicator).Template;
    FillParameters(code, indicator, parameters);
    return code;
}

} // namespace ticksieve
