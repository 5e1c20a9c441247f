#include "Highlight.h"
#include "ConditionCode.h"
#include "Formula.h"
#include "TestCases.h"

#include <gtest/gtest.h>

#include <random>

using namespace ticksieve;

namespace ticksieve {
// Readable failure messages: start+length colour, "b" for emphasis.
void PrintTo(const StyleRun& run, std::ostream* os)
{
    *os << run.start << "+" << run.length << " (" << int(run.colour.r) << "," << int(run.colour.g) << ","
        << int(run.colour.b) << ")" << (run.emphasis ? "b" : "");
}
} // namespace ticksieve

namespace {

using test::CaseName;
using test::PrintTo;

std::u16string U16(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kBlue{0, 0, 255};

// ---- Reference: the five passes applied one after the other, plainly. ----

struct Look
{
    Rgb colour;
    bool emphasis = false;
};

std::size_t FindIgnoringCase(const std::u16string& text, const std::u16string& word, std::size_t from)
{
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    for (std::size_t p = from; p + word.size() <= text.size(); ++p) {
        bool same = true;
        for (std::size_t j = 0; j < word.size() && same; ++j)
            same = lower(text[p + j]) == lower(word[j]);
        if (same)
            return p;
    }
    return std::u16string::npos;
}

void KeywordPass(const std::u16string& text, const std::vector<std::string>& words, Look look, std::vector<Look>& looks)
{
    for (const std::string& ascii : words) {
        const std::u16string word = U16(ascii);
        std::size_t p = FindIgnoringCase(text, word, 0);
        while (p != std::u16string::npos) {
            std::size_t end = p + word.size();
            while (end < text.size() && word.find(text[end]) != std::u16string::npos)
                ++end;
            for (std::size_t j = p; j < end; ++j)
                looks[j] = look;
            p = FindIgnoringCase(text, word, p + 2);
        }
    }
}

void QuotePass(const std::u16string& text, std::vector<Look>& looks)
{
    const Look magenta{kMagenta, false};
    std::size_t p = text.find(u'"');
    while (p != std::u16string::npos) {
        for (std::size_t j = p; j < text.size() && text[j] == u'"'; ++j)
            looks[j] = magenta;
        if (p == text.size() - 1)
            break;
        const std::size_t close = text.find(u'"', p + 1);
        const std::size_t last = close == std::u16string::npos ? text.size() - 1 : close;
        for (std::size_t j = p + 1; j <= last; ++j)
            looks[j] = magenta;
        if (close == std::u16string::npos)
            break;
        p = text.find(u'"', close + 2);
    }
}

std::vector<StyleRun> ReferenceRuns(const std::u16string& text)
{
    std::vector<Look> looks(text.size(), Look{kBlack, false});
    KeywordPass(text, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "."}, {kMagenta, false}, looks);
    KeywordPass(text,
                {"Filter", "Open", "High", "Low", "Close", "Average", "Volume", "Buy", "Sell", "True", "False", "AND",
                 "OR", "Array1", "Array2", "OpenInt"},
                {kBlack, true}, looks);
    KeywordPass(text, {"=", "+", "/", "-", "*", "(", ")", ">", "<", "!"}, {kBlack, false}, looks);
    KeywordPass(text,
                {"AMA",      "AMA2",       "TEMA",        "Wilders", "AddColumn", "BarsSince", "MarketID", "GroupID",
                 "SectorID", "IndustryID", "InWatchList", "adline",  "ADX",       "CCIa",      "Chaikin",  "MACD",
                 "Signal",   "MA",         "MDI",         "NVI",     "OBV",       "PDI",       "ROC",      "RSIa",
                 "SAR",      "StochD",     "TRIN",        "TRIX",    "Ultimate",  "MFI",       "OSCP",     "OSCV",
                 "BBANDBOT", "BBANDTOP",   "RMI",         "RWI",     "StochK",    "ATR",       "Cross",    "Ref",
                 "AccDist",  "LLV",        "LastValue",   "HHV",     "EMA",       "WMA",       "DEMA"},
                {kBlue, false}, looks);
    QuotePass(text, looks);

    std::vector<StyleRun> runs;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const Look& l = looks[i];
        if (l.colour == kBlack && !l.emphasis)
            continue;
        if (!runs.empty() && runs.back().start + runs.back().length == static_cast<int>(i) &&
            runs.back().colour == l.colour && runs.back().emphasis == l.emphasis)
            ++runs.back().length;
        else
            runs.push_back({static_cast<int>(i), 1, l.colour, l.emphasis});
    }
    return runs;
}

