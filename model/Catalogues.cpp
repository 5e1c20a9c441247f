#include "Catalogues.h"

#include "TextRoutines.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <iterator>
#include <string>
#include <string_view>

namespace ticksieve {
namespace {

constexpr std::string_view kIndicatorCatalogue[] = {
    "0;AccDist();Acc/Dist;0;",
    "1;adline();Advance/Decline Line;0;",
    "2;ADX( A1 );ADX;0;14",
    "3;CCIa( A1, A2 );Commodity Channel Index;0;Close 14",
    "4;Chaikin( A1, A2 );Chaikin;0;9 14",
    "5;MACD( A1, A2 );MACD;0;12 26",
    "6;Signal( A1, A2, A3 );Signal;0;12 26 9",
    "7;MA( A1, A2 );MA (Short);1;Close 5",
    "8;MA( A1, A2 );MA (Medium);1;Close 30",
    "9;MA( A1, A2 );MA (Long);1;Close 50",
    "10;MDI();DI-;0;",
    "11;NVI();Negative Volume Index;0;",
    "12;OBV();OBV;0;",
    "13;PDI();DI+;0;",
    "14;Price;Price;1;",
    "15;ROC( A1, A2, A3 );Rate Of Change;0;Close 12 False",
    "16;RSIa( A1, A2 );RSI;0;Close 14",
    "17;SAR( A1, A2 );Parabolic SAR;0;1.02 0.2",
    "18;StochD( A1, A2, A3 );Stochastic %D(Slow);0;14 3 3",
    "19;TRIN();TRIN;0;",
    "20;TRIX( A1 );TRIX;0;9",
    "21;Ultimate( A1, A2, A3 );Ultimate;0;7 14 28",
    "22;Volume;Volume;0;",
    "23;MA( Volume, A1 );Volume (Average);0;15",
    "24;MFI( A1 );MFI;0;14",
    "25;OSCP( A1, A2 );Price Oscillator;0;9 18",
    "26;OSCV( A1, A2 );Volume Oscillator;0;9 18",
    "27;BBANDBOT( A1, A2, A3 );Bolinger Band (Bottom);0;Close 10 2",
    "28;BBANDTOP( A1, A2, A3 );Bolinger Band (Top);0;Close 5 2",
    "29;RMI( A1, A2 );RMI;0;20 5",
    "30;RWI( A1, A2 );Random Walk Index;0;9 40",
    "31;StochK( A1, A2 );Stochastic %K(Slow);0;14 3",
    "32;ATR( A1 );Average True Range;0;14",
    "33;OpenInt;Open Interest;0;",
    "34;AMA( A1, A2 );AMA;0;Close 1",
    "35;AMA2( A1, A2, A3 );AMA2;0;Close 1 1",
    "36;EMA( A1, A2 );EMA;0;Close 5",
    "37;TEMA( A1, A2 );TEMA;0;Close 5",
    "38;Wilders( A1, A2 );Wilders Smoothing;0;Close 10",
    "39;DEMA( A1, A2 );DEMA;0;Close 5",
};

// The price-like indicators compare with each other; MA (Short) lists Parabolic SAR before Price.
#define TS_PRICE_LIKE "7;8;9;14;17;25;27;28;34;35;36;37;38;39"
constexpr std::string_view kComparableIndicators[] = {
    "0",           "1",           "2;10;13",     "3",
    "4",           "5;6",         "5;6",         "7;8;9;17;14;25;27;28;34;35;36;37;38;39",
    TS_PRICE_LIKE, TS_PRICE_LIKE, "2;10;13",     "11",
    "12",          "2;10;13",     TS_PRICE_LIKE, "15",
    "16",          TS_PRICE_LIKE, "18;31",       "19",
    "20",          "21",          "22;23;26",    "22;23;26",
    "24",          TS_PRICE_LIKE, "22;23;26",    TS_PRICE_LIKE,
    TS_PRICE_LIKE, "29",          "30",          "18;31",
    "32",          "33",          TS_PRICE_LIKE, TS_PRICE_LIKE,
    TS_PRICE_LIKE, TS_PRICE_LIKE, TS_PRICE_LIKE, TS_PRICE_LIKE,
};
#undef TS_PRICE_LIKE

// The literal entries, each with its kind. The second field of an entry (what A
// is compared with) follows from the kind; the program reads the kind.
struct ComparisonEntry
{
    std::string_view Text;
    ComparisonKind Kind;
};
constexpr ComparisonEntry kComparisonCatalogue[] = {
    {"crosses above;0;BarsSince( Cross( Array1, Array2 ) ) <= Period1;Cross( Array1, Array2 )", ComparisonKind::Cross},
    {"crosses below;0;BarsSince( Cross( Array2, Array1 ) ) <= Period1;Cross( Array2, Array1 )", ComparisonKind::Cross},
    {"is equal to;1;Ref( Array1, Period1 ) == Ref( Array2, Period2 );Array1 == Ref( Array2, Period2 );"
     "Array1 == Array2;Ref( Array1, Period1 ) == Array2",
     ComparisonKind::Compare},
    {"is less than;1;Ref( Array1, Period1 ) < Ref( Array2, Period2 );Array1 < Ref( Array2, Period2 );"
     "Array1 < Array2;Ref( Array1, Period1 ) < Array2",
     ComparisonKind::Compare},
    {"is greater than;1;Ref( Array1, Period1 ) > Ref( Array2, Period2 );Array1 > Ref( Array2, Period2 );"
     "Array1 > Array2;Ref( Array1, Period1 ) > Array2",
     ComparisonKind::Compare},
    {"has been above;1;BarsSince( Array1 <= Array2 ) >= Period1;Array1 > Array2", ComparisonKind::HasBeen},
    {"has been below;1;BarsSince( Array1 >= Array2 ) >= Period1;Array1 < Array2", ComparisonKind::HasBeen},
    {"has equalled;2;BarsSince( Array1 == Value ) < Period1;Array1 == Value", ComparisonKind::Reached},
    {"has been less than;2;Ref( LLV( Array1, Period1 ), 0 ) < Value;Array1 < Value", ComparisonKind::Reached},
    {"has been greater than;2;Ref( HHV( Array1, Period1 ), 0 ) > Value;Array1 > Value", ComparisonKind::Reached},
    {"lowest it has been;3;Ref( LLV( Array1, Period1 ), -1 ) > Array1;Array1 < Value", ComparisonKind::Extreme},
    {"highest it has been;3;Ref( HHV( Array1, Period1 ), -1 ) < Array1;Array1 > Value", ComparisonKind::Extreme},
};

// In ComparisonKind order.
constexpr ComparisonTraits kKindTraits[] = {
    {.Kind = ComparisonKind::None, .Targets = CompareTargets::Nothing},
    {.Kind = ComparisonKind::Cross, .Targets = CompareTargets::Indicator, .SharedBarCount = true},
    {.Kind = ComparisonKind::Compare, .Targets = CompareTargets::IndicatorOrValue, .BarsAgo = true},
    {.Kind = ComparisonKind::HasBeen,
     .Targets = CompareTargets::IndicatorOrValue,
     .AtLeastOneBar = true,
     .SharedBarCount = true},
    {.Kind = ComparisonKind::Reached, .Targets = CompareTargets::Value},
    {.Kind = ComparisonKind::Extreme, .Targets = CompareTargets::Nothing},
};
static_assert(std::size(kKindTraits) == static_cast<std::size_t>(ComparisonKind::Extreme) + 1);
static_assert([] {
    for (std::size_t i = 0; i < std::size(kKindTraits); ++i)
        if (static_cast<std::size_t>(kKindTraits[i].Kind) != i)
            return false;
    return true;
}());

constexpr std::string_view kAll = "0;1;2;3;4;5;6;7;8;9;10;11";
constexpr std::string_view kNoCross = "2;3;4;5;6;7;8;9;10;11";
constexpr std::string_view kAllowedComparisons[] = {
    kNoCross, kNoCross, kAll,     kNoCross, kNoCross, kAll,     kAll,     kAll,     kAll, kAll,
    kAll,     kNoCross, kNoCross, kAll,     kAll,     kNoCross, kNoCross, kNoCross, kAll, kNoCross,
    kNoCross, kNoCross, kAll,     kAll,     kNoCross, kNoCross, kNoCross, kAll,     kAll, kNoCross,
    kNoCross, kAll,     kNoCross, kNoCross, kAll,     kAll,     kAll,     kAll,     kAll, kAll,
};

constexpr std::string_view kDetailLists[] = {
    "7;Simple", "7;Exponential", "7;Weighted",    "14;Close",   "14;High",  "14;Low",        "14;Open",
    "14;Avg",   "8;Simple",      "8;Exponential", "8;Weighted", "9;Simple", "9;Exponential", "9;Weighted",
};

template <std::size_t N> std::vector<std::string> Texts(const std::string_view (&literals)[N])
{
    return {std::begin(literals), std::end(literals)};
}

std::vector<int> Numbers(std::string_view text)
{
    std::vector<int> numbers;
    for (const std::string& piece : SplitFields(text))
        numbers.push_back(std::stoi(piece));
    return numbers;
}

} // namespace

const ComparisonTraits& TraitsOf(std::optional<int> comparison)
{
    const Catalogues& catalogues = Catalogues::Instance();
    const ComparisonKind kind = comparison && catalogues.IsComparison(*comparison)
                                    ? catalogues.comparison(*comparison).Kind
                                    : ComparisonKind::None;
    return kKindTraits[static_cast<std::size_t>(kind)];
}

const Catalogues& Catalogues::Instance()
{
    static const Catalogues catalogues;
    return catalogues;
}

Catalogues::Catalogues()
    : indicatorTexts_(Texts(kIndicatorCatalogue)), comparableTexts_(Texts(kComparableIndicators)),
      allowedTexts_(Texts(kAllowedComparisons)), detailTexts_(Texts(kDetailLists))
{
    for (const std::string& text : indicatorTexts_) {
        const auto f = SplitFields(text);
        indicators_.push_back({std::stoi(f.at(0)), f.at(1), f.at(2), f.at(3) == "1", f.at(4)});
    }
    for (const std::string& text : comparableTexts_)
        comparable_.push_back(Numbers(text));
    for (const ComparisonEntry& entry : kComparisonCatalogue) {
        comparisonTexts_.emplace_back(entry.Text);
        auto f = SplitFields(entry.Text);
        comparisons_.push_back({ComparisonCount(), f.at(0), entry.Kind, {f.begin() + 2, f.end()}});
    }
    for (const std::string& text : allowedTexts_)
        allowed_.push_back(Numbers(text));
    for (const std::string& text : detailTexts_) {
        const auto f = SplitFields(text);
        details_.push_back({std::stoi(f.at(0)), f.at(1)});
    }
}

std::vector<ListItem> Catalogues::FirstOperandItems() const
{
    std::vector<ListItem> items;
    for (const Indicator& i : indicators_)
        items.push_back({i.Name, i.Number});
    return items;
}

std::vector<ListItem> Catalogues::SecondOperandItems(int firstOperand) const
{
    std::vector<ListItem> items;
    if (!IsIndicator(firstOperand))
        return items;
    for (const int n : comparable_[static_cast<std::size_t>(firstOperand)])
        items.push_back({indicator(n).Name, n});
    return items;
}

std::vector<ListItem> Catalogues::ComparisonItems(int firstOperand) const
{
    std::vector<ListItem> items;
    if (!IsIndicator(firstOperand))
        return items;
    for (const int k : allowed_[static_cast<std::size_t>(firstOperand)])
        items.push_back({comparison(k).Name, k});
    return items;
}

std::vector<ListItem> Catalogues::DetailItems(int indicatorNumber) const
{
    std::vector<ListItem> items;
    for (std::size_t position = 0; position < details_.size(); ++position)
        if (details_[position].Indicator == indicatorNumber)
            items.push_back({details_[position].Text, static_cast<int>(position)});
    return items;
}

std::vector<int> Catalogues::IndicatorsWithParameters() const
{
    std::vector<int> numbers;
    for (const Indicator& i : indicators_)
        if (!i.DefaultParameters.empty())
            numbers.push_back(i.Number);
    return numbers;
}

void Catalogues::SortByText(std::vector<ListItem>& items)
{
    // Alphabetical, without regard to case or to the signs of names like "DI-"
    // and "DI+"; names that differ only in their signs put minus before plus.
    struct Key
    {
        std::string letters;
        std::string signs;
        auto operator<=>(const Key&) const = default;
    };
    auto keyOf = [](const std::string& text) {
        Key key;
        for (const char c : text) {
            if (c == '-' || c == '+')
                key.signs += c == '-' ? '0' : '1';
            else
                key.letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return key;
    };
    std::stable_sort(items.begin(), items.end(),
                     [&](const ListItem& a, const ListItem& b) { return keyOf(a.Text) < keyOf(b.Text); });
}

} // namespace ticksieve
