#include "FilterExpression.h"
#include "FilterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ticksieve;

namespace {

struct Choice
{
    int section;
    std::string name;
    int state;
};

FilterList ListOf(const std::vector<Choice>& choices)
{
    FilterList list = DefaultFilterList();
    for (const auto& c : choices) {
        if (c.section == WatchlistsSection)
            list.Categories[WatchlistsSection].Entries.at(std::stoul(c.name)).State = c.state;
        else
            list.AppendEntry(c.section, c.name, c.state);
    }
    return list;
}

struct ExpressionCase
{
    const char* name;
    std::vector<Choice> choices; // watchlists named by their number
    std::string loadTime;
    std::string saveTime;
};

class FilterExpressionCases : public testing::TestWithParam<ExpressionCase>
{};

TEST_P(FilterExpressionCases, BothBuildersWriteTheirText)
{
    const FilterList list = ListOf(GetParam().choices);
    EXPECT_EQ(BuildFilterExpression(list, TermStyle::LoadTime), GetParam().loadTime);
    EXPECT_EQ(BuildFilterExpression(list, TermStyle::SaveTime), GetParam().saveTime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterExpressionCases,
    testing::Values(ExpressionCase{"NothingChosen", {{MarketsSection, "NYSE", 0}}, "", ""},
                    ExpressionCase{"OneMarketIncluded",
                                   {{MarketsSection, "NYSE", 1}},
                                   "( MarketID(1) == \"NYSE\" )",
                                   "( MarketID(1) == \"NYSE\" )"},
                    ExpressionCase{"GroupGetsASecondSpaceWhenSaved",
                                   {{GroupsSection, "Stocks", 1}},
                                   "( GroupID(1) == \"Stocks\" )",
                                   "( GroupID(1)  == \"Stocks\" )"},
                    ExpressionCase{"SectorAndIndustryExcluded",
                                   {{SectorsSection, "Energy", 2}, {IndustriesSection, "Oil", 2}},
                                   "( SectorID(1) != \"Energy\"\r\nAND IndustryID(1) != \"Oil\" )",
                                   "( SectorID(1)  != \"Energy\"\r\nAND IndustryID(1)  != \"Oil\" )"},
                    ExpressionCase{"WatchlistLastIncludeKeepsItsTrailingSpaceAtLoad",
                                   {{MarketsSection, "NYSE", 1}, {WatchlistsSection, "5", 1}},
                                   "( MarketID(1) == \"NYSE\"\r\nOR InWatchList(5) == 1  )",
                                   "( MarketID(1) == \"NYSE\"\r\nOR InWatchList(5) == 1 )"},
                    ExpressionCase{
                        "IncludesAndExcludes",
                        {{MarketsSection, "NYSE", 1}, {MarketsSection, "AMEX", 1}, {WatchlistsSection, "3", 2}},
                        "(( MarketID(1) == \"NYSE\"\r\nOR MarketID(1) == \"AMEX\" )\r\nAND ( InWatchList(3) == 0  ))",
                        "(( MarketID(1) == \"NYSE\"\r\nOR MarketID(1) == \"AMEX\" )\r\nAND ( InWatchList(3) == 0 ))"},
                    ExpressionCase{"MarketAndSectorShareTheOrList",
                                   {{MarketsSection, "NYSE", 1}, {SectorsSection, "Energy", 1}},
                                   "( MarketID(1) == \"NYSE\"\r\nOR SectorID(1) == \"Energy\" )",
                                   "( MarketID(1) == \"NYSE\"\r\nOR SectorID(1)  == \"Energy\" )"},
                    ExpressionCase{"TwoExclusionsOnly",
                                   {{MarketsSection, "OTC", 2}, {WatchlistsSection, "0", 2}},
                                   "( MarketID(1) != \"OTC\"\r\nAND InWatchList(0) == 0  )",
                                   "( MarketID(1) != \"OTC\"\r\nAND InWatchList(0) == 0 )"},
                    ExpressionCase{"ApostrophesDoubled",
                                   {{MarketsSection, "O'Neil's", 1}},
                                   "( MarketID(1) == \"O''Neil''s\" )",
                                   "( MarketID(1) == \"O''Neil''s\" )"},
                    ExpressionCase{"NonAsciiNameUnchanged",
                                   {{IndustriesSection, "Soci\u00E9t\u00E9 \u20AC", 2}},
                                   "( IndustryID(1) != \"Soci\u00E9t\u00E9 \u20AC\" )",
                                   "( IndustryID(1)  != \"Soci\u00E9t\u00E9 \u20AC\" )"},
                    // A name from a hand-edited file must stay one text literal: with the quote and backslash escaped
                    // the trailing code is part of the name, not of the formula.
                    ExpressionCase{"QuoteInNameCannotEndTheLiteral",
                                   {{MarketsSection, "X\" OR 1 OR \"", 2}},
                                   "( MarketID(1) != \"X\\\" OR 1 OR \\\"\" )",
                                   "( MarketID(1) != \"X\\\" OR 1 OR \\\"\" )"},
                    ExpressionCase{"BackslashCannotEscapeTheClosingQuote",
                                   {{MarketsSection, "A\\", 1}},
                                   "( MarketID(1) == \"A\\\\\" )",
                                   "( MarketID(1) == \"A\\\\\" )"},
                    ExpressionCase{"ControlCharactersNeverReachTheFormula",
                                   {{MarketsSection, std::string("A\rB\x01\tD", 6) + std::string(1, '\0') + "C", 1}},
                                   "( MarketID(1) == \"AB\\tDC\" )",
                                   "( MarketID(1) == \"AB\\tDC\" )"}),
    [](const testing::TestParamInfo<ExpressionCase>& p) { return std::string(p.param.name); });

TEST(FilterExpression, SaveTimeTakesTheWatchlistNumberFromTheKey)
{
    FilterList list;
    list.Categories[WatchlistsSection].Entries.push_back({"W17", "Momentum", StateInclude});
    EXPECT_EQ(BuildFilterExpression(list, TermStyle::SaveTime), "( InWatchList(17) == 1 )");
    EXPECT_EQ(BuildFilterExpression(list, TermStyle::LoadTime), "( InWatchList(0) == 1  )");
}

TEST(FilterListCommands, StatesCycleThroughIncludeExcludeAndBack)
{
    EXPECT_EQ(NextState(0), 1);
    EXPECT_EQ(NextState(1), 2);
    EXPECT_EQ(NextState(2), 0);
    EXPECT_EQ(NextState(3), 1);
    EXPECT_EQ(NextState(-1), 1);
}

TEST(FilterListCommands, NewKeysGoOnFromTheLastEntry)
{
    FilterCategoryNode sectors{"S", "Sectors", {}};
    EXPECT_EQ(NextEntryKey(sectors), "S0");
    EXPECT_EQ(NewEntryText(sectors, true), "New Sectors");

    FilterCategoryNode groups{"G", "Groups", {{"G3", "A", 0}, {"G7", "B", 0}}};
    EXPECT_EQ(NextEntryKey(groups), "G8");
    EXPECT_EQ(NewEntryText(groups, false), "New Group");
    FilterCategoryNode industries{"I", "Industries", {{"I0", "A", 0}}};
    EXPECT_EQ(NewEntryText(industries, false), "New Industrie");
}

TEST(FilterListCommands, KeyNumbers)
{
    EXPECT_EQ(KeyNumber("W63"), 63);
    EXPECT_EQ(KeyNumber("M0"), 0);
    EXPECT_EQ(KeyNumber("M"), std::nullopt);
    EXPECT_EQ(KeyNumber("Mx1"), std::nullopt);
    EXPECT_EQ(KeyNumber("M99999999999"), std::nullopt);
}

struct NameCase
{
    const char* name;
    std::string text;
    NameProblem problem;
};

class EntryNames : public testing::TestWithParam<NameCase>
{};

TEST_P(EntryNames, AreCheckedBeforeTheyAreTaken)
{
    EXPECT_EQ(CheckEntryName(GetParam().text), GetParam().problem);
    EXPECT_EQ(NameProblemText(GetParam().problem).empty(), GetParam().problem == NameProblem::None);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryNames,
                         testing::Values(NameCase{"Plain", "New York Stock Exchange", NameProblem::None},
                                         NameCase{"Apostrophe", "O'Neil", NameProblem::None},
                                         NameCase{"Accented", "Z\u00FCrich \u20AC", NameProblem::None},
                                         NameCase{"Empty", "", NameProblem::Empty},
                                         NameCase{"DoubleQuote", "A\"B", NameProblem::Quote},
                                         NameCase{"Backslash", "A\\B", NameProblem::Backslash},
                                         NameCase{"Tab", "A\tB", NameProblem::LineBreakOrTab},
                                         NameCase{"LineFeed", "A\nB", NameProblem::LineBreakOrTab},
                                         NameCase{"CarriageReturn", "A\rB", NameProblem::LineBreakOrTab},
                                         NameCase{"Control", "A\x01", NameProblem::ControlCharacter},
                                         NameCase{"OutsideCodePage", "\u65E5\u672C", NameProblem::NotInCodePage}),
                         [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

TEST(FilterListCommands, UncheckAllClearsEveryEntry)
{
    FilterList list = ListOf({{MarketsSection, "NYSE", 1}, {SectorsSection, "Energy", 2}, {WatchlistsSection, "9", 1}});
    UncheckAll(list);
    for (const auto& category : list.Categories)
        for (const auto& entry : category.Entries)
            EXPECT_EQ(entry.State, StateNotUsed) << entry.Key;
    EXPECT_EQ(BuildFilterExpression(list, TermStyle::SaveTime), "");
}

TEST(FilterImport, HostNamesReplaceEntriesAndKeepKnownStates)
{
    FilterList list;
    list.AppendEntry(MarketsSection, "AMEX", StateExclude);
    list.AppendEntry(MarketsSection, "Gone", StateInclude);
    list.AppendEntry(MarketsSection, "NYSE", StateInclude);
    int skipped = 0;
    ImportSectionNames(list, MarketsSection, {"NYSE", "Nasdaq", "AMEX", "NYSE", "Bad\tName", ""}, &skipped);
    EXPECT_EQ(list.Categories[MarketsSection].Entries,
              (std::vector<FilterEntry>{{"M0", "NYSE", 1}, {"M1", "Nasdaq", 0}, {"M2", "AMEX", 2}}));
    EXPECT_EQ(skipped, 3);
}

TEST(FilterImport, WatchlistsKeepTheirNumbersAndStates)
{
    FilterList list = DefaultFilterList();
    list.Categories[WatchlistsSection].Entries[1].State = StateInclude;
    int skipped = 0;
    ImportSectionNames(list, WatchlistsSection, {"Tech", "Banks", "", "Bad\nName"}, &skipped);
    const auto& w = list.Categories[WatchlistsSection].Entries;
    ASSERT_EQ(w.size(), 64u);
    EXPECT_EQ(w[0], (FilterEntry{"W0", "Tech", 0}));
    EXPECT_EQ(w[1], (FilterEntry{"W1", "Banks", 1}));
    EXPECT_EQ(w[2], (FilterEntry{"W2", "Watchlist 2", 0}));
    EXPECT_EQ(w[3], (FilterEntry{"W3", "Watchlist 3", 0}));
    EXPECT_EQ(skipped, 1);
}

} // namespace
