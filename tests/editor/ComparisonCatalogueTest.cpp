// Every comparison of the catalogue, against every target the editor offers
// for it, makes a sentence that names both sides and a condition code that the
// formula engine reads without a mistake.

#include "Catalogues.h"
#include "ConditionCode.h"
#include "ConditionSentence.h"
#include "engine/Formula.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace ticksieve {
namespace {

// One test case: a comparison by its catalogue index, the kind of target, and the two period
// values handed to the editor.
struct Choice
{
    int comparison;
    std::string compareTo; // "Indicator", "Value" or empty
    int tp1;
    int tp2;
};

// A comparison without a target still yields one empty text, not an empty list, so that it gets
// its test cases too.
std::vector<std::string> TargetTexts(CompareTargets targets)
{
    switch (targets) {
    case CompareTargets::Indicator: return {"Indicator"};
    case CompareTargets::IndicatorOrValue: return {"Indicator", "Value"};
    case CompareTargets::Value: return {"Value"};
    case CompareTargets::Nothing: break;
    }
    return {""};
}

// Crosses each comparison with its targets and two pairs of periods: one that allows indicator or
// value gives 2 x 2 = 4 cases, one without a target gives 2.
std::vector<Choice> EveryChoice()
{
    std::vector<Choice> choices;
    for (int k = 0; k < Catalogues::Instance().ComparisonCount(); ++k)
        for (const std::string& target : TargetTexts(TraitsOf(k).Targets))
            for (const auto& [tp1, tp2] : {std::pair{0, 1}, std::pair{2, 3}})
                choices.push_back({k, target, tp1, tp2});
    return choices;
}

// Price (Close) against MA (Short): both are offered for every comparison.
constexpr int kPrice = 14;
constexpr int kMaShort = 7;

class EveryComparison : public testing::TestWithParam<Choice>
{};

TEST_P(EveryComparison, ReadsAsASentenceAndAsCodeTheEngineAccepts)
{
    const Choice& choice = GetParam();
    const bool withB = choice.compareTo == "Indicator";
    // A comparison of the Reached kind uses the value even when no value target was chosen.
    const bool withValue = choice.compareTo == "Value" || TraitsOf(choice.comparison).Kind == ComparisonKind::Reached;

    EditorChoices editor;
    editor.IndicatorA = kPrice;
    editor.DetailA = "Close";
    editor.CompareTo = choice.compareTo;
    if (withB) {
        editor.IndicatorBText = "MA (Short)";
        editor.IndicatorB = kMaShort;
        editor.DetailB = "Simple";
    }
    WorkingValues values;
    values.SetComparisonOperator(choice.comparison);
    values.SetTP1(choice.tp1);
    values.SetTP2(choice.tp2);
    values.SetValue1("42");
    const std::string code = GenerateConditionCode(editor, values, CatalogueDefaults()).Code;

    // Template names must all have been replaced. The leading space in " Value" keeps it from
    // matching inside a longer name.
    for (const char* placeholder : {"Array1", "Array2", "Period1", "Period2", " Value"})
        EXPECT_EQ(code.find(placeholder), std::string::npos) << placeholder << " left in " << code;
    EXPECT_NE(code.find("Close"), std::string::npos) << code;
    // Compared with withB, so it checks both directions: the average must appear with an indicator
    // target and must be absent otherwise.
    EXPECT_EQ(code.find("MA( Close, 5 )") != std::string::npos, withB) << code;
    if (withValue) {
        EXPECT_NE(code.find("42"), std::string::npos) << code;
    }
    const engine::ParseResult parsed = engine::ParseFormula("Filter = " + code + ";");
    // The message is built only on failure, when the error list has a first entry to show.
    EXPECT_TRUE(parsed.Errors.empty()) << code << ": " << parsed.Errors.front().Text();

    SentenceChoices sentence;
    sentence.IndicatorA = kPrice;
    sentence.TextA = "Price";
    sentence.DetailA = "Close";
    if (withB) {
        sentence.IndicatorB = kMaShort;
        sentence.TextB = "MA (Short)";
        sentence.DetailB = "Simple";
    }
    sentence.ComparisonOperator = choice.comparison;
    sentence.ComparisonText = Catalogues::Instance().comparison(choice.comparison).Name;
    sentence.CompareTo = choice.compareTo;
    // Read back from the working values, so the sentence describes the same periods and value as
    // the code.
    sentence.TP1 = values.TP1Value();
    sentence.TP2 = values.TP2Value();
    sentence.Value = values.Value1();
    const std::string text = ConditionSentence(sentence);
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(text.rfind("The Close Price ", 0), 0u) << text;
    EXPECT_NE(text.find(sentence.ComparisonText), std::string::npos) << text;
    EXPECT_EQ(text.find("the Simple MA (Short)") != std::string::npos, withB) << text;
    if (withValue) {
        EXPECT_NE(text.find("42"), std::string::npos) << text;
    }
    EXPECT_NE(text.find(" bar"), std::string::npos) << text;
}

// GoogleTest names may not contain spaces, so they are dropped and each word is capitalised.
// "lowest it has been" with target "Value" and tp1 0 becomes
// LowestItHasBeenToValueOnTheCurrentBar. Names must also be unique, which the target and the
// period ending provide for a given comparison.
std::string ChoiceName(const testing::TestParamInfo<Choice>& info)
{
    std::string name;
    bool wordStart = true;
    for (const char c : Catalogues::Instance().comparison(info.param.comparison).Name) {
        if (c != ' ')
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = c == ' ';
    }
    return name + (info.param.compareTo.empty() ? std::string("Alone") : "To" + info.param.compareTo) +
           (info.param.tp1 == 0 ? "OnTheCurrentBar" : "BarsAgo");
}

// The list is built while tests are being registered, so the catalogue has to be usable before the
// first test runs.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryComparison, testing::ValuesIn(EveryChoice()), ChoiceName);

} // namespace
} // namespace ticksieve
