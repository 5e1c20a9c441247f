#include "ConditionSentence.h"

#include "Catalogues.h"
#include "ConditionCode.h"
#include "NumberText.h"

#include <array>
#include <string_view>

namespace ticksieve {

namespace {

// The four phrase forms of a comparison kind: count 0, count 1, and the text around n otherwise.
struct PhraseForms
{
    std::string_view Current;
    std::string_view One;
    std::string_view Before;
    std::string_view After;
};

// In ComparisonKind order.
constexpr std::array<PhraseForms, 6> kPhrases{{
    {"of the current bar", "of 1 bar ago", "of ", " bars ago"},                                   // none
    {"on the current bar", "on or after the previous bar", "on or after the previous ", " bars"}, // cross
    {"of the current bar", "of 1 bar ago", "of ", " bars ago"},                                   // compare
    {"on the current bar", "for the previous 1 bar", "for the previous ", " bars"},               // has been
    {"on the current bar", "within the last 1 bar", "within the last ", " bars"},                 // reached
    {"on the current bar", "for the previous 1 bar", "for the previous ", " bars"},               // extreme
}};
static_assert(kPhrases.size() == static_cast<std::size_t>(ComparisonKind::Extreme) + 1);

} // namespace

bool IsDetailIndicator(int indicator)
{
    return Catalogues::Instance().IsIndicator(indicator) && Catalogues::Instance().indicator(indicator).HasDetail;
}

std::string PeriodPhrase(ComparisonKind kind, int count)
{
    const PhraseForms& forms = kPhrases.at(static_cast<std::size_t>(kind));
    if (count == 0)
        return std::string(forms.Current);
    if (count == 1)
        return std::string(forms.One);
    return std::string(forms.Before) + std::to_string(count) + std::string(forms.After);
}

std::string OperandName(const std::string& text, bool modify, const std::string& kind, double amount, bool percent)
{
    if (text.empty())
        return {};
    if (!modify)
        return text;
    const std::string_view sign = ModifierOperator(kind);
    std::string name = sign.empty() ? std::string() : text + std::string(sign) + FormatNumber(amount);
    if (percent)
        name += "%";
    return name;
}

std::string ConditionSentence(const SentenceChoices& c)
{
    const int a = c.TextA.empty() ? 100 : c.IndicatorA.value_or(100);
    if (!Catalogues::Instance().IsIndicator(a))
        return {};
    const bool detailA = IsDetailIndicator(a);

    const std::string nameA = OperandName(c.TextA, c.ModifyA, c.ModifyKindA, c.ModifyAmountA, false);
    const std::string nameB =
        OperandName(c.TextB, c.ModifyB, c.ModifyKindB, c.ModifyAmountB, c.ModifyB && c.ModifyUnitB == "Percent");
    const std::string subject = detailA ? "The " + c.DetailA + " " + nameA : "The " + nameA;

    // B's detail is named only when both operands have one: a plain B keeps whatever
    // its hidden detail list last held, which says nothing about B.
    const bool chosenB = !c.TextB.empty();
    const bool detailB = detailA && chosenB && c.IndicatorB && IsDetailIndicator(*c.IndicatorB);
    const std::string theB = " the " + (detailB ? c.DetailB + " " : std::string()) + nameB;

    const ComparisonKind kind = TraitsOf(c.ComparisonOperator).Kind;
    const std::string pa = PeriodPhrase(kind, c.TP1);
    const std::string& cmp = c.ComparisonText;

    switch (kind) {
    case ComparisonKind::None: return subject + " " + pa;
    case ComparisonKind::Cross: return chosenB ? subject + " " + cmp + theB + " " + pa : subject + " " + cmp + " the";
    case ComparisonKind::Compare:
        if (c.CompareTo == "Indicator")
            return chosenB ? subject + " " + pa + " " + cmp + theB + " " + PeriodPhrase(kind, c.TP2)
                           : subject + " " + pa + " " + cmp + " the";
        if (c.CompareTo == "Value")
            return subject + " " + pa + " " + cmp + " " + c.Value;
        return subject + " " + pa + " " + cmp;
    case ComparisonKind::HasBeen:
        if (c.CompareTo == "Indicator")
            return chosenB ? subject + " " + cmp + theB + " " + pa : subject + " " + cmp + " the";
        if (c.CompareTo == "Value")
            return subject + " " + pa + " " + cmp + " " + c.Value;
        return subject + " " + pa + " " + cmp;
    case ComparisonKind::Reached: return subject + " " + cmp + " " + c.Value + " " + pa;
    case ComparisonKind::Extreme: return subject + " is the " + cmp + " " + pa;
    }
    return {};
}

} // namespace ticksieve