// ---- Appearance of single characters. ----

Look LookAt(const std::vector<StyleRun>& runs, int position)
{
    for (const StyleRun& run : runs)
        if (position >= run.start && position < run.start + run.length)
            return {run.colour, run.emphasis};
    return {kBlack, false};
}

struct LookCase
{
    const char* name;
    std::string text;
    std::string part;    // looked up in text
    std::size_t nth = 0; // which occurrence of part
    Rgb colour;
    bool emphasis;
};

class CharacterLook : public testing::TestWithParam<LookCase>
{};

TEST_P(CharacterLook, EveryCharacterOfThePart)
{
    const LookCase& c = GetParam();
    std::size_t at = c.text.find(c.part);
    for (std::size_t i = 0; i < c.nth; ++i)
        at = c.text.find(c.part, at + 1);
    ASSERT_NE(at, std::string::npos);
    const std::vector<StyleRun> runs = HighlightRuns(U16(c.text));
    for (std::size_t i = at; i < at + c.part.size(); ++i) {
        const Look look = LookAt(runs, static_cast<int>(i));
        EXPECT_EQ(look.colour, c.colour) << "character " << i;
        EXPECT_EQ(look.emphasis, c.emphasis) << "character " << i;
    }
}

const std::string kLine = "Filter = MA( Close, 5 ) > 20;";
const std::string kColumn = "AddColumn( Close, \"Close  \" );";

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterLook,
    testing::Values(LookCase{"FunctionBlue", kLine, "MA", 0, kBlue, false},
                    LookCase{"ReservedWordEmphasised", kLine, "Filter", 0, kBlack, true},
                    LookCase{"PriceFieldEmphasised", kLine, "Close", 0, kBlack, true},
                    LookCase{"OperatorsBlack", kLine, "=", 0, kBlack, false},
                    LookCase{"NumberMagenta", kLine, "5", 0, kMagenta, false},
                    LookCase{"NumberRunMagenta", kLine, "20", 0, kMagenta, false},
                    LookCase{"SemicolonDefault", kLine, ";", 0, kBlack, false},
                    LookCase{"ColumnFunctionBlue", kColumn, "AddColumn", 0, kBlue, false},
                    LookCase{"QuotedTitleMagentaWithSpaces", kColumn, "\"Close  \"", 0, kMagenta, false},
                    LookCase{"UnquotedArrayEmphasised", kColumn, "Close", 0, kBlack, true},
                    LookCase{"Array1WholeEmphasised", "Array1 > 0", "Array1", 0, kBlack, true},
                    LookCase{"Ama2WholeBlue", "AMA2( Close, 1, 1 )", "AMA2", 0, kBlue, false},
                    LookCase{"MarketIdBlue", "(MarketID(1) == 1)", "MarketID", 0, kBlue, false},
                    LookCase{"MarketIdParenthesisBlack", "(MarketID(1) == 1)", "(", 1, kBlack, false},
                    LookCase{"MarketIdNumberMagenta", "(MarketID(1) == 1)", "1", 0, kMagenta, false},
                    LookCase{"BbandbotBlueWithoutEmphasis", "BBANDBOT( Close, 10, 2 )", "BBANDBOT", 0, kBlue, false},
                    LookCase{"CaseIgnored", "filter = close", "close", 0, kBlack, true},
                    LookCase{"InsideLongerWord", "EMA( Close, 30 )", "EMA", 0, kBlue, false},
                    LookCase{"UnclosedQuoteToTheEnd", "x \"abc MA", "\"abc MA", 0, kMagenta, false}),
    CaseName);

TEST(HighlightRuns, WorkedLineAsMergedRuns)
{
    EXPECT_EQ(HighlightRuns(U16(kLine)), (std::vector<StyleRun>{{0, 6, kBlack, true},
                                                                {9, 2, kBlue, false},
                                                                {13, 5, kBlack, true},
                                                                {20, 1, kMagenta, false},
                                                                {26, 2, kMagenta, false}}));
}

TEST(HighlightRuns, EmptyTextHasNoRuns)
{
    EXPECT_TRUE(HighlightRuns(u"").empty());
}

