#include "Catalogues.h"
#include "NumberText.h"
#include "TestCases.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

using namespace ticksieve;
using test::CaseName;
using test::PrintTo; // the cases are declared in this namespace

namespace {

std::vector<std::string> Texts(const std::vector<ListItem>& items)
{
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const ListItem& item : items)
        texts.push_back(item.Text);
    return texts;
}

std::vector<int> Data(const std::vector<ListItem>& items)
{
    std::vector<int> data;
    data.reserve(items.size());
    for (const ListItem& item : items)
        data.push_back(item.Data);
    return data;
}

int CountPlaceholders(const std::string& text)
{
    int count = 0;
    for (const char* p : {" A1", " A2", " A3"})
        if (text.find(p) != std::string::npos)
            ++count;
    return count;
}

const std::vector<int> kAllComparisons{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::vector<int> kNoCrossing{2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

// Checks that hold for every indicator entry and catch a slip in one of the literal tables.
class IndicatorEntry : public testing::TestWithParam<int>
{};

TEST_P(IndicatorEntry, IsConsistentWithTheOtherTables)
{
    const auto& c = Catalogues::Instance();
    const int n = GetParam();
    const Indicator& indicator = c.indicator(n);
    EXPECT_EQ(indicator.Number, n);
    EXPECT_FALSE(indicator.Name.empty());
    // Every placeholder has a default, and no default is left without a placeholder.
    const int defaults = indicator.DefaultParameters.empty()
                             ? 0
                             : static_cast<int>(std::count(indicator.DefaultParameters.begin(),
                                                           indicator.DefaultParameters.end(), ' ')) +
                                   1;
    EXPECT_EQ(CountPlaceholders(indicator.Template), defaults) << indicator.Template;
    EXPECT_EQ(indicator.HasDetail, !c.DetailItems(n).empty());
    const std::vector<int> allowed = Data(c.ComparisonItems(n));
    EXPECT_TRUE(allowed == kAllComparisons || allowed == kNoCrossing);
    for (const ListItem& item : c.SecondOperandItems(n)) {
        ASSERT_TRUE(c.IsIndicator(item.Data));
        EXPECT_EQ(item.Text, c.indicator(item.Data).Name);
    }
}

INSTANTIATE_TEST_SUITE_P(AllIndicators, IndicatorEntry, testing::Range(0, 40));

struct AllowedCase
{
    const char* name;
    int indicator;
    std::vector<int> comparisons;
};

class AllowedComparisons : public testing::TestWithParam<AllowedCase>
{};

TEST_P(AllowedComparisons, OfferTheComparisonsInNumberOrder)
{
    const auto& c = Catalogues::Instance();
    const std::vector<ListItem> items = c.ComparisonItems(GetParam().indicator);
    EXPECT_EQ(Data(items), GetParam().comparisons);
    for (const ListItem& item : items)
        EXPECT_EQ(item.Text, c.comparison(item.Data).Name);
}

INSTANTIATE_TEST_SUITE_P(Cases, AllowedComparisons,
                         testing::Values(AllowedCase{"AccDistHasNoCrossing", 0, kNoCrossing},
                                         AllowedCase{"AdxHasAll", 2, kAllComparisons},
                                         AllowedCase{"MaShortHasAll", 7, kAllComparisons},
                                         AllowedCase{"ParabolicSarHasNoCrossing", 17, kNoCrossing},
                                         AllowedCase{"PriceOscillatorHasNoCrossing", 25, kNoCrossing},
                                         AllowedCase{"VolumeOscillatorHasNoCrossing", 26, kNoCrossing},
                                         AllowedCase{"DemaHasAll", 39, kAllComparisons},
                                         AllowedCase{"OutsideTheCatalogueHasNone", 40, {}}),
                         CaseName);

TEST(Catalogues, ComparisonNamesAndTemplateCounts)
{
    const auto& c = Catalogues::Instance();
    EXPECT_EQ(
        Texts(c.ComparisonItems(2)),
        (std::vector<std::string>{"crosses above", "crosses below", "is equal to", "is less than", "is greater than",
                                  "has been above", "has been below", "has equalled", "has been less than",
                                  "has been greater than", "lowest it has been", "highest it has been"}));
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(c.comparison(k).Templates.size(), (k >= 2 && k <= 4) ? 4u : 2u) << k;
        // What the entry's second field says A is compared with is what its kind offers.
        const std::string field = SplitFields(c.ComparisonCatalogue().at(static_cast<std::size_t>(k))).at(1);
        const CompareTargets byField[] = {CompareTargets::Indicator, CompareTargets::IndicatorOrValue,
                                          CompareTargets::Value, CompareTargets::Nothing};
        EXPECT_EQ(TraitsOf(k).Targets, byField[std::stoi(field)]) << k;
    }
    EXPECT_FALSE(c.IsComparison(12));
    EXPECT_EQ(c.comparison(4).Templates, (std::vector<std::string>{"Ref( Array1, Period1 ) > Ref( Array2, Period2 )",
                                                                   "Array1 > Ref( Array2, Period2 )", "Array1 > Array2",
                                                                   "Ref( Array1, Period1 ) > Array2"}));
}

TEST(Catalogues, SecondOperandsOfMaShortInEntryOrderAndSorted)
{
    const auto& c = Catalogues::Instance();
    std::vector<ListItem> items = c.SecondOperandItems(7);
    EXPECT_EQ(Texts(items),
              (std::vector<std::string>{"MA (Short)", "MA (Medium)", "MA (Long)", "Parabolic SAR", "Price",
                                        "Price Oscillator", "Bolinger Band (Bottom)", "Bolinger Band (Top)", "AMA",
                                        "AMA2", "EMA", "TEMA", "Wilders Smoothing", "DEMA"}));
    Catalogues::SortByText(items);
    EXPECT_EQ(Texts(items),
              (std::vector<std::string>{"AMA", "AMA2", "Bolinger Band (Bottom)", "Bolinger Band (Top)", "DEMA", "EMA",
                                        "MA (Long)", "MA (Medium)", "MA (Short)", "Parabolic SAR", "Price",
                                        "Price Oscillator", "TEMA", "Wilders Smoothing"}));
    // The item data travels with its text through the sort.
    for (const ListItem& item : items)
        EXPECT_EQ(item.Text, c.indicator(item.Data).Name);
}

TEST(Catalogues, SecondOperandsOfMaMediumListPriceBeforeParabolicSar)
{
    EXPECT_EQ(Data(Catalogues::Instance().SecondOperandItems(8)),
              (std::vector<int>{7, 8, 9, 14, 17, 25, 27, 28, 34, 35, 36, 37, 38, 39}));
}

TEST(Catalogues, SortIgnoresCase)
{
    std::vector<ListItem> items{{"beta", 1}, {"Alpha", 2}, {"alpha", 3}, {"Beta", 4}};
    Catalogues::SortByText(items);
    EXPECT_EQ(Data(items), (std::vector<int>{2, 3, 1, 4}));
}

// The signs of DI- and DI+ take no part in the alphabet: ADX, DI-, DI+ in the first list and
// in the second lists of both; everything else keeps its alphabetical order.
TEST(Catalogues, SortPutsDirectionalIndicatorsAfterAdxMinusFirst)
{
    const auto& c = Catalogues::Instance();
    for (std::vector<ListItem> items : {c.FirstOperandItems(), c.SecondOperandItems(10), c.SecondOperandItems(13)}) {
        Catalogues::SortByText(items);
        const std::vector<std::string> texts = Texts(items);
        auto at = [&texts](const char* name) {
            return std::distance(texts.begin(), std::find(texts.begin(), texts.end(), name));
        };
        ASSERT_LT(at("DI+"), static_cast<std::ptrdiff_t>(texts.size()));
        EXPECT_LT(at("ADX"), at("DI-"));
        EXPECT_LT(at("DI-"), at("DI+"));
        // Apart from the signs, plain case-blind alphabetical order.
        for (std::size_t i = 1; i < texts.size(); ++i) {
            if (texts[i - 1].rfind("DI", 0) == 0 && texts[i].rfind("DI", 0) == 0)
                continue;
            std::string a = texts[i - 1], b = texts[i];
            for (std::string* t : {&a, &b})
                std::transform(t->begin(), t->end(), t->begin(), [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_LE(a, b) << texts[i - 1] << " before " << texts[i];
        }
    }
    std::vector<ListItem> signs{{"B+", 1}, {"b-", 2}, {"A", 3}, {"B", 4}};
    Catalogues::SortByText(signs);
    EXPECT_EQ(Data(signs), (std::vector<int>{3, 4, 2, 1}));
}

struct DetailCase
{
    const char* name;
    int indicator;
    std::vector<ListItem> items;
};

class DetailItems : public testing::TestWithParam<DetailCase>
{};

TEST_P(DetailItems, InTableOrderWithTheirPositionAsData)
{
    EXPECT_EQ(Catalogues::Instance().DetailItems(GetParam().indicator), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailItems,
    testing::Values(DetailCase{"MaShort", 7, {{"Simple", 0}, {"Exponential", 1}, {"Weighted", 2}}},
                    DetailCase{"Price", 14, {{"Close", 3}, {"High", 4}, {"Low", 5}, {"Open", 6}, {"Avg", 7}}},
                    DetailCase{"MaMedium", 8, {{"Simple", 8}, {"Exponential", 9}, {"Weighted", 10}}},
                    DetailCase{"MaLong", 9, {{"Simple", 11}, {"Exponential", 12}, {"Weighted", 13}}},
                    DetailCase{"RsiHasNone", 16, {}}),
    CaseName);

TEST(Catalogues, FirstOperandsInNumberOrder)
{
    const auto& c = Catalogues::Instance();
    const std::vector<ListItem> items = c.FirstOperandItems();
    ASSERT_EQ(items.size(), 40u);
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(items[static_cast<std::size_t>(n)].Data, n);
        EXPECT_EQ(items[static_cast<std::size_t>(n)].Text, c.indicator(n).Name);
    }
    EXPECT_EQ(items[16].Text, "RSI");
    EXPECT_EQ(c.indicator(16).Template, "RSIa( A1, A2 )");
    EXPECT_EQ(c.indicator(16).DefaultParameters, "Close 14");
}

TEST(Catalogues, IndicatorsWithParametersLeaveOutTheFixedOnes)
{
    EXPECT_EQ(Catalogues::Instance().IndicatorsWithParameters(),
              (std::vector<int>{2,  3,  4,  5,  6,  7,  8,  9,  15, 16, 17, 18, 20, 21, 23,
                                24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38, 39}));
}

struct SplitCase
{
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
};

class SplitFieldsCases : public testing::TestWithParam<SplitCase>
{};

TEST_P(SplitFieldsCases, KeepPiecesUntrimmedAndEmpty)
{
    EXPECT_EQ(SplitFields(GetParam().text), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsCases,
    testing::Values(SplitCase{"TrailingSeparator", "14;Price;Price;1;", {"14", "Price", "Price", "1", ""}},
                    SplitCase{"EmptyText", "", {""}}, SplitCase{"TwoSeparatorsInARow", "a;;b", {"a", "", "b"}},
                    SplitCase{"OnlySeparator", ";", {"", ""}}, SplitCase{"SpacesKept", " a ; b", {" a ", " b"}}),
    CaseName);

TEST(DoubleApostrophes, DoublesEachInPlace)
{
    EXPECT_EQ(DoubleApostrophes("O'Neil's Picks"), "O''Neil''s Picks");
    EXPECT_EQ(DoubleApostrophes("Tech"), "Tech");
    EXPECT_EQ(DoubleApostrophes("''"), "''''");
    EXPECT_EQ(DoubleApostrophes(""), "");
}

TEST(TrimSpaces, RemovesSpacesAtBothEndsOnly)
{
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces("\ta\r\n"), "\ta\r\n");
}

struct FormatCase
{
    double value;
    const char* text;
};

class FormatNumberCases : public testing::TestWithParam<FormatCase>
{};

TEST_P(FormatNumberCases, ShortestDecimalWithPoint)
{
    EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatNumberCases,
                         testing::Values(FormatCase{5, "5"}, FormatCase{2.5, "2.5"}, FormatCase{1 + 5.0 / 100, "1.05"},
                                         FormatCase{(100 - 5.0) / 100, "0.95"}, FormatCase{-3, "-3"},
                                         FormatCase{-0.0, "0"}, FormatCase{1 + 2.5 / 100, "1.025"},
                                         FormatCase{0.1 + 0.2, "0.3"}, FormatCase{1234567, "1234567"}));

TEST(FormatNumber, IgnoresTheGlobalLocale)
{
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const std::string text = FormatNumber(1234.5);
    const std::optional<double> back = ParseNumber("1234.5");
    std::locale::global(previous);
    EXPECT_EQ(text, "1234.5");
    EXPECT_EQ(back, 1234.5);
}

struct ParseCase
{
    const char* text;
    std::optional<double> value;
};

class ParseNumberCases : public testing::TestWithParam<ParseCase>
{};

TEST_P(ParseNumberCases, ReadsPlainDecimalsOnly)
{
    EXPECT_EQ(ParseNumber(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseNumberCases,
                         testing::Values(ParseCase{"12", 12.0}, ParseCase{"-1.5", -1.5}, ParseCase{" .5 ", 0.5},
                                         ParseCase{"+7", 7.0}, ParseCase{"2e3", 2000.0}, ParseCase{"", std::nullopt},
                                         ParseCase{"abc", std::nullopt}, ParseCase{"1,5", std::nullopt},
                                         ParseCase{"0x10", std::nullopt}, ParseCase{"inf", std::nullopt},
                                         ParseCase{"nan", std::nullopt}, ParseCase{"1e", std::nullopt},
                                         ParseCase{"--1", std::nullopt}, ParseCase{"1e999", std::nullopt},
                                         ParseCase{"-", std::nullopt}));