TEST(HighlightRuns, RepeatedDigitIsOneRun)
{
    EXPECT_EQ(HighlightRuns(u"x 1111 y"), (std::vector<StyleRun>{{2, 4, kMagenta, false}}));
}

TEST(HighlightRuns, NumberAndQuotedTextMergeIntoOneMagentaRun)
{
    EXPECT_EQ(HighlightRuns(u"x 12\"ab\""), (std::vector<StyleRun>{{2, 6, kMagenta, false}}));
}

TEST(HighlightRuns, PositionsCountUtf16Units)
{
    // "é" is one unit, the emoji two: "MA" starts at unit 4.
    const std::u16string text = u"\u00e9\U0001F600 MA";
    EXPECT_EQ(HighlightRuns(text), (std::vector<StyleRun>{{4, 2, kBlue, false}}));
}

// ---- The one-scan colouring equals the passes applied one by one. ----

struct SameCase
{
    const char* name;
    std::string text;
};

class SameAsPassByPass : public testing::TestWithParam<SameCase>
{};

TEST_P(SameAsPassByPass, OnText)
{
    const std::u16string text = U16(GetParam().text);
    EXPECT_EQ(HighlightRuns(text), ReferenceRuns(text));
}

std::string GeneratedFormula()
{
    // A screen of conditions over every indicator, joined and wrapped as an exploration with a filter.
    ConditionList list;
    const char* kinds[] = {"Increase", "Decrease", "Multiply", "Divide"};
    for (int n = 0; n < 40; ++n) {
        EditorChoices choices;
        choices.IndicatorA = n;
        choices.DetailA = n == 14 ? "Avg" : "Exponential";
        choices.ModifyA = n % 3 == 0;
        choices.ModifyKindA = kinds[n % 4];
        choices.IndicatorBText = "shown";
        choices.IndicatorB = (n * 7) % 40;
        choices.DetailB = "Weighted";
        choices.ModifyB = n % 2 == 0;
        choices.ModifyKindB = kinds[(n / 2) % 4];
        choices.ModifyUnitB = n % 4 == 0 ? "Percent" : "Value";
        choices.CompareTo = "Indicator";
        WorkingValues values;
        values.SetComparisonOperator(n % 12);
        values.SetTP1(static_cast<double>(n % 3));
        values.SetTP2(1.0);
        values.SetModify1(2.5);
        values.SetModify2(static_cast<double>(n % 5));
        values.SetValue1(std::string("-12.5"));
        list.GridCount = n + 1;
        list.GridOperator = n % 2 ? "OR" : "AND";
        StoreCondition(list, choices, values, CatalogueDefaults{}, "");
        list.Rows.back().LeftBrackets = static_cast<std::int16_t>(n % 3 == 1);
        list.Rows.back().RightBrackets = static_cast<std::int16_t>(n % 3 == 2);
    }
    return FormulaText(JoinConditions(list), "(MarketID(1) == 1 OR InWatchList(3) == 1 AND \"quoted\"\"x\")", 2,
                       AnalysisType::Exploration);
}

INSTANTIATE_TEST_SUITE_P(Texts, SameAsPassByPass,
                         testing::Values(SameCase{"WorkedLine", kLine}, SameCase{"ResultColumn", kColumn},
                                         SameCase{"GeneratedScreen", GeneratedFormula()},
                                         SameCase{"OverlappingFinds", "MAMAMA AMAMA2 1.1.11 ((( ))) === ANDAND OROR"},
                                         SameCase{"CaseMixedRuns", "mAmA cLoSeSeS fIlTeRr ARRAY12 openint"},
                                         SameCase{"QuoteRuns", "\"\"\"a\" \"b\"\"c\" \"d"},
                                         SameCase{"LastCharacterQuote", "ab \""},
                                         SameCase{"AdjacentQuotedTexts", "\"ab\"\"cd\"ef\"gh\""}),
                         CaseName);

TEST(HighlightRuns, SameAsPassByPassOnRandomTexts)
{
    // Short texts over an alphabet rich in keyword characters, quotes and line ends.
    const std::string alphabet = "MAEWDmaeCloseFiltrANDORHV12.0 ()=<>\"\r\nBBOTXYZ";
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        const std::u16string u = U16(text);
        ASSERT_EQ(HighlightRuns(u), ReferenceRuns(u)) << text;
    }
}

} // namespace
